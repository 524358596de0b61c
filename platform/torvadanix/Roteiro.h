#pragma once
// The emulator's command language, shared by scenario files and the control
// FIFO: one command per line, '#' starts a comment.
#include "Emulador.h"
#include "Falhas.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

namespace torvadanix {

using RelogioSim = std::chrono::steady_clock;

// What a command can change besides the concentrator itself.
struct TControleSim {
    TEmulador& Emulador;
    TFalhas& Falhas;
    RelogioSim::time_point SilencioAte{};
    bool AleatorioAtivo = false;
    uint64_t AleatoriosRestantes = 0;  // 0 with AleatorioAtivo: without end
    int IntervaloAleatorioMs = 0;
    RelogioSim::time_point ProximoAleatorio{};
    bool Sair = false;
};

// Runs one line. With `soVerifica` only checks it (scenario files are checked
// whole before the emulator starts). False with `erro` on a bad line;
// `esperaMs` > 0 when the line asks to wait.
bool ExecutaLinha(const std::string& linha, TControleSim* controle, bool soVerifica, int& esperaMs, std::string& erro);

// A queue of lines run in order; a wait holds back only the lines after it.
class TRoteiro {
public:
    explicit TRoteiro(std::string nome) : Nome(std::move(nome)) {}
    void Acrescenta(std::string linha, int numero) { Linhas.push_back({numero, std::move(linha)}); }
    void Executa(TControleSim& controle, RelogioSim::time_point agora);
    bool Esperando() const { return !Linhas.empty(); }
    RelogioSim::time_point AcordaEm() const { return Acorda; }

private:
    struct TLinha {
        int Numero;
        std::string Texto;
    };
    std::string Nome;
    std::deque<TLinha> Linhas;
    RelogioSim::time_point Acorda{};
};

}  // namespace torvadanix
