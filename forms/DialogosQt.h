#pragma once
// The real dialogs: QMessageBox, modal, parented to the given window.
#include "Dialogos.h"

class QWidget;

class TDialogosQt : public TDialogos {
public:
    explicit TDialogosQt(QWidget* pai = nullptr) : Pai(pai) {}
    bool Mostra(TTipoDialogo tipo, const QString& titulo, const QString& texto, TBotoesDialogo botoes) override;
    QWidget* Pai;

    // How wide a message box must be for the window manager to show `titulo` whole.
    static int LarguraParaTitulo(const QString& titulo);
};
