#include "Servidor.h"

#include "SinalProprio.h"

#include "BancoTeste.h"
#include "Erro.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {
const QString Executavel = QStringLiteral("/usr/sbin/firebird");
// Where the distribution keeps the engine's plugins.
const QString Instalacao = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString ArquivoSenha = QStringLiteral("/etc/firebird/3.0/SYSDBA.password");
constexpr int EsperaInicioMs = 15000;

int PortaLivre()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        throw EErro(QStringLiteral("Nenhuma porta livre em 127.0.0.1"));
    return s.serverPort();
}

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
    p.closeWriteChannel();
    const bool terminou = p.waitForFinished(60000);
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
    if (!QFileInfo(Executavel).isExecutable() || !QFileInfo::exists(Instalacao + QStringLiteral("/plugins")))
        throw EErro(QStringLiteral("O servidor de banco de dados não está instalado (%1): instale o pacote "
                                   "firebird3.0-server com scripts/deps")
                        .arg(Executavel));
    if (!Pasta_.isValid())
        throw EErro(QStringLiteral("Não foi possível criar a pasta temporária do servidor"));
    QFile senhas(ArquivoSenha);
    if (!senhas.open(QIODevice::ReadOnly))
        throw EErro(QStringLiteral("Não foi possível ler a senha do administrador do servidor em %1 (%2): rode os "
                                   "testes com um usuário que possa lê-la")
                        .arg(ArquivoSenha, senhas.errorString()));
    for (const QByteArray& linha : senhas.readAll().split('\n')) {
        if (!linha.startsWith("ISC_PASSWORD="))
            continue;
        QByteArray valor = linha.mid(13).trimmed();
        // A shell assignment: the value may stand in quotes.
        if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') && valor.back() == valor.front())
            valor = valor.mid(1, valor.size() - 2);
        Senha_ = QString::fromUtf8(valor);
    }
    if (Senha_.isEmpty())
        throw EErro(QStringLiteral("Nenhuma senha ISC_PASSWORD em ") + ArquivoSenha);
    Porta_ = PortaLivre();
}

TServidorBanco::~TServidorBanco()
{
    try {
        Para();
    } catch (...) {
    }
}

void TServidorBanco::Inicia()
{
    if (Rodando())
        return;
    Processo_.setWorkingDirectory(Pasta_.path());
    // A test that crashes must not leave its server running: it would keep
    // the machine's user database locked against every later server.
    Processo_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    Processo_.setProcessChannelMode(QProcess::MergedChannels);
    Processo_.start(Executavel, {QStringLiteral("-p"), QString::number(Porta_)});
    if (!Processo_.waitForStarted(10000))
        throw EErro(Executavel + QStringLiteral(" não pôde ser executado"));
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < EsperaInicioMs) {
        if (!Rodando())
            throw EErro(QStringLiteral("O servidor de banco de dados terminou ao iniciar: ")
                        + QString::fromUtf8(Processo_.readAll()));
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(Porta_));
        if (s.waitForConnected(200))
            return;
        QThread::msleep(50);
    }
    Para();
    throw EErro(QStringLiteral("O servidor de banco de dados não atendeu na porta %1 em %2 ms")
                    .arg(Porta_)
                    .arg(EsperaInicioMs));
}

void TServidorBanco::Congela()
{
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
    return QStringLiteral("[DATABASEESTOQUE]\r\nCAMINHO=%1\r\nUSUARIO=%2\r\nSENHA=%3\r\n")
        .arg(Endereco(arquivo), Usuario(), Senha())
        .toUtf8();
}

QString TServidorBanco::CriaBancoDemo(const QString& nome)
{
    const QString arquivo = Pasta_.filePath(nome);
    // Made by the engine in-process, under the machine's own settings,
    // before the server opens it.
    Roda(QStringLiteral("bash"), {TBancoTeste::Fontes() + QStringLiteral("/scripts/criabanco"), arquivo},
         QProcessEnvironment::systemEnvironment());
    return arquivo;
}
