/*
 * Builds a private database server for one test and gives its address and settings to the code
 * under test. The constructor links the installed engine's files into a temporary root, copies its
 * character sets, and writes a configuration that binds a free loopback port. It then creates a
 * user database of the root's own, with a random SYSDBA password, through isql-fb. Inicia starts
 * the engine with that root in its environment and polls the port until it answers; Para kills it,
 * and Congela and Descongela stop and resume it through SinalizaProprio. ComBancoDemo chains the
 * constructor, CriaBancoDemo and Inicia in that order, and turns any EErro into a null result and
 * a message.
 */
#include "Servidor.h"

#include "SinalProprio.h"

#include "BancoTeste.h"
#include "Erro.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {
// The engine binary: the constructor refuses to go on without it, and Inicia starts it with -p and
// the chosen port.
const QString Executavel = QStringLiteral("/usr/sbin/firebird");
// Where the distribution keeps the engine's plugins.
const QString Instalacao = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
// Bound on Inicia's wait for the port to accept a connection; each failed attempt waits up to 200
// ms and then sleeps 50 ms before the next.
constexpr int EsperaInicioMs = 15000;

// Lets the kernel pick any free loopback port by listening on port 0 and reads the number back;
// the listener closes when `s` goes out of scope, so the port is released again on return.
int PortaLivre()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        throw EErro(QStringLiteral("Nenhuma porta livre em 127.0.0.1"));
    return s.serverPort();
}

// Runs a helper program to its end with the given environment and `entrada` on its standard input,
// and returns its standard output and error merged. It throws EErro with that output when the
// program cannot start within 10 s, runs past 60 s (it is then killed), crashes or exits non-zero.
QString Roda(const QString& programa, const QStringList& argumentos, const QProcessEnvironment& ambiente,
             const QByteArray& entrada = {})
{
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    if (!p.waitForStarted(10000))
        throw EErro(programa + QStringLiteral(" não pôde ser executado"));
    if (!entrada.isEmpty())
        p.write(entrada);
    // Closing standard input even when there is no input lets a program that reads it, like
    // isql-fb with its script, reach end of file and finish instead of waiting there.
    p.closeWriteChannel();
    const bool terminou = p.waitForFinished(60000);
    // Read before any kill, so the output of a program that timed out still ends up in the error
    // message.
    const QString saida = QString::fromUtf8(p.readAll());
    if (!terminou) {
        p.kill();
        p.waitForFinished(5000);
    }
    if (!terminou || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw EErro(programa + QStringLiteral(" falhou: ") + saida);
    return saida;
}
}  // namespace

TServidorBanco::TServidorBanco()
{
    // Both the binary and the plugins folder must exist, since the root below is assembled from
    // the installation; the message names the package to install.
    if (!QFileInfo(Executavel).isExecutable() || !QFileInfo::exists(Instalacao + QStringLiteral("/plugins")))
        throw EErro(QStringLiteral("O servidor de banco de dados não está instalado (%1): instale o pacote "
                                   "firebird3.0-server com scripts/deps")
                        .arg(Executavel));
    if (!Pasta_.isValid())
        throw EErro(QStringLiteral("Não foi possível criar a pasta temporária do servidor"));
    // A root of the server's own: its configuration, lock files and user
    // database. Servers sharing the machine's user database lock it against
    // one another ("Error occurred during login" in a test run beside
    // another), and the machine's administrator password is never needed.
    const QDir raiz(Pasta_.path());
    // Links, not copies: the root only points at the installation's engine libraries, plugins,
    // messages and their configuration.
    for (const char* item : {"UDF", "firebird.msg", "lib", "plugins", "plugins.conf", "fbtrace.conf"})
        QFile::link(Instalacao + QChar('/') + QLatin1String(item), raiz.filePath(QLatin1String(item)));
    // The character sets' module is copied, not linked: the server resolves a
    // linked one to outside its root, and the station's WIN1252 texts are then
    // "not installed" for every remote client.
    raiz.mkpath(QStringLiteral("intl"));
    // The lock and tmp folders are the ones Ambiente hands over as FIREBIRD_LOCK and FIREBIRD_TMP,
    // so they must exist before isql-fb or the server runs.
    raiz.mkpath(QStringLiteral("lock"));
    raiz.mkpath(QStringLiteral("tmp"));
    // canonicalFilePath follows a linked module in the installation to its real file, so the copy
    // holds the module's contents.
    for (const QFileInfo& f : QDir(Instalacao + QStringLiteral("/intl")).entryInfoList(QDir::Files))
        QFile::copy(f.canonicalFilePath(), raiz.filePath(QStringLiteral("intl/") + f.fileName()));
    // Chosen before the configuration is written, because the configuration names it; Inicia
    // passes the same number with -p.
    Porta_ = PortaLivre();
    const QString seguranca = raiz.filePath(QStringLiteral("security3.fdb"));
    QFile conf(raiz.filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::WriteOnly)
        || conf.write(QStringLiteral("RemoteBindAddress = 127.0.0.1\nRemoteServicePort = %1\nSecurityDatabase = %2\n"
                                     "UdfAccess = None\n")
                          .arg(Porta_)
                          .arg(seguranca)
                          .toUtf8())
               < 0)
        throw EErro(QStringLiteral("Não foi possível escrever a configuração do servidor"));
    conf.close();
    // An empty databases.conf, so the root defines no database aliases.
    QFile(raiz.filePath(QStringLiteral("databases.conf"))).open(QIODevice::WriteOnly);
    // "t" followed by eight zero-padded digits: a random value of 4217 gives "t00004217".
    Senha_ = QStringLiteral("t%1").arg(QRandomGenerator::global()->generate() % 100000000u, 8, 10, QChar('0'));
    // Runs before the server exists, with FIREBIRD pointing at the root: it creates the user
    // database as SYSDBA and then SYSDBA's account inside it with the same password. -bail stops
    // at the first failed statement, so Roda throws on any of them.
    Roda(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail")}, Ambiente(),
         QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD '%2';\nCREATE USER SYSDBA PASSWORD '%2';\n"
                        "COMMIT;\n")
             .arg(seguranca, Senha_)
             .toUtf8());
}

