/*
 * Turns either fueling record form into one TDadosIntake and then judges it: IntakeIgnora skips
 * records with nothing to sell, and ConfereLegivel turns an unreadable nozzle code, date or time
 * into a definitive error.
 */
#include "DadosIntake.h"

#include "Erro.h"
#include "Texto.h"

namespace {
template <class R>
TDadosIntake Dados(const R& r)
{
    // The tag stays empty here; only the tagged overload fills it in afterwards.
    return TDadosIntake{r.TextoBico(), r.TextoData(), r.TextoHora(), QStringLiteral(""), r.Litragem, r.Valor(),
                        r.PrecoUnit(), r.Encerrante,  r.Id};
}
}  // namespace

TDadosIntake DadosIntake(const TAbastecimento& r)
{
    return Dados(r);
}

TDadosIntake DadosIntake(const TAbastecimentoFid& r)
{
    TDadosIntake d = Dados(r);
    d.Fid = r.TextoFid().left(TAbastecimentoFid::TamanhoFid);
    return d;
}

bool IntakeIgnora(const TDadosIntake& d, const TFormatos& f)
{
    return Arredonda(2, d.Litros, f) == 0 || Arredonda(2, d.PrecoUnit, f) == 0;
}

QString CodigoDecimal(const QString& hexa, const TFormatos& f)
{
    // Every character must be a hexadecimal digit before toInt is tried, so an empty code or one
    // with any other character raises EErro; for example "1A" reads as 26.
    bool ok = !hexa.isEmpty();
    for (const QChar c : hexa)
        ok = ok
             && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
                 || (c >= QLatin1Char('a') && c <= QLatin1Char('f')));
    const int n = ok ? hexa.toInt(&ok, 16) : 0;
    if (!ok)
        throw EErro(QStringLiteral("'$%1' is not a valid integer value").arg(hexa));
    return FormataMascara(QStringLiteral("000"), n, f);
}

void ConfereLegivel(const TDadosIntake& d, const TFormatos& f)
{
    try {
        // Only whether each field reads matters: the results are discarded, and any EErro is
        // raised again as definitive with its own message.
        CodigoDecimal(d.Bico, f);
        f.LeData(d.Data);
        f.LeHora(d.Hora);
    } catch (const EErro& e) {
        throw EErroDefinitivo(QStringLiteral("dados do abastecimento ilegíveis"), e.Mensagem());
    }
}
