// The window program itself on a system bus (a private one) where the
// service runs, or where systemd is starting it: it attaches instead of
// polling, opens no file of the station, and a stop request ends it with
// status 0 and says who asked on its standard error.
#include "BarramentoPrivado.h"
#include "EstacaoFalsa.h"
#include "Lancador.h"
#include "ProgramaNaPasta.h"
#include "SinalProprio.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

#ifndef ZENTROQ_PROGRAMA
#error "ZENTROQ_PROGRAMA must name the program"
#endif

namespace {

struct Caso {
    const char* Nome;
    // The service owns the name as the window starts; otherwise systemd says
    // it is starting and the name comes later.
    bool ServicoNoAr;
};
void PrintTo(const Caso& c, std::ostream* os)
{
    *os << c.Nome;
}

class JanelaNoBarramento : public testing::TestWithParam<Caso> {};

TEST_P(JanelaNoBarramento, AnexaSemAbrirNadaDoPostoEParaComStatusZero)
{
    RegistraTiposBarramento();
    TBarramentoPrivado bus(TBarramentoPrivado::PoliticaDoUsuarioDoTeste() + PoliticaSystemdFalso());
    std::unique_ptr<TEstacaoFalsa> estacao;
    TSystemdFalso systemd(bus.Conecta(QStringLiteral("systemd")));
    systemd.Unidade.ActiveState = QStringLiteral("activating");
    systemd.Unidade.SubState = QStringLiteral("auto-restart");
    if (GetParam().ServicoNoAr)
        estacao = std::make_unique<TEstacaoFalsa>(bus.Conecta(QStringLiteral("servico")));

    QTemporaryDir pasta, travas;
    ASSERT_TRUE(pasta.isValid() && travas.isValid());
    const QString programa = CopiaProgramaComBiblioteca(pasta.path(), QStringLiteral(ZENTROQ_PROGRAMA));
    ASSERT_FALSE(programa.isEmpty());
    // A station the window would fail to start on its own: a database that
    // is not there leaves the error log and the data folder's lock behind.
    ASSERT_TRUE(GravaArquivo(pasta.filePath(QStringLiteral("caminho.ini")),
                             QStringLiteral("[DATABASEESTOQUE]\r\nCAMINHO=%1\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n")
                                 .arg(pasta.filePath(QStringLiteral("nao-existe.fdb")))
                                 .toUtf8()));
    const QStringList antes = QDir(pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QProcess p;
    QProcessEnvironment ambiente = bus.Ambiente();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.remove(QStringLiteral("ZENTROQ_DIALOGOS"));
    ambiente.insert(QStringLiteral("ZENTROQ_PASTA_TRAVAS"), travas.path());
    ambiente.remove(QStringLiteral("ZENTROQ_ALIASES"));
    p.setProcessEnvironment(ambiente);
    p.setWorkingDirectory(pasta.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, {});
    ASSERT_TRUE(p.waitForStarted(10000));

    if (!GetParam().ServicoNoAr) {
        // Waiting for the service, not polling: the station's files stay as they were.
        QTest::qWait(1500);
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAll().constData();
        EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), antes);
        estacao = std::make_unique<TEstacaoFalsa>(bus.Conecta(QStringLiteral("servico")));
    }
    // The window reads the service's lines once it is attached.
    ASSERT_TRUE(QTest::qWaitFor([&] { return estacao->PedidosDeLinhas > 0 || p.state() != QProcess::Running; },
                                int(lancador::LimiteComando.Duracao().count())))
        << p.readAll().constData();
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAll().constData();
    QTest::qWait(300);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), antes);
    EXPECT_TRUE(QDir(travas.path()).isEmpty());

    ASSERT_TRUE(SinalizaProprio(p, SIGTERM)) << "the program is not running";
    ASSERT_TRUE(QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 10000));
    const QString saida = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("Parada pedida: SIGTERM enviado pelo processo %1").arg(::getpid())))
        << saida.toStdString();
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), antes);
    estacao.reset();
    TBarramentoPrivado::Desconecta(QStringLiteral("servico"));
    TBarramentoPrivado::Desconecta(QStringLiteral("systemd"));
}

INSTANTIATE_TEST_SUITE_P(, JanelaNoBarramento,
                         testing::Values(Caso{"com_o_servico_no_ar", true}, Caso{"com_o_servico_iniciando", false}),
                         [](const testing::TestParamInfo<Caso>& i) { return std::string(i.param.Nome); });

}  // namespace
