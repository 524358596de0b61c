// Block and release: the state the screen starts from and the commands the
// button sends. Nothing goes to the database.
#include "Operacoes.h"

#include "CodigoBico.h"
#include "Concentrador.h"

namespace {
// A row without a nozzle (the placeholder of an empty list) gets no command.
bool TemBico(const TBico& b)
{
    return !b.CodBico.trimmed().isEmpty();
}
}  // namespace

QList<TBloqueio> TOperacoes::LeBloqueios(const QList<TBico>& bicos) const
{
    QList<TBloqueio> estados(bicos.size(), TBloqueio::Liberar);
    QString status;
    Driver().GetLeStatus(status);
    for (int p = 1; p <= status.size(); ++p) {
        if (status.at(p - 1) != QLatin1Char('B'))
            continue;
        for (int i = 0; i < bicos.size(); ++i) {
            if (!TemBico(bicos[i]))
                continue;
            const TCodigoBico codigo = TCodigoBico::DoTexto(bicos[i].CodConcentrador);
            if (codigo.PosicaoPrincipal() == p) {
                estados[i] = TBloqueio::Bloquear;
                continue;
            }
            // The letter cannot tell which of the position's four codes is
            // blocked. Releasing one of them just because the operator
            // pressed the button would undo a block somebody set for a
            // reason, so those nozzles wait for the operator's own decision.
            if (codigo.PosicaoNoCanal() == p && estados[i] == TBloqueio::Liberar)
                estados[i] = TBloqueio::Manter;
        }
    }
    return estados;
}

void TOperacoes::AplicaBloqueios(const QList<TBico>& bicos, const QList<TBloqueio>& estados) const
{
    TConcentrador& driver = Driver();
    for (int i = 0; i < bicos.size() && i < estados.size(); ++i) {
        if (!TemBico(bicos[i]))
            continue;
        switch (estados[i]) {
        case TBloqueio::Bloquear:
            driver.FBloqueiaBico(bicos[i].CodConcentrador);
            break;
        case TBloqueio::Liberar:
            driver.FLiberaBico(bicos[i].CodConcentrador);
            break;
        case TBloqueio::Manter:
            break;
        }
    }
}
