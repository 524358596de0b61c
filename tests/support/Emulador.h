#pragma once
// The concentrator emulator in a temporary folder of its own, on a
// pseudo-terminal that TORVADANIX_COM1 points at, so the real library reaches
// it as it would reach a concentrator. TORVADANIX_MANTER=1 keeps the folder.
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TEmulador {
public:
    explicit TEmulador(const QString& cenario);
    ~TEmulador();
    TEmulador(const TEmulador&) = delete;
    TEmulador& operator=(const TEmulador&) = delete;

    bool Rodando() const;
    // Runs the lines (one command each) and returns once the emulator has
    // run them all; false when it did not within the time limit.
    bool Comanda(const QString& linhas);
    // Ledger lines of one kind ("produzido", "entregue"), fields split.
    QList<QStringList> Registros(const QString& evento) const;
    // The pseudo-terminal device behind the port link.
    QString Dispositivo() const { return Dispositivo_; }

    // The demo station's concentrator (prices, totalizers, status).
    static QString CenarioDemo();

private:
    QTemporaryDir Pasta_;
    QProcess Processo_;
    QString Porta_, Controle_, Livro_, Dispositivo_;
    int Sinais_ = 0;
};

// Whether this process holds a descriptor open on the given device.
bool ProcessoTemAberto(const QString& dispositivo);
