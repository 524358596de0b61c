// Price change without a screen: the nozzles table and the concentrator,
// nozzle by nozzle, in one transaction of the operations' own connection.
#include "BancadaOperacoes.h"

#include "Conexao.h"
#include "Consulta.h"

namespace {

class AlteraPrecos : public TesteOperacoes {
protected:
    double PrecoNoBanco(const QString& bico)
    {
        // Reads the stored price through a bound parameter, by nozzle code.
        return Banco->Valor(QStringLiteral("select PrecoVenda from Bombas where CodBico = :B"), {{"B", bico}})
            .toDouble();
    }
    // The demo's nozzles 001, 002 and 007 (codes 004, 005 and 010) with new prices.
    static QList<TPrecoNovo> TresPrecos()
    {
        // Each entry is a nozzle code, a concentrator code in decimal, and a price with a decimal
        // comma.
        return {{"001", "004", "6,123"}, {"002", "005", "6,2"}, {"007", "010", "7,5"}};
    }
};

TEST_F(AlteraPrecos, ListaSoOsBicosDoConcentradorComSeusPrecos)
{
    // BicosDoConcentrador drops nozzles without a concentrator code, so it returns 11 rows.
    // BicosComEncerrantes keeps all 12, with 012 last and its code empty.
    const QList<TBico> bicos = Operacoes().BicosDoConcentrador();
    ASSERT_EQ(bicos.size(), 11) << "nozzle 012 has no concentrator code";
    EXPECT_EQ(bicos[6].CodBico, "007");
    EXPECT_EQ(bicos[6].CodConcentrador, "010");
    EXPECT_DOUBLE_EQ(bicos[6].Preco, 6.19);
    const QList<TBico> todos = Operacoes().BicosComEncerrantes();
    ASSERT_EQ(todos.size(), 12);
    EXPECT_EQ(todos[11].CodBico, "012");
    EXPECT_TRUE(todos[11].CodConcentrador.isEmpty());
    EXPECT_DOUBLE_EQ(todos[0].EncerranteIni, 152340.125);
}

TEST_F(AlteraPrecos, GravaNoBancoEEnviaAoConcentradorEmHexadecimalNumaSoTransacao)
{
    int chamadasDentro = 0;
    // Counts driver calls made while the transaction is open and polling is off. All three prices
    // must land there.
    Driver->AoChamar = [&] { chamadasDentro += DentroDaOperacao(); };
    bool abertaNoFim = false;
    // The callback runs before the commit, so it still sees the transaction open.
    const TResultadoPrecos r = Operacoes().AlteraPrecos(
        TresPrecos(), false, [&](const TResultadoPrecos&) { abertaNoFim = DentroDaOperacao(); });

    EXPECT_TRUE(r.Avisos.isEmpty());
    EXPECT_TRUE(r.Erro.isEmpty());
    EXPECT_EQ(r.Processadas, 3);
    // The decimal codes 004, 005 and 010 reach the driver in hexadecimal: 04, 05 and 0A.
    EXPECT_EQ(Driver->Comandos, (QStringList{"preco 04", "preco 05", "preco 0A"}));
    EXPECT_EQ(chamadasDentro, 3);
    EXPECT_TRUE(abertaNoFim) << "what the caller shows before the end is still inside the change";
    EXPECT_DOUBLE_EQ(PrecoNoBanco("001"), 6.123);
    EXPECT_DOUBLE_EQ(PrecoNoBanco("007"), 7.5);
    EXPECT_DOUBLE_EQ(PrecoNoBanco("003"), 6.09) << "rows not given are left alone";
    // The library writes prices back with a point.
    TTorvadanix leitor(TFormatos::DoLocal(QLocale::c()), QStringLiteral(TORVADANIX_BIBLIOTECA));
    leitor.PCarregaDllConcentrador();
    EXPECT_DOUBLE_EQ(leitor.PrecoUnitario(QStringLiteral("0A")), 7.5) << "the concentrator took the price";
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);

    // Again with the same prices: every row is found by what it holds now.
    const TResultadoPrecos outra = Operacoes().AlteraPrecos(TresPrecos());
    EXPECT_TRUE(outra.Erro.isEmpty()) << outra.Erro.toStdString();
    EXPECT_EQ(Driver->Comandos.size(), 6);
}

TEST_F(AlteraPrecos, BicoQueOConcentradorRecusaEAvisadoEOsOutrosSeguem)
{
    struct Caso {
        const char* nome;
        QList<TPrecoNovo> precos;
        QString mudo;
        QStringList avisos;
        QStringList comandos;
    };
    // When the driver fails, the warning names the decimal code, 010. A stored '0A' or '-4' fails
    // the conversion and is named as it stands. Those rows never reach the driver, and the other
    // rows go on.
    const Caso casos[] = {
        {"the driver fails on 0A",
         TresPrecos(),
         "0A",
         {"Erro ao atualizar o preco na Bomba: 010"},
         {"preco 04", "preco 05", "preco 0A"}},
        // A stored code that is no decimal number never reaches the driver.
        {"a code that is not decimal",
         {{"001", "004", "6,5"}, {"002", "0A", "6,6"}, {"003", "006", "6,7"}},
         "",
         {"Erro ao atualizar o preco na Bomba: 0A"},
         {"preco 04", "preco 06"}},
        {"a negative code", {{"001", "-4", "6,5"}}, "", {"Erro ao atualizar o preco na Bomba: -4"}, {}},
    };
    for (const Caso& c : casos) {
        Driver->Comandos.clear();
        Driver->Mudos = c.mudo.isEmpty() ? QSet<QString>{} : QSet<QString>{c.mudo};
        QStringList avisosAntesDoFim;
        const TResultadoPrecos r = Operacoes().AlteraPrecos(
            c.precos, false, [&](const TResultadoPrecos& parcial) { avisosAntesDoFim = parcial.Avisos; });
        EXPECT_EQ(r.Avisos, c.avisos) << c.nome;
        EXPECT_EQ(avisosAntesDoFim, c.avisos) << c.nome;
        EXPECT_TRUE(r.Erro.isEmpty()) << c.nome;
        EXPECT_EQ(Driver->Comandos, c.comandos) << c.nome;
        // The expected value parses the price text with the same formats, so "6,7" compares as
        // 6.7.
        EXPECT_DOUBLE_EQ(PrecoNoBanco(c.precos.last().CodBico), Contexto.Formatos.LeNumero(c.precos.last().Preco))
            << c.nome << ": the table keeps the price the concentrator did not take";
    }
}

