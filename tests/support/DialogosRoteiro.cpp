/*
 * Records every dialog shown; an Ok-only dialog always returns true, and any other takes the next
 * scripted answer, or false once none remain.
 */
#include "DialogosRoteiro.h"

bool TDialogosRoteiro::Mostra(TTipoDialogo tipo, const QString& titulo, const QString& texto, TBotoesDialogo botoes)
{
    const TDialogoMostrado d{tipo, titulo, texto, botoes};
    Mostrados.append(d);
    if (AoMostrar)
        AoMostrar(d);
    if (botoes == TBotoesDialogo::Ok)
        return true;
    return Respostas.isEmpty() ? false : Respostas.takeFirst();
}

QStringList TDialogosRoteiro::Textos() const
{
    QStringList t;
    for (const auto& d : Mostrados) t << d.Texto;
    return t;
}
