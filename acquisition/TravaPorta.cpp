#include "TravaPorta.h"

#include "TravaDados.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// One attempt at an exclusive flock on `arquivo`. Fd >= 0 when it is held;
// otherwise Erro says why (EWOULDBLOCK: another program holds it, and Dono is
// the process that wrote itself into the file, when it did).
struct TTentativa {
    int Fd = -1;
    int Erro = 0;
    bool Aberto = true;
    QString Dono;
};

TTentativa Tenta(const QString& arquivo)
{
    TTentativa t;
    const QByteArray nome = QFile::encodeName(arquivo);
    // The service and the operator's window may run as different users: the
    // file stays readable by all, and flock works on a descriptor opened for
    // reading only, so whoever did not create it can still take it.
    int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    const bool gravavel = fd >= 0;
    if (fd < 0)
        fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        t.Erro = errno;
        t.Aberto = false;
        return t;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        t.Erro = errno;
        char texto[32] = {};
        const ssize_t n = ::pread(fd, texto, sizeof texto - 1, 0);
        ::close(fd);
        t.Dono = QString::fromLatin1(texto, n > 0 ? n : 0).trimmed();
        return t;
    }
    // Who holds it, for the refused program's message; best effort only.
    if (gravavel) {
        const QByteArray pid = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0);
        }
    }
    t.Fd = fd;
    return t;
}

// The live holder as the kernel's lock table names it (the PID written in
// the file may be a program long gone, whose lock the kernel dropped and a
// later program took without writing itself in).
QString Processo(const QString& arquivo, const QString& dono)
{
    const QString quem = TTravaDados::Detentor(arquivo);
    if (!quem.isEmpty())
        return QStringLiteral(" (%1)").arg(quem);
    return dono.isEmpty() ? QString() : QStringLiteral(" (processo %1)").arg(dono);
}

QString Texto(int erro)
{
    return QString::fromLocal8Bit(std::strerror(erro));
}
}  // namespace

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
    Libera();
    const QString arquivo = Arquivo(pasta, porta);
    const TTentativa t = Tenta(arquivo);
    if (t.Fd >= 0) {
        Fd = t.Fd;
        Porta_ = porta;
        Mensagem_.clear();
        return TResultado::Obtida;
    }
    if (!t.Aberto) {
        Mensagem_ = QStringLiteral("Não foi possível criar a trava da porta COM%1 em %2: %3")
                        .arg(porta)
                        .arg(arquivo, Texto(t.Erro));
        return TResultado::Indisponivel;
    }
    if (t.Erro != EWOULDBLOCK) {
        Mensagem_ =
            QStringLiteral("Não foi possível travar a porta COM%1 em %2: %3").arg(porta).arg(arquivo, Texto(t.Erro));
        return TResultado::Indisponivel;
    }
    Mensagem_ = QStringLiteral(
                    "Outro programa Zentroq já está usando a porta COM%1 do concentrador%2 "
                    "(trava %3). Só um programa pode ler cada concentrador.")
                    .arg(porta)
                    .arg(Processo(arquivo, t.Dono), arquivo);
    return TResultado::Ocupada;
}

void TTravaPorta::Libera()
{
    if (Fd < 0)
        return;
    ::close(Fd);
    Fd = -1;
}