// Both isql-fb and the server run with this environment, so they see the same root, locks and
// temporary folder, and not the machine's.
QProcessEnvironment TServidorBanco::Ambiente() const
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("FIREBIRD"), Pasta_.path());
    ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), Pasta_.filePath(QStringLiteral("lock")));
    ambiente.insert(QStringLiteral("FIREBIRD_TMP"), Pasta_.filePath(QStringLiteral("tmp")));
    return ambiente;
}

TServidorBanco::~TServidorBanco()
{
    // Nothing may escape a destructor, so any exception from Para ends here.
    try {
        Para();
    } catch (...) {
    }
}

void TServidorBanco::Inicia()
{
    // Calling it again while the server runs does nothing.
    if (Rodando())
        return;
    Processo_.setWorkingDirectory(Pasta_.path());
    // A test that crashes must not leave its server running: it would keep
    // the machine's user database locked against every later server.
    Processo_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    Processo_.setProcessChannelMode(QProcess::MergedChannels);
    Processo_.setProcessEnvironment(Ambiente());
    Processo_.start(Executavel, {QStringLiteral("-p"), QString::number(Porta_)});
    if (!Processo_.waitForStarted(10000))
        throw EErro(Executavel + QStringLiteral(" não pôde ser executado"));
    QElapsedTimer relogio;
    relogio.start();
    // Liveness is checked on every round, so a server that exits while starting reports its own
    // output at once instead of after the whole 15 s.
    while (relogio.elapsed() < EsperaInicioMs) {
        if (!Rodando())
            throw EErro(QStringLiteral("O servidor de banco de dados terminou ao iniciar: ")
                        + QString::fromUtf8(Processo_.readAll()));
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(Porta_));
        // The first accepted connection counts as ready.
        if (s.waitForConnected(200))
            return;
        QThread::msleep(50);
    }
    // A server that never answered is killed before the throw, so it does not stay behind.
    Para();
    throw EErro(QStringLiteral("O servidor de banco de dados não atendeu na porta %1 em %2 ms")
                    .arg(Porta_)
                    .arg(EsperaInicioMs));
}

void TServidorBanco::Congela()
{
    // SinalizaProprio sends nothing once the server has ended or its PID no longer belongs to a
    // child of this process.
    SinalizaProprio(Processo_, SIGSTOP);
}

void TServidorBanco::Descongela()
{
    SinalizaProprio(Processo_, SIGCONT);
}

void TServidorBanco::Para()
{
    if (!Rodando())
        return;

    // On Unix, QProcess::kill sends SIGKILL: the stop is abrupt, as a crash would be, and the wait
    // is bounded to 10 s.
    Processo_.kill();
    Processo_.waitForFinished(10000);
}

QString TServidorBanco::Endereco(const QString& arquivo) const
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(Porta_).arg(arquivo);
}

std::unique_ptr<TServidorBanco> TServidorBanco::ComBancoDemo(const QString& nome, QString& arquivo, QString& erro)
{
    try {
        auto servidor = std::make_unique<TServidorBanco>();
        // The database is made before Inicia, because the script creates it in-process before any
        // server opens the file.
        arquivo = servidor->CriaBancoDemo(nome);
        servidor->Inicia();
        return servidor;
    } catch (const EErro& e) {
        erro = e.Mensagem();
        return nullptr;
    }
}

QByteArray TServidorBanco::CaminhoIni(const QString& arquivo) const
{
    // CRLF-ended lines under [DATABASEESTOQUE]: CAMINHO with Endereco's form, then USUARIO and
    // SENHA with this server's SYSDBA password.
    return QStringLiteral("[DATABASEESTOQUE]\r\nCAMINHO=%1\r\nUSUARIO=%2\r\nSENHA=%3\r\n")
        .arg(Endereco(arquivo), Usuario(), Senha())
        .toUtf8();
}

QString TServidorBanco::CriaBancoDemo(const QString& nome)
{
    // Inside the server's temporary folder, so the file goes away with it.
    const QString arquivo = Pasta_.filePath(nome);
    // Made by the engine in-process, under the machine's own settings,
    // before the server opens it.
    Roda(QStringLiteral("bash"), {TBancoTeste::Fontes() + QStringLiteral("/scripts/criabanco"), arquivo},
         QProcessEnvironment::systemEnvironment());
    return arquivo;
}
