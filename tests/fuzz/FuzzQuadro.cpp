// Whatever arrives on the serial line: frame hunting over one buffer, the
// accumulator fed in pieces, and the fueling payloads of the frames found.
#include "Fuzz.h"
#include "Protocolo.h"

#include <cstdint>
#include <vector>

using namespace torvadanix;

namespace {
void LeCarga(const std::vector<uint8_t>& carga)
{
    TLeitor leitor(carga);
    TAbastecimentoLinha a;
    if (DecodificaAbastecimento(leitor, a)) {
        ESPERA(a.Bico.size() <= 255 && a.Tag.size() <= 255);
        // What was read is written back to the same bytes.
        TEscritor escritor;
        CodificaAbastecimento(escritor, a);
        ESPERA(escritor.Bytes == carga);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n)
{
    // One buffer, as the library hunts through what it has.
    size_t pos = 0;
    while (pos < n) {
        const ResultadoDecodificacao r = DecodificaQuadro(dados + pos, n - pos);
        ESPERA(r.Descartar <= n - pos);
        if (r.Estado == Decodificacao::Completo) {
            // Garbage in front of a frame goes with it.
            ESPERA(r.Descartar >= CabecalhoQuadro + r.Quadro.Carga.size() + TamanhoCrc);
            // A frame decoded is the frame that would be sent.
            const std::vector<uint8_t> quadro = CodificaQuadro(r.Quadro);
            ESPERA(std::vector<uint8_t>(dados + pos + r.Descartar - quadro.size(), dados + pos + r.Descartar)
                   == quadro);
            LeCarga(r.Quadro.Carga);
        }
        if (r.Estado == Decodificacao::Incompleto && r.Descartar == 0)
            break;
        if (r.Descartar == 0)
            break;
        pos += r.Descartar;
    }

    // The same bytes in pieces whose sizes the bytes themselves choose.
    TAcumulador acumulador;
    size_t i = 0;
    while (i < n) {
        const size_t pedaco = std::min<size_t>(1 + dados[i] % 37, n - i);
        acumulador.Acrescenta(dados + i, pedaco);
        i += pedaco;
        for (int volta = 0;; ++volta) {
            ESPERA(volta <= static_cast<int>(n) + 1);
            const ResultadoDecodificacao r = acumulador.Proximo();
            if (r.Estado == Decodificacao::Nada) {
                ESPERA(acumulador.Pendentes() == 0);
                break;
            }
            if (r.Estado == Decodificacao::Incompleto) {
                ESPERA(acumulador.Pendentes() < MaxQuadro);
                break;
            }
            if (r.Estado == Decodificacao::Completo)
                LeCarga(r.Quadro.Carga);
        }
    }
    if (acumulador.Pendentes() > 0)
        acumulador.AbandonaInicio();
    return 0;
}
