// Intake: which records are dropped, how the nozzle is found, and what the
// operator and the error log see when something goes wrong.
#include "BancadaAquisicao.h"

#include "Conexao.h"
#include "Consulta.h"
#include "Erro.h"

#include <QMetaObject>

using Entrada = TesteAquisicao;

TEST_F(Entrada, VolumeOuPrecoZeroEDescartadoEmSilencio)
{
    const struct {
        double Litros;
        double Preco;
        bool Gravado;
    } casos[] = {
        {0.004, 5.0, false}, {0.005, 5.0, true}, {10.0, 0.0049, false}, {10.0, 0.005, true}, {0.0, 0.0, false},
    };
    int gravados = 0;
    // Each record gets its own ID, so a stored one never collides with the next.
    qint32 id = 1;
    for (const auto& c : casos) {
        Aquisicao->ProcessaAbastecimento(
            Registro(QStringLiteral("04"), QStringLiteral("10:00:00"), id, c.Litros, c.Preco));
        gravados += c.Gravado ? 1 : 0;
        EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), gravados) << c.Litros << " " << c.Preco;
        ++id;
    }
    // One activity line per stored record and none per dropped one.
    EXPECT_EQ(Atividade().size(), gravados);
    EXPECT_TRUE(Erros().isEmpty());
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
}

TEST_F(Entrada, RegistroSemIndicadorEIgnorado)
{
    TAbastecimento r = Registro(QStringLiteral("04"), QStringLiteral("10:00:00"), 1);
    // With DefinePresente(false), nothing is stored or logged for the record.
    r.DefinePresente(false);
    Aquisicao->ProcessaAbastecimento(r);
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 0);
    // Not even looked at: no line of either log.
    EXPECT_TRUE(Atividade().isEmpty());
    EXPECT_TRUE(Erros().isEmpty());
}

// The code is read as hexadecimal regardless of letter case and printed as three decimal digits:
// "0A" and "0a" become 010, "44" becomes 068, "4" becomes 004. "FF" becomes 255, which no nozzle
// carries.
TEST_F(Entrada, BicoHexadecimalViraTresDigitosDecimais)
{
    const struct {
        QString Hexa;
        QString Decimal;
        QString CodBico;  // empty: no nozzle has it
    } casos[] = {
        {QStringLiteral("0A"), QStringLiteral("010"), QStringLiteral("007")},
        {QStringLiteral("0a"), QStringLiteral("010"), QStringLiteral("007")},
        {QStringLiteral("44"), QStringLiteral("068"), QStringLiteral("009")},
        {QStringLiteral("4"), QStringLiteral("004"), QStringLiteral("001")},
        {QStringLiteral("FF"), QStringLiteral("255"), QString()},
    };
    qint32 id = 1;
    for (const auto& c : casos) {
        Aquisicao->ProcessaAbastecimento(Registro(c.Hexa, QStringLiteral("10:00:00"), id));
        // The decimal code ends the activity line (its channel column), or
        // names the nozzle nobody has in the error line.
        const QString onde =
            c.CodBico.isEmpty() ? Erros().value(Erros().size() - 1) : Atividade().value(Atividade().size() - 1);
        EXPECT_TRUE(c.CodBico.isEmpty()
                        ? onde.contains(QStringLiteral("concentrador ") + c.Decimal + QStringLiteral(" ID"))
                        : onde.endsWith(QStringLiteral("   ") + c.Decimal))
            << c.Hexa.toStdString() << ": " << onde.toStdString();
        // The row is looked up by this record's ID. For "FF" no row exists, and the empty
        // variant's string equals the empty CodBico.
        const QVariant bico =
            Banco->Valor(QStringLiteral("select CodBico from MvAbast where Id = :PId"), {{QStringLiteral("PId"), id}});
        EXPECT_EQ(bico.toString(), c.CodBico) << c.Hexa.toStdString();
        ++id;
    }
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
}

// Non-hex text, an empty string and a leading space each throw EErro after exactly one dialog.
// Nothing is stored, and no transaction is left open.
TEST_F(Entrada, BicoQueNaoEHexadecimalVaiAoCaminhoDeErro)
{
    for (const QString& texto : {QStringLiteral("G1"), QString(), QStringLiteral(" 1")}) {
        // Cleared each round, so the size check counts only this record's dialog.
        Dialogos.Mostrados.clear();
        EXPECT_THROW(Aquisicao->ProcessaAbastecimento(Registro(texto, QStringLiteral("10:00:00"), 1)), EErro)
            << texto.toStdString();
        ASSERT_EQ(Dialogos.Mostrados.size(), 1) << texto.toStdString();
        EXPECT_TRUE(Dialogos.Mostrados[0].Texto.startsWith(
            QStringLiteral("Ocorreu um erro ao realizar a leitura do abastecimento:")));
    }
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 0);
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesAtivas(), 0);
}

