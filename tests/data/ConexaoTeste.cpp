/*
 * Checks how TConexao handles transactions and connection state, using the free functions
 * IniciaTransacao, ConfirmaTransacao and CancelaTransacao, with TConsulta statements as the work
 * inside them. Each Transacoes test runs on the database that TesteComBanco provides through
 * Banco. It inserts Produto rows on the shared connection and counts them through Banco->Valor,
 * which shows only committed rows. A second start joins the open transaction, counted by
 * TransacoesAtivas, and the first confirm or cancel ends it for everyone. Further tests cover a
 * closed, destroyed or missing database, query wiring by LigaDataSets, the SQL dialect, and a lock
 * wait against a second connection.
 */
#include "BancoTeste.h"
#include "Consulta.h"
#include "Erro.h"
#include "Transacao.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// The code is bound as PCod, so inserting the same code twice is refused;
// ErroDeUmComandoDeixaATransacaoParaQuemChamou relies on that.
const QString Insere = QStringLiteral("INSERT INTO Produto (CodProd, Descricao) VALUES (:PCod, 'Teste')");

class Transacoes : public TesteComBanco {
protected:
    // Runs on the fixture's shared connection, so the row joins any transaction open there. A
    // failing insert throws EErro out of Executa.
    void InsereProduto(const QString& codigo)
    {
        TConsulta q;
        q.DefineConexao(&Banco->Conexao());
        q.DefineSql(Insere);
        q.ParametroTexto(QStringLiteral("PCod"), codigo);
        q.Executa();
    }
    // The tests expect 0 from this count while the shared connection still has uncommitted rows,
    // so it only shows committed data.
    int Produtos() { return Banco->Valor(QStringLiteral("SELECT COUNT(*) FROM Produto")).toInt(); }
};

TEST_F(Transacoes, InicioDentroDeOutraContinuaEUmaConfirmacaoGravaTudo)
{
    TConexao& cn = Banco->Conexao();
    IniciaTransacao(cn);
    InsereProduto(QStringLiteral("A"));
    IniciaTransacao(cn);  // a second caller joins the same transaction
    // The second start joins the first transaction instead of nesting, so the counter stays at 1.
    EXPECT_EQ(cn.TransacoesAtivas(), 1);
    InsereProduto(QStringLiteral("B"));
    EXPECT_EQ(Produtos(), 0) << "nothing is visible before the commit";

    // One confirm commits both A and B, including the row inserted before the second caller
    // joined.
    ConfirmaTransacao(cn);
    EXPECT_EQ(cn.TransacoesAtivas(), 0);
    EXPECT_EQ(Produtos(), 2);

    // Whoever comes second finds nothing to end.
    EXPECT_NO_THROW(ConfirmaTransacao(cn));
    EXPECT_NO_THROW(CancelaTransacao(cn));
    // The late cancel did not take back rows that were already committed.
    EXPECT_EQ(Produtos(), 2);
}

TEST_F(Transacoes, CancelarDesfazTudoDesdeOInicio)
{
    TConexao& cn = Banco->Conexao();
    IniciaTransacao(cn);
    InsereProduto(QStringLiteral("A"));
    IniciaTransacao(cn);
    InsereProduto(QStringLiteral("B"));
    // A single cancel, even from the caller that joined second, undoes A as well, because both
    // rows belong to one transaction.
    CancelaTransacao(cn);
    EXPECT_EQ(cn.TransacoesAtivas(), 0);
    EXPECT_EQ(Produtos(), 0);

    // Outside a transaction each statement is committed on its own.
    InsereProduto(QStringLiteral("C"));
    EXPECT_EQ(Produtos(), 1);
    // With no transaction open, cancelling does nothing and does not throw, so the auto-committed
    // C stays.
    CancelaTransacao(cn);
    EXPECT_EQ(Produtos(), 1);
}

TEST_F(Transacoes, DentroDaTransacaoAConsultaVeOQueAindaNaoFoiConfirmado)
{
    TConexao& cn = Banco->Conexao();
    IniciaTransacao(cn);
    InsereProduto(QStringLiteral("A"));
    // This query uses the same connection as the insert, so it sees the uncommitted row that
    // Produtos cannot see.
    TConsulta q;
    q.DefineConexao(&cn);
    q.DefineSql(QStringLiteral("SELECT CodProd FROM Produto"));
    q.Abre();
    EXPECT_EQ(q.RecordCount(), 1);
    CancelaTransacao(cn);
}

