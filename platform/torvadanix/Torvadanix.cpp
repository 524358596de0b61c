/*
 * Exports C functions that drive a fuel concentrator over one serial line. InicializaSerial
 * chooses and opens the device that every other export uses. Each call builds a payload with
 * TEscritor, exchanges one command through the shared TLinhaSerial while holding the global mutex,
 * and decodes the reply with TLeitor into the caller's fixed-size buffer. Output buffers are set
 * to a default before the exchange, so a failed exchange still leaves a defined result. Fuelings
 * are acknowledged and handed over only once, tracked by session and delivery number. Several
 * exports only return 0.
 */
#include "Torvadanix.h"

#include "Linha.h"
#include "Registros.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

using namespace torvadanix;

namespace {

// Guards Linha, the delivery counters and TextoPrecoLido; each export that touches them takes it
// first.
std::mutex Trava;
TLinhaSerial Linha;

// Fuelings already handed to the caller. Delivery numbers grow with every
// fueling the concentrator queues, and it hands them out in queue order, so
// "every number up to the last one handed over" is the whole set; a new
// session (the concentrator restarted) starts it again.
uint32_t SessaoVista = 0;
uint32_t UltimaEntregue = 0;

char TextoPrecoLido[48] = "";

// Takes an explicit deadline so ProximoAbastecimento can give every exchange in its loop one
// shared deadline. The other overload uses a fresh per-call deadline.
bool Troca(uint8_t comando, const TEscritor& carga, std::vector<uint8_t>& resposta, Instante prazo)
{
    return Linha.Troca(comando, carga.Bytes, resposta, prazo);
}

bool Troca(uint8_t comando, const TEscritor& carga, std::vector<uint8_t>& resposta)
{
    return Troca(comando, carga, resposta, Linha.PrazoDaChamada());
}

// Takes the next fueling off the concentrator's queue into `abastecimento`.
bool ProximoAbastecimento(TAbastecimentoLinha& abastecimento)
{
    const auto prazo = Linha.PrazoDaChamada();
    // A fueling handed over earlier whose acknowledgement got lost shows up
    // again at the head; it is acknowledged again and the next one looked at.
    for (int rodada = 0; rodada < 4; ++rodada) {
        std::vector<uint8_t> resposta;
        if (!Troca(cmd::Proximo, TEscritor{}, resposta, prazo) || resposta.empty())
            return false;
        TLeitor leitor(resposta);
        TAbastecimentoLinha lido;
        // A delivery number of 0 counts as no fueling.
        if (!DecodificaAbastecimento(leitor, lido) || lido.Entrega == 0)
            return false;
        // A new session means the concentrator restarted. For example, on a switch from session 7
        // to session 9 the counter resets, so delivery 1 counts as new.
        if (lido.Sessao != SessaoVista) {
            SessaoVista = lido.Sessao;
            UltimaEntregue = 0;
        }
        // With UltimaEntregue at 5, delivery 5 is old and is only acknowledged again, while
        // delivery 6 is new.
        const bool novo = lido.Entrega > UltimaEntregue;
        // Remembered before the acknowledgement goes out: from here on this
        // fueling is the caller's, whatever becomes of the acknowledgement.
        if (novo)
            UltimaEntregue = lido.Entrega;
        TEscritor confirma;
        confirma.U32(lido.Sessao);
        confirma.U32(lido.Entrega);
        std::vector<uint8_t> aceite;
        // The acknowledgement's reply is ignored. If it is lost, the fueling comes back and is
        // recognized as old.
        Troca(cmd::Confirma, confirma, aceite, prazo);
        if (novo) {
            abastecimento = std::move(lido);
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" {

void TORVADANIX_CHAMADA FechaSerial(void)
{
    std::lock_guard trava(Trava);
    Linha.Fecha();
}

// Only the low byte of porta is used. 0 just closes the line and returns 0. A non-empty
// TORVADANIX_COMn overrides the default device, which is /dev/ttyS(n-1), so porta 1 gives
// /dev/ttyS0. The line is closed first, so a failed open leaves it closed.
uint32_t TORVADANIX_CHAMADA InicializaSerial(uint32_t porta)
{
    std::lock_guard trava(Trava);
    const unsigned n = porta & 0xFF;
    Linha.Fecha();
    if (n == 0)
        return 0;
    const std::string variavel = "TORVADANIX_COM" + std::to_string(n);
    const char* dispositivo = std::getenv(variavel.c_str());
    const std::string caminho =
        dispositivo != nullptr && *dispositivo != 0 ? std::string(dispositivo) : "/dev/ttyS" + std::to_string(n - 1);
    return Linha.Abre(caminho) ? 1 : 0;
}

void TORVADANIX_CHAMADA SetClock(const char* texto)
{
    if (texto == nullptr)
        return;
    std::tm momento{};
    // "AUTO" uses the local time. Otherwise the text must be exactly "dd/mm/yyyy hh:mm:ss": a
    // trailing character makes sscanf return 7 and the text is rejected. The day is not checked
    // against the month.
    if (std::strcmp(texto, "AUTO") == 0) {
        const std::time_t agora = std::time(nullptr);
        if (localtime_r(&agora, &momento) == nullptr)
            return;
    } else {
        int d, m, a, h, mi, s;
        char sobra;
        if (std::sscanf(texto, "%2d/%2d/%4d %2d:%2d:%2d%c", &d, &m, &a, &h, &mi, &s, &sobra) != 6)
            return;
        if (d < 1 || d > 31 || m < 1 || m > 12 || a < 1900 || a > 9999 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0
            || s < 0)
            return;
        momento.tm_mday = d;
        momento.tm_mon = m - 1;
        momento.tm_year = a - 1900;
        momento.tm_hour = h;
        momento.tm_min = mi;
        momento.tm_sec = s;
    }
    TEscritor carga;
    carga.U16(static_cast<uint16_t>(momento.tm_year + 1900));
    carga.U8(static_cast<uint8_t>(momento.tm_mon + 1));
    carga.U8(static_cast<uint8_t>(momento.tm_mday));
    carga.U8(static_cast<uint8_t>(momento.tm_hour));
    carga.U8(static_cast<uint8_t>(momento.tm_min));
    // localtime_r can report second 60, which is clamped to 59.
    carga.U8(static_cast<uint8_t>(std::min(momento.tm_sec, 59)));
    // Taken only after parsing, so rejected text never waits for the line.
    std::lock_guard trava(Trava);
    std::vector<uint8_t> resposta;
    Troca(cmd::Relogio, carga, resposta);
}

void TORVADANIX_CHAMADA LeStatus(uint8_t* buffer48)
{
    if (buffer48 == nullptr)
        return;
    // Every position reads CodigoSemResposta unless the reply is exactly PosicoesStatus bytes
    // long.
    std::memset(buffer48, CodigoSemResposta, PosicoesStatus);
    std::lock_guard trava(Trava);
    std::vector<uint8_t> resposta;
    if (Troca(cmd::Status, TEscritor{}, resposta) && resposta.size() == PosicoesStatus)
        std::memcpy(buffer48, resposta.data(), PosicoesStatus);
}

void TORVADANIX_CHAMADA LeAbastecimento(void* registro144)
{
    if (registro144 == nullptr)
        return;
    auto* registro = static_cast<uint8_t*>(registro144);
    // A record left all zeros means no fueling was taken.
    std::memset(registro, 0, TamanhoAbastecimento);
    std::lock_guard trava(Trava);
    TAbastecimentoLinha abastecimento;
    if (ProximoAbastecimento(abastecimento))
        PreencheAbastecimento(registro, abastecimento);
}

void TORVADANIX_CHAMADA LeAbastecimentoFid(void* registro176)
{
    if (registro176 == nullptr)
        return;
    auto* registro = static_cast<uint8_t*>(registro176);
    std::memset(registro, 0, TamanhoAbastecimentoFid);
    std::lock_guard trava(Trava);
    TAbastecimentoLinha abastecimento;
    if (ProximoAbastecimento(abastecimento))
        PreencheAbastecimentoFid(registro, abastecimento);
}

void TORVADANIX_CHAMADA ConsultaEncerrante(void* leitura16, int32_t modo, const char* bico)
{
    if (leitura16 == nullptr)
        return;
    auto* leitura = static_cast<uint8_t*>(leitura16);
    // The default is an empty nozzle with reading 0.0. It is replaced only when the reply holds
    // exactly an echoed text and an F64 with nothing left over.
    PreencheLeitura(leitura, "", 0.0);
    const std::string texto = bico != nullptr ? std::string(bico) : std::string();
    if (texto.size() > MaxBicoEncerrante)
        return;
    TEscritor carga;
    carga.U8(static_cast<uint8_t>(modo & 0xFF));
    carga.Texto(texto, MaxBicoEncerrante);
    std::lock_guard trava(Trava);
    std::vector<uint8_t> resposta;
    if (!Troca(cmd::Encerrante, carga, resposta))
        return;
    TLeitor leitor(resposta);
    const std::string eco = leitor.Texto(MaxBicoEncerrante);
    const double encerrante = leitor.F64();
    if (leitor.Ok() && leitor.NoFim())
        PreencheLeitura(leitura, eco, encerrante);
}

void TORVADANIX_CHAMADA RefAltPreco(const char* bico, double preco, uint32_t opcao, uint8_t* resultado)
{
    // Stays 0 unless the reply is the single byte 1. A bad nozzle, a bad value or a negative price
    // fails before any exchange.
    if (resultado != nullptr)
        *resultado = 0;
    const auto codigo = BicoHex(bico);
    const auto valor = ValorX10000(preco);
    if (!codigo || !valor || *valor < 0)
        return;
    TEscritor carga;
    carga.U8(*codigo);
    carga.U8(static_cast<uint8_t>(opcao & 0xFF));
    carga.I64(*valor);
    std::lock_guard trava(Trava);
    std::vector<uint8_t> resposta;
    if (Troca(cmd::AlteraPreco, carga, resposta) && resposta.size() == 1 && resposta[0] == 1 && resultado != nullptr)
        *resultado = 1;
}

void TORVADANIX_CHAMADA LeStStatus(uint8_t* buffer101)
{
    if (buffer101 == nullptr)
        return;
    std::memset(buffer101, 0, TamanhoStStatus);
    std::lock_guard trava(Trava);
    std::vector<uint8_t> resposta;
    if (!Troca(cmd::Status, TEscritor{}, resposta) || resposta.size() != PosicoesStatus)
        return;
    // Codes without a letter become '?'. Bytes past PosicoesStatus, up to TamanhoStStatus, stay
    // zero.
    for (std::size_t i = 0; i < PosicoesStatus; ++i) {
        const char letra = LetraStatus(resposta[i]);
        buffer101[i] = static_cast<uint8_t>(letra != 0 ? letra : '?');
    }
}

// Accepts the call and does nothing.
void TORVADANIX_CHAMADA LeVisualizacao(void*) {}

void TORVADANIX_CHAMADA RefLePPL(const char* bico, const char** texto)
{
    if (texto == nullptr)
        return;
    std::lock_guard trava(Trava);
    // The caller always gets a pointer to the shared static buffer, which is empty on any failure.
    // Its text holds until the next RefLePPL call.
    TextoPrecoLido[0] = 0;
    *texto = TextoPrecoLido;
    const auto codigo = BicoHex(bico);
    if (!codigo)
        return;
    TEscritor carga;
    carga.U8(*codigo);
    std::vector<uint8_t> resposta;
    if (!Troca(cmd::LePreco, carga, resposta))
        return;
    TLeitor leitor(resposta);
    const int64_t preco = leitor.I64();
    if (!leitor.Ok() || !leitor.NoFim())
        return;
    std::snprintf(TextoPrecoLido, sizeof TextoPrecoLido, "%s", TextoPreco(preco).c_str());
}

namespace {

// Nozzle commands whose reply is ignored.
void EnviaBico(uint8_t comando, const char* bicoHex)
{
    const auto codigo = BicoHex(bicoHex);
    if (!codigo)
        return;
    TEscritor carga;
    carga.U8(*codigo);
    std::lock_guard trava(Trava);
    std::vector<uint8_t> resposta;
    Troca(comando, carga, resposta);
}

}  // namespace

void TORVADANIX_CHAMADA BloqueiaBico(const char* bicoHex)
{
    EnviaBico(cmd::Bloqueia, bicoHex);
}

void TORVADANIX_CHAMADA AutoLibera(const char* bicoHex)
{
    EnviaBico(cmd::Libera, bicoHex);
}

void TORVADANIX_CHAMADA LeRegistro(void* registro144, int32_t id)
{
    if (registro144 == nullptr)
        return;
    auto* registro = static_cast<uint8_t*>(registro144);
    std::memset(registro, 0, TamanhoAbastecimento);
    TEscritor carga;
    carga.I32(id);
    std::lock_guard trava(Trava);
    std::vector<uint8_t> resposta;
    if (!Troca(cmd::Registro, carga, resposta) || resposta.empty())
        return;
    TLeitor leitor(resposta);
    TAbastecimentoLinha abastecimento;
    // The record is filled only when the decoded Id matches the requested id; otherwise it stays
    // all zeros.
    if (DecodificaAbastecimento(leitor, abastecimento) && abastecimento.Id == id)
        PreencheAbastecimento(registro, abastecimento);
}

// These exports return 0 without touching the line.
int32_t TORVADANIX_CHAMADA AlteraPreco(void)
{
    return 0;
}
int32_t TORVADANIX_CHAMADA Preset(void)
{
    return 0;
}
int32_t TORVADANIX_CHAMADA LePPL(void)
{
    return 0;
}
int32_t TORVADANIX_CHAMADA LeStringAb(void)
{
    return 0;
}
int32_t TORVADANIX_CHAMADA WriteSerial(void)
{
    return 0;
}
int32_t TORVADANIX_CHAMADA RefEncerrante(void)
{
    return 0;
}
int32_t TORVADANIX_CHAMADA Incrementa(void)
{
    return 0;
}
int32_t TORVADANIX_CHAMADA CobLeSTEncerrante(void)
{
    return 0;
}
int32_t TORVADANIX_CHAMADA LeAbFix(void)
{
    return 0;
}

}  // extern "C"
