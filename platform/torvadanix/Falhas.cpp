/*
 * Gives repeatable line trouble. TSorteio is a small deterministic generator. TConfigFalhas reads
 * the trouble rates from text. TFalhas runs each byte through loss, bit flipping and duplication
 * with its own generator, and draws once per frame for whole-frame loss. The same seed and the
 * same sequence of settings give the same damage.
 */
#include "Falhas.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace torvadanix {

uint64_t TSorteio::Proximo()
{
    // splitmix64
    uint64_t z = (Estado += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

bool TConfigFalhas::Le(const std::string& texto, std::string& erro)
{
    std::string limpo = texto;
    for (char& c : limpo)
        if (c == ',')
            c = ' ';
    std::istringstream partes(limpo);
    std::string parte;
    // Works on a copy, so a bad entry leaves the current setting untouched, and keys not named
    // keep their values. "nenhuma" clears only what came before it: "corrompe=5 nenhuma duplica=9"
    // leaves duplica alone set.
    TConfigFalhas nova = *this;
    while (partes >> parte) {
        if (parte == "nenhuma") {
            nova = TConfigFalhas{};
            continue;
        }
        const auto igual = parte.find('=');
        if (igual == std::string::npos) {
            erro = "falha sem valor: " + parte;
            return false;
        }
        const std::string chave = parte.substr(0, igual);
        const std::string valor = parte.substr(igual + 1);
        char* fim = nullptr;
        const unsigned long long n = std::strtoull(valor.c_str(), &fim, 10);
        // strtoull would take "-1" as a huge number, so a leading minus is refused, as are an
        // empty value and trailing text such as "5ms".
        if (valor.empty() || *fim != 0 || valor[0] == '-') {
            erro = "valor inválido em " + parte;
            return false;
        }
        if (chave == "corrompe")
            nova.Corrompe = n;
        else if (chave == "duplica")
            nova.Duplica = n;
        else if (chave == "perde-byte")
            nova.PerdeByte = n;
        else if (chave == "perde-quadro")
            nova.PerdeQuadro = n;
        else if (chave == "lento")
            nova.LentoMs = static_cast<int>(std::min<unsigned long long>(n, 600000));
        else {
            erro = "falha desconhecida: " + chave;
            return false;
        }
    }
    *this = nova;
    return true;
}

std::vector<uint8_t> TFalhas::Passa(const uint8_t* bytes, std::size_t n)
{
    std::vector<uint8_t> saida;
    saida.reserve(n + 4);
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t b = bytes[i];
        // A draw happens only for a kind whose N is not 0, so changing the settings shifts which
        // bytes later draws hit even with the same seed. A duplicate repeats the byte as flipped.
        if (Sorteio.UmEm(Config.PerdeByte))
            continue;
        if (Sorteio.UmEm(Config.Corrompe))
            b ^= static_cast<uint8_t>(1u << Sorteio.Ate(8));
        saida.push_back(b);
        if (Sorteio.UmEm(Config.Duplica))
            saida.push_back(b);
    }
    return saida;
}

}  // namespace torvadanix
