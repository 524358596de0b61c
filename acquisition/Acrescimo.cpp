#include "Acrescimo.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TAcrescimo AcrescentaAoArquivo(const QString& arquivo, QByteArray dados, bool sincroniza, const QByteArray& cabecalho)
{
    const QByteArray nome = QFile::encodeName(arquivo);
    // Opened for reading too, to look at the last byte; a file we may only
    // write is still written. The umask decides who else may write it: the
    // service's unit and the tray program's launcher give the group write,
    // so that either can take over the other's logs, journal and quarantine.
    int fd = ::open(nome.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    const bool legivel = fd >= 0;
    if (fd < 0)
        fd = ::open(nome.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return {errno, false};
    struct stat antes {};
    const bool medido = ::fstat(fd, &antes) == 0;
    if (medido && antes.st_size == 0 && !cabecalho.isEmpty())
        dados.prepend(cabecalho);
    // A line torn by a crash, which nothing could cut off since: the new
    // line starts on a line of its own instead of completing the fragment
    // into one line that no reader takes.
    char ultimo = '\n';
    if (medido && legivel && antes.st_size > 0 && ::pread(fd, &ultimo, 1, antes.st_size - 1) == 1 && ultimo != '\n')
        dados.prepend(dados.endsWith("\r\n") ? QByteArray("\r\n") : QByteArray("\n"));
    qsizetype escrito = 0;
    int erro = 0;
    while (escrito < dados.size()) {
        const ssize_t n = ::write(fd, dados.constData() + escrito, size_t(dados.size() - escrito));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            erro = errno;
            break;
        }
        escrito += n;
    }
    if (erro == 0 && sincroniza && ::fsync(fd) != 0)
        erro = errno;
    if (erro != 0 && escrito > 0 && medido) {
        // Should even this fail, a reader recognises the torn line.
        [[maybe_unused]] const int r = ::ftruncate(fd, antes.st_size);
    }
    ::close(fd);
    return {erro, true};
}
