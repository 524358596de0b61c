#include "Inteiro.h"

#include "Erro.h"

#include <QRegularExpression>

qint32 LeInteiro(const QString& texto)
{
    // QString::toInt alone would also take blanks around the digits.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint32 valor = decimal.match(texto).hasMatch() ? texto.toInt(&ok, 10) : 0;
    if (!ok)
        throw EErro(QStringLiteral("'%1' is not a valid integer value").arg(texto));
    return valor;
}
