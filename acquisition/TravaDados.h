#pragma once
// One program per data folder. The journal and the quarantine are each kept
// by one writer: a second program (the window beside the service, or the
// quarantine replay while either runs) would interleave its changes with
// the first one's and rewrite files under its feet. The lock is a file held
// with flock, so the kernel drops it however the holder ends.
#include <QString>

class TTravaDados {
public:
    enum class TResultado { Obtida, Ocupada, Indisponivel };

    TTravaDados() = default;
    ~TTravaDados();
    TTravaDados(const TTravaDados&) = delete;
    TTravaDados& operator=(const TTravaDados&) = delete;

    // Takes the lock of the data folder `pasta`. Ocupada: another program
    // holds it, and Mensagem() names it (process and command line);
    // Indisponivel: the lock file could not be opened or locked at all.
    TResultado Obtem(const QString& pasta);
    void Libera();
    bool Obtida() const { return Fd >= 0; }
    const QString& Mensagem() const { return Mensagem_; }

    static QString Arquivo(const QString& pasta);
    // "processo 1234 (zentroq --servico)": who holds the lock file `arquivo`,
    // as the kernel's lock table says, else as the holder wrote in it.
    static QString Detentor(const QString& arquivo);

private:
    int Fd = -1;
    QString Mensagem_;
};