TEST_F(Transacoes, FecharAConexaoDesfazATransacaoAberta)
{
    TConexao& cn = Banco->Conexao();
    IniciaTransacao(cn);
    InsereProduto(QStringLiteral("A"));
    // Closing with a transaction open rolls back A and resets the counter, as the next three
    // checks show.
    cn.Fecha();
    EXPECT_EQ(cn.TransacoesAtivas(), 0);
    EXPECT_FALSE(cn.Conectado());
    EXPECT_EQ(Produtos(), 0);

    // Starting a transaction on a closed connection connects it first.
    IniciaTransacao(cn);
    EXPECT_TRUE(cn.Conectado());
    InsereProduto(QStringLiteral("B"));
    ConfirmaTransacao(cn);
    EXPECT_EQ(Produtos(), 1);
}

TEST_F(Transacoes, ErroDeUmComandoDeixaATransacaoParaQuemChamou)
{
    TConexao& cn = Banco->Conexao();
    IniciaTransacao(cn);
    InsereProduto(QStringLiteral("A"));
    // The second insert of code A fails. The test expects the transaction to stay open, leaving
    // the caller to decide.
    EXPECT_THROW(InsereProduto(QStringLiteral("A")), EErro);
    EXPECT_EQ(cn.TransacoesAtivas(), 1) << "a failed statement does not end the transaction";
    CancelaTransacao(cn);
    // The rollback also removes the first A, which had succeeded.
    EXPECT_EQ(Produtos(), 0);
}

TEST(Conexao, BancoInexistenteDaErroClaroAoAbrirOuIniciarTransacao)
{
    TBancoTeste banco;  // only for the application object and a scratch folder
    const QString caminho = banco.Pasta() + QStringLiteral("/nao-existe.fdb");
    // The connection is set up by hand, not with ConfiguraConexao, so that it points at a file
    // that was never created.
    TConexao cn;
    cn.Params.Define(QStringLiteral("DataBase"), caminho);
    cn.Params.Define(QStringLiteral("User_Name"), TBancoTeste::Usuario());
    cn.Params.Define(QStringLiteral("Password"), TBancoTeste::Senha());

    try {
        cn.Abre();
        FAIL() << "sem erro";
    } catch (const EErro& e) {
        // The error text must contain the missing path.
        EXPECT_TRUE(e.Mensagem().contains(caminho)) << e.what();
    }
    EXPECT_FALSE(cn.Conectado());
    // Starting a transaction tries to connect, throws, and leaves the counter at 0.
    EXPECT_THROW(IniciaTransacao(cn), EErro);
    EXPECT_EQ(cn.TransacoesAtivas(), 0);

    TConsulta q;
    q.DefineConexao(&cn);
    q.DefineSql(QStringLiteral("SELECT * FROM ParaPosto"));
    // Abre also tries to connect and throws, and the query is not left active.
    EXPECT_THROW(q.Abre(), EErro);
    EXPECT_FALSE(q.Ativa());
}

TEST(Conexao, DestruirComTransacaoAbertaDesfazOTrabalho)
{
    TBancoTeste banco;
    {
        // The connection is local to this block, so its destructor runs at the closing brace while
        // the transaction is still open.
        TConexao cn;
        banco.ConfiguraConexao(cn);
        IniciaTransacao(cn);
        TConsulta q;
        q.DefineConexao(&cn);
        q.DefineSql(Insere);
        q.ParametroTexto(QStringLiteral("PCod"), QStringLiteral("A"));
        q.Executa();
    }
    // Counting through banco's own connection shows that the insert was rolled back by the
    // destructor.
    EXPECT_EQ(banco.Valor(QStringLiteral("SELECT COUNT(*) FROM Produto")).toInt(), 0);
}

TEST(LigaDataSets, LigaSoAsConsultasFilhasDiretas)
{
    TBancoTeste banco;
    QObject form;
    auto* a = new TConsulta(&form);
    auto* outro = new QObject(&form);
    auto* neta = new TConsulta(outro);
    auto* b = new TConsulta(&form);
    TConsulta solta;

    // Only TConsulta objects whose direct parent is form get the connection, that is a and b.
    // neta's parent is outro, and solta has no parent.
    LigaDataSets(&form, &banco.Conexao());
    EXPECT_EQ(a->Conexao(), &banco.Conexao());
    EXPECT_EQ(b->Conexao(), &banco.Conexao());
    EXPECT_EQ(neta->Conexao(), nullptr);
    EXPECT_EQ(solta.Conexao(), nullptr);
    EXPECT_FALSE(a->Ativa()) << "wiring opens nothing";

    TConsulta semConexao;
    semConexao.DefineSql(QStringLiteral("SELECT * FROM ParaPosto"));
    // A query that was never given a connection throws on Abre instead of opening.
    EXPECT_THROW(semConexao.Abre(), EErro);
}

}  // namespace

