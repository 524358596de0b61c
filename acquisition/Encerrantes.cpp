/*
 * Follows each nozzle's totalizer sale by sale. Segue compares a sale with the nozzle's last sale
 * that carried a totalizer, adding the litres of later sales that carried none, and names a break
 * by its kind. DefineUltima seeds that last sale from the database, and TextoQuebra words a break
 * for the log and the report. Three per-nozzle collections hold the state, and Esquece clears all
 * three.
 */
#include "Encerrantes.h"

#include "Formatos.h"
#include "Texto.h"

#include <cmath>

std::optional<TQuebraEncerrante> TContinuidadeEncerrantes::Segue(const TVendaEncerrante& venda)
{
    if (!(venda.EncerranteFinal > 0)) {
        // A nozzle that once gave a totalizer and now gives none is a glitch
        // of one record, not a pump without a meter: nothing to name, and
        // its litres still moved the meter the next sale reads.
        if (Ultimas_.contains(venda.CodBico)) {
            // The meter moved though nobody read it, so these litres are added to what the next
            // sale with a totalizer is expected to show.
            SemLeitura_[venda.CodBico] += venda.Litragem;
            return std::nullopt;
        }
        // A nozzle that has never given a totalizer is named only once, until Esquece clears the
        // set.
        if (SemEncerrante_.contains(venda.CodBico))
            return std::nullopt;
        SemEncerrante_.insert(venda.CodBico);
        TQuebraEncerrante q;
        q.Tipo = TTipoQuebra::SemEncerrante;
        q.Atual = venda;
        return q;
    }
    const auto anterior = Ultimas_.constFind(venda.CodBico);
    // The first totalizer seen for a nozzle only sets the baseline: there is nothing before it to
    // compare with.
    if (anterior == Ultimas_.constEnd()) {
        Ultimas_.insert(venda.CodBico, venda);
        SemLeitura_.remove(venda.CodBico);
        return std::nullopt;
    }
    TQuebraEncerrante q;
    q.Anterior = *anterior;
    q.Atual = venda;
    // For example, a previous totalizer of 1000.000 plus 2.000 unread litres gives Esperado
    // 1002.000; a sale ending at 1010.500 after 5.000 litres gives Recebido 1005.500 and Litros
    // 3.500, a Falta.
    q.Esperado = anterior->EncerranteFinal + SemLeitura_.take(venda.CodBico);
    q.Recebido = venda.EncerranteFinal - venda.Litragem;
    q.Litros = q.Recebido - q.Esperado;
    // The new sale becomes the baseline even when a break is named, so one break is not reported
    // again by every later sale.
    Ultimas_.insert(venda.CodBico, venda);
    // This compares the final totalizer, not Recebido: only a meter that ends below the expected
    // start went back, which is a reset or a replacement rather than a difference in litres.
    if (venda.EncerranteFinal < q.Esperado - Tolerancia) {
        q.Tipo = TTipoQuebra::MedidorTrocado;
        return q;
    }
    if (std::fabs(q.Litros) <= Tolerancia)
        return std::nullopt;
    q.Tipo = q.Litros > 0 ? TTipoQuebra::Falta : TTipoQuebra::Sobra;
    return q;
}

void TContinuidadeEncerrantes::DefineUltima(const TVendaEncerrante& venda)
{
    if (venda.EncerranteFinal > 0) {
        Ultimas_.insert(venda.CodBico, venda);
        SemLeitura_.remove(venda.CodBico);
    }
}

std::optional<TVendaEncerrante> TContinuidadeEncerrantes::Ultima(const QString& codBico) const
{
    const auto i = Ultimas_.constFind(codBico);
    if (i == Ultimas_.constEnd())
        return std::nullopt;
    return *i;
}

QString TextoLitros(double valor, const TFormatos& formatos)
{
    return FormataMascara(QStringLiteral("0.000"), valor, formatos);
}

namespace {

QString Quando(const TVendaEncerrante& v, const TFormatos& formatos)
{
    return QStringLiteral("ID %1 de %2 %3").arg(v.Id).arg(formatos.FormataData(v.Data), v.Hora);
}
}  // namespace

QString TextoQuebra(const TQuebraEncerrante& q, const TFormatos& formatos)
{
    switch (q.Tipo) {
    case TTipoQuebra::SemEncerrante:
        return QStringLiteral("Bico %1: o concentrador não informa o encerrante (%2); a continuidade não é conferida")
            .arg(q.Atual.CodBico, Quando(q.Atual, formatos));
    case TTipoQuebra::MedidorTrocado:
        return QStringLiteral("Bico %1: o encerrante voltou de %2 para %3 (%4 após %5): medidor zerado ou trocado")
            .arg(q.Atual.CodBico, TextoLitros(q.Esperado, formatos), TextoLitros(q.Atual.EncerranteFinal, formatos),
                 Quando(q.Atual, formatos), Quando(q.Anterior, formatos));
    case TTipoQuebra::Falta:
    case TTipoQuebra::Sobra:
        break;
    }
    const QString sentido = q.Tipo == TTipoQuebra::Falta
                                ? QStringLiteral("%1 litros saíram da bomba sem venda gravada")
                                : QStringLiteral("%1 litros gravados que a bomba não entregou");
    return QStringLiteral("Bico %1: encerrante não confere entre o %2 e o %3: esperado %4, recebido %5; %6")
        .arg(q.Atual.CodBico, Quando(q.Anterior, formatos), Quando(q.Atual, formatos), TextoLitros(q.Esperado, formatos),
             TextoLitros(q.Recebido, formatos), sentido.arg(TextoLitros(std::fabs(q.Litros), formatos)));
}
