// A stand-in for the maker's library that records every call with its
// arguments and answers what the test told it to. Built three ways: complete,
// lacking some names, and under the maker's own file name for the search test.
#include "ConvencaoTorvadanix.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// extern "C" keeps the exported names unmangled, so the binding can resolve them by their plain
// names; default visibility exports them even when the rest is built hidden.
#define EXPORTA extern "C" __attribute__((visibility("default")))
#define API TORVADANIX_CONVENCAO

namespace {

// Holds all recorded calls in call order, one line each ending in a newline; every exported
// library function appends to it and only GravadorZera clears it.
std::string Chamadas;
// These buffers hold the bytes handed back by the read functions; their sizes fix how many bytes
// each GravadorDefine function copies in and each library call copies out.
uint8_t Status[48];
uint8_t StStatus[101];
uint8_t Leitura[16];
uint8_t Registro[144];
uint8_t RegistroFid[176];
// This is the value InicializaSerial returns; GravadorZera sets it to 1.
uint32_t RetornoSerial;
std::string Preco;
// When set, RefLePPL hands back a null text pointer instead of Preco.
bool PrecoNulo;

std::string Texto(const char* t)
{
    // A null text is recorded as "<nulo>", so tests can tell a null pointer from an empty string.
    return t ? std::string(t) : std::string("<nulo>");
}

std::string Ponteiro(const void* p)
{
    char b[32];
    // Uses %p, the same format the tests use to build the lines they expect, so addresses compare
    // as text.
    std::snprintf(b, sizeof b, "%p", p);
    return b;
}

void Registra(const std::string& linha)
{
    Chamadas += linha + "\n";
}

}  // namespace

// ---- what the test drives ----

EXPORTA void GravadorZera()
{
    // Resets every buffer to zero and the answers to their defaults (serial 1, price "0"), so
    // calls recorded by an earlier test do not leak into the next.
    Chamadas.clear();
    std::memset(Status, 0, sizeof Status);
    std::memset(StStatus, 0, sizeof StStatus);
    std::memset(Leitura, 0, sizeof Leitura);
    std::memset(Registro, 0, sizeof Registro);
    std::memset(RegistroFid, 0, sizeof RegistroFid);
    RetornoSerial = 1;
    Preco = "0";
    PrecoNulo = false;
}
EXPORTA const char* GravadorChamadas()
{
    // The pointer stays valid only until the next recorded call or reset changes Chamadas.
    return Chamadas.c_str();
}
EXPORTA void GravadorDefineStatus(const uint8_t* b)
{
    // Copies exactly 48 bytes, so the caller must supply at least that many; the other Define
    // functions follow the same rule with their own sizes.
    std::memcpy(Status, b, sizeof Status);
}
EXPORTA void GravadorDefineStStatus(const uint8_t* b)
{
    std::memcpy(StStatus, b, sizeof StStatus);
}
EXPORTA void GravadorDefineLeitura(const void* b)
{
    std::memcpy(Leitura, b, sizeof Leitura);
}
EXPORTA void GravadorDefineRegistro(const void* b)
{
    std::memcpy(Registro, b, sizeof Registro);
}
EXPORTA void GravadorDefineRegistroFid(const void* b)
{
    std::memcpy(RegistroFid, b, sizeof RegistroFid);
}
EXPORTA void GravadorDefineRetornoSerial(uint32_t r)
{
    RetornoSerial = r;
}
EXPORTA void GravadorDefinePreco(const char* t)
{
    PrecoNulo = t == nullptr;
    // An empty string is stored for null, but PrecoNulo keeps the two cases apart.
    Preco = t ? t : "";
}

// ---- the library's own names ----

