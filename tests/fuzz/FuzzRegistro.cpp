// Any bytes the library may leave in a fueling record, through the record
// accessors and every conversion the intake makes before the database.
#include "AbastecimentoLido.h"
#include "CodigoBico.h"
#include "Erro.h"
#include "Fuzz.h"
#include "Registros.h"
#include "Texto.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
const TFormatos& Formatos()
{
    static const TFormatos f = TFormatos::Brasileiros();
    return f;
}

void Confere(const TAbastecimentoLido& d, qint64 valorBruto, qint64 precoBruto)
{
    const TFormatos& f = Formatos();
    // The areas are three, eleven and nine bytes with their length byte.
    ESPERA(d.Bico.size() <= 2);
    ESPERA(d.Data.size() <= 10);
    ESPERA(d.Hora.size() <= 8);
    ESPERA(d.Fid.size() <= TAbastecimentoFid::TamanhoFid);
    ESPERA(d.Valor == static_cast<double>(valorBruto) / 10000.0);
    ESPERA(d.PrecoUnit == static_cast<double>(precoBruto) / 10000.0);

    const bool ignora = IntakeIgnora(d, f);
    if (std::isfinite(d.Litros) && std::fabs(d.Litros) < 0.004)
        ESPERA(ignora);

    try {
        const QString codigo = TCodigoBico::DoHexa(d.Bico).Texto();
        // Two hexadecimal digits are at most 255: always three decimals.
        ESPERA(codigo.size() == 3);
        bool ok = false;
        ESPERA(codigo.toInt(&ok) == d.Bico.toInt(nullptr, 16) && ok);
    } catch (const EErro& e) {
        ESPERA(!e.Mensagem().isEmpty());
    }

    // The unknown-nozzle log line.
    const QString linha = ZerosEsquerda(QString::number(d.Id), 4) + f.FormatoGeral(d.Valor) + f.FormatoGeral(d.Litros);
    ESPERA(!linha.isEmpty());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n)
{
    if (n < TAbastecimento::Tamanho)
        return 0;
    const TAbastecimento r = TAbastecimento::DosBytes(dados);
    ESPERA(std::memcmp(r.Bytes(), dados, TAbastecimento::Tamanho) == 0);
    (void)r.Presente();
    Confere(TAbastecimentoLido(r), r.ValorBruto, r.PrecoUnitBruto);

    if (n < TAbastecimentoFid::Tamanho)
        return 0;
    const TAbastecimentoFid rf = TAbastecimentoFid::DosBytes(dados);
    (void)rf.Presente();
    const TAbastecimentoLido d(rf);
    ESPERA(d.Fid == rf.TextoFid());
    Confere(d, rf.ValorBruto, rf.PrecoUnitBruto);
    return 0;
}
