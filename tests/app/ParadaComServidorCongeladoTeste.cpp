// The program itself, window, service and quarantine replay, against a
// database server whose machine hung (the server stopped with SIGSTOP, its
// kernel still taking connections): a stop request ends the program within ten seconds
// whatever the server does, and once the server is back a restart stores
// every fueling the concentrator handed over, once.
#include "Conexao.h"
#include "Consulta.h"
#include "Emulador.h"
#include "Erro.h"
#include "ProgramaNaPasta.h"
#include "Servidor.h"
#include "SinalProprio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifndef ZENTROQ_PROGRAMA
#error "ZENTROQ_PROGRAMA must name the program"
#endif

namespace {

constexpr int ParadaMs = 10000;

struct CasoFace {
    const char* Nome;
    QStringList Argumentos;
};

void PrintTo(const CasoFace& c, std::ostream* os)
{
    *os << c.Nome;
}

class ServidorCongelado : public ::testing::TestWithParam<CasoFace> {
protected:
    // Waits up to `ms` for `pronto`, polling.
    static bool Aguarda(const std::function<bool()>& pronto, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (pronto())
                return true;
            QThread::msleep(100);
        }
        return pronto();
    }

    static QByteArray Le(const QString& arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_P(ServidorCongelado, PedidoDeParadaEncerraEmDezSegundosENadaSePerde)
{
    QString arquivo;
    QString erroServidor;
    std::unique_ptr<TServidorBanco> servidor =
        TServidorBanco::ComBancoDemo(QStringLiteral("bralvex.fdb"), arquivo, erroServidor);
    ASSERT_TRUE(servidor) << "Servidor de banco de dados indisponível: " << erroServidor.toStdString();
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando()) << emulador.Erro().toStdString();

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString programa = CopiaProgramaComBiblioteca(pasta.path(), QStringLiteral(ZENTROQ_PROGRAMA));
    ASSERT_FALSE(programa.isEmpty());
    ASSERT_TRUE(GravaArquivo(pasta.filePath(QStringLiteral("caminho.ini")), servidor->CaminhoIni(arquivo)));
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("ZENTROQ_POLLING_MS"), QStringLiteral("100"));
    ambiente.insert(QStringLiteral("ZENTROQ_DIALOGOS"), pasta.filePath(QStringLiteral("dialogos")));
    ambiente.insert(QStringLiteral("ZENTROQ_PASTA_TRAVAS"), pasta.path());
    ambiente.remove(QStringLiteral("ZENTROQ_ALIASES"));
    ambiente.remove(QStringLiteral("NOTIFY_SOCKET"));
    const QString erros = pasta.filePath(QStringLiteral("LogErroConcentrador"));

