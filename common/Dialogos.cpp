/*
 * Maps each dialog kind to the title it gets when its caller gives none.
 */
#include "Dialogos.h"

QString TituloDialogo(TTipoDialogo tipo)
{
    switch (tipo) {
    case TTipoDialogo::Informacao:
        return QStringLiteral("Informação");
    case TTipoDialogo::Confirmacao:
        return QStringLiteral("Confirmação");
    case TTipoDialogo::Erro:
        return QStringLiteral("Erro");
    case TTipoDialogo::Aviso:
        return QStringLiteral("Aviso");
    }
    // Reached only for a value outside the enumeration: the title is empty.
    return QString();
}
