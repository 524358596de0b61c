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
    // The port whose lock is held; -1 when none is.
    int Porta() const { return Fd >= 0 ? Porta_ : -1; }

    // The lock file of a port: the port's own name, so that an administrator
    // who lists the folder sees which port is taken.
    static QString Arquivo(const QString& pasta, int porta);

private:
    int Fd = -1;
    int Porta_ = -1;
    QString Mensagem_;
};
