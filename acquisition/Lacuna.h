#pragma once
// The concentrator numbers its fuelings 1 to 9999 and then starts at 1 again.
// When the fueling it hands over does not follow the last one taken, the IDs
// in between were handed over to nobody who kept them (a kill between the
// driver's hand-over and the journal), and are read back by ID.
#include <QList>
#include <QtGlobal>

#include <algorithm>

namespace Lacuna {

constexpr qint32 MaiorId = 9999;

constexpr qint32 Seguinte(qint32 id)
{
    return id >= MaiorId ? 1 : id + 1;
}

// How many IDs lie strictly between `ultimo` and `novo`, counting on from
// 9999 to 1; 0 when `novo` follows `ultimo` or either is not an ID.
constexpr qint32 Tamanho(qint32 ultimo, qint32 novo)
{
    if (ultimo < 1 || ultimo > MaiorId || novo < 1 || novo > MaiorId || novo == ultimo)
        return 0;
    return (novo - ultimo + MaiorId) % MaiorId - 1;
}

// Whether `novo` is the later of the two: counting on from `ultimo`, it is
// reached in less than half the round. Two IDs of one numbering are never
// that far apart while a keeper of either is around, so the nearer way round
// is the way the concentrator went. An ID outside 1 to 9999 (0: none yet)
// is never the later one.
constexpr bool Posterior(qint32 ultimo, qint32 novo)
{
    if (novo < 1 || novo > MaiorId)
        return false;
    if (ultimo < 1 || ultimo > MaiorId)
        return true;
    return novo != ultimo && (novo - ultimo + MaiorId) % MaiorId < MaiorId / 2;
}

constexpr qint32 MaisRecente(qint32 a, qint32 b)
{
    return Posterior(a, b) ? b : a;
}

// Whether the IDs strictly between `ultimo` and `novo` pass from 9999 to 1.
constexpr bool AtravessaVirada(qint32 ultimo, qint32 novo)
{
    return Tamanho(ultimo, novo) > 0 && novo < ultimo && ultimo < MaiorId;
}

// Those IDs in the order the concentrator handed them out; at most `limite`
// of them, the oldest first.
inline QList<qint32> Ids(qint32 ultimo, qint32 novo, qint32 limite)
{
    QList<qint32> ids;
    const qint32 n = std::min(Tamanho(ultimo, novo), limite);
    qint32 id = ultimo;
    for (qint32 i = 0; i < n; ++i) ids.append(id = Seguinte(id));
    return ids;
}

}  // namespace Lacuna
