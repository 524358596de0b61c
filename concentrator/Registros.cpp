/*
 * Reads and writes length-prefixed texts inside fixed record areas, and turns money into the
 * records' scaled integers.
 */
#include "Registros.h"
#include "Win1252.h"

#include <algorithm>
#include <cmath>

namespace Registros {

QString LeTextoCurto(const quint8* area, std::size_t tamanhoArea)
{
    if (tamanhoArea == 0)
        return QString();
    // The length is cut to the area minus its length byte: an area of 3 holding 200 reads 2 bytes.
    const std::size_t tamanho = std::min<std::size_t>(area[0], tamanhoArea - 1);
    return Win1252::Decodifica(reinterpret_cast<const char*>(area + 1), static_cast<qsizetype>(tamanho));
}

void GravaTextoCurto(quint8* area, std::size_t tamanhoArea, const QString& texto)
{
    if (tamanhoArea == 0)
        return;
    const QByteArray bytes = Win1252::Codifica(texto);
    const std::size_t tamanho = std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), tamanhoArea - 1);
    // One byte cannot count past 255.
    area[0] = static_cast<quint8>(std::min<std::size_t>(tamanho, 255));
    std::memcpy(area + 1, bytes.constData(), area[0]);
}

qint64 DinheiroBruto(double valor)
{
    // Rounded, not truncated, so 1.23456 becomes 12346.
    return std::llround(valor * FatorDinheiro);
}

}  // namespace Registros
