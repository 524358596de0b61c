#pragma once
// The station on the system bus: the names the service and its clients
// share, and how the operations' records travel (org.zentroq.Estacao.xml
// describes the interface). Qt Core and D-Bus only: the service, the window
// and the command line all use it.
#include "Operacoes.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace Barramento {
inline const QString Servico = QStringLiteral("org.zentroq.Estacao");
inline const QString Caminho = QStringLiteral("/org/zentroq/Estacao");
inline const QString Interface = QStringLiteral("org.zentroq.Estacao");
// The error an operation that failed as a whole replies with; its message
// is the operator's text.
inline const QString ErroOperacao = QStringLiteral("org.zentroq.Estacao.Erro");
// How long a window waits for one operation: a totalizer recording of 48
// nozzles, each row waiting out another program's lock (about 5 s), with
// room to spare. Longer than the bus's own default of 25 s on purpose.
constexpr int TempoLimiteOperacaoMs = 5 * 60 * 1000;
// The most activity lines one LinhasAtividade call returns.
constexpr int MaximoLinhasPorChamada = 5000;
// How many finished operations the service remembers by ID, so that one
// sent again is answered, not applied again.
constexpr int OperacoesLembradas = 256;
}  // namespace Barramento

// The records as the bus carries them (the keys in org.zentroq.Estacao.xml).
using TListaMapas = QList<QVariantMap>;

// Makes the list of records known to Qt's D-Bus: once, before any call.
void RegistraTiposBarramento();

QVariantMap ParaMapa(const TBico& b);
TBico BicoDoMapa(const QVariantMap& m);

QVariantMap ParaMapa(const TPrecoNovo& p);
TPrecoNovo PrecoDoMapa(const QVariantMap& m);

QVariantMap ParaMapa(const TResultadoPrecos& r);
TResultadoPrecos ResultadoPrecosDoMapa(const QVariantMap& m);

QList<int> ParaInteiros(const QList<TBloqueio>& estados);
// Raises EErro on a number that is no block state.
QList<TBloqueio> BloqueiosDosInteiros(const QList<int>& estados);

QVariantMap ParaMapa(const TLeituraBico& l);
TLeituraBico LeituraDoMapa(const QVariantMap& m);

QVariantMap ParaMapa(const TEncerranteNovo& e);
TEncerranteNovo EncerranteDoMapa(const QVariantMap& m);

// `progresso`: the status texts the recording reported, in order.
QVariantMap ParaMapa(const TResultadoEncerrantes& r, const QStringList& progresso);
TResultadoEncerrantes ResultadoEncerrantesDoMapa(const QVariantMap& m, QStringList* progresso = nullptr);

// Every record of a list, converted one by one.
template <typename T, typename F>
QList<T> DosMapas(const TListaMapas& mapas, F converte)
{
    QList<T> lista;
    lista.reserve(mapas.size());
    for (const QVariantMap& m : mapas) lista << converte(m);
    return lista;
}
template <typename T>
TListaMapas ParaMapas(const QList<T>& lista)
{
    TListaMapas mapas;
    mapas.reserve(lista.size());
    for (const T& item : lista) mapas << ParaMapa(item);
    return mapas;
}
