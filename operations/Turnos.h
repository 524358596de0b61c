#pragma once
// The station's shifts (MVTURNO): the query the totalizer recording looks
// for its shift with.
#include <QString>

class TConsulta;
class TDialogos;
struct TFormatos;

// Opens `dataset` on the shifts (with their shift name and cashier); an
// empty argument leaves its condition out. Dates are dd/mm/yyyy texts.
// Returns whether any shift came back.
bool AbreMvTurno(TConsulta& dataset, const QString& CodEmpresa, const QString& DtMovimento, const QString& CodTurno,
                 const QString& CodVendedor, const QString& Status, const QString& DtFechamento,
                 const QString& HrFechamento, const QString& Controle, const QString& Ordem, const TFormatos& formatos);

// Finds an open shift covering the given date and time (texts in the short
// date and long time formats), puts its Controle in `controleTurno` (empty
// when none) and says whether it found one; tells the operator when not,
// through `dialogos` when given.
bool VerificaTurnoAberto(TConsulta& dataset, const QString& Data, const QString& Hora, const TFormatos& formatos,
                         TDialogos* dialogos, QString& controleTurno);

// What VerificaTurnoAberto tells the operator when no open shift covers the
// moment.
extern const QString TextoSemTurno;
// The order the open shifts are walked in; the first is the earliest.
extern const QString OrdemTurnos;
