/*
 * Each operation passes its arguments to the service through TClienteEstacao::Chama, which waits
 * for the reply and raises EErro on failure, then reads the reply's first argument back into the
 * program's types. Lists of records go out as lists of maps, and lock states go out as integers.
 */
#include "OperacoesRemotas.h"

#include "Barramento.h"
#include "ClienteEstacao.h"
#include "Erro.h"

#include <QDBusArgument>
#include <QDBusMetaType>

namespace {
// The reply's argument `i` as a T, whether it came demarshalled or not.
template <typename T>
T Argumento(const QVariantList& resposta, int i)
{
    // An empty reply read at argument 0 has size 0, so it is refused here rather than read past
    // its end.
    if (resposta.size() <= i)
        throw EErro(QStringLiteral("Resposta incompleta do serviço Zentroq"));
    const QVariant& v = resposta.at(i);
    // A structured value can arrive still wrapped as a QDBusArgument, which qdbus_cast unpacks;
    // plain values convert directly.
    if (v.canConvert<QDBusArgument>())
        return qdbus_cast<T>(v.value<QDBusArgument>());
    return qvariant_cast<T>(v);
}

// Wraps the whole list of maps in one QVariant, so it travels as a single argument of the call.
QVariant Lista(const TListaMapas& mapas)
{
    return QVariant::fromValue(mapas);
}
}  // namespace

QList<TBico> TOperacoesRemotas::BicosDoConcentrador() const
{
    return DosMapas<TBico>(Argumento<TListaMapas>(Cliente.Chama(QStringLiteral("BicosDoConcentrador"), {}), 0),
                           BicoDoMapa);
}

QList<TBico> TOperacoesRemotas::BicosComEncerrantes() const
{
    return DosMapas<TBico>(Argumento<TListaMapas>(Cliente.Chama(QStringLiteral("BicosComEncerrantes"), {}), 0),
                           BicoDoMapa);
}

TResultadoPrecos TOperacoesRemotas::AlteraPrecos(const QList<TPrecoNovo>& precos, bool desfaz,
                                                 const std::function<void(const TResultadoPrecos&)>& antesDoFim) const
{
    const TResultadoPrecos r = ResultadoPrecosDoMapa(
        Argumento<QVariantMap>(Cliente.Chama(QStringLiteral("AlteraPrecos"), {Lista(ParaMapas(precos)), desfaz}), 0));
    // As locally, not after a database error.
    if (antesDoFim && r.Erro.isEmpty())
        antesDoFim(r);
    return r;
}

QList<TBloqueio> TOperacoesRemotas::LeBloqueios(const QList<TBico>& bicos) const
{
    // The states come back as a list of integers, which BloqueiosDosInteiros turns into TBloqueio
    // values.
    return BloqueiosDosInteiros(
        Argumento<QList<int>>(Cliente.Chama(QStringLiteral("LeBloqueios"), {Lista(ParaMapas(bicos))}), 0));
}

void TOperacoesRemotas::AplicaBloqueios(const QList<TBico>& bicos, const QList<TBloqueio>& estados) const
{
    // Nothing in the reply is used: only an exception from Chama signals a failure.
    Cliente.Chama(QStringLiteral("AplicaBloqueios"),
                  {Lista(ParaMapas(bicos)), QVariant::fromValue(ParaInteiros(estados))});
}

TLeituraBico TOperacoesRemotas::LeEncerrante(const QString& codConcentrador) const
{
    return LeituraDoMapa(Argumento<QVariantMap>(Cliente.Chama(QStringLiteral("LeEncerrante"), {codConcentrador}), 0));
}

TResultadoEncerrantes TOperacoesRemotas::GravaEncerrantes(const QList<TEncerranteNovo>& linhas,
                                                          const std::function<void(const QString&)>& progresso) const
{
    QStringList textos;
    const TResultadoEncerrantes r = ResultadoEncerrantesDoMapa(
        Argumento<QVariantMap>(Cliente.Chama(QStringLiteral("GravaEncerrantes"), {Lista(ParaMapas(linhas))}), 0),
        &textos);
    // The row texts are collected while the reply is read and only replayed afterwards, so
    // progress arrives all at once, in the reply's order.
    if (progresso)
        for (const QString& t : textos) progresso(t);
    return r;
}

QString TOperacoesRemotas::PerguntaDataHora() const
{
    return Argumento<QString>(Cliente.Chama(QStringLiteral("PerguntaDataHora"), {}), 0);
}

QString TOperacoesRemotas::AcertaDataHora() const
{
    return Argumento<QString>(Cliente.Chama(QStringLiteral("AcertaDataHora"), {}), 0);
}

QString TOperacoesRemotas::CapturaAbastecimento(const QString& textoId) const
{
    return Argumento<QString>(Cliente.Chama(QStringLiteral("CapturaAbastecimento"), {textoId}), 0);
}
