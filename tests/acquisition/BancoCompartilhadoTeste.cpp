// The station database as the station's other programs share it: the bytes
// they wrote reach the fuelings as they stand, whatever character set the
// columns declare; a row another program holds locked costs the operation
// that meets it a bounded wait and its ordinary error path; the status pass
// writes only what changed, in one transaction.
#include "BancadaAquisicao.h"
#include "Consulta.h"

#include "Conexao.h"
#include "Erro.h"
#include "Transacao.h"

#include <QElapsedTimer>
#include <QMap>

namespace {

// Bico001 answers at concentrator address 004, which the concentrator writes as 04.
const QString Bico001 = QStringLiteral("04");

// "ÓLEO DIESEL AÇÃO" and "Bico 01 Pressão" as a Windows program writes them.
const QString ProdutoBytes = QStringLiteral("x'D34C454F2044494553454C2041C7C34F'");
const QString ProdutoTexto = QStringLiteral("ÓLEO DIESEL AÇÃO");
const QString BicoBytes = QStringLiteral("x'4269636F2030312050726573738E3F'");

struct TCasoCharset {
    const char* Nome;
    TBancoTeste::Conteudo Conteudo;
};
void PrintTo(const TCasoCharset& c, std::ostream* os)
{
    *os << c.Nome;
}

class BytesDaEstacao : public TesteAquisicao, public ::testing::WithParamInterface<TCasoCharset> {
protected:
    TBancoTeste::Conteudo ConteudoInicial() const override { return GetParam().Conteudo; }
    QString SqlInicial() const override
    {
        // Nozzle 001's product and nozzle description, written byte by byte
        // by another program (0x8E is Ž; 0x3F a plain question mark).
        return QStringLiteral(
                   "UPDATE Produto SET Descricao = %1 WHERE CodProd = '01';\n"
                   "UPDATE Bombas SET Descricao = %2 WHERE CodBico = '001';\n")
            .arg(ProdutoBytes, BicoBytes);
    }
    // Rows of MvAbast whose fuel text holds exactly these bytes.
    int ComBytes(const QString& bytes)
    {
        return Banco->Conta(QStringLiteral("select * from MvAbast where cast(Combustivel as varchar(40) character set "
                                           "octets) = %1")
                                .arg(bytes));
    }
};

TEST_P(BytesDaEstacao, DescricoesChegamAoAbastecimentoComOsMesmosBytes)
{
    Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("10:00:00"), 1));
    ASSERT_TRUE(Dialogos.Mostrados.isEmpty()) << Dialogos.Mostrados.first().Texto.toStdString();
    EXPECT_EQ(ComBytes(ProdutoBytes), 1);
    // As the program's own connection reads them back.
    auto le = [this](const QString& sql) {
        TConsulta q;
        q.DefineConexao(Aquisicao->CnBralvex);
        q.DefineSql(sql);
        q.Abre();
        return q.Campo(QStringLiteral("Texto")).toString();
    };
    EXPECT_EQ(le(QStringLiteral("select Combustivel Texto from MvAbast where Id = 1")), ProdutoTexto);
    EXPECT_EQ(le(QStringLiteral("select Descricao Texto from Bombas where CodConcentrador = '004'")),
              QStringLiteral("Bico 01 PressŽ?"));

    DefineParametro(QStringLiteral("ImpreDescBico"), QStringLiteral("S"));
    Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("10:00:05"), 2));
    EXPECT_EQ(ComBytes(BicoBytes), 1);
}

