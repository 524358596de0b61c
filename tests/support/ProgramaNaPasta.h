#pragma once
// The real program copied into a folder of its own with the maker's library
// beside it, as a station PC holds them: each test's copy reads its own
// settings beside it and loads that library first.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Writes the whole file; whether it was.
inline bool GravaArquivo(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size();
}

// The copy of the built program `origem` in `pasta`, with the library built
// beside it; empty when either copy failed.
inline QString CopiaProgramaComBiblioteca(const QString& pasta, const QString& origem)
{
    const QString programa = QDir(pasta).filePath(QStringLiteral("zentroq"));
    const QString biblioteca = QStringLiteral("libTorvadanix.so");
    if (!QFile::copy(origem, programa)
        || !QFile::copy(QFileInfo(origem).dir().filePath(biblioteca), QDir(pasta).filePath(biblioteca)))
        return QString();
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return programa;
}
