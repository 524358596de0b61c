/*
 * Takes and releases a per-port lock file with flock. Obtem opens or creates the file and tries a
 * non-blocking exclusive lock. On success it keeps the descriptor in Fd until Libera or the
 * destructor closes it. On refusal it reads the holder's PID from the file for its message.
 */
#include "TravaPorta.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TTravaPorta::~TTravaPorta()
{
    Libera();
}

QString TTravaPorta::Arquivo(const QString& pasta, int porta)
{
    return QDir(pasta).filePath(QStringLiteral("zentroq-COM%1.trava").arg(porta));
}

TTravaPorta::TResultado TTravaPorta::Obtem(const QString& pasta, int porta)
{
    // Drops any lock this object already holds, so calling Obtem twice keeps at most one
    // descriptor open.
    Libera();
    const QString arquivo = Arquivo(pasta, porta);
    const QByteArray nome = QFile::encodeName(arquivo);
    // The service and the operator's window may run as different users: the
    // file stays readable by all, and flock works on a descriptor opened for
    // reading only, so whoever did not create it can still take it.
    int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const bool gravavel = fd >= 0;
    // When the file cannot be opened for writing, reading is enough for flock; such a holder then
    // writes no PID.
    if (fd < 0)
        fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Mensagem_ = QStringLiteral("Não foi possível criar a trava da porta COM%1 em %2: %3")
                        .arg(porta)
                        .arg(arquivo, QString::fromLocal8Bit(std::strerror(errno)));
        return TResultado::Indisponivel;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int erro = errno;
        char texto[32] = {};
        // Read before closing: at most 31 bytes into a zeroed buffer.
        const ssize_t n = ::pread(fd, texto, sizeof texto - 1, 0);
        ::close(fd);
        // Only EWOULDBLOCK means another holder; any other flock failure is reported as
        // Indisponivel.
        if (erro != EWOULDBLOCK) {
            Mensagem_ = QStringLiteral("Não foi possível travar a porta COM%1 em %2: %3")
                            .arg(porta)
                            .arg(arquivo, QString::fromLocal8Bit(std::strerror(erro)));
            return TResultado::Indisponivel;
        }
        // A failed read (n of -1) gives an empty PID, and the message then leaves out the process.
        const QString pid = QString::fromLatin1(texto, n > 0 ? n : 0).trimmed();
        Mensagem_ = QStringLiteral(
                        "Outro programa Zentroq já está usando a porta COM%1 do concentrador%2 "
                        "(trava %3). Só um programa pode ler cada concentrador.")
                        .arg(porta)
                        .arg(pid.isEmpty() ? QString() : QStringLiteral(" (processo %1)").arg(pid), arquivo);
        return TResultado::Ocupada;
    }
    // Who holds it, for the refused program's message; best effort only.
    if (gravavel) {
        const QByteArray pid = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
        // Truncating first keeps a shorter PID from mixing with an older one: "12\n" written over
        // "98765\n" alone would leave "12\n65\n".
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0);
        }
    }
    // The lock lasts as long as this descriptor stays open; Libera closes it.
    Fd = fd;
    Mensagem_.clear();
    return TResultado::Obtida;
}

void TTravaPorta::Libera()
{
    if (Fd < 0)
        return;
    ::close(Fd);
    Fd = -1;
}
