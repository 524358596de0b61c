#pragma once
// One fueling as the program carries it: read once from the driver's record
// (or from the bytes the journal and the quarantine keep of it), and from
// then on the same value from the journal to the stored row and the activity
// line. What the station database adds to it (the nozzle, the product, the
// time it was stored at, the sequence) is filled in by the storage.
//
// The conversions the intake makes before the database has a say are pure,
// kept here so they can be driven with any bytes a damaged line or library
// might leave in a record.
#include "Erro.h"
#include "Formatos.h"
#include "Registros.h"

#include <QByteArray>
#include <QString>

struct TAbastecimentoLido {
    enum class TForma { Normal, Fid };

    TAbastecimentoLido() = default;
    // Built from what the driver returned; a record that carries no fueling
    // (its flag is off) is still built, and Presente() says so.
    TAbastecimentoLido(const TAbastecimento& r);
    TAbastecimentoLido(const TAbastecimentoFid& r);
    // The record's bytes as the journal or the quarantine kept them; false
    // when they are not as many as the form's record has.
    static bool DosBytes(TForma forma, const QByteArray& bytes, TAbastecimentoLido& lido);

    TForma Forma = TForma::Normal;
    // The driver's record as it returned it: what the journal and the
    // quarantine keep, so a fueling can be read again exactly as it came.
    QByteArray Bytes;
    bool Presente = false;

    // From the record.
    qint32 Id = 0;
    QString Bico, Data, Hora;
    QString Fid;  // a normal record carries none: an empty text, which is not "no tag"
    double Litros = 0, Valor = 0, PrecoUnit = 0, Encerrante = 0;

    // From the station database, once the storage has found the nozzle;
    // Hora then is the time it was stored at.
    QString CodigoConcentrador, CodBico, Combustivel, CodProd, Grade;
    double Desconto = 0;
    int Sequencia = -1;
};

// A record with no litres or no unit price at two decimals is not a fueling.
bool IntakeIgnora(const TAbastecimentoLido& d, const TFormatos& f);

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
void ConfereLegivel(const TAbastecimentoLido& d, const TFormatos& f);
