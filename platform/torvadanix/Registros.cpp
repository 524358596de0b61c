/*
 * Writes and reads the fixed-size records at the campo offsets, and converts nozzle, price and
 * status texts to and from their line values. The Preenche functions zero the whole record, write
 * the fields both layouts share, then add the layout's own ID, totalizer and tag. The Le functions
 * read the same offsets back. Integers are stored little-endian, doubles as their raw bits, and
 * texts as a length byte followed by the characters.
 */
#include "Registros.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace torvadanix {

namespace {

void PoeI32(uint8_t* p, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

void PoeI64(uint8_t* p, int64_t v)
{
    const auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

void PoeF64(uint8_t* p, double v)
{
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PoeI64(p, bits);
}

// Length byte and at most `maximo` characters; the rest of the area stays zero.
void PoeTexto(uint8_t* p, const std::string& texto, std::size_t maximo)
{
    const std::size_t n = std::min(texto.size(), maximo);
    p[0] = static_cast<uint8_t>(n);
    std::memcpy(p + 1, texto.data(), n);
}

int32_t PegaI32(const uint8_t* p)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

int64_t PegaI64(const uint8_t* p)
{
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(p[i]) << (8 * i);
    return static_cast<int64_t>(u);
}

double PegaF64(const uint8_t* p)
{
    const int64_t bits = PegaI64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string PegaTexto(const uint8_t* p, std::size_t maximo)
{
    // The stored length is clamped to maximo, so a damaged length byte never reads past the text's
    // area.
    const std::size_t n = std::min<std::size_t>(p[0], maximo);
    return std::string(reinterpret_cast<const char*>(p + 1), n);
}

void PreencheComum(uint8_t* r, const TAbastecimentoLinha& a)
{
    r[campo::Presente] = 1;
    PoeI64(r + campo::Total, a.Total);
    PoeF64(r + campo::Litros, a.Litros);
    PoeI64(r + campo::Preco, a.Preco);
    // Each text area holds its length byte plus its limit: Bico at 41 takes 41..43, Data takes
    // 44..54 and Hora takes 55..63.
    PoeTexto(r + campo::Bico, a.Bico, MaxBico);
    PoeTexto(r + campo::Data, a.Data, MaxData);
    PoeTexto(r + campo::Hora, a.Hora, MaxHora);
}

TAbastecimentoLinha LeComum(const uint8_t* r)
{
    TAbastecimentoLinha a;
    a.Total = PegaI64(r + campo::Total);
    a.Litros = PegaF64(r + campo::Litros);
    a.Preco = PegaI64(r + campo::Preco);
    a.Bico = PegaTexto(r + campo::Bico, MaxBico);
    a.Data = PegaTexto(r + campo::Data, MaxData);
    a.Hora = PegaTexto(r + campo::Hora, MaxHora);
    return a;
}

}  // namespace

void PreencheAbastecimento(uint8_t* r, const TAbastecimentoLinha& a)
{
    // Zeroing first gives every unused byte and each text's unfilled tail a zero value before any
    // field is written.
    std::memset(r, 0, TamanhoAbastecimento);
    PreencheComum(r, a);
    PoeI32(r + campo::Id, a.Id);
    PoeF64(r + campo::Encerrante, a.Encerrante);
}

void PreencheAbastecimentoFid(uint8_t* r, const TAbastecimentoLinha& a)
{
    std::memset(r, 0, TamanhoAbastecimentoFid);
    PreencheComum(r, a);
    // The loyalty layout puts the ID and totalizer at its own offsets, 140 and 144. The tag at 154
    // takes 17 bytes and ends at 170, inside the 176-byte record.
    PoeI32(r + campo::IdFid, a.Id);
    PoeF64(r + campo::EncerranteFid, a.Encerrante);
    PoeTexto(r + campo::Tag, a.Tag, MaxTag);
}

void PreencheLeitura(uint8_t* l, const std::string& bico, double encerrante)
{
    std::memset(l, 0, TamanhoLeituraEncerrante);
    PoeTexto(l, bico, MaxBicoEncerrante);
    // Offset 8 follows the length byte and the seven characters of MaxBicoEncerrante. The double
    // therefore ends exactly at byte 16.
    PoeF64(l + 8, encerrante);
}

TAbastecimentoLinha LeAbastecimento(const uint8_t* r)
{
    auto a = LeComum(r);
    a.Id = PegaI32(r + campo::Id);
    a.Encerrante = PegaF64(r + campo::Encerrante);
    return a;
}

TAbastecimentoLinha LeAbastecimentoFid(const uint8_t* r)
{
    auto a = LeComum(r);
    a.Id = PegaI32(r + campo::IdFid);
    a.Encerrante = PegaF64(r + campo::EncerranteFid);
    a.Tag = PegaTexto(r + campo::Tag, MaxTag);
    return a;
}

namespace {

std::optional<uint8_t> BicoNaBase(const char* texto, std::size_t n, unsigned base)
{
    if (texto == nullptr || n == 0)
        return std::nullopt;
    unsigned valor = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = texto[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else
            return std::nullopt;
        // The check after each digit keeps valor at most 255 before the next multiply, so it
        // cannot wrap. In hex, "FF" gives 255, while "100" gives 256 and is refused.
        valor = valor * base + d;
        if (valor > 255)
            return std::nullopt;
    }
    return static_cast<uint8_t>(valor);
}

}  // namespace

std::optional<uint8_t> BicoHex(const char* texto)
{
    if (texto == nullptr)
        return std::nullopt;
    return BicoNaBase(texto, std::strlen(texto), 16);
}

std::optional<uint8_t> BicoDecimal(const std::string& texto)
{
    return BicoNaBase(texto.data(), texto.size(), 10);
}

std::string TextoPreco(int64_t p)
{
    const bool negativo = p < 0;
    // Negating in unsigned arithmetic handles the most negative int64 without signed overflow.
    const uint64_t u = negativo ? 0 - static_cast<uint64_t>(p) : static_cast<uint64_t>(p);
    const uint64_t inteiro = u / 10000;
    const uint64_t fracao = u % 10000;
    char texto[40];
    // Example: 58990 splits into 5 and 8990. The last digit is zero, so three decimals print as
    // "5.899". 58995 prints all four decimals as "5.8995".
    if (fracao % 10 == 0)
        std::snprintf(texto, sizeof texto, "%s%llu.%03llu", negativo ? "-" : "",
                      static_cast<unsigned long long>(inteiro), static_cast<unsigned long long>(fracao / 10));
    else
        std::snprintf(texto, sizeof texto, "%s%llu.%04llu", negativo ? "-" : "",
                      static_cast<unsigned long long>(inteiro), static_cast<unsigned long long>(fracao));
    return texto;
}

std::optional<int64_t> ValorX10000(double valor)
{
    // Beyond this the x10000 integer would lose the cents anyway.
    if (!std::isfinite(valor) || std::fabs(valor) > 1e11)
        return std::nullopt;
    // Example: 5.899 becomes 58990.
    return static_cast<int64_t>(std::llround(valor * 10000.0));
}

char LetraStatus(uint8_t codigo)
{
    static const char letras[] = "LPFCABE";
    // Codes 0..6 index the letters, and any larger code gives 0.
    return codigo < 7 ? letras[codigo] : 0;
}

std::optional<uint8_t> CodigoStatus(const std::string& texto)
{
    if (texto.size() == 1) {
        static const std::string letras = "LPFCABE";
        // The letter match ignores case. A single character that is not one of the letters, such
        // as "7", falls through to decimal parsing and yields 7.
        const auto p = letras.find(static_cast<char>(std::toupper(static_cast<unsigned char>(texto[0]))));
        if (p != std::string::npos)
            return static_cast<uint8_t>(p);
    }
    return BicoDecimal(texto);
}

}  // namespace torvadanix
