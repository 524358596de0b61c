#pragma once
// The main window: the shell around the acquisition core. It shows what the
// core reports (the activity log, the count, the searching animation), opens
// the operator's forms from its toolbar, lives in the tray, and runs the
// window's part of start-up and shutdown; the core does the rest.
#include "Aquisicao.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPlainTextEdit;
class TPainelLog;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;
class QAction;
struct TContextoForm;
class TConexao;
class TLogs;
class TOperacoesDoNucleo;
class TClienteEstacao;

// How the window meets the station's service on the system bus.
struct TLigacaoServico {
    // The client on the system bus; null: no bus here, today's program alone.
    TClienteEstacao* Cliente = nullptr;
    // The window has no core of its own: the service owns the name, or is
    // about to (the window waits for it). It opens no file of the station.
    bool SemNucleo = false;
};

// The window is the core's face where an operator sits: it shows the
// activity lines, the state and the messages, and asks the operator the
// core's questions with a modal box (answered before the call returns).
class TMenuPrin : public QMainWindow, public TFace {
    Q_OBJECT
public:
    // With a client in `servico`, a polling window hands the station over to
    // the service as soon as it takes its name, and then shows the service.
    explicit TMenuPrin(TAmbiente ambiente, QWidget* pai = nullptr, TLigacaoServico servico = {});
    ~TMenuPrin() override;

    // The start-up; afterwards FimSolicitado() tells whether it ended the program.
    // Without a core: attaches to the service instead.
    void FormCreate();
    bool FimSolicitado() const { return Aquisicao_ && Aquisicao_->FimSolicitado(); }

    // Only while the window has a core (see TemNucleo).
    TAquisicao& Aquisicao() { return *Aquisicao_; }
    bool TemNucleo() const { return Aquisicao_ != nullptr; }
    // A window made without a core that stopped waiting for the service:
    // makes the core, which then starts as the program does alone.
    void CriaNucleo();
    // Showing the service's station, not polling.
    bool Anexada() const { return Anexada_; }
    // Says in the status bar that the window waits for a service that is starting.
    void MostraEsperaServico();

    // How long a window that finds systemd starting the service (or in its
    // restart delay) waits for the name before it polls on its own: the
    // service takes the name first thing, so this covers the unit's restart
    // delay (5 s) several times over, while a station whose service keeps
    // failing is not left without anyone polling for long.
    static constexpr int EsperaServicoIniciandoMs = 30000;

    static const QString TextoServicoParado;
    static const QString TextoSaudeServicoParado;
    static const QString TextoEsperaServico;

    void MostraJanela();
    void MontaCabecalho();
    // The version text the start-up sets and the title shows.
    const QString& Versao() const { return Versao_; }

    // The core's entry points, passed through: main.cpp logs a stop request
    // with RegistraErro, and whoever drives the whole window (its tests and
    // measurements) runs a tick or a fueling through it.
    void LeConcentradorTimer()
    {
        Aquisicao_->LeConcentradorTimer();
        DepoisDoTick();
    }
    void ProcessaAbastecimento(const TAbastecimento& registro) { Aquisicao_->ProcessaAbastecimento(registro); }
    void RegistraLog(const QString& data, const QString& hora, const QString& codBico, double litros, double valor,
                     double precoUnit, const QString& sequencia, const QString& id, const QString& codigoConcentrador)
    {
        Aquisicao_->RegistraLog(data, hora, codBico, litros, valor, precoUnit, sequencia, id, codigoConcentrador);
    }
    // Attached, the window writes no log of the station: standard error.
    void RegistraErro(const QString& mensagem);

    // What the core reports.
    void LinhaAtividade(const QString& linha) override;
    void Estado(const TEstado& estado) override;
    void Mensagem(const TMensagem& mensagem) override;
    void Pergunta(const QString& texto, std::function<void(bool)> responde) override;

    static const QString TituloInicial;
    static const QString TituloPrincipal;

    // What an operator form is built on: the operations' own connection
    // beside the core's, the core's driver, polling hold and intake, and
    // this window's dialogs.
    TContextoForm ContextoForm();

public slots:
    void SpAlteraPrecoClick();
    void SpEncerrantesClick();
    // Sets the concentrator's clock from the PC's and, once it is set, ends
    // the program as "&Sair" does.
    void SpeedButton2Click();
    void SpeedButton3Click();
    void btnCapAbastClick();
    void Sair1Click();
    void Abrir1Click();
    void CoolTrayIcon1DblClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void MontaJanela();
    void LigaNucleo();
    void LigaServico();
    // The service has the name: after the tick, the core stops and the window attaches.
    void DepoisDoTick();
    void EntregaAoServico();
    void IniciaAnexada();
    void MostraEstadoServico(const QVariantMap& estado);
    void MostraServicoParado();
    void MostraAviso(const QString& texto);

    TLigacaoServico Servico_;
    bool Anexada_ = false;
    bool EntregaPendente_ = false;

    TAmbiente Ambiente;
    TAquisicao* Aquisicao_ = nullptr;       // a child of the window
    // The forms' operations on the core, with their own connection; made on first use.
    std::unique_ptr<TOperacoesDoNucleo> OperacoesNucleo_;
    std::unique_ptr<TLogs> Logs_;
    QString Versao_;
    std::function<void(const QString&)> MostraSaude_;
    QString SaudeMostrada_;

    QPlainTextEdit* CabecalhoLog = nullptr;
    TPainelLog* VisualizaLog = nullptr;
    QLabel* StatusPainel0 = nullptr;
    QLabel* StatusPainel1 = nullptr;
    QLabel* StatusPainel2 = nullptr;  // the station's health
    QToolBar* ToolBar1 = nullptr;
    QToolButton* SpEncerrantes = nullptr;
    QToolButton* SpAlteraPreco = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* btnCapAbast = nullptr;
    QSystemTrayIcon* CoolTrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Abrir1 = nullptr;
    QAction* Sair1 = nullptr;
};
