#pragma once
// Settings files as the station's other programs write them: section and key
// names without regard to letter case, values taken as plain text (no list
// or escape rules), a missing key giving the caller's default.
#include <QHash>
#include <QString>

class QDir;

class TArquivoIni {
public:
    // Reads the whole file at once. Raises EErro with a clear message when
    // the file cannot be read or is not a text settings file at all.
    explicit TArquivoIni(const QString& caminho);
    // From text already in memory (the same rules; no file involved).
    static TArquivoIni DoTexto(const QString& texto, const QString& nome = QString());

    QString LeTexto(const QString& secao, const QString& chave, const QString& padrao = QString()) const;
    bool TemSecao(const QString& secao) const;
    const QString& Caminho() const { return Caminho_; }

    // The path of `nome` in `pasta`, matching the file name without regard
    // to letter case; empty when there is none.
    static QString Localiza(const QDir& pasta, const QString& nome);

    // The text of a settings file's bytes: UTF-16 with its byte-order mark,
    // UTF-8 (with or without one), or else Windows-1252. EErro, naming
    // `caminho`, when the bytes are no text at all.
    static QString Decodifica(const QByteArray& bytes, const QString& caminho);

private:
    TArquivoIni() = default;
    void Interpreta(const QString& texto);
    QString Caminho_;
    QHash<QString, QHash<QString, QString>> Secoes;  // keys upper-cased
};
