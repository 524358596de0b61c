#pragma once
// The fixed-layout records the library hands to its caller, and the small
// conversions between the caller's texts and what travels on the line.
#include "Protocolo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace torvadanix {

constexpr std::size_t TamanhoAbastecimento = 144;
constexpr std::size_t TamanhoAbastecimentoFid = 176;
constexpr std::size_t TamanhoLeituraEncerrante = 16;
constexpr std::size_t PosicoesStatus = 48;
constexpr std::size_t TamanhoStStatus = 100;

// Offsets shared by both layouts.
namespace campo {
constexpr std::size_t Presente = 0;
constexpr std::size_t Total = 8;
constexpr std::size_t Litros = 16;
constexpr std::size_t Preco = 24;
constexpr std::size_t Bico = 41;
constexpr std::size_t Data = 44;
constexpr std::size_t Hora = 55;
constexpr std::size_t Id = 120;
constexpr std::size_t Encerrante = 128;
constexpr std::size_t IdFid = 140;
constexpr std::size_t EncerranteFid = 144;
constexpr std::size_t Tag = 154;
}  // namespace campo

// Both write every byte of the record: zero where nothing is stored, so the
// caller never reads what a previous fueling left behind.
void PreencheAbastecimento(uint8_t* registro144, const TAbastecimentoLinha& abastecimento);
void PreencheAbastecimentoFid(uint8_t* registro176, const TAbastecimentoLinha& abastecimento);
void PreencheLeitura(uint8_t* leitura16, const std::string& bico, double encerrante);

// Read a record back, for the emulator's tests and anyone inspecting a record.
TAbastecimentoLinha LeAbastecimento(const uint8_t* registro144);
TAbastecimentoLinha LeAbastecimentoFid(const uint8_t* registro176);

// Nozzle address from a text of hexadecimal digits; none when the text is
// missing, empty, not hexadecimal or beyond 255.
std::optional<uint8_t> BicoHex(const char* texto);
// Same, from decimal digits.
std::optional<uint8_t> BicoDecimal(const std::string& texto);

// Price x10000 as text with a decimal point: three decimals, four when the
// fourth is not zero ("5.899", "5.8995"). A point, never the regional separator.
std::string TextoPreco(int64_t precoX10000);

// x10000, rounded half away from zero; none for values a price cannot have.
std::optional<int64_t> ValorX10000(double valor);

// Status code -> letter, 0 for a code with no letter.
char LetraStatus(uint8_t codigo);
// Letter (L,P,F,C,A,B,E) or decimal code 0..255 -> code.
std::optional<uint8_t> CodigoStatus(const std::string& texto);

}  // namespace torvadanix
