#pragma once
// The C++ side of the one emulator launcher (the scripts' side is
// scripts/lancador.sh): the concentrator emulator in a temporary folder of
// its own, on a pseudo-terminal that TORVADANIX_COM1 points at, so the real
// library reaches it as it would reach a concentrator. Qt-free, so the
// stand-ins' own tests use it as the Qt tests and the benchmarks do.
//
// Its time limits are the scripts' ones, under the same names and with the
// same defaults (read from scripts/lancador.sh at build time); each is
// raised from the environment and a time-out names the one to raise. The
// emulator must end within LIMITE_FIM_S of its SIGTERM, or the test fails
// with the emulator's threads' stacks. ZENTROQ_MANTER=1 keeps the folder.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lancador {

struct TLimite {
    const char* Nome;
    int PadraoS;
    // The environment's value when it is a whole number of seconds above 0.
    std::chrono::milliseconds Duracao() const;
    // "<what>: não aconteceu em N s (aumente NOME)"
    std::string Estouro(const std::string& oque) const;
};

inline constexpr TLimite LimitePorta{"LIMITE_PORTA_S", ZENTROQ_LIMITE_PORTA_S};
inline constexpr TLimite LimiteComando{"LIMITE_COMANDO_S", ZENTROQ_LIMITE_COMANDO_S};
inline constexpr TLimite LimiteFim{"LIMITE_FIM_S", ZENTROQ_LIMITE_FIM_S};

// Polls the condition until it holds or the limit passes; whether it held.
bool EsperaAte(const TLimite& limite, const std::function<bool()>& condicao);

// The threads' stacks of a running process (gdb, when installed).
std::string Pilhas(pid_t pid);

}  // namespace lancador

class TProcessoEmulador {
public:
    // Starts the emulator on the scenario given, with further command-line
    // arguments, and returns once its port is there (or it failed: Erro()).
    explicit TProcessoEmulador(const std::string& cenario, std::vector<std::string> extras = {});
    // Stops it as Termina() does; a stop past the limit is a test failure.
    ~TProcessoEmulador();
    TProcessoEmulador(const TProcessoEmulador&) = delete;
    TProcessoEmulador& operator=(const TProcessoEmulador&) = delete;

    bool Rodando() const;
    // Why it is not running, or why the last command or stop failed.
    const std::string& Erro() const { return Erro_; }

    // Runs the lines (one command each) and returns once the emulator has
    // run them all; false when it did not within LIMITE_COMANDO_S.
    bool Comanda(const std::string& linhas);
    // Ledger lines of one kind ("produzido", "entregue"), fields split.
    std::vector<std::vector<std::string>> Registros(const std::string& evento) const;

    // Sends the signal and waits for the end: its exit status (128 + signal
    // when killed by one), or -1 when it was still running LIMITE_FIM_S
    // later: then its stacks are in Erro() and it is killed.
    int Termina(int sinal = SIGTERM);
    // Waits, within LIMITE_FIM_S, for it to end by itself (a "sair" command
    // or a bad scenario); its exit status, or -1.
    int EsperaFim();

    const std::filesystem::path& Pasta() const { return Pasta_; }
    const std::filesystem::path& Porta() const { return Porta_; }
    const std::filesystem::path& Controle() const { return Controle_; }
    // The pseudo-terminal device behind the port link.
    const std::string& Dispositivo() const { return Dispositivo_; }
    // Its exit status once it ended, -1 before.
    int Saida() const { return Saida_; }

private:
    bool Colhe(bool espera);

    std::filesystem::path Pasta_, Porta_, Controle_, Livro_;
    std::string Dispositivo_, Erro_;
    pid_t Pid_ = -1;
    int Saida_ = -1;
    int Sinais_ = 0;
};
