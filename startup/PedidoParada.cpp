/*
 * Turns each stop signal read from a signalfd into one log line naming the signal, the sending
 * user and, if procfs still has it, the sender's command line. It also lets a caller wait for such
 * a signal with a time limit. LePedidosParada drains the non-blocking descriptor one
 * signalfd_siginfo at a time and describes each with DescrevePedidoParada. That function reads the
 * sender through LeProcesso and, for a zombie sender, its parent. EsperaPedidoParada only polls
 * and leaves the reading to LePedidosParada.
 */
#include "PedidoParada.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

// A command line can be megabytes long and hold anything, line breaks
// included: the log line keeps its first characters, printable.
constexpr int MaximoLinhaComando = 300;

QString NomeSinal(unsigned sinal)
{
    switch (sinal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        break;
    }
    // sigabbrev_np gives the name without its "SIG" prefix, or null for a number it does not know,
    // which then prints as "sinal N".
    if (const char* abreviado = ::sigabbrev_np(static_cast<int>(sinal)))
        return QStringLiteral("SIG") + QString::fromLatin1(abreviado);
    return QStringLiteral("sinal %1").arg(sinal);
}

QString NomeUsuario(unsigned uid)
{
    passwd registro{};
    passwd* achado = nullptr;
    std::vector<char> espaco(4096);
    // With no passwd entry or a failed lookup the number itself is shown, e.g. "1000".
    if (::getpwuid_r(static_cast<uid_t>(uid), &registro, espaco.data(), espaco.size(), &achado) == 0 && achado)
        return QString::fromUtf8(achado->pw_name);
    return QString::number(uid);
}

// procfs reports a size of 0 for every file: read until the end.
QByteArray LeArquivo(const QString& caminho)
{
    QByteArray conteudo;
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return conteudo;
    char bloco[4096];
    for (;;) {
        const ssize_t n = ::read(fd, bloco, sizeof bloco);
        if (n <= 0)
            break;
        conteudo.append(bloco, n);
        // Reading stops once more than 64 KiB has arrived, so at most one block beyond that limit
        // is kept.
        if (conteudo.size() > 64 * 1024)
            break;
    }
    ::close(fd);
    return conteudo;
}

struct TProcesso {
    bool Existe = false;
    bool Encerrado = false;  // a zombie: ended, its parent has not collected it yet
    long long Uid = -1;      // real user
    long long Pai = 0;
    QString Nome;
    QString LinhaComando;
};

QString Legivel(const QString& texto)
{
    QString t;
    // Line breaks, tabs and other unprintable characters become '?', which keeps the log entry on
    // one line. The text is then cut to MaximoLinhaComando characters followed by an ellipsis.
    for (const QChar c : texto) t += c.isPrint() ? c : QChar('?');
    if (t.size() > MaximoLinhaComando)
        t = t.left(MaximoLinhaComando) + QStringLiteral("…");
    return t;
}

TProcesso LeProcesso(const QString& raiz, long long pid)
{
    TProcesso p;
    const QString pasta = QStringLiteral("%1/%2/").arg(raiz).arg(pid);
    const QByteArray status = LeArquivo(pasta + QStringLiteral("status"));
    // An empty or unreadable status file means the PID is treated as gone, and Existe stays false.
    if (status.isEmpty())
        return p;
    p.Existe = true;
    for (const QByteArray& linha : status.split('\n')) {
        const int doisPontos = linha.indexOf(':');
        if (doisPontos < 0)
            continue;
        const QByteArray chave = linha.left(doisPontos);
        const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
        if (chave == "Name")
            p.Nome = QString::fromUtf8(valor);
        else if (chave == "State")
            p.Encerrado = valor.startsWith('Z') || valor.startsWith('X');
        else if (chave == "PPid")
            p.Pai = valor.toLongLong();
        else if (chave == "Uid")
            p.Uid = valor.split('\t').value(0).trimmed().toLongLong();
    }
    QByteArray linha = LeArquivo(pasta + QStringLiteral("cmdline"));
    while (linha.endsWith('\0')) linha.chop(1);
    linha.replace('\0', ' ');
    p.LinhaComando = QString::fromUtf8(linha);
    return p;
}

}  // namespace

QString DescrevePedidoParada(const signalfd_siginfo& info, const QString& raizProc)
{
    const QString inicio = QStringLiteral("Parada pedida: %1 enviado ").arg(NomeSinal(info.ssi_signo));
    if (info.ssi_pid == 0)
        return inicio + QStringLiteral("pelo núcleo do sistema (Ctrl+C no terminal)");
    const QString quem =
        inicio + QStringLiteral("pelo processo %1 (usuário %2)").arg(info.ssi_pid).arg(NomeUsuario(info.ssi_uid));
    const TProcesso p = LeProcesso(raizProc, info.ssi_pid);
    // A PID that now belongs to another user's process is someone else.
    if (!p.Existe || p.Uid != static_cast<long long>(info.ssi_uid))
        return quem + QStringLiteral(", que já terminou (linha de comando desconhecida)");
    if (!p.Encerrado)
        return quem + QStringLiteral(": ")
               + Legivel(p.LinhaComando.isEmpty() ? QStringLiteral("[%1]").arg(p.Nome) : p.LinhaComando);
    // `kill` from a shell is usually gone by now; its parent says who ran it.
    const TProcesso pai = p.Pai > 0 ? LeProcesso(raizProc, p.Pai) : TProcesso();
    if (pai.Existe && !pai.Encerrado && !pai.LinhaComando.isEmpty())
        return quem
               + QStringLiteral(", que já terminou; iniciado pelo processo %1: %2")
                     .arg(p.Pai)
                     .arg(Legivel(pai.LinhaComando));
    return quem + QStringLiteral(", que já terminou (linha de comando desconhecida)");
}

int LePedidosParada(int fd, const std::function<void(const QString&)>& registra)
{
    int n = 0;
    signalfd_siginfo info;
    // The loop reads whole records until the empty non-blocking descriptor fails the read. A
    // descriptor below 0 gives 0. Records are counted and consumed even when `registra` is empty.
    while (fd >= 0 && ::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        ++n;
        if (registra)
            registra(DescrevePedidoParada(info));
    }
    return n;
}

bool EsperaPedidoParada(int fd, int ms)
{
    if (fd < 0) {
        // Without a signalfd this is a plain sleep and never reports a request.
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
        return false;
    }
    pollfd p{fd, POLLIN, 0};
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        // The time left is recomputed after each EINTR, so an interrupted poll does not restart
        // the full wait. Once `ms` has passed, or for ms 0, poll runs once with timeout 0 as a
        // bare check.
        const int resta = ms - static_cast<int>(relogio.elapsed());
        const int r = ::poll(&p, 1, resta > 0 ? resta : 0);
        if (r > 0)
            return true;
        // errno is read only when poll returned -1, because a timeout short-circuits first. Any
        // error other than EINTR also ends the wait as "no request".
        if (r == 0 || errno != EINTR)
            return false;
    }
}
