/*
 * Settings that environment variables can override, each with a fallback, plus how the program
 * ends.
 */
#include "AmbientePrograma.h"

#include "Conexao.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

int IntervaloPollingPrograma()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZENTROQ_POLLING_MS", &ok);
    // Non-numeric, zero or negative values fall back to 1000 ms; "250" gives 250.
    return ok && ms > 0 ? ms : 1000;
}

QString ArquivoAliasesPrograma()
{
    const QString env = qEnvironmentVariable("ZENTROQ_ALIASES");
    return env.isEmpty() ? QStringLiteral("/etc/zentroq/aliases.conf") : env;
}

QString PastaTravasPrograma()
{
    const QString env = qEnvironmentVariable("ZENTROQ_PASTA_TRAVAS");
    if (!env.isEmpty())
        return env;
    const QFileInfo lock(QStringLiteral("/run/lock"));
    // /run/lock is used only when it is a writable directory.
    if (lock.isDir() && lock.isWritable())
        return lock.filePath();
    return QDir::tempPath();
}

int FimDoPrograma(int status)
{
    // When ChamadasSoltas is above zero, all streams are flushed and _exit ends the process,
    // skipping normal teardown.
    if (TConexao::ChamadasSoltas() > 0) {
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}

QString BibliotecaPrograma()
{
    return qEnvironmentVariable("ZENTROQ_BIBLIOTECA");
}
