#pragma once
// The real dialogs: QMessageBox, modal, parented to the given window.
#include "Dialogos.h"

#include <functional>

class QWidget;

class TDialogosQt : public TDialogos {
public:
    explicit TDialogosQt(QWidget* pai = nullptr) : Pai(pai) {}
    bool Mostra(TTipoDialogo tipo, const QString& titulo, const QString& texto, TBotoesDialogo botoes) override;
    QWidget* Pai;
    // True once the program has been asked to stop. A box is then not shown,
    // and one that was on screen (the stop closes it) counts as answered
    // "No": every question here asks before doing something, so "No" leaves
    // nothing half-done.
    std::function<bool()> FimPedido;

    // How wide a message box must be for the window manager to show `titulo` whole.
    static int LarguraParaTitulo(const QString& titulo);
};
