#pragma once
// One program per concentrator port on this PC. Two programs polling the same
// concentrator take fuelings from each other's hands and interleave their
// requests on the line, so the second one must not start. The lock is a file
// held with flock: the kernel drops it when the holder ends, however it ends,
// so a crash never leaves a stale lock behind.
#include <QString>

class TTravaPorta {
public:
    enum class TResultado { Obtida, Ocupada, Indisponivel };

    TTravaPorta() = default;
    ~TTravaPorta();
    TTravaPorta(const TTravaPorta&) = delete;
    TTravaPorta& operator=(const TTravaPorta&) = delete;

    // Takes the lock of `porta` in `pasta`. Ocupada: another program holds
    // it; Indisponivel: the lock file could not be opened at all. Either way
    // Mensagem() says what happened, naming the port and the file.
    TResultado Obtem(const QString& pasta, int porta);
    void Libera();
    const QString& Mensagem() const { return Mensagem_; }

    // The lock file of a port: the port's own name, so that an administrator
    // who lists the folder sees which port is taken.
    static QString Arquivo(const QString& pasta, int porta);

private:
    int Fd = -1;
    QString Mensagem_;
};

// One program per data folder. The journal is read, rewritten and appended
// to by whoever keeps the station's fuelings in that folder: a second
// program (the desktop launcher beside the service) would lose lines the
// first one appends while it rewrites. Taken before the journal is read.
class TTravaPasta {
public:
    TTravaPasta() = default;
    ~TTravaPasta();
    TTravaPasta(const TTravaPasta&) = delete;
    TTravaPasta& operator=(const TTravaPasta&) = delete;

    // Ocupada: another program holds it; Mensagem() names the folder, the
    // holder's process and the lock file.
    TTravaPorta::TResultado Obtem(const QString& pasta);
    void Libera();
    const QString& Mensagem() const { return Mensagem_; }

    static QString Arquivo(const QString& pasta);

private:
    int Fd = -1;
    QString Mensagem_;
};
