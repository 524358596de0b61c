// The real program run as a service would run it: `zentroq --servico` with
// no display at all, the real library against the emulator, a real station
// database, and a notify socket of the test's own standing in for systemd.
#include "BancoTeste.h"
#include "BarramentoPrivado.h"
#include "Emulador.h"
#include "SinalProprio.h"
#include "TravaDados.h"
#include "TravaPorta.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <fstream>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// systemd's side of sd_notify: a datagram socket whose path goes to the
// program in NOTIFY_SOCKET.
class TSocketNotificacao {
public:
    explicit TSocketNotificacao(const QString& caminho) : Caminho(caminho)
    {
        Fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray nome = QFile::encodeName(caminho);
        std::memcpy(a.sun_path, nome.constData(), std::min<size_t>(nome.size(), sizeof a.sun_path - 1));
        Ligado = Fd >= 0 && ::bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~TSocketNotificacao()
    {
        if (Fd >= 0)
            ::close(Fd);
        QFile::remove(Caminho);
    }
    // The next datagram within `ms`; empty when none came.
    QString Proxima(int ms)
    {
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return QString();
        char buf[4096];
        const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
        return n > 0 ? QString::fromUtf8(buf, n) : QString();
    }
    // Datagrams until one contains `texto` (returned), or empty after `ms`.
    QString Ate(const QString& texto, int ms, QStringList* vistas = nullptr)
    {
        QDeadlineTimer limite(ms);
        while (!limite.hasExpired()) {
            const QString m = Proxima(static_cast<int>(limite.remainingTime()));
            if (vistas && !m.isEmpty())
                vistas->append(m);
            if (m.contains(texto))
                return m;
        }
        return QString();
    }
    QString Caminho;
    int Fd = -1;
    bool Ligado = false;
};

class Servico : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Caixa.isValid());
        QDir(Caixa.path()).mkpath(QStringLiteral("programa"));
        QDir(Caixa.path()).mkpath(QStringLiteral("atual"));
        QDir(Caixa.path()).mkpath(QStringLiteral("travas"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZENTROQ_PROGRAMA), Pasta("programa/zentroq")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TORVADANIX_BIBLIOTECA), Pasta("programa/libTorvadanix.so")));
        QFile::setPermissions(Pasta("programa/zentroq"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Grava("programa/BralvexECF.INI", "[POSTO]\r\nUSA_FID=N\r\n");
    }
    void TearDown() override
    {
        if (Programa.state() != QProcess::NotRunning) {
            Programa.kill();
            Programa.waitForFinished(5000);
        }
    }

    QString Pasta(const QString& relativo) const { return QDir(Caixa.path()).filePath(relativo); }
    void Grava(const QString& relativo, const QByteArray& conteudo)
    {
        QFile f(Pasta(relativo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    // The demo station's database, `sql` applied, and caminho.ini pointing at it.
    void CriaBanco(const QString& sql = QString())
    {
        Banco = std::make_unique<TBancoTeste>(TBancoTeste::Conteudo::Demo, sql);
        // The embedded engine keeps a file to the one process that opened it.
        Banco->Conexao().Fecha();
        Grava("atual/caminho.ini", "[DATABASEESTOQUE]\r\nCAMINHO=" + Banco->Caminho().toUtf8()
                                       + "\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n");
    }
    QProcessEnvironment Ambiente() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NOTIFY_SOCKET", "WATCHDOG_USEC",
                              "WATCHDOG_PID", "ZENTROQ_DIALOGOS", "ZENTROQ_TICK_PRESO"})
            e.remove(QString::fromLatin1(v));
        e.insert(QStringLiteral("ZENTROQ_POLLING_MS"), QStringLiteral("50"));
        e.insert(QStringLiteral("ZENTROQ_PASTA_TRAVAS"), Pasta("travas"));
        e.insert(QStringLiteral("ZENTROQ_ALIASES"), Pasta("nenhum-aliases.conf"));
        // A sanitizer build's leak check in the program sees whole stacks:
        // Qt's libraries keep no frame pointers, and the D-Bus manager's one
        // thread is told apart only by its frames (scripts/lsan.supp).
        if (e.contains(QStringLiteral("ASAN_OPTIONS")))
            e.insert(QStringLiteral("ASAN_OPTIONS"),
                     e.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":fast_unwind_on_malloc=0"));
        return e;
    }
    void Inicia(QProcessEnvironment ambiente, QStringList argumentos = {QStringLiteral("--servico")})
    {
        Programa.setProcessEnvironment(ambiente);
        Programa.setWorkingDirectory(Pasta("atual"));
        Programa.setProcessChannelMode(Canais);
        Programa.start(Pasta("programa/zentroq"), argumentos);
        ASSERT_TRUE(Programa.waitForStarted(5000));
    }
    // The process's exit status, or -1 when it is still running after `ms`.
    int Termina(int ms)
    {
        if (!Programa.waitForFinished(ms))
            return -1;
        return Programa.exitStatus() == QProcess::NormalExit ? Programa.exitCode() : 128 + 99;
    }
    QString LogErro() const
    {
        QFile f(Pasta("programa/LogErroConcentrador"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    int LinhasAtividade() const
    {
        int n = 0;
        for (const QFileInfo& i : QDir(Pasta("programa")).entryInfoList({QStringLiteral("LogZentroq*")}, QDir::Files)) {
            QFile f(i.filePath());
            if (f.open(QIODevice::ReadOnly))
                n += static_cast<int>(f.readAll().count('\n'));
        }
        return n;
    }
    static bool Ate(const std::function<bool()>& condicao, int ms)
    {
        QDeadlineTimer limite(ms);
        while (!condicao()) {
            if (limite.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    // Only to the program this test started, while it runs.
    void Sinaliza(int sinal) { ASSERT_TRUE(SinalizaProprio(Programa, sinal)) << "the program is not running"; }
    // The error log's stop lines, and what each must say of this test
    // process as the sender: its PID, its user and its command line.
    QStringList LinhasParada() const
    {
        return LogErro().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).filter(QStringLiteral("Parada pedida"));
    }
    // The program's state letter in the process table ('T': stopped).
    char Estado() const
    {
        std::ifstream f("/proc/" + std::to_string(Programa.processId()) + "/stat");
        std::string stat;
        std::getline(f, stat);
        const std::string::size_type fim = stat.rfind(')');
        return fim != std::string::npos && fim + 2 < stat.size() ? stat[fim + 2] : '?';
    }
    static QString EsteProcesso()
    {
        std::ifstream f("/proc/self/cmdline");
        QStringList argumentos;
        for (std::string a; std::getline(f, a, '\0');) argumentos << QString::fromStdString(a);
        const passwd* eu = ::getpwuid(::getuid());
        return QStringLiteral("enviado pelo processo %1 (usuário %2): %3")
            .arg(QString::number(::getpid()), eu ? QString::fromUtf8(eu->pw_name) : QString::number(::getuid()),
                 argumentos.join(QChar(' ')));
    }

    QTemporaryDir Caixa;
    std::unique_ptr<TBancoTeste> Banco;
    QProcess Programa;
    QProcess::ProcessChannelMode Canais = QProcess::ForwardedErrorChannel;
};

TEST_F(Servico, SemTelaLeAbastecimentosDePontaAPontaEParaComSigterm)
{
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando());
    CriaBanco();
    TSocketNotificacao systemd(Pasta("notify"));
    ASSERT_TRUE(systemd.Ligado);
    // A system bus, as on a station: the service offers itself there.
    TBarramentoPrivado barramento;
    QProcessEnvironment e = barramento.Ambiente(Ambiente());
    e.insert(QStringLiteral("NOTIFY_SOCKET"), systemd.Caminho);
    Inicia(e);
    ASSERT_FALSE(systemd.Ate(QStringLiteral("READY=1"), 15000).isEmpty()) << LogErro().toStdString();

    ASSERT_TRUE(
        emulador.Comanda(QStringLiteral("abastece bico=0A litros=20\nabastece bico=0A litros=5\n"
                                        "abastece bico=0A litros=7")));
    EXPECT_TRUE(Ate([this] { return LinhasAtividade() == 3; }, 15000)) << LogErro().toStdString();

    // No window system at all: no platform plugin was ever loaded.
    QFile mapas(QStringLiteral("/proc/%1/maps").arg(Programa.processId()));
    ASSERT_TRUE(mapas.open(QIODevice::ReadOnly));
    const QByteArray mapeado = mapas.readAll();
    EXPECT_FALSE(mapeado.contains("/platforms/")) << "a Qt platform plugin is loaded";

    QElapsedTimer t;
    t.start();
    Sinaliza(SIGTERM);
    EXPECT_EQ(Termina(5000), 0);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(ProcessoTemAberto(emulador.Dispositivo()));
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 3);
    EXPECT_EQ(emulador.Registros(QStringLiteral("entregue")).size(), 3);
    // Nothing in the error log but who asked for the stop.
    const QStringList linhas = LogErro().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 1) << LogErro().toStdString();
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("[serviço] Parada pedida: SIGTERM ") + EsteProcesso()))
        << linhas[0].toStdString() << "\n"
        << EsteProcesso().toStdString();
}

