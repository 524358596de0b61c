/*
 * Wraps TProcessoEmulador with QString conversions and reads the demo scenario from the source
 * tree.
 */
#include "Emulador.h"

#include "BancoTeste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TEmulador::TEmulador(const QString& cenario) : Processo_(cenario.toStdString()) {}

bool TEmulador::Comanda(const QString& linhas)
{
    return Processo_.Comanda(linhas.toStdString());
}

QList<QStringList> TEmulador::Registros(const QString& evento) const
{
    QList<QStringList> linhas;
    for (const auto& campos : Processo_.Registros(evento.toStdString())) {
        QStringList l;
        for (const auto& c : campos) l << QString::fromStdString(c);
        linhas << l;
    }
    return linhas;
}

QString TEmulador::CenarioDemo()
{
    QFile f(TBancoTeste::Fontes() + QStringLiteral("/data/demo-concentrador.txt"));
    // An unreadable file gives an empty scenario instead of an error.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each entry in /proc/self/fd is a link to what that descriptor has open, and its target is
// compared exactly with the device path. An empty path never matches.
bool ProcessoTemAberto(const QString& dispositivo)
{
    if (dispositivo.isEmpty())
        return false;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == dispositivo)
            return true;
    return false;
}
