/*
 * Appends bytes to a file in one call, creating it with mode 0644 when absent, and returns the
 * error number and whether the file could be opened. When the file is empty before writing, the
 * header goes first. A failed write or fsync truncates the file back to its earlier size.
 */
#include "Acrescimo.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TAcrescimo AcrescentaAoArquivo(const QString& arquivo, QByteArray dados, bool sincroniza, const QByteArray& cabecalho)
{
    const int fd = ::open(QFile::encodeName(arquivo).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return {errno, false};
    struct stat antes {};
    const bool medido = ::fstat(fd, &antes) == 0;
    // The size is read after opening and before writing, so only a file that is still empty gets
    // the header. If fstat fails, no header is added and no truncation is possible.
    if (medido && antes.st_size == 0 && !cabecalho.isEmpty())
        dados.prepend(cabecalho);
    qsizetype escrito = 0;
    int erro = 0;
    while (escrito < dados.size()) {
        // Partial writes continue from where they stopped, and EINTR retries the same chunk.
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
