// The totalizer report over a real station database: nozzle by nozzle in the
// concentrator's order (not the order rows were stored or their dates), the
// period's bounds, and a database that cannot be read.
#include "BancoTeste.h"
#include "ConfereEncerrantes.h"
#include "Conexao.h"
#include "Erro.h"
#include "Formatos.h"

#include <gtest/gtest.h>

namespace {

// Works on a database filled row by row with Venda rather than on the demo content.
class ConfereEncerrantesBanco : public TesteComBanco {
protected:
    // Inserts only the columns the totalizer check reads; the time and the nozzle are passed as
    // Latin-1 text.
    void Venda(const QDate& data, const char* hora, const char* bico, int sequencia, int id, double litros,
               double encerrante)
    {
        Banco->Executa(QStringLiteral("insert into MvAbast (Data, Hora, CodBico, Id, Sequencia, Litragem, "
                                      "EncerranteFinal) values (:PData, :PHora, :PBico, :PId, :PSeq, :PLit, :PEnc)"),
                       {{QStringLiteral("PData"), data},
                        {QStringLiteral("PHora"), QString::fromLatin1(hora)},
                        {QStringLiteral("PBico"), QString::fromLatin1(bico)},
                        {QStringLiteral("PId"), id},
                        {QStringLiteral("PSeq"), sequencia},
                        {QStringLiteral("PLit"), litros},
                        {QStringLiteral("PEnc"), encerrante}});
    }

    QStringList Relatorio(const TPeriodoEncerrantes& periodo)
    {
        QStringList linhas;
        const TFormatos f = TFormatos::Brasileiros();
        // Each break and each nozzle total is appended in the order the callbacks fire. The
        // Brazilian formats give comma decimals, as in "1020,000".
        ConfereEncerrantes(
            Banco->Conexao(), periodo, [&](const TQuebraEncerrante& q) { linhas << TextoQuebra(q, f); },
            [&](const TTotalBicoEncerrante& t) { linhas << TextoTotalBico(t, f); });
        return linhas;
    }

    const QDate Dia1{2026, 12, 12};
    const QDate Dia2{2026, 12, 13};
};

TEST_F(ConfereEncerrantesBanco, QuebrasEmOrdemDeSequenciaEIdPorBico)
{
    // Stored out of order (a read-back for a gap comes after the sales that
    // revealed it); 9999 then 1 under the next sequence; the meter of 002
    // replaced; 003 gives no totalizer.
    Venda(Dia1, "10:00:00", "001", 4, 9998, 10, 1010);
    // Sequence 5 sorts after sequence 4, so ID 1 follows 9998 and 9999. It starts at 1020 − 5 =
    // 1015, which is the end of 9999, so it is continuous.
    Venda(Dia1, "10:20:00", "001", 5, 1, 5, 1020);
    Venda(Dia1, "10:10:00", "001", 4, 9999, 5, 1015);
    Venda(Dia1, "11:00:00", "002", 5, 2, 20, 520);
    // Going back from 520 to 10 is reported as a reset meter, not as a break, and 10 becomes the
    // next reference.
    Venda(Dia1, "11:30:00", "002", 5, 4, 10, 10);
    // This sale starts at 22 − 5 = 17 against the 10 before it, a break of 7 litres.
    Venda(Dia2, "09:00:00", "002", 5, 5, 5, 22);
    // This sale starts at 1030 − 5 = 1025 while ID 1 ended at 1020: a 5-litre break, and the only
    // one for 001.
    Venda(Dia2, "09:10:00", "001", 5, 6, 5, 1030);
    Venda(Dia2, "09:20:00", "003", 5, 7, 5, 0);
    Venda(Dia2, "09:30:00", "003", 5, 8, 5, 0);

    // An empty period sets no bounds, so every row is read.
    EXPECT_EQ(Relatorio({}),
              (QStringList{
                  QStringLiteral("Bico 001: encerrante não confere entre o ID 1 de 12/12/2026 10:20:00 e o ID 6 de "
                                 "13/12/2026 09:10:00: esperado 1020,000, recebido 1025,000; 5,000 litros saíram da "
                                 "bomba sem venda gravada"),
                  QStringLiteral("Bico 001: 4 vendas, 1 quebras; 5,000 litros sem venda gravada, 0,000 litros "
                                 "gravados não entregues"),
                  QStringLiteral("Bico 002: o encerrante voltou de 520,000 para 10,000 (ID 4 de 12/12/2026 11:30:00 "
                                 "após ID 2 de 12/12/2026 11:00:00): medidor zerado ou trocado"),
                  QStringLiteral("Bico 002: encerrante não confere entre o ID 4 de 12/12/2026 11:30:00 e o ID 5 de "
                                 "13/12/2026 09:00:00: esperado 10,000, recebido 17,000; 7,000 litros saíram da bomba "
                                 "sem venda gravada"),
                  QStringLiteral("Bico 002: 3 vendas, 1 quebras; 7,000 litros sem venda gravada, 0,000 litros "
                                 "gravados não entregues"),
                  QStringLiteral("Bico 003: o concentrador não informa o encerrante (ID 7 de 13/12/2026 09:20:00); a "
                                 "continuidade não é conferida"),
                  QStringLiteral("Bico 003: 2 vendas, encerrantes contínuos"),
              }));
}

TEST_F(ConfereEncerrantesBanco, PeriodoIncluiOsDoisDiasDosLimites)
{
    Venda(Dia1.addDays(-1), "23:59:59", "001", 1, 1, 10, 1000);
    Venda(Dia1, "00:00:00", "001", 1, 2, 10, 1050);  // breaks against the day before, which is outside
    // This sale starts at 1070 − 10 = 1060 against 1050, so 10 litres are missing.
    Venda(Dia1, "10:00:00", "001", 1, 3, 10, 1070);  // 10 litres missing
    // Starts at 1080 − 10 = 1070, the end of ID 3, so it is continuous.
    Venda(Dia2, "23:59:59", "001", 1, 4, 10, 1080);
    Venda(Dia2.addDays(1), "00:00:00", "001", 1, 5, 10, 1200);

    // Both bounds are inclusive: IDs 2, 3 and 4 are the three sales. The rows a day before and a
    // day after are left out.
    const QStringList linhas = Relatorio({Dia1, Dia2});
    ASSERT_EQ(linhas.size(), 2) << linhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("ID 2 de 12/12/2026 00:00:00 e o ID 3"))) << linhas[0].toStdString();
    EXPECT_EQ(linhas[1], QStringLiteral("Bico 001: 3 vendas, 1 quebras; 10,000 litros sem venda gravada, 0,000 "
                                        "litros gravados não entregues"));
    // A period with no rows yields no lines at all, not even a total.
    EXPECT_TRUE(Relatorio({Dia2.addDays(2), std::nullopt}).isEmpty());
}

