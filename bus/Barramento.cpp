/*
 * Converts the operation records to and from the string-keyed maps the bus carries, and registers
 * the list type that Qt's D-Bus needs. Each ParaMapa has a matching reader that takes the same
 * keys back. A missing key, or one holding another type, reads as an empty string, zero or false
 * through QVariant's conversions rather than as an error. Only BloqueiosDosInteiros rejects input.
 */
#include "Barramento.h"

#include "Erro.h"

#include <QDBusMetaType>

void RegistraTiposBarramento()
{
    // The D-Bus registration lets the list be marshalled as an array of string-to-variant
    // dictionaries; the second registration adds the alias name for slot lookup.
    qDBusRegisterMetaType<TListaMapas>();
    // A slot that names the list by its alias is found too: the bus matches
    // a slot's parameters by their type's name.
    qRegisterMetaType<TListaMapas>("TListaMapas");
}

namespace {
// Each helper reads one key; an absent key gives an empty string, 0.0 or an empty list through
// QVariant's default conversions.
QString Texto(const QVariantMap& m, const char* chave)
{
    return m.value(QLatin1String(chave)).toString();
}
double Numero(const QVariantMap& m, const char* chave)
{
    return m.value(QLatin1String(chave)).toDouble();
}
QStringList Textos(const QVariantMap& m, const char* chave)
{
    return m.value(QLatin1String(chave)).toStringList();
}
}  // namespace

QVariantMap ParaMapa(const TBico& b)
{
    return {{QStringLiteral("CodBico"), b.CodBico},
            {QStringLiteral("Descricao"), b.Descricao},
            {QStringLiteral("CodConcentrador"), b.CodConcentrador},
            {QStringLiteral("Preco"), b.Preco},
            {QStringLiteral("EncerranteIni"), b.EncerranteIni}};
}

// Reads back the five keys ParaMapa writes; any key missing from the map leaves that field at the
// empty or zero value.
TBico BicoDoMapa(const QVariantMap& m)
{
    TBico b;
    b.CodBico = Texto(m, "CodBico");
    b.Descricao = Texto(m, "Descricao");
    b.CodConcentrador = Texto(m, "CodConcentrador");
    b.Preco = Numero(m, "Preco");
    b.EncerranteIni = Numero(m, "EncerranteIni");
    return b;
}

QVariantMap ParaMapa(const TPrecoNovo& p)
{
    return {{QStringLiteral("CodBico"), p.CodBico},
            {QStringLiteral("CodConcentrador"), p.CodConcentrador},
            {QStringLiteral("Preco"), p.Preco}};
}

TPrecoNovo PrecoDoMapa(const QVariantMap& m)
{
    // Aggregate initialisation, so the values follow TPrecoNovo's member order: nozzle code,
    // concentrator code, then the price as text.
    return {Texto(m, "CodBico"), Texto(m, "CodConcentrador"), Texto(m, "Preco")};
}

QVariantMap ParaMapa(const TResultadoPrecos& r)
{
    return {{QStringLiteral("Avisos"), r.Avisos},
            {QStringLiteral("Processadas"), r.Processadas},
            {QStringLiteral("Erro"), r.Erro}};
}

TResultadoPrecos ResultadoPrecosDoMapa(const QVariantMap& m)
{
    TResultadoPrecos r;
    r.Avisos = Textos(m, "Avisos");
    // Read with toInt, so a missing count becomes 0.
    r.Processadas = m.value(QStringLiteral("Processadas")).toInt();
    r.Erro = Texto(m, "Erro");
    return r;
}

QList<int> ParaInteiros(const QList<TBloqueio>& estados)
{
    QList<int> lista;
    lista.reserve(estados.size());
    // Each block state travels as its underlying integer.
    for (TBloqueio e : estados) lista << static_cast<int>(e);
    return lista;
}

QList<TBloqueio> BloqueiosDosInteiros(const QList<int>& estados)
{
    QList<TBloqueio> lista;
    lista.reserve(estados.size());
    for (int e : estados) {
        // Accepts only numbers from Liberar's value up to Manter's, inclusive. For example, one
        // below Liberar raises EErro naming that number, and none of the list is returned.
        if (e < static_cast<int>(TBloqueio::Liberar) || e > static_cast<int>(TBloqueio::Manter))
            throw EErro(QStringLiteral("Estado de bloqueio inválido: %1").arg(e));
        lista << static_cast<TBloqueio>(e);
    }
    return lista;
}

QVariantMap ParaMapa(const TLeituraBico& l)
{
    return {
        {QStringLiteral("Lida"), l.Lida}, {QStringLiteral("Final"), l.Final}, {QStringLiteral("Mensagem"), l.Mensagem}};
}

TLeituraBico LeituraDoMapa(const QVariantMap& m)
{
    TLeituraBico l;
    l.Lida = m.value(QStringLiteral("Lida")).toBool();
    l.Final = Texto(m, "Final");
    l.Mensagem = Texto(m, "Mensagem");
    return l;
}

QVariantMap ParaMapa(const TEncerranteNovo& e)
{
    return {{QStringLiteral("CodBico"), e.CodBico},
            {QStringLiteral("Inicial"), e.Inicial},
            {QStringLiteral("Final"), e.Final},
            {QStringLiteral("Saida"), e.Saida}};
}

TEncerranteNovo EncerranteDoMapa(const QVariantMap& m)
{
    // The same aggregate rule applies: code, initial, final and output, in TEncerranteNovo's
    // member order.
    return {Texto(m, "CodBico"), Texto(m, "Inicial"), Texto(m, "Final"), Texto(m, "Saida")};
}

QVariantMap ParaMapa(const TResultadoEncerrantes& r, const QStringList& progresso)
{
    // The progress texts travel in the same map as the result, although they are not a member of
    // it.
    return {{QStringLiteral("SemTurno"), r.SemTurno},
            {QStringLiteral("ControleTurno"), r.ControleTurno},
            {QStringLiteral("Mensagens"), r.Mensagens},
            {QStringLiteral("Progresso"), progresso}};
}

TResultadoEncerrantes ResultadoEncerrantesDoMapa(const QVariantMap& m, QStringList* progresso)
{
    TResultadoEncerrantes r;
    r.SemTurno = m.value(QStringLiteral("SemTurno")).toBool();
    r.ControleTurno = Texto(m, "ControleTurno");
    r.Mensagens = Textos(m, "Mensagens");
    // The progress texts are filled only when a pointer is given; a null pointer skips them.
    if (progresso)
        *progresso = Textos(m, "Progresso");
    return r;
}
