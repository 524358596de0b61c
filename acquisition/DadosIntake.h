#pragma once
// What the intake reads out of a fueling record before the database has a
// say: pure conversions, kept apart so they can be driven with any bytes a
// damaged line or library might leave in the record.
#include "Erro.h"
#include "Formatos.h"
#include "Registros.h"

#include <QString>

// What the intake takes from either record form.
struct TDadosIntake {
    QString Bico, Data, Hora, Fid;
    double Litros, Valor, PrecoUnit, Encerrante;
    qint32 Id;
};

// A normal record carries no tag: an empty text, which is not "no tag".
TDadosIntake DadosIntake(const TAbastecimento& r);
// The tag is cut to its 16 characters.
TDadosIntake DadosIntake(const TAbastecimentoFid& r);

// A record with no litres or no unit price at two decimals is not a fueling.
bool IntakeIgnora(const TDadosIntake& d, const TFormatos& f);

// The concentrator names a nozzle by two hexadecimal digits; the station
// database by the same number as three decimal digits. Raises EErro when the
// code is not hexadecimal.
QString CodigoDecimal(const QString& hexa, const TFormatos& f);

// An error that trying again can never mend, so the fueling goes to the
// quarantine at once; Causa() heads the reason written there.
class EErroDefinitivo : public EErro {
public:
    EErroDefinitivo(QString causa, QString mensagem) : EErro(std::move(mensagem)), Causa_(std::move(causa)) {}
    const QString& Causa() const noexcept { return Causa_; }

private:
    QString Causa_;
};

// Raises EErroDefinitivo when the nozzle code, the date or the time of the
// record cannot be read: such a record reads no better a second time.
void ConfereLegivel(const TDadosIntake& d, const TFormatos& f);
