#pragma once
// The concentrator driver library's C interface: the 23 functions it exports.
//
// Every call is one request/answer exchange (or a few) with the concentrator
// on the serial line, bounded in time (see Ritmo.h): a silent or dead line
// costs a call about one second at most, then the call returns with "nothing"
// (flag byte 0, zeroed reading, empty price text, unanswered status).
//
// Texts from the caller are 8-bit, zero-terminated, and may be null for an
// empty text. Records and buffers are the caller's; every byte the caller
// reads is written, whatever happens on the line.
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define TORVADANIX_CHAMADA __stdcall
#else
#define TORVADANIX_CHAMADA
#endif

#if defined(_WIN32)
#define TORVADANIX_EXPORTA __declspec(dllexport)
#else
#define TORVADANIX_EXPORTA __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Closes the port; later calls find it closed and return "nothing".
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA FechaSerial(void);

// Opens port n (low 8 bits): the device named by TORVADANIX_COM<n>, or
// /dev/ttyS<n-1>. 1 when the port is open, 0 otherwise (n = 0, no such
// device, not a terminal). Does not require the concentrator to answer.
TORVADANIX_EXPORTA uint32_t TORVADANIX_CHAMADA InicializaSerial(uint32_t porta);

// "AUTO": the concentrator's clock := this computer's local time. A text
// "dd/mm/yyyy hh:nn:ss" sets that moment instead; anything else is ignored.
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA SetClock(const char* texto);

// 48 status codes, one per status position: 0..6 = L,P,F,C,A,B,E, or another
// code the concentrator reports. With no answer every byte is 0xFF, a code
// with no letter, so no position is reported as in a state it may not be in.
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA LeStatus(uint8_t* buffer48);

// The next completed fueling, each one handed over exactly once however the
// line behaves; flag byte 0 when none is waiting or the line does not answer.
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA LeAbastecimento(void* registro144);
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA LeAbastecimentoFid(void* registro176);

// Totalizer of the nozzle whose decimal code the text gives ("12" is nozzle
// 012, 0C in hexadecimal). The reading carries the nozzle text as the
// concentrator echoes it (at most 7 characters) and the totalizer. Only the
// low byte of `modo` is sent (76 = 'L', read). No answer: empty text and 0.
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA ConsultaEncerrante(void* leitura16, int32_t modo, const char* bico);

// Unit price of the nozzle given as hexadecimal digits. *resultado (when not
// null) := 1 when the concentrator took the price, 0 otherwise (no answer,
// nozzle text not hexadecimal or beyond FF, price negative or not a number).
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA RefAltPreco(const char* bico, double preco, uint32_t opcao,
                                                       uint8_t* resultado);

// The first 100 bytes: the 48 positions' status letters ('?' for a code with
// no letter), then zero bytes. All 100 zero when there is no answer.
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA LeStStatus(uint8_t* buffer101);

// No display buffer size was ever agreed with the caller, so nothing is
// written into it.
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA LeVisualizacao(void* buffer);

// *texto := the library's own zero-terminated text of the nozzle's unit price
// with a decimal POINT ("5.899"), valid until the next call. An empty text
// when there is no answer or the nozzle text is not hexadecimal, so a caller
// that reads it as a number fails rather than reading a price of zero.
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA RefLePPL(const char* bico, const char** texto);

// Block and release the nozzle given as hexadecimal digits ("0A"). A text
// that is not hexadecimal or beyond FF sends nothing.
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA BloqueiaBico(const char* bicoHex);
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA AutoLibera(const char* bicoHex);

// The fueling kept under that ID (1..9999, the newest when reused); flag 0
// when the concentrator has none or does not answer.
TORVADANIX_EXPORTA void TORVADANIX_CHAMADA LeRegistro(void* registro144, int32_t id);

// Kept for callers of older versions; they do nothing and return 0.
TORVADANIX_EXPORTA int32_t TORVADANIX_CHAMADA AlteraPreco(void);
TORVADANIX_EXPORTA int32_t TORVADANIX_CHAMADA Preset(void);
TORVADANIX_EXPORTA int32_t TORVADANIX_CHAMADA LePPL(void);
TORVADANIX_EXPORTA int32_t TORVADANIX_CHAMADA LeStringAb(void);
TORVADANIX_EXPORTA int32_t TORVADANIX_CHAMADA WriteSerial(void);
TORVADANIX_EXPORTA int32_t TORVADANIX_CHAMADA RefEncerrante(void);
TORVADANIX_EXPORTA int32_t TORVADANIX_CHAMADA Incrementa(void);
TORVADANIX_EXPORTA int32_t TORVADANIX_CHAMADA CobLeSTEncerrante(void);
TORVADANIX_EXPORTA int32_t TORVADANIX_CHAMADA LeAbFix(void);

#ifdef __cplusplus
}
#endif