TEST_P(BytesDaEstacao, TextoDoProgramaVaiEVoltaByteAByte)
{
    // Every byte, the five Windows-1252 leaves undefined included.
    TConexao& cn = *Aquisicao->CnBralvex;
    QByteArray todos;
    for (int b = 0x20; b <= 0xFF; ++b) todos.append(char(b));
    for (int i = 0; i < todos.size(); i += 40) {
        const QByteArray pedaco = todos.mid(i, 40);
        TConsulta q;
        q.DefineConexao(&cn);
        // The text the program holds for these bytes is what it reads back.
        q.DefineSql(QStringLiteral("select cast(%1 as varchar(40) character set none) T from rdb$database")
                        .arg(QStringLiteral("x'") + QString::fromLatin1(pedaco.toHex()) + QLatin1Char('\'')));
        q.Abre();
        const QString lido = q.Campo(QStringLiteral("T")).toString();
        ASSERT_EQ(lido.size(), pedaco.size());
        TConsulta grava;
        grava.DefineConexao(&cn);
        grava.DefineSql(QStringLiteral("update Produto set Descricao = :PD where CodProd = '02'"));
        grava.ParametroTexto(QStringLiteral("PD"), lido);
        ASSERT_EQ(grava.Executa(), 1);
        EXPECT_EQ(Banco->Conta(QStringLiteral("select * from Produto where CodProd = '02' and cast(Descricao as "
                                              "varchar(40) character set octets) = x'%1'")
                                   .arg(QString::fromLatin1(pedaco.toHex()))),
                  1)
            << pedaco.toHex().constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Charsets, BytesDaEstacao,
                         ::testing::Values(TCasoCharset{"Win1252", TBancoTeste::Conteudo::Demo},
                                           TCasoCharset{"SemCharset", TBancoTeste::Conteudo::DemoSemCharset}),
                         [](const auto& i) { return std::string(i.param.Nome); });

// Another program's connection, holding a row of its own locked.
class BloqueioDeOutroPrograma : public TesteAquisicao {
protected:
    static constexpr int EsperaS = 1;
    void SetUp() override
    {
        TesteAquisicao::SetUp();
        if (HasFatalFailure())
            return;
        Aquisicao->CnBralvex->Params.Define(QStringLiteral("EsperaBloqueio"), QString::number(EsperaS));
        Outro = std::make_unique<TConexao>();
        Banco->ConfiguraConexao(*Outro);
    }
    void TearDown() override
    {
        Outro.reset();
        TesteAquisicao::TearDown();
    }
    void Prende(const QString& sql)
    {
        Outro->Inicia();
        TConsulta q;
        q.DefineConexao(Outro.get());
        q.DefineSql(sql);
        ASSERT_EQ(q.Executa(), 1);
    }
    // Runs f, which must end within the lock wait and a margin. (The engine
    // counts the wait in whole seconds of its clock, so it may end sooner.)
    template <class F>
    void DentroDaEspera(F&& f)
    {
        QElapsedTimer t;
        t.start();
        f();
        EXPECT_LT(t.elapsed(), EsperaS * 1000 + 1500);
    }
    std::unique_ptr<TConexao> Outro;
};

TEST_F(BloqueioDeOutroPrograma, PassagemDeStatusTerminaNoSeuCaminhoDeErro)
{
    // Nozzle 003 (address 006, position 3) is held; the letters differ everywhere.
    Banco->Executa(QStringLiteral("update Bombas set statusbico = 'X'"));
    Prende(QStringLiteral("update Bombas set PrecoVenda = 9 where CodBico = '003'"));
    Conc->Status = QStringLiteral("LLLL");
    EErro erro(QString{});
    DentroDaEspera([&] {
        try {
            Aquisicao->PublicaStatusBicos();
        } catch (const EErro& e) {
            erro = e;
        }
    });
    EXPECT_TRUE(erro.Mensagem().startsWith(QStringLiteral("Erro ao tentar gravar o status do bico")));
    EXPECT_EQ(erro.Natureza(), TNaturezaErro::Bloqueio) << erro.what();
    EXPECT_EQ(Erros(), QStringList{QStringLiteral("Erro ao tentar gravar status do bico 03")});
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesAtivas(), 0);
    // What came before the held row is written, as readers have always seen it.
    EXPECT_EQ(Banco->Valor(QStringLiteral("select statusbico from Bombas where CodBico = '002'")).toString(), "L");
    EXPECT_EQ(Banco->Valor(QStringLiteral("select statusbico from Bombas where CodBico = '010'")).toString(), "L");
    EXPECT_EQ(Banco->Valor(QStringLiteral("select statusbico from Bombas where CodBico = '004'")).toString(), "X");

    // Once the other program is done, the next pass writes the rest.
    Outro->Confirma();
    Aquisicao->PublicaStatusBicos();
    EXPECT_EQ(Banco->Valor(QStringLiteral("select statusbico from Bombas where CodBico = '004'")).toString(), "L");
}