TEST_F(AlteraPrecos, DesfazDepoisDeEnviarQuandoUmPrecoInvalidoSegue)
{
    // With the second argument true, all three rows are still sent to the driver. The table change
    // is then rolled back, Erro stays empty, and 001 keeps 5.89.
    const TResultadoPrecos r = Operacoes().AlteraPrecos(TresPrecos(), true);
    EXPECT_TRUE(r.Erro.isEmpty());
    EXPECT_EQ(Driver->Comandos.size(), 3) << "the rows before the invalid one were sent";
    EXPECT_DOUBLE_EQ(PrecoNoBanco("001"), 5.89) << "rolled back";
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
}

TEST_F(AlteraPrecos, SemConcentradorOBancoGravaECadaBicoEAvisado)
{
    Contexto.Concentrador = nullptr;
    // The table is still written. The missing concentrator only adds one warning per row, named by
    // the decimal code.
    const TResultadoPrecos r = Operacoes().AlteraPrecos({{"001", "004", "6,5"}, {"002", "005", "6,6"}});
    EXPECT_EQ(r.Avisos,
              (QStringList{"Erro ao atualizar o preco na Bomba: 004", "Erro ao atualizar o preco na Bomba: 005"}));
    EXPECT_DOUBLE_EQ(PrecoNoBanco("002"), 6.6);
}

class PrecosBancoRecusa : public AlteraPrecos {
protected:
    QString SqlInicial() const override
    {
        // The trigger aborts any update to nozzle 002's row with the exception text "preco
        // recusado".
        return QStringLiteral(
            "CREATE EXCEPTION EPrecoRecusado 'preco recusado';\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER RecusaPreco FOR Bombas BEFORE UPDATE AS BEGIN\n"
            "  IF (NEW.CodBico = '002') THEN EXCEPTION EPrecoRecusado;\n"
            "END^\n"
            "SET TERM ; ^\n");
    }
};

TEST_F(PrecosBancoRecusa, LinhaRecusadaDesfazTudoEParaAli)
{
    // Nozzle 001's driver call fails first, so its warning is already collected when the database
    // refuses 002. That refusal stops everything: no "preco 05", no end callback, and 001's price
    // is rolled back.
    Driver->Mudos = {QStringLiteral("04")};
    bool chamouFim = false;
    const TResultadoPrecos r =
        Operacoes().AlteraPrecos(TresPrecos(), false, [&](const TResultadoPrecos&) { chamouFim = true; });
    EXPECT_TRUE(r.Erro.startsWith("Erro ao gravar as informações no banco ")) << r.Erro.toStdString();
    EXPECT_TRUE(r.Erro.contains("preco recusado")) << r.Erro.toStdString();
    EXPECT_EQ(r.Processadas, 2) << "the refused row is the last one reached";
    EXPECT_EQ(r.Avisos, QStringList{"Erro ao atualizar o preco na Bomba: 004"}) << "told before the error";
    EXPECT_FALSE(chamouFim);
    EXPECT_EQ(Driver->Comandos, QStringList{"preco 04"}) << "no row after the refused one is sent";
    EXPECT_DOUBLE_EQ(PrecoNoBanco("001"), 5.89) << "nothing half-written stays";
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
}

// Another program holds a nozzle's row locked while the price changes.
TEST_F(AlteraPrecos, LinhaPresaPorOutroProgramaFalhaDentroDaEsperaENadaFica)
{
    // The operations use this same connection, so its lock wait is shortened to 1 before the price
    // change runs.
    Banco->Conexao().Params.Define(QStringLiteral("EsperaBloqueio"), QStringLiteral("1"));
    TConexao outro;
    Banco->ConfiguraConexao(outro);
    outro.Inicia();
    TConsulta prende;
    prende.DefineConexao(&outro);
    // This update, never committed on the other connection, holds a lock on 002's row. The price
    // change fails at its second row and rolls back.
    prende.DefineSql(QStringLiteral("update Bombas set EncerranteIni = EncerranteIni where CodBico = '002'"));
    ASSERT_EQ(prende.Executa(), 1);

    const TResultadoPrecos r = Operacoes().AlteraPrecos(TresPrecos());
    EXPECT_TRUE(r.Erro.startsWith("Erro ao gravar as informações no banco ")) << r.Erro.toStdString();
    EXPECT_EQ(r.Processadas, 2);
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
    // Cancelling releases the lock, so the read of 001's price does not wait behind it.
    outro.Cancela();
    EXPECT_DOUBLE_EQ(PrecoNoBanco("001"), 5.89);
}

}  // namespace
