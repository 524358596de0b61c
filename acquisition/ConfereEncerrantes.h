#pragma once
// The back office's look at totalizer continuity over what is stored: every
// nozzle's sales in the order the concentrator numbered them, checked one
// after the other. It only reads, so it can run beside the program on a
// served database.
#include "Encerrantes.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class TConexao;

struct TTotalBicoEncerrante {
    QString CodBico;
    int Vendas = 0;
    int Quebras = 0;        // sales missing or not delivered; a replaced meter is not one
    double SemVenda = 0;    // litres that left the pump with no stored sale
    double NaoEntregue = 0; // litres stored that the pump did not deliver
};

struct TPeriodoEncerrantes {
    std::optional<QDate> Desde;  // inclusive
    std::optional<QDate> Ate;    // inclusive
};

// Walks nozzle by nozzle, so no more than one nozzle's sales are held at a
// time. `quebra` gets every break and every named nozzle without totalizer
// or with a replaced meter, in order; `total` each nozzle once, after its
// breaks. Raises EErro when the database cannot be read.
void ConfereEncerrantes(TConexao& conexao, const TPeriodoEncerrantes& periodo,
                        const std::function<void(const TQuebraEncerrante&)>& quebra,
                        const std::function<void(const TTotalBicoEncerrante&)>& total);

// How far back a start-up looks for each nozzle's last totalizer: through
// the key's leading Data column, so a table of years costs a few days' rows.
// A nozzle idle for longer starts without one: its first sale is not checked.
constexpr int DiasUltimosEncerrantes = 7;

// Each nozzle's last stored sale with a totalizer since `hoje` less
// DiasUltimosEncerrantes, in the concentrator's order, into `continuidade`.
// Raises EErro when the database cannot be read.
void CarregaUltimosEncerrantes(TConexao& conexao, const QDate& hoje, TContinuidadeEncerrantes& continuidade);

// The nozzle's closing line of the report.
QString TextoTotalBico(const TTotalBicoEncerrante& total, const TFormatos& formatos);