namespace {

// The station database's dialect: an integer division gives a fraction and
// a DATE holds a time of day.
TEST(Dialeto1, ComandosSeguemODialetoDoBancoDaEstacao)
{
    TBancoTeste banco;
    TConsulta q;
    q.DefineConexao(&banco.Conexao());
    q.DefineSql(QStringLiteral("select 1/2 METADE, cast('08.12.2023 10:30:15' as date) QUANDO from rdb$database"));
    q.Abre();
    // 1/2 must give 0.5, not the integer 0.
    EXPECT_DOUBLE_EQ(q.Campo(QStringLiteral("METADE")).toDouble(), 0.5);
    EXPECT_EQ(q.Campo(QStringLiteral("QUANDO")).toDateTime(), QDateTime(QDate(2023, 12, 8), QTime(10, 30, 15)));
}

// A second connection, Outro, keeps an uncommitted update of nozzle 001 for the whole test, so any
// write to that row on the fixture's connection meets a lock. TearDown closes Outro, taking back
// its update, before the base TearDown runs.
class EsperaPorBloqueio : public TesteComBancoDemo {
protected:
    // Another program's uncommitted change of nozzle 001.
    void SetUp() override
    {
        TesteComBancoDemo::SetUp();
        // If the base SetUp failed, Banco cannot be used, so nothing more is set up.
        if (HasFatalFailure())
            return;
        Banco->ConfiguraConexao(Outro);
        Outro.Inicia();
        TConsulta q;
        q.DefineConexao(&Outro);
        q.DefineSql(QStringLiteral("update Bombas set PrecoVenda = 1 where CodBico = '001'"));
        // Exactly one row must be updated; otherwise no row is held and the test below would prove
        // nothing.
        ASSERT_EQ(q.Executa(), 1);
    }
    void TearDown() override
    {
        Outro.Fecha();
        TesteComBancoDemo::TearDown();
    }
    TConexao Outro;
};

TEST_F(EsperaPorBloqueio, ComandoQueEncontraALinhaPresaFalhaDepoisDaEsperaESemTravar)
{
    // Each case pairs a wait setting with a limit on elapsed time. "0" must fail in under 500 ms.
    // "1" gets 2500 ms because the engine counts whole seconds of its clock, so one second can run
    // close to two.
    const struct {
        const char* Espera;  // the connection parameter; empty: the default
        int MaximoMs;        // the engine counts the wait in whole seconds of its clock
    } casos[] = {{"0", 500}, {"1", 2500}};
    TConexao& cn = Banco->Conexao();
    for (const auto& c : casos) {
        cn.Params.Define(QStringLiteral("EsperaBloqueio"), QString::fromLatin1(c.Espera));
        TConsulta q;
        q.DefineConexao(&cn);
        q.DefineSql(QStringLiteral("update Bombas set PrecoVenda = 2 where CodBico = '001'"));
        QElapsedTimer t;
        t.start();
        try {
            q.Executa();
            ADD_FAILURE() << "a row held by another transaction was written";
        } catch (const EErro& e) {
            // The failure must be classed as a lock, not as a connection failure, and the
            // connection must not be marked lost.
            EXPECT_EQ(e.Natureza(), TNaturezaErro::Bloqueio) << e.what();
            EXPECT_FALSE(TConexao::FalhaDeConexao(e));
            EXPECT_FALSE(cn.Perdida());
        }
        EXPECT_LT(t.elapsed(), c.MaximoMs) << c.Espera;
        // The statement ran outside any caller transaction, and its failure leaves none open.
        EXPECT_EQ(cn.TransacoesAtivas(), 0);
        // Reading the held row does not wait: it sees the last committed version.
        EXPECT_DOUBLE_EQ(Banco->Valor(QStringLiteral("select PrecoVenda from Bombas where CodBico = '001'")).toDouble(),
                         5.89);
    }
    // The default wait is 5 seconds.
    EXPECT_EQ(TConexao::EsperaBloqueioPadraoS, 5);
    cn.Params.Define(QStringLiteral("EsperaBloqueio"), QStringLiteral("x"));
    // Unparseable text such as "x" falls back to that default.
    EXPECT_EQ(cn.EsperaBloqueio(), TConexao::EsperaBloqueioPadraoS) << "an unreadable setting keeps the default";
}

}  // namespace
