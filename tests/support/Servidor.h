#pragma once
// A database server of its own for one test: the machine's engine with a
// configuration and user database of its own, listening on a free loopback
// port, run as a plain child process by whoever runs the tests (so it can
// read and write the test's files), and stopped hard, as a crash or a
// dropped network would stop it.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TServidorBanco {
public:
    // Raises EErro with what is missing when the server cannot be run here.
    TServidorBanco();
    ~TServidorBanco();
    TServidorBanco(const TServidorBanco&) = delete;
    TServidorBanco& operator=(const TServidorBanco&) = delete;

    // Starts and waits, within a bound, until the port answers.
    void Inicia();
    // Kills the server and waits until it is gone.
    void Para();
    // Stops and resumes the running server (SIGSTOP, SIGCONT), as a hung
    // machine whose kernel still answers on the network.
    void Congela();
    void Descongela();
    // The server's process, to be signalled by a program the test runs.
    qint64 Pid() const { return Processo_.processId(); }
    bool Rodando() const { return Processo_.state() != QProcess::NotRunning; }

    int Porta() const { return Porta_; }
    QString Pasta() const { return Pasta_.path(); }
    // How a client names a database file through this server.
    QString Endereco(const QString& arquivo) const;
    // A new station database with the demo station, created in the folder.
    QString CriaBancoDemo(const QString& nome);

    // A running server holding the demo station as `nome`; null, with
    // `erro` saying what is missing, when no server can be run here.
    static std::unique_ptr<TServidorBanco> ComBancoDemo(const QString& nome, QString& arquivo, QString& erro);
    // The program's caminho.ini naming `arquivo` on this server.
    QByteArray CaminhoIni(const QString& arquivo) const;

    static QString Usuario() { return QStringLiteral("SYSDBA"); }
    // The administrator's password of this server's own user database.
    QString Senha() const { return Senha_; }

private:
    // The server's root: its configuration, locks and user database.
    QProcessEnvironment Ambiente() const;
    QTemporaryDir Pasta_;
    QString Senha_;
    int Porta_ = 0;
    QProcess Processo_;
};