#ifndef GRAVADOR_PARCIAL
EXPORTA void API FechaSerial(void)
{
    Registra("FechaSerial()");
}
EXPORTA void API LeStatus(uint8_t* b)
{
    Registra("LeStatus()");
    std::memcpy(b, Status, sizeof Status);
}
EXPORTA void API RefLePPL(const char* bico, const char** texto)
{
    // The returned pointer refers to Preco's own buffer and stays valid until Preco is next
    // changed.
    Registra("RefLePPL(" + Texto(bico) + ")");
    *texto = PrecoNulo ? nullptr : Preco.c_str();
}
EXPORTA void API BloqueiaBico(const char* b)
{
    Registra("BloqueiaBico(" + Texto(b) + ")");
}
EXPORTA void API LeRegistro(void* r, int32_t id)
{
    Registra("LeRegistro(" + Ponteiro(r) + "," + std::to_string(id) + ")");
    // Copies the same 144-byte Registro as LeAbastecimento, so both reads yield the record the
    // test set; the id is only recorded.
    std::memcpy(r, Registro, sizeof Registro);
}
#endif

EXPORTA uint32_t API InicializaSerial(uint32_t porta)
{
    Registra("InicializaSerial(" + std::to_string(porta) + ")");
    // The whole 32-bit value is returned, so tests can probe how the binding treats the higher
    // bits.
    return RetornoSerial;
}
EXPORTA void API SetClock(const char* t)
{
    Registra("SetClock(" + Texto(t) + ")");
}
EXPORTA void API LeAbastecimento(void* r)
{
    Registra("LeAbastecimento(" + Ponteiro(r) + ")");
    std::memcpy(r, Registro, sizeof Registro);
}
EXPORTA void API LeAbastecimentoFid(void* r)
{
    Registra("LeAbastecimentoFid(" + Ponteiro(r) + ")");
    std::memcpy(r, RegistroFid, sizeof RegistroFid);
}
EXPORTA void API ConsultaEncerrante(void* leitura, int32_t modo, const char* bico)
{
    Registra("ConsultaEncerrante(" + Ponteiro(leitura) + "," + std::to_string(modo) + "," + Texto(bico) + ")");
    std::memcpy(leitura, Leitura, sizeof Leitura);
}
EXPORTA void API RefAltPreco(const char* bico, double preco, uint32_t opcao, uint8_t* resultado)
{
    char p[64];
    // Four decimals make the recorded price deterministic; for example, 4.599 becomes "4.5990".
    std::snprintf(p, sizeof p, "%.4f", preco);
    Registra("RefAltPreco(" + Texto(bico) + "," + p + "," + std::to_string(opcao) + ","
             + (resultado ? "byte" : "<nulo>") + ")");
    // Writes 0xEE into the result byte when given one; the recorded line only notes whether the
    // pointer was null.
    if (resultado)
        *resultado = 0xEE;
}
EXPORTA void API LeStStatus(uint8_t* b)
{
    Registra("LeStStatus()");
    std::memcpy(b, StStatus, sizeof StStatus);
}
EXPORTA void API LeVisualizacao(void* b)
{
    // Only records the call and writes nothing to the buffer, so a null pointer passes through
    // harmlessly.
    Registra("LeVisualizacao(" + Ponteiro(b) + ")");
}
EXPORTA void API AutoLibera(const char* b)
{
    Registra("AutoLibera(" + Texto(b) + ")");
}

// Resolved by the binding, never called by it.
EXPORTA void API AlteraPreco(void)
{
    // Takes no arguments here and only records its name, like the other functions below.
    Registra("AlteraPreco()");
}
EXPORTA void API Preset(void)
{
    Registra("Preset()");
}
EXPORTA void API LePPL(void)
{
    Registra("LePPL()");
}
EXPORTA void API LeStringAb(void)
{
    Registra("LeStringAb()");
}
EXPORTA void API WriteSerial(void)
{
    Registra("WriteSerial()");
}
EXPORTA void API RefEncerrante(void)
{
    Registra("RefEncerrante()");
}
EXPORTA void API Incrementa(void)
{
    Registra("Incrementa()");
}
EXPORTA void API CobLeSTEncerrante(void)
{
    Registra("CobLeSTEncerrante()");
}
EXPORTA void API LeAbFix(void)
{
    Registra("LeAbFix()");
}
