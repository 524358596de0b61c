#pragma once
// Appending to the program's own files (the logs, the journal, the
// quarantine) with the system's own calls, so that the caller learns why a
// write failed (a full disk passes, a bad path does not), and so that a write
// that fails half-way is taken back: the next line must start on a line of
// its own.
#include <QByteArray>
#include <QString>

struct TAcrescimo {
    int Erro = 0;        // 0, or the system's error number
    bool Aberto = true;  // false when the file could not even be opened
};

// `cabecalho` goes first when the file is new; `sincroniza` returns only
// once the bytes are on the disk.
TAcrescimo AcrescentaAoArquivo(const QString& arquivo, QByteArray dados, bool sincroniza,
                               const QByteArray& cabecalho = QByteArray());