TEST_F(ConfereEncerrantesBanco, InicioLeOUltimoEncerranteDeCadaBicoDosUltimosDias)
{
    const QDate hoje = Dia2;
    Venda(hoje.addDays(-DiasUltimosEncerrantes - 1), "10:00:00", "003", 1, 1, 10, 500);  // before the window
    Venda(hoje.addDays(-2), "10:00:00", "001", 4, 9999, 10, 1010);
    Venda(hoje.addDays(-1), "10:00:00", "001", 5, 1, 10, 1020);  // after the wrap: the last one
    Venda(hoje.addDays(-1), "11:00:00", "001", 5, 2, 10, 0);     // no totalizer: not a reference
    Venda(hoje, "08:00:00", "002", 5, 3, 10, 330);
    TContinuidadeEncerrantes c;
    CarregaUltimosEncerrantes(Banco->Conexao(), hoje, c);
    // ID 1 is the reference over 9999 because it is ordered by sequence, and the zero-totalizer ID
    // 2 after it is skipped.
    ASSERT_TRUE(c.Ultima(QStringLiteral("001")));
    EXPECT_EQ(c.Ultima(QStringLiteral("001"))->Id, 1);
    EXPECT_DOUBLE_EQ(c.Ultima(QStringLiteral("001"))->EncerranteFinal, 1020);
    EXPECT_EQ(c.Ultima(QStringLiteral("002"))->Id, 3);
    EXPECT_FALSE(c.Ultima(QStringLiteral("003")));
}

TEST_F(ConfereEncerrantesBanco, BancoIlegivelLevantaErro)
{
    TConexao perdida;
    perdida.Params.Define(QStringLiteral("DataBase"), Banco->Caminho() + QStringLiteral(".nao-existe"));
    perdida.Params.Define(QStringLiteral("User_Name"), TBancoTeste::Usuario());
    perdida.Params.Define(QStringLiteral("Password"), TBancoTeste::Senha());
    // A database that cannot be opened raises the error, whatever the callbacks are.
    EXPECT_THROW(ConfereEncerrantes(perdida, {}, {}, {}), EErro);
    TContinuidadeEncerrantes c;
    EXPECT_THROW(CarregaUltimosEncerrantes(perdida, Dia2, c), EErro);
}

}  // namespace
