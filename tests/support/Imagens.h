#pragma once
// Renders a form as the operator sees it into a PNG for the documentation,
// with the same entry for every image tool: offscreen by default, the
// source tree's docs/ unless a folder is given.
#include "BancoTeste.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

inline bool SalvaImagem(QWidget* form, const QString& arquivo)
{
    form->show();
    QCoreApplication::processEvents();
    const bool ok = form->grab().save(arquivo, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "gravado" : "FALHOU", qPrintable(arquivo));
    return ok;
}

inline void PreparaPlataformaDeImagens()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline QString PastaDeImagens(int argc, char** argv)
{
    const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : TBancoTeste::Fontes() + QStringLiteral("/docs");
    QDir().mkpath(pasta);
    return pasta;
}
