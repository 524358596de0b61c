#include "TravaDados.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// The command line of a running process, its arguments joined by spaces.
QString LinhaDeComando(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bruto = f.read(4096);
    while (bruto.endsWith('\0')) bruto.chop(1);
    return QString::fromLocal8Bit(bruto.replace('\0', ' '));
}

// The process holding a flock on the file with this device and inode, from
// the kernel's lock table; 0 when none is listed. Lines read
// "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF".
qint64 PidNaTabelaDeTravas(dev_t dispositivo, ino_t inode)
{
    QFile f(QStringLiteral("/proc/locks"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QString alvo = QStringLiteral("%1:%2:%3")
                             .arg(major(dispositivo), 2, 16, QLatin1Char('0'))
                             .arg(minor(dispositivo), 2, 16, QLatin1Char('0'))
                             .arg(static_cast<qulonglong>(inode));
    for (const QByteArray& linha : f.readAll().split('\n')) {
        const QList<QByteArray> campos = linha.simplified().split(' ');
        // A waiter's line ("1: -> FLOCK ...") has one field more and holds nothing.
        if (campos.size() < 6 || campos.at(1) != "FLOCK")
            continue;
        if (QString::fromLatin1(campos.at(5)).compare(alvo, Qt::CaseInsensitive) == 0)
            return campos.at(4).toLongLong();
    }
    return 0;
}
}  // namespace

TTravaDados::~TTravaDados()
{
    Libera();
}

QString TTravaDados::Arquivo(const QString& pasta)
{
    return QDir(pasta).filePath(QStringLiteral("TravaZentroq"));
}

QString TTravaDados::Detentor(const QString& arquivo)
{
    qint64 pid = 0;
    struct stat st {};
    if (::stat(QFile::encodeName(arquivo).constData(), &st) == 0)
        pid = PidNaTabelaDeTravas(st.st_dev, st.st_ino);
    if (pid <= 0) {
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly))
            pid = f.read(32).trimmed().toLongLong();
    }
    if (pid <= 0)
        return QString();
    const QString comando = LinhaDeComando(pid);
    return comando.isEmpty() ? QStringLiteral("processo %1").arg(pid)
                             : QStringLiteral("processo %1 (%2)").arg(pid).arg(comando);
}

TTravaDados::TResultado TTravaDados::Obtem(const QString& pasta)
{
    Libera();
    const QString arquivo = Arquivo(pasta);
    const QByteArray nome = QFile::encodeName(arquivo);
    // Created once, then held through a descriptor opened for reading only:
    // flock needs no more, the service and the operator's window may run as
    // different users, and a file held open for writing would keep the
    // folder's filesystem from being remounted read-only (a failing disk).
    const int criado = ::open(nome.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0664);
    const bool gravavel = criado >= 0;
    if (gravavel)
        ::close(criado);
    int fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Mensagem_ = QStringLiteral("Não foi possível criar a trava da pasta de dados %1: %2")
                        .arg(arquivo, QString::fromLocal8Bit(std::strerror(errno)));
        return TResultado::Indisponivel;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int erro = errno;
        ::close(fd);
        if (erro != EWOULDBLOCK) {
            Mensagem_ = QStringLiteral("Não foi possível travar a pasta de dados %1: %2")
                            .arg(arquivo, QString::fromLocal8Bit(std::strerror(erro)));
            return TResultado::Indisponivel;
        }
        const QString quem = Detentor(arquivo);
        Mensagem_ = QStringLiteral("Outro programa Zentroq já está usando a pasta de dados %1%2 (trava %3). Só um programa "
                                   "pode guardar os abastecimentos de cada pasta: pare-o antes.")
                        .arg(QDir::toNativeSeparators(pasta), quem.isEmpty() ? QString() : QStringLiteral(", ") + quem,
                             arquivo);
        return TResultado::Ocupada;
    }
    // Who holds it, for a refused program's message where the kernel's lock
    // table cannot say; best effort only, and closed at once.
    if (gravavel) {
        const int escrita = ::open(nome.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (escrita >= 0) {
            const QByteArray pid = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
            [[maybe_unused]] const ssize_t n = ::write(escrita, pid.constData(), static_cast<size_t>(pid.size()));
            ::close(escrita);
        }
    }
    Fd = fd;
    Mensagem_.clear();
    return TResultado::Obtida;
}

void TTravaDados::Libera()
{
    if (Fd < 0)
        return;
    ::close(Fd);
    Fd = -1;
}