// Each start-up failure ends the service at once with its own exit status
// and the reason in the error log, so the service manager and the
// administrator can tell them apart.
TEST_F(Servico, FalhaNaInicializacaoTemStatusProprioEMotivoNoLogDeErros)
{
    struct Caso {
        const char* nome;
        int status;
        std::function<void(QProcessEnvironment&)> prepara;
        QStringList trechos;  // all in one line of the error log
    };
    const QString semArquivo = QStringLiteral("/nao/existe/COM1");
    const Caso casos[] = {
        {"sem_caminho_ini_nem_alias",
         3,
         [](QProcessEnvironment&) {},
         {QStringLiteral("Erro na inicialização: Nenhum arquivo caminho.ini em "), QStringLiteral("/atual"),
          QStringLiteral("nenhum-aliases.conf")}},
        {"caminho_ini_sem_CAMINHO",
         3,
         [this](QProcessEnvironment&) { Grava("atual/caminho.ini", "[DATABASEESTOQUE]\r\nUSUARIO=SYSDBA\r\n"); },
         {QStringLiteral(
             "caminho.ini não diz qual banco de dados usar: falta a chave CAMINHO na seção [DATABASEESTOQUE]")}},
        {"caminho_ini_sem_secao",
         3,
         [this](QProcessEnvironment&) { Grava("atual/Caminho.INI", "[BANCO]\r\nCAMINHO=/x.fdb\r\n"); },
         {QStringLiteral("Caminho.INI não tem a seção [DATABASEESTOQUE]")}},
        {"posto_sem_concentrador",
         4,
         [this](QProcessEnvironment&) { CriaBanco(QStringLiteral("update ParaPosto set UsaConcentrador = 'N';")); },
         {QStringLiteral("O sistema não foi configurado para usar concentrador. O aplicativo Zentroq será finalizado. "
                         "(UsaConcentrador = 'N' na tabela ParaPosto; precisa ser 'S')")}},
        {"PortaConc_invalida",
         5,
         [this](QProcessEnvironment&) { CriaBanco(QStringLiteral("update ParaPosto set PortaConc = 'XYZ';")); },
         {QStringLiteral(
             "Erro na inicialização: '' is not a valid integer value (PortaConc = 'XYZ' na tabela ParaPosto")}},
        {"porta_que_nao_abre",
         5,
         [this, semArquivo](QProcessEnvironment& e) {
             CriaBanco();
             e.insert(QStringLiteral("TORVADANIX_COM1"), semArquivo);
         },
         {QStringLiteral(
             "Erro na inicialização: Erro ao tentar a conexão com a porta serial!! (PortaConc = 'COM1': porta 1)")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(Pasta("programa/LogErroConcentrador"));
        QFile::remove(Pasta("atual/caminho.ini"));
        QFile::remove(Pasta("atual/Caminho.INI"));
        QProcessEnvironment e = Ambiente();
        c.prepara(e);
        QElapsedTimer t;
        t.start();
        Inicia(e);
        EXPECT_EQ(Termina(10000), c.status);
        EXPECT_LT(t.elapsed(), 2000);
        const QStringList linhas = LogErro().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        const bool achou = std::any_of(linhas.begin(), linhas.end(), [&c](const QString& l) {
            return std::all_of(c.trechos.begin(), c.trechos.end(), [&l](const QString& t) { return l.contains(t); });
        });
        EXPECT_TRUE(achou) << LogErro().toStdString();
        Banco.reset();
    }
}

TEST_F(Servico, ArgumentosInvalidosTerminamComStatus2)
{
    for (const QStringList& args : {QStringList{QStringLiteral("--servico"), QStringLiteral("--xyz")},
                                    QStringList{QStringLiteral("--servico"), QStringLiteral("posto.fdb")}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        Inicia(Ambiente(), args);
        EXPECT_EQ(Termina(5000), 2);
    }
    // Help and version print and end, whatever else is there.
    Programa.setProcessChannelMode(QProcess::SeparateChannels);
    Inicia(Ambiente(), {QStringLiteral("--version")});
    EXPECT_EQ(Termina(5000), 0);
    EXPECT_EQ(QString::fromUtf8(Programa.readAllStandardOutput()),
              QStringLiteral("zentroq v15.08da (pacote %1)\n").arg(QStringLiteral(ZENTROQ_VERSAO_PACOTE)));
}

// Failures only a person can mend end with a status of their own, and the
// reason itself reaches standard error (systemd's journal), not only the
// error log.
TEST_F(Servico, FalhaDeInicioDizOMotivoNaSaidaDeErroComSeuStatus)
{
    struct Caso {
        const char* nome;
        const char* biblioteca;  // ZENTROQ_BIBLIOTECA, relative to the sandbox; "" unset
        bool bibliotecaAoLado;   // the stand-in beside the program
        QByteArray senha;
        int status;
        const char* trecho;
    };
    const Caso casos[] = {
        {"biblioteca_ausente", "", false, "masterkey", 7, "Não foi possível carregar a biblioteca TORVADANIX.DLL"},
        {"biblioteca_indicada_ausente", "outra/libTorvadanix.so", true, "masterkey", 7, "outra/libTorvadanix.so"},
        // The library found where the setting says (and nowhere else): start-up goes on to the port.
        {"biblioteca_indicada", "simulador/libTorvadanix.so", false, "masterkey", 5, "porta serial"},
        {"senha_de_exemplo", "", true, "TROQUE-ESTA-SENHA", 8, "a senha do banco ainda é a do exemplo: edite "},
    };
    QDir(Caixa.path()).mkpath(QStringLiteral("simulador"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TORVADANIX_BIBLIOTECA), Pasta("simulador/libTorvadanix.so")));
    CriaBanco();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(Pasta("programa/libTorvadanix.so"));
        if (c.bibliotecaAoLado)
            ASSERT_TRUE(QFile::copy(QStringLiteral(TORVADANIX_BIBLIOTECA), Pasta("programa/libTorvadanix.so")));
        Grava("atual/caminho.ini", "[DATABASEESTOQUE]\r\nCAMINHO=" + Banco->Caminho().toUtf8()
                                       + "\r\nUSUARIO=SYSDBA\r\nSENHA=" + c.senha + "\r\n");
        QProcessEnvironment e = Ambiente();
        e.insert(QStringLiteral("TORVADANIX_COM1"), Pasta("nao-existe/COM1"));
        if (*c.biblioteca)
            e.insert(QStringLiteral("ZENTROQ_BIBLIOTECA"), Pasta(QString::fromUtf8(c.biblioteca)));
        Programa.setProcessEnvironment(e);
        Programa.setWorkingDirectory(Pasta("atual"));
        Programa.setProcessChannelMode(QProcess::SeparateChannels);
        Programa.start(Pasta("programa/zentroq"), {QStringLiteral("--servico")});
        ASSERT_TRUE(Programa.waitForStarted(5000));
        EXPECT_EQ(Termina(15000), c.status);
        const QString erro = QString::fromUtf8(Programa.readAllStandardError());
        const QString linha = QStringLiteral("zentroq: a inicialização falhou (status %1): ").arg(c.status);
        ASSERT_TRUE(erro.contains(linha)) << erro.toStdString();
        EXPECT_TRUE(erro.mid(erro.indexOf(linha)).section(QChar('\n'), 0, 0).contains(QString::fromUtf8(c.trecho)))
            << erro.toStdString();
    }
}

// A port another program keeps is waited for (a window lets it go once it
// sees the service), then refused as it always was.
TEST_F(Servico, SegundoProgramaNaMesmaPortaRecusaIniciar)
{
    CriaBanco();
    TTravaPorta outro;
    ASSERT_EQ(outro.Obtem(Pasta("travas"), 1), TTravaPorta::TResultado::Obtida);
    QProcessEnvironment e = Ambiente();
    e.insert(QStringLiteral("ZENTROQ_ESPERA_ENTREGA_S"), QStringLiteral("1"));
    Inicia(e);
    EXPECT_EQ(Termina(10000), 6);
    EXPECT_TRUE(LogErro().contains(
        QStringLiteral("Outro programa Zentroq já está usando a porta COM1 do concentrador (processo %1 ")
            .arg(::getpid())))
        << LogErro().toStdString();
    EXPECT_TRUE(LogErro().contains(QStringLiteral(" Aguardando até 1 segundos que a outra instância a entregue.")))
        << LogErro().toStdString();
}

// The hand-over: the data folder and the port held by another program (a
// polling window) when the service starts; once that one lets go the
// service takes both and collects, the fueling made meanwhile included.
TEST_F(Servico, PortaEPastaEntreguesPorOutroProgramaDuranteAEspera)
{
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando());
    CriaBanco();
    auto pasta = std::make_unique<TTravaDados>();
    ASSERT_EQ(pasta->Obtem(Pasta("programa")), TTravaDados::TResultado::Obtida);
    auto porta = std::make_unique<TTravaPorta>();
    ASSERT_EQ(porta->Obtem(Pasta("travas"), 1), TTravaPorta::TResultado::Obtida);
    TSocketNotificacao systemd(Pasta("notify"));
    ASSERT_TRUE(systemd.Ligado);
    QProcessEnvironment e = Ambiente();
    e.insert(QStringLiteral("NOTIFY_SOCKET"), systemd.Caminho);
    Inicia(e);
    EXPECT_TRUE(Ate([this] { return LogErro().contains(QStringLiteral("que a outra instância a entregue")); }, 10000))
        << LogErro().toStdString();
    ASSERT_TRUE(emulador.Comanda(QStringLiteral("abastece bico=0A litros=20")));
    // The other program lets go of the folder, then, a moment later, of the port.
    pasta.reset();
    QThread::msleep(600);
    EXPECT_EQ(Programa.state(), QProcess::Running);
    porta.reset();
    ASSERT_FALSE(systemd.Ate(QStringLiteral("READY=1"), 20000).isEmpty()) << LogErro().toStdString();
    EXPECT_TRUE(Ate([this] { return LinhasAtividade() == 1; }, 15000)) << LogErro().toStdString();
    Sinaliza(SIGTERM);
    EXPECT_EQ(Termina(10000), 0);
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 1);
    // One line for each wait, and no refusal.
    EXPECT_EQ(LogErro().count(QStringLiteral("que a outra instância a entregue")), 2) << LogErro().toStdString();
    EXPECT_FALSE(LogErro().contains(QStringLiteral("Erro na inicialização"))) << LogErro().toStdString();
}

