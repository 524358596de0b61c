#pragma once
// A system bus of its own for one test: the machine's dbus-daemon, with the
// system bus's rules and the packaged policy of the station's name, on a
// socket in a temporary folder. The programs the test runs find it through
// DBUS_SYSTEM_BUS_ADDRESS. It can be stopped and started again on the same
// address, as a bus that restarts.
#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class TBarramentoPrivado {
public:
    // `politicaExtra`: <policy> elements after the packaged ones; by default
    // the user running the test may own the station's name and call its
    // operations, as the service's user and an operator do.
    // Raises EErro with what is missing when no bus can be run here.
    explicit TBarramentoPrivado(QString politicaExtra = PoliticaDoUsuarioDoTeste());
    ~TBarramentoPrivado();
    TBarramentoPrivado(const TBarramentoPrivado&) = delete;
    TBarramentoPrivado& operator=(const TBarramentoPrivado&) = delete;

    // Starts the daemon (the constructor did already) and waits until it listens.
    void Inicia();
    // Ends the daemon and waits until it is gone: every connection drops.
    void Para();
    bool Rodando() const { return Processo_.state() != QProcess::NotRunning; }

    // "unix:path=..."
    QString Endereco() const;
    // `base` with DBUS_SYSTEM_BUS_ADDRESS naming this bus.
    QProcessEnvironment Ambiente(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // Points this process's system bus at this one (before its first use of the system bus).
    void DefineComoSistema() const;
    // A new connection of this process to the bus under the name `nome`
    // (Qt's name for the connection, not a bus name).
    QDBusConnection Conecta(const QString& nome) const;
    static void Desconecta(const QString& nome);

    // The packaged policy file.
    static QString ArquivoPolitica();
    static QString PoliticaDoUsuarioDoTeste();

private:
    QTemporaryDir Pasta_;
    QString Politica_;
    QProcess Processo_;
};
