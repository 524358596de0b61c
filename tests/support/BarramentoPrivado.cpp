/*
 * Runs a private dbus-daemon for one test. The constructor checks for the daemon binary and the
 * temporary folder, writes bus.conf with the system bus's defaults, the packaged policy file and
 * the extra policy, and then calls Inicia. Inicia and Para start and end the daemon on the same
 * socket path, so Endereco stays valid across restarts. Ambiente, DefineComoSistema and Conecta
 * pass that address to child processes, to this process's system bus, or to a named Qt connection.
 */
#include "BarramentoPrivado.h"

#include "SinalProprio.h"

#include "Erro.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {
// The constructor refuses to go on unless this path is executable.
const QString Daemon = QStringLiteral("/usr/bin/dbus-daemon");
// Bounds both the daemon's start and the wait for it to print its address.
constexpr int EsperaInicioMs = 10000;

// The effective user's name for the policy, or the numeric uid when there is no passwd entry.
QString UsuarioAtual()
{
    const passwd* p = ::getpwuid(::geteuid());
    return p ? QString::fromLocal8Bit(p->pw_name) : QString::number(::geteuid());
}
}  // namespace

QString TBarramentoPrivado::ArquivoPolitica()
{
    // The path is joined to ZENTROQ_FONTES at compile time by literal concatenation.
    return QStringLiteral(ZENTROQ_FONTES "/packaging/dbus/org.zentroq.Estacao.conf");
}

QString TBarramentoPrivado::PoliticaDoUsuarioDoTeste()
{
    // Lets the running user own the station's name and send to it; %1 becomes that user's name.
    return QStringLiteral(
               "<policy user=\"%1\">\n"
               "  <allow own=\"org.zentroq.Estacao\"/>\n"
               "  <allow send_destination=\"org.zentroq.Estacao\"/>\n"
               "</policy>\n")
        .arg(UsuarioAtual());
}

TBarramentoPrivado::TBarramentoPrivado(QString politicaExtra) : Politica_(std::move(politicaExtra))
{
    if (!QFileInfo(Daemon).isExecutable())
        throw EErro(QStringLiteral("%1 não está instalado: instale o pacote dbus-daemon com scripts/deps").arg(Daemon));
    if (!Pasta_.isValid())
        throw EErro(QStringLiteral("Não foi possível criar a pasta temporária do barramento"));
    // The other users a test runs a caller as must reach the socket.
    QFile::setPermissions(Pasta_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                             | QFileDevice::ExeGroup);
    // The system bus's own rules (as the distribution's system.conf has
    // them): nobody owns a name or calls a method unless a policy says so.
    const QString conf =
        QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
    <deny send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"
          send_member="UpdateActivationEnvironment"/>
    <deny send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Debug.Stats"/>
  </policy>
  <include>%2</include>
%3</busconfig>
)")
            .arg(Pasta_.path(), ArquivoPolitica(), Politica_);
    // bus.conf sits next to the socket; failing to open it or to write it raises EErro.
    QFile f(Pasta_.filePath(QStringLiteral("bus.conf")));
    if (!f.open(QIODevice::WriteOnly) || f.write(conf.toUtf8()) < 0)
        throw EErro(QStringLiteral("Não foi possível escrever a configuração do barramento"));
    // Closed before the daemon starts, so it reads the complete file.
    f.close();
    Inicia();
}

TBarramentoPrivado::~TBarramentoPrivado()
{
    Para();
}

void TBarramentoPrivado::Inicia()
{
    if (Rodando())
        return;
    // Removes a socket left by a daemon that Para ended, so the new one can listen on the same
    // path again.
    QFile::remove(Pasta_.filePath(QStringLiteral("bus")));
    // The daemon's stderr goes to the test's stderr, while stdout is captured for the address it
    // prints.
    Processo_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // --nofork keeps the daemon as this QProcess's own child, so Rodando and Para track the real
    // daemon.
    Processo_.start(Daemon,
                    {QStringLiteral("--config-file=") + Pasta_.filePath(QStringLiteral("bus.conf")),
                     QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!Processo_.waitForStarted(EsperaInicioMs))
        throw EErro(QStringLiteral("%1 não pôde ser executado").arg(Daemon));
    // The address is printed once the socket listens.
    QElapsedTimer t;
    t.start();
    QByteArray saida;
    // Polls every 200 ms until a full line arrives, 10 s pass, or the daemon exits.
    while (!saida.contains('\n') && t.elapsed() < EsperaInicioMs && Rodando()) {
        Processo_.waitForReadyRead(200);
        saida += Processo_.readAllStandardOutput();
    }
    // No full line means the daemon exited early or did not listen in time; its partial output
    // goes into the message.
    if (!saida.contains('\n'))
        throw EErro(QStringLiteral("O barramento de teste não começou a escutar: %1").arg(QString::fromUtf8(saida)));
}

void TBarramentoPrivado::Para()
{
    if (!Rodando())
        return;
    // Asks the daemon to end with SIGTERM, then sends SIGKILL if it is still there after 5 s,
    // waiting up to 5 s more.
    SinalizaProprio(Processo_, SIGTERM);
    if (!Processo_.waitForFinished(5000)) {
        SinalizaProprio(Processo_, SIGKILL);
        Processo_.waitForFinished(5000);
    }
}

QString TBarramentoPrivado::Endereco() const
{
    // Built from the folder alone, never from the address the daemon prints, so it is known even
    // while the daemon is stopped.
    return QStringLiteral("unix:path=") + Pasta_.filePath(QStringLiteral("bus"));
}

QProcessEnvironment TBarramentoPrivado::Ambiente(QProcessEnvironment base) const
{
    // Adds or replaces the variable in a copy of `base`.
    base.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), Endereco());
    return base;
}

void TBarramentoPrivado::DefineComoSistema() const
{
    // Changes this whole process's environment, so it affects every later system-bus connection
    // made by any code here.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", Endereco().toLocal8Bit());
}

QDBusConnection TBarramentoPrivado::Conecta(const QString& nome) const
{
    // Qt keeps the connection under `nome` until Desconecta is called with the same name.
    return QDBusConnection::connectToBus(Endereco(), nome);
}

void TBarramentoPrivado::Desconecta(const QString& nome)
{
    QDBusConnection::disconnectFromBus(nome);
}