// A database that cannot be reached yet is waited for, said so, and a stop
// request ends the wait at once.
TEST_F(Servico, EsperaOBancoEParaComSigtermDuranteAEspera)
{
    Grava("atual/caminho.ini", "[DATABASEESTOQUE]\r\nCAMINHO=" + Pasta("nao-existe/posto.fdb").toUtf8()
                                   + "\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n");
    TSocketNotificacao systemd(Pasta("notify"));
    ASSERT_TRUE(systemd.Ligado);
    QProcessEnvironment e = Ambiente();
    e.insert(QStringLiteral("NOTIFY_SOCKET"), systemd.Caminho);
    Inicia(e);
    const QString status = systemd.Ate(QStringLiteral("STATUS=Aguardando o banco de dados"), 15000);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.contains(QStringLiteral("EXTEND_TIMEOUT_USEC=")));
    EXPECT_TRUE(Ate([this] { return LogErro().contains(QStringLiteral("Aguardando o banco de dados")); }, 2000));
    QThread::msleep(300);  // inside the 7 s wait now

    QElapsedTimer t;
    t.start();
    Sinaliza(SIGTERM);
    EXPECT_EQ(Termina(12000), 0);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(LogErro().contains(QStringLiteral("Erro na inicialização"))) << LogErro().toStdString();
    EXPECT_EQ(LinhasParada().size(), 1) << LogErro().toStdString();
}

