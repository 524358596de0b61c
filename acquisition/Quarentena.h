#pragma once
// Fuelings that can never be stored (a date the concentrator wrote wrong, a
// row the database refuses for a reason of its own) leave the journal for
// this file, so that one bad fueling never holds up the ones behind it and
// nothing is dropped unseen: one line per fueling, every field readable, the
// cause, and the record's own bytes for whoever stores it by hand.
#include "Diario.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class TQuarentena {
public:
    explicit TQuarentena(QString arquivo);

    // On the disk before it returns; EErro when the file cannot be written.
    void Registra(const TEntradaDiario& entrada, const QString& motivo, const QDateTime& quando) const;

    // "ID 150, bico 0A, 20.000 litros, valor 118.00": what names a fueling in
    // an error-log line.
    static QString Descreve(const TEntradaDiario& entrada);
    // The line Registra writes, without its line end.
    static QString Linha(const TEntradaDiario& entrada, const QString& motivo, const QDateTime& quando);

    QString Arquivo() const { return Arquivo_; }

    // ---- Reading it back, for the replay ----
    // A line as Linha wrote it, read back: the fueling rebuilt from the
    // record's bytes, and the cause. Empty when the line is not one (a torn
    // or hand-mangled line): `problema` then says what is wrong with it.
    struct TLida {
        TEntradaDiario Entrada;
        QString Motivo;
    };
    static std::optional<TLida> Le(const QString& linha, QString* problema = nullptr);
    // The same line with another cause; every other field stays as it was.
    static QString ComMotivo(const QString& linha, const QString& motivo);

    // The file's lines without their line ends; a missing file has none.
    // EErro when it cannot be read.
    QList<QByteArray> Linhas() const;
    // Replaces the file with `linhas` so that a crash at any moment leaves
    // either the old file or the new one whole: a new file beside it,
    // flushed to the disk, renamed over it. EErro when it cannot be done;
    // the old file is then untouched.
    void Reescreve(const QList<QByteArray>& linhas) const;

private:
    QString Arquivo_;
};
