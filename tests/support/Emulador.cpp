#include "Emulador.h"

#include "BancoTeste.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {
// Room for a machine busy with other builds.
constexpr int LimiteMs = 10000;
}

TEmulador::TEmulador(const QString& cenario)
{
    Pasta_.setAutoRemove(qEnvironmentVariableIsEmpty("TORVADANIX_MANTER"));
    const QDir pasta(Pasta_.path());
    Porta_ = pasta.filePath(QStringLiteral("com1"));
    Controle_ = pasta.filePath(QStringLiteral("controle"));
    Livro_ = pasta.filePath(QStringLiteral("livro.txt"));
    const QString arquivoCenario = pasta.filePath(QStringLiteral("cenario.txt"));
    {
        QFile f(arquivoCenario);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(cenario.toUtf8());
    }
    Processo_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Processo_.start(QStringLiteral(TORVADANIX_SIM),
                    {QStringLiteral("--porta"), Porta_, QStringLiteral("--cenario"), arquivoCenario,
                     QStringLiteral("--controle"), Controle_, QStringLiteral("--livro"), Livro_});
    if (!Processo_.waitForStarted(LimiteMs)) return;
    // The link is made last: once it is there, the FIFO and ledger are ready.
    const QDeadlineTimer limite(LimiteMs);
    while (!QFileInfo(Porta_).isSymLink() && !limite.hasExpired() && Processo_.state() == QProcess::Running)
        QThread::msleep(5);
    Dispositivo_ = QFileInfo(Porta_).symLinkTarget();
    qputenv("TORVADANIX_COM1", Porta_.toLocal8Bit());
}

TEmulador::~TEmulador()
{
    if (Processo_.state() != QProcess::NotRunning) {
        Processo_.terminate();
        if (!Processo_.waitForFinished(LimiteMs)) {
            Processo_.kill();
            Processo_.waitForFinished(LimiteMs);
        }
    }
}

bool TEmulador::Rodando() const
{
    return Processo_.state() == QProcess::Running && QFileInfo(Porta_).isSymLink();
}

bool TEmulador::Comanda(const QString& linhas)
{
    const QString sinal = QDir(Pasta_.path()).filePath(QStringLiteral("sinal%1").arg(++Sinais_));
    {
        QFile fifo(Controle_);
        if (!fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        fifo.write((linhas + QStringLiteral("\nsinal ") + sinal + QStringLiteral("\n")).toUtf8());
    }
    const QDeadlineTimer limite(LimiteMs);
    while (!QFile::exists(sinal) && !limite.hasExpired())
        QThread::msleep(2);
    return QFile::exists(sinal);
}

QList<QStringList> TEmulador::Registros(const QString& evento) const
{
    QList<QStringList> linhas;
    QFile f(Livro_);
    if (!f.open(QIODevice::ReadOnly)) return linhas;
    for (const QByteArray& linha : f.readAll().split('\n')) {
        const QStringList campos = QString::fromUtf8(linha).trimmed().split(QLatin1Char(';'));
        if (campos.value(0) == evento) linhas.append(campos);
    }
    return linhas;
}

QString TEmulador::CenarioDemo()
{
    QFile f(TBancoTeste::Fontes() + QStringLiteral("/data/demo-concentrador.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool ProcessoTemAberto(const QString& dispositivo)
{
    if (dispositivo.isEmpty()) return false;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == dispositivo) return true;
    return false;
}