// Every stop request gets its line, in the error log and on standard error
// (systemd's journal), however many come: two sent while the program is held
// stopped reach it together.
TEST_F(Servico, CadaPedidoDeParadaDizQuemPediu)
{
    Grava("atual/caminho.ini", "[DATABASEESTOQUE]\r\nCAMINHO=" + Pasta("nao-existe/posto.fdb").toUtf8()
                                   + "\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n");
    Canais = QProcess::SeparateChannels;
    Inicia(Ambiente());
    ASSERT_TRUE(Ate([this] { return LogErro().contains(QStringLiteral("Aguardando o banco de dados")); }, 15000));

    Sinaliza(SIGSTOP);
    ASSERT_TRUE(Ate([this] { return Estado() == 'T'; }, 5000));
    Sinaliza(SIGINT);
    Sinaliza(SIGTERM);
    Sinaliza(SIGCONT);
    EXPECT_EQ(Termina(12000), 0);

    const QString saidaErro = QString::fromUtf8(Programa.readAllStandardError());
    const QStringList linhas = LinhasParada();
    ASSERT_EQ(linhas.size(), 2) << LogErro().toStdString();
    for (const char* sinal : {"SIGINT", "SIGTERM"}) {
        SCOPED_TRACE(sinal);
        const QString esperado =
            QStringLiteral("[serviço] Parada pedida: %1 ").arg(QString::fromLatin1(sinal)) + EsteProcesso();
        EXPECT_EQ(linhas.filter(esperado).size(), 1) << LogErro().toStdString();
        EXPECT_TRUE(saidaErro.contains(esperado + QChar('\n'))) << saidaErro.toStdString();
    }
}

