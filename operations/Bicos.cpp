// The nozzle lists the screens load before the operator acts.
#include "Operacoes.h"

#include "Bicos.h"
#include "Conexao.h"
#include "Consulta.h"
#include "TransacaoOperacao.h"

const QString SqlBicosDoConcentrador = QStringLiteral(
    "Select CodBico, Descricao, CodConcentrador, PrecoVenda From Bombas where "
    "Coalesce(bombas.codconcentrador, '') <> '' Order By CodBico");

namespace {
// Every row of `sql` as a nozzle; `coluna` is the number column it brings
// besides code, description and concentrator code, into `campo`.
QList<TBico> LeBicos(TConexao& conexao, const QString& sql, const QString& coluna, double TBico::*campo)
{
    TConsulta bombas;
    bombas.DefineConexao(&conexao);
    bombas.DefineSql(sql);
    bombas.Abre();
    QList<TBico> bicos;
    for (bombas.Primeiro(); !bombas.Eof(); bombas.Proximo()) {
        TBico b;
        b.CodBico = bombas.Campo(QStringLiteral("CodBico")).toString();
        b.Descricao = bombas.Campo(QStringLiteral("Descricao")).toString();
        b.CodConcentrador = bombas.Campo(QStringLiteral("CodConcentrador")).toString();
        b.*campo = bombas.Campo(coluna).toDouble();
        bicos.append(b);
    }
    return bicos;
}
}  // namespace

QList<TBico> TOperacoes::BicosDoConcentrador() const
{
    return LeBicos(ConexaoDe(C), SqlBicosDoConcentrador, QStringLiteral("PrecoVenda"), &TBico::Preco);
}

QList<TBico> TOperacoes::BicosComEncerrantes() const
{
    // Nozzles without a concentrator code are listed too: their readings
    // are recorded as the table holds them.
    return LeBicos(
        ConexaoDe(C),
        QStringLiteral("Select CodBico, Descricao, CodConcentrador, EncerranteIni From Bombas Order By CodBico"),
        QStringLiteral("EncerranteIni"), &TBico::EncerranteIni);
}
