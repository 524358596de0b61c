#pragma once
// A dialog service for running the program with nobody at the screen: every
// message is appended as one line to a file and answered at once, so a modal
// box can never hold the program up. A test aid only; a station never uses it.
#include "Dialogos.h"

#include <QList>
#include <QString>

class TDialogosRegistro : public TDialogos {
public:
    // Yes/No questions take the scripted answers in order, then No: a retry
    // loop that asks "try again?" ends instead of running for ever.
    explicit TDialogosRegistro(QString arquivo, QList<bool> respostas = {});

    // Raises EErro when the file cannot be written: an unattended run whose
    // dialogs went nowhere would look like a run without dialogs.
    bool Mostra(TTipoDialogo tipo, const QString& titulo, const QString& texto, TBotoesDialogo botoes) override;

    // One line: kind, buttons, title and text separated by " | ", with a
    // carriage return written as \r and a line feed as \n so that one
    // dialog is always one line.
    static QString Linha(TTipoDialogo tipo, const QString& titulo, const QString& texto, TBotoesDialogo botoes,
                         bool resposta);

    // "S,N,S" -> Yes, No, Yes; anything but S counts as No.
    static QList<bool> LeRespostas(const QString& texto);

private:
    QString Arquivo;
    QList<bool> Respostas;
};
