/*
 * Builds the line's pacing from its defaults and lets each environment variable override one value
 * within a fixed range. It also formats the chosen values for time-out messages.
 */
#include "Ritmo.h"

#include <cstdlib>

namespace torvadanix {

namespace {

int LeVariavel(const char* nome, int padrao, int minimo, int maximo)
{
    const char* texto = std::getenv(nome);
    if (texto == nullptr || *texto == 0)
        return padrao;
    char* fim = nullptr;
    const long valor = std::strtol(texto, &fim, 10);
    // Any trailing characters make the value be ignored: "3x" leaves the default in place.
    if (fim == texto || *fim != 0)
        return padrao;
    // Out-of-range values are clamped, not rejected: TORVADANIX_TENTATIVAS=50 gives 20.
    if (valor < minimo)
        return minimo;
    if (valor > maximo)
        return maximo;
    return static_cast<int>(valor);
}

}  // namespace

TRitmo TRitmo::DoAmbiente()
{
    TRitmo r;
    r.EsperaRespostaMs = LeVariavel("TORVADANIX_ESPERA_MS", r.EsperaRespostaMs, 5, 10000);
    r.Tentativas = LeVariavel("TORVADANIX_TENTATIVAS", r.Tentativas, 1, 20);
    r.LimiteChamadaMs = LeVariavel("TORVADANIX_LIMITE_MS", r.LimiteChamadaMs, 10, 30000);
    r.PausaEntreBytesMs = LeVariavel("TORVADANIX_PAUSA_MS", r.PausaEntreBytesMs, 1, 10000);
    return r;
}

std::string TRitmo::Descricao() const
{
    return "TORVADANIX_ESPERA_MS=" + std::to_string(EsperaRespostaMs) + " TORVADANIX_TENTATIVAS="
           + std::to_string(Tentativas) + " TORVADANIX_LIMITE_MS=" + std::to_string(LimiteChamadaMs)
           + " TORVADANIX_PAUSA_MS=" + std::to_string(PausaEntreBytesMs);
}

}  // namespace torvadanix
