/*
 * Turns a driver record of either form into the value carried through intake, and checks it before
 * storage. Both constructors fill the shared fields through one template, and the tagged form then
 * adds its tag. DosBytes rebuilds the value from kept bytes only when their count matches the
 * form's record size.
 */
#include "AbastecimentoLido.h"

#include "CodigoBico.h"

#include "Erro.h"
#include "Texto.h"

namespace {
template <class R>
void Le(const R& r, TAbastecimentoLido& a)
{
    // Keeps exactly the record type's size in bytes, so DosBytes can later rebuild the same value.
    a.Bytes = QByteArray(reinterpret_cast<const char*>(r.Bytes()), R::Tamanho);
    a.Presente = r.Presente();
    a.Id = r.Id;
    a.Bico = r.TextoBico();
    a.Data = r.TextoData();
    a.Hora = r.TextoHora();
    a.Fid = QStringLiteral("");
    a.Litros = r.Litragem;
    a.Valor = r.Valor();
    a.PrecoUnit = r.PrecoUnit();
    a.Encerrante = r.Encerrante;
}
}  // namespace

TAbastecimentoLido::TAbastecimentoLido(const TAbastecimento& r)
{
    Le(r, *this);
}

TAbastecimentoLido::TAbastecimentoLido(const TAbastecimentoFid& r) : Forma(TForma::Fid)
{
    Le(r, *this);
    // Set after Le, overwriting the empty tag; text longer than TamanhoFid is cut.
    Fid = r.TextoFid().left(TAbastecimentoFid::TamanhoFid);
}

bool TAbastecimentoLido::DosBytes(TForma forma, const QByteArray& bytes, TAbastecimentoLido& lido)
{
    // On a size mismatch `lido` is left as it was.
    if (forma == TForma::Fid) {
        if (bytes.size() != qsizetype(TAbastecimentoFid::Tamanho))
            return false;
        lido = TAbastecimentoLido(TAbastecimentoFid::DosBytes(bytes.constData()));
        return true;
    }
    if (bytes.size() != qsizetype(TAbastecimento::Tamanho))
        return false;
    lido = TAbastecimentoLido(TAbastecimento::DosBytes(bytes.constData()));
    return true;
}

bool IntakeIgnora(const TAbastecimentoLido& d, const TFormatos& f)
{
    // Rounding first means, for example, 0.004 litres counts as zero and the record is skipped.
    return Arredonda(2, d.Litros, f) == 0 || Arredonda(2, d.PrecoUnit, f) == 0;
}

void ConfereLegivel(const TAbastecimentoLido& d, const TFormatos& f)
{
    try {
        TCodigoBico::DoHexa(d.Bico);
        f.LeData(d.Data);
        f.LeHora(d.Hora);
    } catch (const EErro& e) {
        throw EErroDefinitivo(QStringLiteral("dados do abastecimento ilegíveis"), e.Mensagem());
    }
}
