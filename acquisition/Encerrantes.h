#pragma once
// A nozzle's totalizer after one sale, less that sale's litres, is its
// totalizer after the sale before. When it is not, litres left the pump that
// no stored sale accounts for, or a sale is stored that the pump did not
// deliver. This is the check, sale by sale, in the order the concentrator
// numbered them; it never refuses or changes a sale, it only names breaks.
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

struct TFormatos;

// What the check needs of one stored sale.
struct TVendaEncerrante {
    QDate Data;
    QString Hora;
    QString CodBico;
    qint32 Id = 0;
    qint32 Sequencia = 0;
    double Litragem = 0;
    double EncerranteFinal = 0;  // 0: the concentrator gave none
};

enum class TTipoQuebra {
    Falta,           // litres left the pump with no stored sale (Litros > 0)
    Sobra,           // a stored sale the pump did not deliver (Litros < 0)
    MedidorTrocado,  // the totalizer went back: a meter reset or replaced, not a sale
    SemEncerrante,   // the nozzle's concentrator reports no totalizer
};

struct TQuebraEncerrante {
    TTipoQuebra Tipo = TTipoQuebra::Falta;
    TVendaEncerrante Anterior;  // empty for SemEncerrante
    TVendaEncerrante Atual;
    double Esperado = 0;  // the previous sale's totalizer, plus the litres of sales since that gave none
    double Recebido = 0;  // this sale's totalizer less its litres
    double Litros = 0;    // Recebido - Esperado
};

class TContinuidadeEncerrantes {
public:
    // The concentrator rounds totalizers and litres to the thousandth; a
    // difference within a few of them is rounding, not litres.
    static constexpr double Tolerancia = 0.005;

    // The next stored sale of its nozzle, in (Sequencia, Id) order. Returns
    // what breaks between it and the nozzle's previous sale, if anything;
    // "no totalizer" and a replaced meter are named once each time they start.
    std::optional<TQuebraEncerrante> Segue(const TVendaEncerrante& venda);

    // The nozzle's last sale as known before any is fed (a start-up reads it
    // from the database); no break is looked for against it by Segue alone.
    void DefineUltima(const TVendaEncerrante& venda);
    std::optional<TVendaEncerrante> Ultima(const QString& codBico) const;
    void Esquece()
    {
        Ultimas_.clear();
        SemLeitura_.clear();
        SemEncerrante_.clear();
    }

private:
    QHash<QString, TVendaEncerrante> Ultimas_;  // the last sale with a totalizer, per nozzle
    QHash<QString, double> SemLeitura_;         // litres of later sales that came with no totalizer
    QSet<QString> SemEncerrante_;               // nozzles already named for reporting none
};

// Litres with the thousandths the concentrator gives, in the station's formats.
QString TextoLitros(double valor, const TFormatos& formatos);

// One line for a break, as the error log and the report write it.
QString TextoQuebra(const TQuebraEncerrante& quebra, const TFormatos& formatos);
