#pragma once
// Totalizer capture: the operator marks nozzles, has their totalizers read
// from the concentrator and records every nozzle's initial and final
// reading against the open shift.
#include "FrmBasico.h"
#include "Turnos.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QStatusBar;
class TGrade;

class TFTirarEncerrantes : public TFrmBasico {
    Q_OBJECT
public:
    explicit TFTirarEncerrantes(const TContextoForm& contexto, QWidget* pai = nullptr);
    ~TFTirarEncerrantes() override;

    // Columns of the grid; the last two are hidden.
    enum Coluna { ColBico = 0, ColDescricao, ColInicial, ColFinal, ColSaida, ColConcentrador, ColMarca };

    // Grid rows are 0-based: row 0 is the first nozzle.
    void CarregaBicos();
    void AlternaMarca(int linha);
    bool Marcada(int linha) const;
    void BtMarcarClick();
    void BtEncerrantesClick();
    void BtOkClick();
    void BtCancelarClick();
    QString TextoStatus() const;

    QFrame* Panel1 = nullptr;
    TGrade* GridBombas = nullptr;
    QPushButton* BtMarcar = nullptr;
    QPushButton* BtEncerrantes = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancelar = nullptr;
    QStatusBar* StRodape = nullptr;
    QLabel* StRodapePainel = nullptr;
    // The Controle of the shift the readings go to.
    QString ControleTurno;

private:
    void MostraStatus(const QString& texto);
    void CalculaSaida(int linha);
};

// The one totalizer form; empty while none exists.
extern TFTirarEncerrantes* FTirarEncerrantes;

// The toolbar's "&Capturar Enc.": builds the form on first use (loading the
// grid; a database error raises) and returns it.
TFTirarEncerrantes* CriaTirarEncerrantes(const TContextoForm& contexto, QWidget* pai = nullptr);
// Builds when needed and shows the form modally.
void AbreTirarEncerrantes(const TContextoForm& contexto, QWidget* pai = nullptr);
