#pragma once
// The dialog service's test double: records every message shown and answers
// Yes/No questions from a script, so a test reads exactly what the operator
// would have read.
#include "Dialogos.h"

#include <QList>
#include <QString>
#include <functional>

struct TDialogoMostrado {
    TTipoDialogo Tipo;
    QString Titulo;
    QString Texto;
    TBotoesDialogo Botoes;
};

class TDialogosRoteiro : public TDialogos {
public:
    bool Mostra(TTipoDialogo tipo, const QString& titulo, const QString& texto, TBotoesDialogo botoes) override;

    // Answers for the Yes/No questions, in order; when they run out the
    // answer is No, so a forgotten answer ends a retry loop instead of hanging.
    QList<bool> Respostas;
    QList<TDialogoMostrado> Mostrados;
    // Runs while a dialog is "open" (for example to check that no tick gets in).
    std::function<void(const TDialogoMostrado&)> AoMostrar;

    QStringList Textos() const;
};
