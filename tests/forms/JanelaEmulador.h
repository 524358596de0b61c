#pragma once
// The main window started as the program starts it, on a demo station
// database, with the real concentrator library talking to the emulator.
#include "BancoTeste.h"
#include "DialogosRoteiro.h"
#include "Emulador.h"
#include "MenuPrin.h"
#include "Relogio.h"

#include <QTemporaryDir>

#include <memory>

class QToolButton;
class TConcentrador;

class JanelaComEmulador : public TesteComBancoDemo {
protected:
    void SetUp() override;
    void TearDown() override;

    // Scenario lines run by the emulator after the demo station's.
    virtual QString CenarioExtra() const { return QString(); }
    // The driver the window starts with: by default the real library.
    virtual std::unique_ptr<TConcentrador> CriaDriver();
    // The window's link to a service on the system bus: by default none.
    virtual TLigacaoServico Servico() { return {}; }
    // The environment as the test wants it, just before the window is made.
    virtual void AjustaAmbiente(TAmbiente&) {}

    // A toolbar button, found by its name as the operator's tools would.
    QToolButton* Botao(const char* nome) const;

    // Closes the window as "&Sair" does, if the test has not ended it.
    void Fecha();
    // Runs `acao` inside the application's own loop; true when the program
    // ended by itself (the loop was told to quit), false after a time limit.
    bool ProgramaTermina(const std::function<void()>& acao);

    std::unique_ptr<TEmulador> Emulador;
    std::unique_ptr<TMenuPrin> Janela;
    TDialogosRoteiro Dialogos;
    TRelogioFixo Relogio{QDateTime(QDate(2023, 12, 8), QTime(14, 5, 33))};
    QStringList ErrosAplicacao;
    // Whether polling was on when each application error box came up.
    QList<bool> PollingNoErro;
    QTemporaryDir Programa, Atual;
    bool Fechada = false;
};
