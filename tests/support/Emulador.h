#pragma once
// The concentrator emulator for the Qt tests and the benchmarks: the one
// launcher (Lancador.h) with Qt's texts. Its folder is kept with
// ZENTROQ_MANTER=1; its time limits are the launcher's.
#include "Lancador.h"

#include <QList>
#include <QString>
#include <QStringList>

class TEmulador {
public:
    explicit TEmulador(const QString& cenario);

    bool Rodando() const { return Processo_.Rodando(); }
    // Why it is not running, or why the last command failed.
    QString Erro() const { return QString::fromStdString(Processo_.Erro()); }
    // Runs the lines (one command each) and returns once the emulator has
    // run them all; false when it did not within the time limit.
    bool Comanda(const QString& linhas);
    // Ledger lines of one kind ("produzido", "entregue"), fields split.
    QList<QStringList> Registros(const QString& evento) const;
    // The pseudo-terminal device behind the port link.
    QString Dispositivo() const { return QString::fromStdString(Processo_.Dispositivo()); }

    // The demo station's concentrator (prices, totalizers, status).
    static QString CenarioDemo();

private:
    TProcessoEmulador Processo_;
};

// Whether this process holds a descriptor open on the given device.
bool ProcessoTemAberto(const QString& dispositivo);
