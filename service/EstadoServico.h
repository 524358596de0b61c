#pragma once
// `zentroq --estado`: the running service's state as monitoring reads it.
// Asks the service over the system bus, prints its status, last fueling,
// held and quarantined fuelings and today's totalizer breaks, and ends with
// a monitoring plugin's status (the EstadoServico values).
#include <QString>
#include <QVariantMap>

enum class TEstadoServico : int {
    Coletando = 0,     // polling and nothing held
    Retidos = 1,       // fuelings handed over and not yet stored
    NaoColetando = 2,  // running, but not polling (starting, waiting for the database)
    SemServico = 3,    // no service on the bus, or no bus
};

// The status and the text for one state as the service answered it.
TEstadoServico AvaliaEstado(const QVariantMap& estado);
QString TextoEstado(const QVariantMap& estado);

int ExecutaEstado(int argc, char** argv);