    auto inicia = [&](QProcess& p) {
        p.setProcessEnvironment(ambiente);
        p.setWorkingDirectory(pasta.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programa, GetParam().Argumentos);
        return p.waitForStarted(10000);
    };
    auto para = [&](QProcess& p) {
        QElapsedTimer parada;
        parada.start();
        EXPECT_TRUE(SinalizaProprio(p, SIGTERM)) << "the program ended before it was asked to stop";
        const bool terminou = p.waitForFinished(ParadaMs + 5000);
        EXPECT_TRUE(terminou) << (terminou ? std::string() : lancador::Pilhas(pid_t(p.processId())));
        if (!terminou) {
            p.kill();
            p.waitForFinished(5000);
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().constData();
        return parada.elapsed();
    };
    auto entregues = [&] { return emulador.Registros(QStringLiteral("entregue")).size(); };

    QProcess p;
    ASSERT_TRUE(inicia(p));
    ASSERT_TRUE(emulador.Comanda(QStringLiteral("abastece bico=04 litros=10")));
    ASSERT_TRUE(Aguarda([&] { return entregues() == 1; }, 30000)) << p.readAll().constData();

    // Frozen under traffic: the tick's next call (the status pass, or the
    // storing of the next fueling if it was handed over first) waits for the
    // server; the stop comes into that wait.
    servidor->Congela();
    ASSERT_TRUE(emulador.Comanda(QStringLiteral("abastece bico=05 litros=20")));
    QThread::msleep(2000);
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAll().constData();
    EXPECT_LT(para(p), ParadaMs);
    EXPECT_TRUE(Le(erros).contains("Pedido de parada com uma chamada ao banco de dados à espera há "))
        << Le(erros).constData();

    // Back: a restart stores what the journal kept.
    servidor->Descongela();
    QProcess p2;
    ASSERT_TRUE(inicia(p2));
    TConexao leitura;
    leitura.Params.Define(QStringLiteral("DataBase"), servidor->Endereco(arquivo));
    leitura.Params.Define(QStringLiteral("User_Name"), TServidorBanco::Usuario());
    leitura.Params.Define(QStringLiteral("Password"), servidor->Senha());
    auto ids = [&] {
        TConsulta q;
        q.DefineConexao(&leitura);
        q.DefineSql(QStringLiteral("select Id from MvAbast order by Id"));
        q.Abre();
        QList<int> lista;
        for (q.Primeiro(); !q.Eof(); q.Proximo()) lista << q.Campo(QStringLiteral("ID")).toInt();
        return lista;
    };
    Aguarda([&] { return entregues() == 2 && ids().size() >= 2; }, 30000);
    EXPECT_EQ(entregues(), 2);
    para(p2);
    const QList<int> gravados = ids();
    EXPECT_EQ(gravados.size(), 2) << Le(erros).constData();
    EXPECT_EQ(QSet<int>(gravados.begin(), gravados.end()).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Faces, ServidorCongelado,
                         ::testing::Values(CasoFace{"Janela", {}}, CasoFace{"Servico", {QStringLiteral("--servico")}}),
                         [](const auto& info) { return std::string(info.param.Nome); });

// The quarantine replay, whose connection to a hung server waits too: a stop
// request ends it within ten seconds and says who asked, as the other faces
// do, and the quarantine stays as it was.
TEST(ReprocessamentoComServidorCongelado, PedidoDeParadaEncerraEDizQuemPediu)
{
    QString arquivo;
    QString erro;
    const auto servidor = TServidorBanco::ComBancoDemo(QStringLiteral("bralvex.fdb"), arquivo, erro);
    ASSERT_TRUE(servidor) << "Servidor de banco de dados indisponível: " << erro.toStdString();
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    auto grava = [&pasta](const char* nome, const QByteArray& conteudo) {
        return GravaArquivo(pasta.filePath(QString::fromLatin1(nome)), conteudo);
    };
    ASSERT_TRUE(grava("caminho.ini", servidor->CaminhoIni(arquivo)));
    const QByteArray quarentena = "linha que o reprocessamento ainda nao leu\r\n";
    ASSERT_TRUE(grava("QuarentenaZentroq", quarentena));
    servidor->Congela();

    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(QStringLiteral("ZENTROQ_ALIASES"));
    p.setProcessEnvironment(ambiente);
    p.setWorkingDirectory(pasta.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZENTROQ_PROGRAMA),
            {QStringLiteral("--reprocessa-quarentena"), QStringLiteral("--pasta-dados"), pasta.path()});
    ASSERT_TRUE(p.waitForStarted(10000));
    QThread::msleep(2000);
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAll().constData();

    QElapsedTimer parada;
    parada.start();
    ASSERT_TRUE(SinalizaProprio(p, SIGTERM)) << "the replay ended before it was asked to stop";
    const bool terminou = p.waitForFinished(ParadaMs + 20000);
    EXPECT_TRUE(terminou) << (terminou ? std::string() : lancador::Pilhas(pid_t(p.processId())));
    if (!terminou) {
        p.kill();
        p.waitForFinished(5000);
    }
    // Well before the connection's own time-out, counted from the attempt's
    // start two seconds before the stop, could have ended the wait; a call
    // left blocked in the client must not hold the exit up either.
    EXPECT_LT(parada.elapsed(), TConexao::EsperaConexaoS * 1000 / 2);
    servidor->Descongela();
    const QByteArray saida = p.readAll();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // The quarantine was not replayed: something is left in it.
    EXPECT_EQ(p.exitCode(), 1) << saida.constData();

    QFile log(pasta.filePath(QStringLiteral("LogErroConcentrador")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << saida.constData();
    const QString linhas = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(
        linhas.contains(QStringLiteral("Parada pedida: SIGTERM enviado pelo processo %1 (usuário ").arg(::getpid())))
        << linhas.toStdString();
    // The stop ended the wait, not the connection's own time-out.
    EXPECT_TRUE(linhas.contains(QStringLiteral("Pedido de parada com uma chamada ao banco de dados à espera há ")))
        << linhas.toStdString();
    QFile q(pasta.filePath(QStringLiteral("QuarentenaZentroq")));
    ASSERT_TRUE(q.open(QIODevice::ReadOnly));
    EXPECT_EQ(q.readAll(), quarentena);
}

}  // namespace

namespace {
// systemd's side of sd_notify: the status lines the service sends.
class TStatusSystemd {
public:
    explicit TStatusSystemd(QString caminho) : Caminho(std::move(caminho))
    {
        Fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray nome = QFile::encodeName(Caminho);
        std::memcpy(a.sun_path, nome.constData(), std::min<size_t>(nome.size(), sizeof a.sun_path - 1));
        Ligado = Fd >= 0 && ::bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~TStatusSystemd()
    {
        if (Fd >= 0)
            ::close(Fd);
        QFile::remove(Caminho);
    }
    // The first status line starting with `inicio` within `ms`; empty if none.
    QString Ate(const QString& inicio, int ms)
    {
        QElapsedTimer t;
        t.start();
        pollfd p{Fd, POLLIN, 0};
        while (t.elapsed() < ms) {
            if (::poll(&p, 1, int(ms - t.elapsed())) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
            for (const QString& l : QString::fromUtf8(buf, n > 0 ? n : 0).split(QChar('\n')))
                if (l.startsWith(QStringLiteral("STATUS="))) {
                    Vistas << l;
                    if (l.startsWith(QStringLiteral("STATUS=") + inicio))
                        return l;
                }
        }
        return QString();
    }
    QString Caminho;
    int Fd = -1;
    bool Ligado = false;
    QStringList Vistas;
};
}  // namespace

// The service's status line, as systemd reads it, through what a server
// does to a station: collecting, the server hung, a fueling held when it
// dies, the database away, and back.
TEST(StatusDoServico, CadaEstadoDoServidorNaLinhaDeStatus)
{
    QString arquivo;
    QString erroServidor;
    std::unique_ptr<TServidorBanco> servidor =
        TServidorBanco::ComBancoDemo(QStringLiteral("bralvex.fdb"), arquivo, erroServidor);
    ASSERT_TRUE(servidor) << "Servidor de banco de dados indisponível: " << erroServidor.toStdString();
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando()) << emulador.Erro().toStdString();
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString programa = CopiaProgramaComBiblioteca(pasta.path(), QStringLiteral(ZENTROQ_PROGRAMA));
    ASSERT_FALSE(programa.isEmpty());
    ASSERT_TRUE(GravaArquivo(pasta.filePath(QStringLiteral("caminho.ini")), servidor->CaminhoIni(arquivo)));
    TStatusSystemd systemd(pasta.filePath(QStringLiteral("notify")));
    ASSERT_TRUE(systemd.Ligado);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WATCHDOG_USEC", "ZENTROQ_ALIASES"})
        ambiente.remove(QString::fromLatin1(v));
    ambiente.insert(QStringLiteral("ZENTROQ_POLLING_MS"), QStringLiteral("100"));
    ambiente.insert(QStringLiteral("ZENTROQ_PASTA_TRAVAS"), pasta.path());
    ambiente.insert(QStringLiteral("NOTIFY_SOCKET"), systemd.Caminho);
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.setWorkingDirectory(pasta.path());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(programa, {QStringLiteral("--servico")});
    ASSERT_TRUE(p.waitForStarted(10000));
    auto mostra = [&] { return systemd.Vistas.join(QChar('\n')).toStdString(); };

    ASSERT_TRUE(emulador.Comanda(QStringLiteral("abastece bico=04 litros=10")));
    EXPECT_FALSE(systemd.Ate(QStringLiteral("Lendo abastecimentos do concentrador; último: ID "), 30000).isEmpty())
        << mostra();

    // Hung with a fueling on its way: after the wait's limit, said. The
    // fueling is waiting at the concentrator before the server hangs and
    // before the program's next tick, which hands it over first of all: a
    // tick that came in between would stick on the nozzles' letters and
    // leave the fueling at the concentrator, not in the journal.
    ASSERT_TRUE(SinalizaProprio(p, SIGSTOP));
    ASSERT_TRUE(emulador.Comanda(QStringLiteral("abastece bico=05 litros=20")));
    QThread::msleep(500);
    servidor->Congela();
    ASSERT_TRUE(SinalizaProprio(p, SIGCONT));
    EXPECT_FALSE(systemd.Ate(QStringLiteral("O servidor do banco de dados não responde desde "), 60000).isEmpty())
        << mostra();
    // It dies: the fueling stays in the journal, and the status says so.
    servidor->Para();
    EXPECT_FALSE(systemd.Ate(QStringLiteral("1 abastecimento(s) retido(s): "), 30000).isEmpty()) << mostra();
    servidor->Inicia();
    const QString volta = systemd.Ate(QStringLiteral("Lendo abastecimentos do concentrador; último: ID "), 30000);
    EXPECT_FALSE(volta.isEmpty()) << mostra();
    // Away with nothing held.
    servidor->Para();
    EXPECT_FALSE(systemd.Ate(QStringLiteral("Sem conexão com o banco de dados desde "), 30000).isEmpty()) << mostra();
    servidor->Inicia();
    EXPECT_EQ(systemd.Ate(QStringLiteral("Lendo abastecimentos do concentrador"), 30000), volta) << mostra();
    for (const QString& v : systemd.Vistas) std::printf("    %s\n", qPrintable(v));

    EXPECT_TRUE(SinalizaProprio(p, SIGTERM));
    EXPECT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitCode(), 0);
}