// An unknown nozzle gives a single error line with the decimal code, the ID padded to four digits,
// and money and litres with comma decimals. No row, activity line or dialog follows.
TEST_F(Entrada, BicoDesconhecidoRegistraUmaLinhaENaoGravaNada)
{
    Aquisicao->ProcessaAbastecimento(TConcentradorRoteiro::Abastecimento(
        QStringLiteral("FF"), QStringLiteral("08/12/2023"), QStringLiteral("10:00:00"), 2.5, 5.0, 12.5, 42));
    EXPECT_EQ(Erros(), QStringList{QStringLiteral("O sistema não encontrou nenhum bico relacionado com o concentrador "
                                                  "255 ID: 0042 Dinheiro: 12,5 Litros: 2,5")});
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 0);
    EXPECT_TRUE(Atividade().isEmpty());
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesAtivas(), 0);
}

TEST_F(Entrada, LocalizaBicoPegaAPrimeiraLinhaEADeixaCorrente)
{
    // LocalizaBico takes the decimal concentrator code: "068" is hex 44, which is nozzle 009, and
    // the next intake takes that nozzle's code and product.
    EXPECT_TRUE(Aquisicao->LocalizaBico(QStringLiteral("068")));
    // What the nozzle found gives the stored fueling: its code and its
    // product (the nozzle's own description is not asked for here).
    Aquisicao->ProcessaAbastecimento(Registro(QStringLiteral("44"), QStringLiteral("10:00:00"), 1));
    EXPECT_EQ(Banco->Valor(QStringLiteral("select CodBico from MvAbast where Id = 1")).toString(),
              QStringLiteral("009"));
    EXPECT_EQ(Banco->Valor(QStringLiteral("select Combustivel from MvAbast where Id = 1")).toString(),
              QStringLiteral("Gasolina Comum"));
    EXPECT_FALSE(Aquisicao->LocalizaBico(QStringLiteral("999")));
    // A nozzle whose tank or product is missing is not found.
    Banco->Executa(QStringLiteral("update Bombas set CodTanque = '99' where CodBico = '009'"));
    EXPECT_FALSE(Aquisicao->LocalizaBico(QStringLiteral("068")));
}

TEST_F(Entrada, MensagensEmEsperaRodamDepoisDaConfirmacao)
{
    // Starts at -1, so a posted call that never ran fails the check.
    int vistos = -1;
    // The lambda is posted, not run now; it can only run when events are processed.
    QMetaObject::invokeMethod(
        Aquisicao.get(), [&] { vistos = Banco->Conta(QStringLiteral("select * from MvAbast")); }, Qt::QueuedConnection);
    Aquisicao->ProcessaAbastecimento(Registro(QStringLiteral("04"), QStringLiteral("10:00:00"), 1));
    // A value of 1 shows that the posted call ran during ProcessaAbastecimento and after its row
    // was committed.
    EXPECT_EQ(vistos, 1);
}

TEST_F(Entrada, GravarConfirmaTambemATransacaoAbertaDeUmFormulario)
{
    // The transaction start reuses what is active: a fueling taken while an
    // operator form holds a transaction commits the form's work with it.
    Aquisicao->CnBralvex->Inicia();
    {
        TConsulta q;
        q.DefineConexao(Aquisicao->CnBralvex);
        q.DefineSql(QStringLiteral("update Bombas set PrecoVenda = 7.5 where CodBico = '002'"));
        // The form's update must touch exactly one row for the commit check below to mean
        // anything.
        ASSERT_EQ(q.Executa(), 1);
    }
    Aquisicao->ProcessaAbastecimento(Registro(QStringLiteral("04"), QStringLiteral("10:00:00"), 1));
    // Zero active transactions and the 7.5 price kept: the intake's commit ended the form's
    // transaction as well.
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesAtivas(), 0);
    EXPECT_DOUBLE_EQ(Banco->Valor(QStringLiteral("select PrecoVenda from Bombas where CodBico = '002'")).toDouble(),
                     7.5);
}

TEST_F(Entrada, FalhaDaEntradaFidMostraODialogoEVolta)
{
    // UsaFid makes the intake take tag-identified records.
    Aquisicao->UsaFid = true;
    const TAbastecimentoFid r =
        TConcentradorRoteiro::AbastecimentoFid(QStringLiteral("04"), QStringLiteral("08/12/2023"),
                                               QStringLiteral("10:00:00"), 10, 5, 50, 1, QStringLiteral("ABC"));
    // The first call stores the record; the second, with the same ID and tag, fails to store. That
    // failure shows one dialog and returns without throwing, leaving one row tagged ABC and no
    // open transaction.
    Aquisicao->ProcessaAbastecimentoFid(r);
    EXPECT_NO_THROW(Aquisicao->ProcessaAbastecimentoFid(r));
    ASSERT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_TRUE(Dialogos.Mostrados[0].Texto.contains(
        QStringLiteral("Erro ao Gravar o AbastecimentoErro ao tentar gravar o abastecimento ")));
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 1);
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesAtivas(), 0);
    EXPECT_EQ(Banco->Valor(QStringLiteral("select CodFid from MvAbast")).toString(), QStringLiteral("ABC"));
}
