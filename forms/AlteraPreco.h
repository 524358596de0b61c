#pragma once
// Price change: every nozzle on the concentrator with its selling price;
// OK checks the typed prices and has the operations write each one to the
// nozzles table and send it to the concentrator, nozzle by nozzle, in one
// transaction.
#include "FrmBasico.h"

class QFrame;
class QKeyEvent;
class QPushButton;
class QStatusBar;
class TGrade;

class TFAlteraPreco : public TFrmBasico {
    Q_OBJECT
public:
    explicit TFAlteraPreco(const TContextoForm& contexto, QWidget* pai = nullptr);
    ~TFAlteraPreco() override;

    // Grid rows are 0-based: row 0 is the first nozzle.
    void CarregaBicos();
    bool ValidaCelula(int coluna, int linha);
    void BtOkClick();
    void BtCancelarClick();
    // The hidden concentrator code (decimal, as stored) of a row.
    QString CodConcentrador(int linha) const;

    QFrame* Panel1 = nullptr;
    TGrade* GridBombas = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancelar = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    static const int PapelCodConcentrador;  // item role on column 0

private:
    void GridBombasKeyDown(QKeyEvent* evento);
};

// The one price form; empty while none exists.
extern TFAlteraPreco* FAlteraPreco;

// The toolbar's "&Altera Preços": builds the form on first use (loading the
// grid; a database error raises) and returns it.
TFAlteraPreco* CriaAlteraPreco(const TContextoForm& contexto, QWidget* pai = nullptr);
// Builds when needed and shows the form modally.
void AbreAlteraPreco(const TContextoForm& contexto, QWidget* pai = nullptr);
