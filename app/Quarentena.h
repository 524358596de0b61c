#pragma once
// Fuelings that can never be stored (a date the concentrator wrote wrong, a
// row the database refuses for a reason of its own) leave the journal for
// this file, so that one bad fueling never holds up the ones behind it and
// nothing is dropped unseen: one line per fueling, every field readable, the
// cause, and the record's own bytes for whoever stores it by hand.
#include "Diario.h"

#include <QDateTime>
#include <QString>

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

private:
    QString Arquivo_;
};
