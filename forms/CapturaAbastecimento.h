#pragma once
// Manual capture: the operator asks the concentrator for one fueling by its
// ID and has it stored as if polling had delivered it, for instance one that
// polling missed. The form stays open for the next ID.
#include "FrmBasico.h"

#include <QDialog>

class QKeyEvent;
class QLabel;
class QPushButton;
class TNumEdit;

class TFCapturaAbast : public TFrmSimples {
    Q_OBJECT
public:
    explicit TFCapturaAbast(const TContextoForm& contexto, QWidget* pai = nullptr);
    ~TFCapturaAbast() override;

    // One capture; polling is held off from its first step to its last,
    // however it ends. A text that is not a number raises, after polling is
    // back on.
    void BtOkClick();
    void BtCancelarClick();

    QLabel* Label1 = nullptr;
    TNumEdit* edtIDAbast = nullptr;
    QPushButton* BtCancelar = nullptr;
    QPushButton* BtOk = nullptr;

    static const QColor CorFundo;
};

// The toolbar's "&Capturar Abast.": one form for one use, shown modally and
// freed however it ends.
void AbreCapturaAbast(const TContextoForm& contexto, QWidget* pai = nullptr);
