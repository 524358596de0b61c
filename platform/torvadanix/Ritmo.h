#pragma once
// Every delay and time limit of the line, named once. Each can be overridden
// by the environment variable beside it, read when the port is opened, so a
// slow line or a test harness can change the pace without a rebuild.
#include <string>

namespace torvadanix {

struct TRitmo {
    // Time one request waits for its answer before it is sent again.
    int EsperaRespostaMs = 300;  // TORVADANIX_ESPERA_MS
    // Sends of one request before the line is taken for dead.
    int Tentativas = 3;  // TORVADANIX_TENTATIVAS
    // Whole-call bound: a library call never takes longer than this, whatever
    // the line does (several requests of one call share it).
    int LimiteChamadaMs = 1000;  // TORVADANIX_LIMITE_MS
    // Silence inside a frame that means the rest of it was lost.
    int PausaEntreBytesMs = 50;  // TORVADANIX_PAUSA_MS

    static TRitmo DoAmbiente();
    // One line naming each value and its variable, for time-out messages.
    std::string Descricao() const;
};

}  // namespace torvadanix
