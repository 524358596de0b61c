/*
 * Reads MvAbast to check totalizer continuity and to seed it at start-up. ConfereEncerrantes first
 * lists the nozzles that have sales in the period. It then reopens one query per nozzle and feeds
 * its rows, in Sequencia then Id order, to a fresh TContinuidadeEncerrantes, counting the breaks
 * it reports into that nozzle's total. CarregaUltimosEncerrantes walks all recent rows in the same
 * order. Filtro and LigaPeriodo must agree: each acts only for a bound that is set.
 */
#include "ConfereEncerrantes.h"

#include "Conexao.h"
#include "Consulta.h"
#include "Formatos.h"

namespace {
QString Filtro(const TPeriodoEncerrantes& p)
{
    QString f;
    if (p.Desde)
        f += QStringLiteral(" and Data >= :PDesde");
    if (p.Ate)
        f += QStringLiteral(" and Data < :PDepois");  // a dialect-1 DATE carries a time of day
    return f;
}

void LigaPeriodo(TConsulta& q, const TPeriodoEncerrantes& p)
{
    if (p.Desde)
        q.ParametroData(QStringLiteral("PDesde"), *p.Desde);
    if (p.Ate)
        q.ParametroData(QStringLiteral("PDepois"), p.Ate->addDays(1));
}
// The current row of a query over MvAbast, of the nozzle given.
TVendaEncerrante Venda(const TConsulta& q, const QString& codBico)
{
    TVendaEncerrante v;
    v.Data = q.Campo(QStringLiteral("Data")).toDate();
    v.Hora = q.Campo(QStringLiteral("Hora")).toString();
    v.CodBico = codBico;
    v.Id = q.Campo(QStringLiteral("Id")).toInt();
    v.Sequencia = q.Campo(QStringLiteral("Sequencia")).toInt();
    v.Litragem = q.Campo(QStringLiteral("Litragem")).toDouble();
    v.EncerranteFinal = q.Campo(QStringLiteral("EncerranteFinal")).toDouble();
    return v;
}
}  // namespace

void ConfereEncerrantes(TConexao& conexao, const TPeriodoEncerrantes& periodo,
                        const std::function<void(const TQuebraEncerrante&)>& quebra,
                        const std::function<void(const TTotalBicoEncerrante&)>& total)
{
    TConsulta bicos;
    bicos.DefineConexao(&conexao);
    // "1 = 1" lets each clause from Filtro begin with " and"; with no bounds every row is read.
    bicos.DefineSql(QStringLiteral("select distinct CodBico from MvAbast where 1 = 1%1 order by CodBico")
                        .arg(Filtro(periodo)));
    LigaPeriodo(bicos, periodo);
    bicos.Abre();
    QStringList codigos;
    for (bicos.Primeiro(); !bicos.Eof(); bicos.Proximo())
        codigos << bicos.Campo(QStringLiteral("CodBico")).toString();
    bicos.Fecha();

    TConsulta vendas;
    vendas.DefineConexao(&conexao);
    vendas.DefineSql(QStringLiteral("select Data, Hora, Id, Sequencia, Litragem, EncerranteFinal from MvAbast "
                                    "where CodBico = :PBico%1 order by Sequencia, Id")
                         .arg(Filtro(periodo)));
    for (const QString& codigo : codigos) {
        // A fresh continuity for each nozzle, so a break never compares sales of two nozzles.
        TContinuidadeEncerrantes continuidade;
        TTotalBicoEncerrante t;
        t.CodBico = codigo;
        // Closed before new parameters are bound, so each nozzle's rows come from a reopened
        // query.
        vendas.Fecha();
        vendas.ParametroTexto(QStringLiteral("PBico"), codigo);
        LigaPeriodo(vendas, periodo);
        vendas.Abre();
        for (vendas.Primeiro(); !vendas.Eof(); vendas.Proximo()) {
            const TVendaEncerrante v = Venda(vendas, codigo);
            ++t.Vendas;
            const auto q = continuidade.Segue(v);
            // A row that follows on from the previous one yields nothing and only counts as a
            // sale.
            if (!q)
                continue;
            if (q->Tipo == TTipoQuebra::Falta) {
                ++t.Quebras;
                t.SemVenda += q->Litros;
            } else if (q->Tipo == TTipoQuebra::Sobra) {
                ++t.Quebras;
                t.NaoEntregue -= q->Litros;
            }
            if (quebra)
                quebra(*q);
        }
        vendas.Fecha();
        if (total)
            total(t);
    }
}

void CarregaUltimosEncerrantes(TConexao& conexao, const QDate& hoje, TContinuidadeEncerrantes& continuidade)
{
    TConsulta q;
    q.DefineConexao(&conexao);
    q.DefineSql(QStringLiteral("select Data, Hora, CodBico, Id, Sequencia, Litragem, EncerranteFinal from MvAbast "
                               "where Data >= :PDesde and EncerranteFinal > 0 order by Sequencia, Id"));
    // With hoje on the 10th, rows from the 3rd on are read.
    q.ParametroData(QStringLiteral("PDesde"), hoje.addDays(-DiasUltimosEncerrantes));
    q.Abre();
    for (q.Primeiro(); !q.Eof(); q.Proximo()) {
        // Rows come in Sequencia then Id order, so the last row handed over for each nozzle is its
        // latest in the concentrator's numbering.
        continuidade.DefineUltima(Venda(q, q.Campo(QStringLiteral("CodBico")).toString()));
    }
}

QString TextoTotalBico(const TTotalBicoEncerrante& t, const TFormatos& formatos)
{
    // A nozzle with no breaks gets the short line, with no litre figures.
    if (t.Quebras == 0)
        return QStringLiteral("Bico %1: %2 vendas, encerrantes contínuos").arg(t.CodBico).arg(t.Vendas);
    return QStringLiteral("Bico %1: %2 vendas, %3 quebras; %4 litros sem venda gravada, %5 litros gravados não entregues")
        .arg(t.CodBico)
        .arg(t.Vendas)
        .arg(t.Quebras)
        .arg(TextoLitros(t.SemVenda, formatos), TextoLitros(t.NaoEntregue, formatos));
}
