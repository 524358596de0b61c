#pragma once
// The program's command line. Both ways of running it read the same options;
// the window's toolkit takes its own options (-platform, -style) out of the
// list first, so whatever is left and unknown here is a mistake.
#include "ConfereEncerrantes.h"

#include <QString>
#include <QStringList>

struct TArgumentos {
    bool Servico = false;  // no window: the acquisition core alone, for a service manager
    // No window and no concentrator: the quarantined fuelings go back
    // through the intake, and the program ends.
    bool ReprocessaQuarentena = false;
    // No window, no concentrator, no data folder: the back office's report
    // of totalizer breaks over what is stored, in the period given.
    bool ConfereEncerrantes = false;
    TPeriodoEncerrantes Periodo;  // --desde, --ate
    bool Ajuda = false;
    bool Versao = false;
    // Asks the running service its state, prints it and ends with a
    // monitoring plugin's status.
    bool Estado = false;
    QString Erro;  // what is wrong with the command line; empty when nothing is
    // The folder options (--pasta-dados, --pasta-logs) with their values,
    // for LeOpcoes to read and check.
    QStringList Pastas;
};

// `argumentos` as the program received them, its own name first. With
// `deixaToolkit`, single-dash options and the value after each are left for
// the window's toolkit to judge (read again once it has taken its own), so a
// mistake is still found before anything needs a display.
TArgumentos LeArgumentos(const QStringList& argumentos, bool deixaToolkit = false);

QString TextoAjuda(const QString& programa);
// The version the main window's title shows.
QString TextoVersao();