// The watchdog is pinged from the polling tick: a tick held longer than the
// interval stops the pings, which is what gets a hung program restarted.
TEST_F(Servico, WatchdogPingaDoTickEParaQuandoOTickPrende)
{
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando());
    // Without the status pass a tick is a few milliseconds, so the ticks
    // keep to the 50 ms interval whatever the disk is doing.
    CriaBanco(QStringLiteral("update ParaPosto set visualizastatusbomba = 'N';"));
    TSocketNotificacao systemd(Pasta("notify"));
    ASSERT_TRUE(systemd.Ligado);
    QProcessEnvironment e = Ambiente();
    e.insert(QStringLiteral("NOTIFY_SOCKET"), systemd.Caminho);
    e.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("400000"));
    // The 40th tick (about 2 s in at 50 ms) is held for 1.5 s.
    e.insert(QStringLiteral("ZENTROQ_TICK_PRESO"), QStringLiteral("40:1500"));
    // As systemd does: WATCHDOG_PID is the service's own process.
    Programa.setProgram(QStringLiteral("/bin/sh"));
    Programa.setProcessEnvironment(e);
    Programa.setWorkingDirectory(Pasta("atual"));
    Programa.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("WATCHDOG_PID=$$ exec \"$0\" --servico"), Pasta("programa/zentroq")});
    ASSERT_TRUE(Programa.waitForStarted(5000));
    ASSERT_FALSE(systemd.Ate(QStringLiteral("READY=1"), 15000).isEmpty()) << LogErro().toStdString();

    // Ping times for 5 s: regular, one gap about as long as the held tick, regular again.
    QElapsedTimer t;
    t.start();
    QList<qint64> pings;
    while (t.elapsed() < 5000) {
        const QString m = systemd.Proxima(100);
        if (m.contains(QStringLiteral("WATCHDOG=1")))
            pings << t.elapsed();
    }
    QStringList vistos;
    for (qint64 p : pings) vistos << QString::number(p);
    SCOPED_TRACE(vistos.join(' ').toStdString());
    ASSERT_GE(pings.size(), 10);
    int lacunas = 0, depois = 0;
    for (int i = 1; i < pings.size(); ++i) {
        const qint64 intervalo = pings[i] - pings[i - 1];
        if (intervalo > 400) {  // longer than the watchdog interval
            ++lacunas;
            EXPECT_GE(intervalo, 1400);
            depois = static_cast<int>(pings.size()) - i;
        }
    }
    EXPECT_EQ(lacunas, 1);
    EXPECT_GE(depois, 3) << "the pings came back after the held tick";

    Sinaliza(SIGTERM);
    EXPECT_EQ(Termina(5000), 0);
}