TEST_F(BloqueioDeOutroPrograma, EntradaComIncrementoDaSequenciaTerminaNoSeuCaminhoDeErro)
{
    Prende(QStringLiteral("update ParaPosto set PortaConc = PortaConc"));
    DentroDaEspera([&] {
        EXPECT_THROW(Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("10:00:00"), 9999)), EErro);
    });
    ASSERT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_TRUE(Dialogos.Mostrados[0].Texto.contains(QStringLiteral("Erro ao Atualizar a Sequência de Abastecimentos")))
        << Dialogos.Mostrados[0].Texto.toStdString();
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesAtivas(), 0);
    Outro->Cancela();
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 0) << "the fueling went back with the increment";
}

TEST_F(BloqueioDeOutroPrograma, ConfiguracaoConfirmadaPorOutroProgramaDepoisDoInicioEVista)
{
    // Read committed: what another program commits while the program's
    // transaction is open is what the increment reads and raises (a snapshot
    // would read the old number and meet an update conflict).
    const int antes = Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt();
    IniciaTransacao(*Aquisicao->CnBralvex);
    TConsulta leitura;
    leitura.DefineConexao(Aquisicao->CnBralvex);
    leitura.DefineSql(QStringLiteral("select SequenciaAbast from ParaPosto"));
    leitura.Abre();
    Banco->Executa(QStringLiteral("update ParaPosto set SequenciaAbast = SequenciaAbast + 10"));
    Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("10:00:00"), 9999));
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty()) << Dialogos.Mostrados.first().Texto.toStdString();
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesAtivas(), 0);
    EXPECT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), antes + 11);
    // Stored under the number the settings row held when the program read it.
    EXPECT_EQ(Abastecimentos(QStringLiteral("Id, Sequencia")), (QList<QVariantList>{{9999, antes}}));
}

// Counts the rows the status pass really writes, whatever transaction they
// are in: a generator is not undone by a rollback.
class StatusSoOQueMudou : public TesteAquisicao {
protected:
    QString SqlInicial() const override
    {
        return QStringLiteral(
            "CREATE GENERATOR G_ESCRITAS;\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER ContaEscritas FOR Bombas BEFORE UPDATE AS DECLARE n INTEGER; BEGIN\n"
            "  n = GEN_ID(G_ESCRITAS, 1);\n"
            "END^\n"
            "SET TERM ; ^\n");
    }
    int Escritas() { return Banco->Valor(QStringLiteral("select gen_id(G_ESCRITAS, 0) from rdb$database")).toInt(); }
    QMap<QString, QString> Letras()
    {
        QMap<QString, QString> m;
        for (const QVariantList& l : Banco->Linhas(QStringLiteral("select CodBico, statusbico from Bombas")))
            m.insert(l[0].toString(), l[1].toString());
        return m;
    }
};

TEST_F(StatusSoOQueMudou, PassagemOciosaNaoGravaEUsaUmaTransacao)
{
    Conc->Status = QStringLiteral("LPFCABEL");
    Aquisicao->PublicaStatusBicos();
    const QMap<QString, QString> depoisDaPrimeira = Letras();
    const int escritas = Escritas();
    EXPECT_GT(escritas, 0);

    TConexao& cn = *Aquisicao->CnBralvex;
    for (int i = 0; i < 3; ++i) {
        const quint64 antes = cn.TransacoesIniciadas();
        Aquisicao->PublicaStatusBicos();
        EXPECT_EQ(cn.TransacoesIniciadas() - antes, 1u);
    }
    EXPECT_EQ(Escritas(), escritas) << "nothing changed, nothing written";
    EXPECT_EQ(Letras(), depoisDaPrimeira);
}

TEST_F(StatusSoOQueMudou, LetraQueOutroProgramaTrocouVoltaNaProximaPassagem)
{
    Conc->Status = QStringLiteral("LPFCABEL");
    Aquisicao->PublicaStatusBicos();
    const QMap<QString, QString> esperado = Letras();
    Banco->Executa(QStringLiteral("update Bombas set statusbico = 'Z' where CodBico in ('003', '011')"));
    Banco->Executa(QStringLiteral("update Bombas set statusbico = NULL where CodBico = '005'"));
    const int antes = Escritas();

    const quint64 transacoes = Aquisicao->CnBralvex->TransacoesIniciadas();
    Aquisicao->PublicaStatusBicos();
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesIniciadas() - transacoes, 2u)
        << "a read-only look, then every write in one transaction";
    EXPECT_EQ(Escritas() - antes, 3);
    EXPECT_EQ(Letras(), esperado);
}

}  // namespace
