/*
 * Reads, spells and places nozzle codes. Each code is held as a number and rendered in decimal or
 * hexadecimal on demand. PosicaoNoCanal and CodigosDaPosicao are inverses built on code = position
 * + 3 + 64 k.
 */
#include "CodigoBico.h"

#include "Erro.h"
#include "Inteiro.h"

namespace {
constexpr int PassoDoCanal = 64;
constexpr int Deslocamento = 3;
}  // namespace

TCodigoBico TCodigoBico::DoTexto(const QString& decimal)
{
    return TCodigoBico(LeInteiro(decimal));
}

TCodigoBico TCodigoBico::DoHexa(const QString& hexa)
{
    // The digit check rejects what toInt alone would let through, such as a sign or spaces.
    bool ok = !hexa.isEmpty();
    for (const QChar c : hexa)
        ok = ok
             && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
                 || (c >= QLatin1Char('a') && c <= QLatin1Char('f')));
    // toInt fails past 0x7FFFFFFF, so "80000000" raises too.
    const qint32 n = ok ? hexa.toInt(&ok, 16) : 0;
    if (!ok)
        throw EErro(QStringLiteral("'$%1' is not a valid integer value").arg(hexa));
    return TCodigoBico(n);
}

QString TCodigoBico::Hexa() const
{
    // Unsigned, so -1 gives "FFFFFFFF"; 10 gives "0A".
    return QString::number(static_cast<quint32>(Numero_), 16).toUpper().rightJustified(2, QChar('0'));
}

QString TCodigoBico::Texto() const
{
    // Widened before qAbs so the lowest qint32 cannot overflow; -5 gives "-005".
    const QString digitos = QString::number(qAbs(qint64(Numero_))).rightJustified(3, QChar('0'));
    return Numero_ < 0 ? QStringLiteral("-") + digitos : digitos;
}

int TCodigoBico::PosicaoNoCanal() const
{
    // Codes 3 and below belong to no position.
    if (Numero_ < Deslocamento + 1)
        return 0;
    // Code 132: 132 - 4 = 128, so resto 0 and canal 2, giving position 1. Code 40: resto 36, past
    // 32, so 0. Code 260: canal 4, so 0.
    const int resto = (Numero_ - Deslocamento - 1) % PassoDoCanal;
    const int canal = (Numero_ - Deslocamento - 1) / PassoDoCanal;
    if (canal >= 4 || resto >= PosicoesComCanal)
        return 0;
    return resto + 1;
}

std::array<QString, 4> TCodigoBico::CodigosDaPosicao(int posicao)
{
    // Empty texts, not null ones: a caller that binds them gets an empty
    // code, as the station's other programs would write it.
    std::array<QString, 4> codigos{QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral("")};
    if (posicao < 1 || posicao > PosicoesComCanal)
        return codigos;
    for (int k = 0; k < 4; ++k) codigos[k] = TCodigoBico(posicao + Deslocamento + PassoDoCanal * k).Texto();
    return codigos;
}
