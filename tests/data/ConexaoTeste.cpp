#include "BancoTeste.h"
#include "Consulta.h"
#include "Erro.h"
#include "Transacao.h"

#include <gtest/gtest.h>

namespace {

const QString Insere = QStringLiteral("INSERT INTO Produto (CodProd, Descricao) VALUES (:PCod, 'Teste')");

class Transacoes : public TesteComBanco {
protected:
    void InsereProduto(const QString& codigo)
    {
        TConsulta q;
        q.DefineConexao(&Banco->Conexao());
        q.DefineSql(Insere);
        q.ParametroTexto(QStringLiteral("PCod"), codigo);
        q.Executa();
    }
    int Produtos() { return Banco->Valor(QStringLiteral("SELECT COUNT(*) FROM Produto")).toInt(); }
};

TEST_F(Transacoes, InicioDentroDeOutraContinuaEUmaConfirmacaoGravaTudo)
{
    TConexao& cn = Banco->Conexao();
    IniciaTransacao(cn);
    InsereProduto(QStringLiteral("A"));
    IniciaTransacao(cn);   // a second caller joins the same transaction
    EXPECT_EQ(cn.TransacoesAtivas(), 1);
    InsereProduto(QStringLiteral("B"));
    EXPECT_EQ(Produtos(), 0) << "nothing is visible before the commit";

    ConfirmaTransacao(cn);
    EXPECT_EQ(cn.TransacoesAtivas(), 0);
    EXPECT_EQ(Produtos(), 2);

    // Whoever comes second finds nothing to end.
    EXPECT_NO_THROW(ConfirmaTransacao(cn));
    EXPECT_NO_THROW(CancelaTransacao(cn));
    EXPECT_EQ(Produtos(), 2);
}

TEST_F(Transacoes, CancelarDesfazTudoDesdeOInicio)
{
    TConexao& cn = Banco->Conexao();
    IniciaTransacao(cn);
    InsereProduto(QStringLiteral("A"));
    IniciaTransacao(cn);
    InsereProduto(QStringLiteral("B"));
    CancelaTransacao(cn);
    EXPECT_EQ(cn.TransacoesAtivas(), 0);
    EXPECT_EQ(Produtos(), 0);

    // Outside a transaction each statement is committed on its own.
    InsereProduto(QStringLiteral("C"));
    EXPECT_EQ(Produtos(), 1);
    CancelaTransacao(cn);
    EXPECT_EQ(Produtos(), 1);
}

TEST_F(Transacoes, DentroDaTransacaoAConsultaVeOQueAindaNaoFoiConfirmado)
{
    TConexao& cn = Banco->Conexao();
    IniciaTransacao(cn);
    InsereProduto(QStringLiteral("A"));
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
    EXPECT_THROW(InsereProduto(QStringLiteral("A")), EErro);
    EXPECT_EQ(cn.TransacoesAtivas(), 1) << "a failed statement does not end the transaction";
    CancelaTransacao(cn);
    EXPECT_EQ(Produtos(), 0);
}

TEST(Conexao, BancoInexistenteDaErroClaroAoAbrirOuIniciarTransacao)
{
    TBancoTeste banco;   // only for the application object and a scratch folder
    const QString caminho = banco.Pasta() + QStringLiteral("/nao-existe.fdb");
    TConexao cn;
    cn.Params.Define(QStringLiteral("DataBase"), caminho);
    cn.Params.Define(QStringLiteral("User_Name"), TBancoTeste::Usuario());
    cn.Params.Define(QStringLiteral("Password"), TBancoTeste::Senha());

    try {
        cn.Abre();
        FAIL() << "sem erro";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(caminho)) << e.what();
    }
    EXPECT_FALSE(cn.Conectado());
    EXPECT_THROW(IniciaTransacao(cn), EErro);
    EXPECT_EQ(cn.TransacoesAtivas(), 0);

    TConsulta q;
    q.DefineConexao(&cn);
    q.DefineSql(QStringLiteral("SELECT * FROM ParaPosto"));
    EXPECT_THROW(q.Abre(), EErro);
    EXPECT_FALSE(q.Ativa());
}

TEST(Conexao, DestruirComTransacaoAbertaDesfazOTrabalho)
{
    TBancoTeste banco;
    {
        TConexao cn;
        banco.ConfiguraConexao(cn);
        IniciaTransacao(cn);
        TConsulta q;
        q.DefineConexao(&cn);
        q.DefineSql(Insere);
        q.ParametroTexto(QStringLiteral("PCod"), QStringLiteral("A"));
        q.Executa();
    }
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

    LigaDataSets(&form, &banco.Conexao());
    EXPECT_EQ(a->Conexao(), &banco.Conexao());
    EXPECT_EQ(b->Conexao(), &banco.Conexao());
    EXPECT_EQ(neta->Conexao(), nullptr);
    EXPECT_EQ(solta.Conexao(), nullptr);
    EXPECT_FALSE(a->Ativa()) << "wiring opens nothing";

    TConsulta semConexao;
    semConexao.DefineSql(QStringLiteral("SELECT * FROM ParaPosto"));
    EXPECT_THROW(semConexao.Abre(), EErro);
}

} // namespace
