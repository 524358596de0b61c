#pragma once
// The host's end of the serial line: one request out, its answer back, with
// retries and a deadline, so no exchange can hang the caller.
#include "Protocolo.h"
#include "Ritmo.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace torvadanix {

using Instante = std::chrono::steady_clock::time_point;

class TLinhaSerial {
public:
    ~TLinhaSerial() { Fecha(); }

    // Opens the device in raw mode and reads the pacing from the environment.
    bool Abre(const std::string& caminho);
    void Fecha();
    bool Aberta() const { return Fd >= 0; }
    const TRitmo& Ritmo() const { return Ritmo_; }
    Instante PrazoDaChamada() const;

    // Sends the request until its answer comes back, at most Tentativas times
    // and never past `prazo`. Once a request has gone unanswered, later ones are
    // sent only once until the line answers again: a dead line must not cost
    // every polling tick the full set of retries.
    bool Troca(uint8_t comando, const std::vector<uint8_t>& carga, std::vector<uint8_t>& resposta, Instante prazo);

private:
    enum class Desfecho { Resposta, Repete, Tempo, Queda };

    bool GaranteAberta();
    bool AbreDispositivo();
    void Cai();
    void Descarta();
    bool Escreve(const std::vector<uint8_t>& bytes, Instante fim);
    Desfecho AguardaResposta(uint8_t sequencia, uint8_t comando, Instante fim, std::vector<uint8_t>& resposta);
    void Rastro(const std::string& texto) const;

    int Fd = -1;
    std::string Caminho;  // kept after a hang-up so the port comes back with the concentrator
    std::string ArquivoRastro;
    TRitmo Ritmo_;
    uint8_t Sequencia = 0;
    bool Muda = false;
    TAcumulador Acumulador;
};

}  // namespace torvadanix