TEST_F(Servico, SemWatchdogPedidoNaoHaPings)
{
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando());
    CriaBanco();
    TSocketNotificacao systemd(Pasta("notify"));
    QProcessEnvironment e = Ambiente();
    e.insert(QStringLiteral("NOTIFY_SOCKET"), systemd.Caminho);
    // A watchdog meant for another process (systemd names the main process).
    e.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("400000"));
    e.insert(QStringLiteral("WATCHDOG_PID"), QStringLiteral("1"));
    Inicia(e);
    ASSERT_FALSE(systemd.Ate(QStringLiteral("READY=1"), 15000).isEmpty());
    QStringList vistas;
    EXPECT_TRUE(systemd.Ate(QStringLiteral("WATCHDOG=1"), 1500, &vistas).isEmpty()) << vistas.join('|').toStdString();
    Sinaliza(SIGTERM);
    EXPECT_EQ(Termina(5000), 0);
}

}  // namespace

// systemd's status line follows the station, and every error-log line is in
// the service's standard error (systemd's journal) as well.
TEST_F(Servico, StatusDizOUltimoAbastecimentoEOConcentradorMudoEOsErrosVaoAoJournal)
{
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando());
    CriaBanco();
    TSocketNotificacao systemd(Pasta("notify"));
    ASSERT_TRUE(systemd.Ligado);
    QProcessEnvironment e = Ambiente();
    e.insert(QStringLiteral("NOTIFY_SOCKET"), systemd.Caminho);
    Canais = QProcess::SeparateChannels;
    Inicia(e);
    QStringList vistas;
    ASSERT_FALSE(systemd.Ate(QStringLiteral("READY=1"), 15000, &vistas).isEmpty()) << LogErro().toStdString();

    ASSERT_TRUE(emulador.Comanda(QStringLiteral("abastece bico=0A litros=20")));
    const QString lendo =
        systemd.Ate(QStringLiteral("STATUS=Lendo abastecimentos do concentrador; último: ID "), 15000, &vistas);
    EXPECT_TRUE(lendo.contains(QRegularExpression(QStringLiteral("; último: ID \\d+ às \\d\\d:\\d\\d:\\d\\d$"))))
        << vistas.join(QChar('|')).toStdString();

    ASSERT_TRUE(emulador.Comanda(QStringLiteral("silencio 10000")));
    const QString mudo = systemd.Ate(QStringLiteral("STATUS=Concentrador sem resposta desde "), 20000, &vistas);
    EXPECT_FALSE(mudo.isEmpty()) << vistas.join(QChar('|')).toStdString();
    for (const QString& v : vistas)
        if (v.contains(QStringLiteral("STATUS=")))
            std::printf("    %s\n", qPrintable(v.mid(v.indexOf(QStringLiteral("STATUS=")))));

    Sinaliza(SIGTERM);
    EXPECT_EQ(Termina(15000), 0);
    const QString saidaErro = QString::fromUtf8(Programa.readAllStandardError());
    const QStringList linhas = LogErro().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(linhas.isEmpty());
    for (const QString& l : linhas) EXPECT_TRUE(saidaErro.contains(l + QChar('\n'))) << l.toStdString();
    EXPECT_EQ(saidaErro.count(QStringLiteral("Parada pedida")), 1) << saidaErro.toStdString();
}
