// A database server that stops answering (its machine hung) costs an
// operation the same no-answer limit the acquisition core waits before it
// reports the server, and a stop request nothing: then the operation fails
// as on a lost connection, polling is back on, and the next operation, once
// the server is back, connects again and works.
#include "Conexao.h"
#include "Erro.h"
#include "Operacoes.h"
#include "Servidor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr int LimiteMs = 2000;

// A server just started, or just resumed, may refuse a login for a moment,
// as it would refuse the operator's first try: the operator tries again.
template <class F>
auto TentaAte5Vezes(F f)
{
    for (int tentativa = 1;; ++tentativa) {
        try {
            return f();
        } catch (const EErro&) {
            if (tentativa == 5)
                throw;
            QThread::msleep(500);
        }
    }
}

TEST(EsperaOperacoes, ServidorCongeladoCustaOLimiteEDepoisVoltaAFuncionar)
{
    ASSERT_FALSE(QCoreApplication::instance()->inherits("QApplication"));
    QString arquivo;
    QString erroServidor;
    std::unique_ptr<TServidorBanco> servidor =
        TServidorBanco::ComBancoDemo(QStringLiteral("bralvex.fdb"), arquivo, erroServidor);
    ASSERT_TRUE(servidor) << "Servidor de banco de dados indisponível: " << erroServidor.toStdString();
    TConexao principal;
    principal.Params.Define(QStringLiteral("DataBase"), servidor->Endereco(arquivo));
    principal.Params.Define(QStringLiteral("User_Name"), TServidorBanco::Usuario());
    principal.Params.Define(QStringLiteral("Password"), servidor->Senha());
    bool fimPedido = false;
    const std::unique_ptr<TConexao> conexao = CriaConexaoOperacoes(principal, LimiteMs, [&] { return fimPedido; });
    QList<bool> suspensoes;
    TContextoOperacoes contexto;
    contexto.Conexao = conexao.get();
    contexto.Formatos = TFormatos::Brasileiros();
    contexto.SuspendePolling = [&](bool s) { suspensoes << s; };
    const TOperacoes operacoes(contexto);
    ASSERT_EQ(TentaAte5Vezes([&] { return operacoes.BicosDoConcentrador(); }).size(), 11);
    EXPECT_EQ(principal.Conectado(), false) << "the core's connection is not the operations'";

    servidor->Congela();
    QElapsedTimer t;
    t.start();
    QString erro;
    try {
        operacoes.AlteraPrecos({{"001", "004", "6,5"}});
    } catch (const EErro& e) {
        erro = e.Mensagem();
    }
    const qint64 ms = t.elapsed();
    servidor->Descongela();
    EXPECT_GE(ms, LimiteMs);
    EXPECT_LT(ms, LimiteMs + TConexao::EsperaCancelamentoMs + 3000);
    EXPECT_TRUE(erro.startsWith(TConexao::TextoSemResposta())) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("sem resposta"))) << erro.toStdString();
    EXPECT_FALSE(erro.contains(QStringLiteral("terminando"))) << "the program is not ending";
    EXPECT_EQ(suspensoes, (QList<bool>{true, false})) << "polling is on again";

    const TResultadoPrecos depois = TentaAte5Vezes([&] { return operacoes.AlteraPrecos({{"001", "004", "6,5"}}); });
    EXPECT_TRUE(depois.Erro.isEmpty()) << depois.Erro.toStdString();

    // A stop request does not wait for the limit.
    servidor->Congela();
    fimPedido = true;
    t.restart();
    erro.clear();
    try {
        operacoes.BicosDoConcentrador();
    } catch (const EErro& e) {
        erro = e.Mensagem();
    }
    const qint64 msParada = t.elapsed();
    servidor->Descongela();
    fimPedido = false;
    EXPECT_LT(msParada, LimiteMs);
    EXPECT_TRUE(erro.contains(QStringLiteral("terminando"))) << erro.toStdString();
}

}  // namespace
