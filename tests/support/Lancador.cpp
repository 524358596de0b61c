/*
 * Launches the concentrator emulator as a child process in a temporary folder of its own. It
 * drives the child through a control FIFO and reads its ledger file, and every wait is bounded by
 * a TLimite whose seconds an environment variable may override. The constructor forks and execs
 * TORVADANIX_SIM, waits for the port link and exports its path. Comanda writes commands followed
 * by a "sinal" line, then waits for that file to appear. Termina signals and collects the child,
 * dumping thread stacks through gdb when it will not end.
 */
#include "Lancador.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace lancador {

std::chrono::milliseconds TLimite::Duracao() const
{
    // The variable must hold a whole decimal integer from 1 to 86399: "30" gives 30 s, while
    // "30s", "0" or an empty value keep PadraoS.
    int segundos = PadraoS;
    if (const char* texto = std::getenv(Nome)) {
        char* fim = nullptr;
        const long valor = std::strtol(texto, &fim, 10);
        if (fim != texto && *fim == '\0' && valor > 0 && valor < 86400)
            segundos = static_cast<int>(valor);
    }
    return std::chrono::seconds(segundos);
}

std::string TLimite::Estouro(const std::string& oque) const
{
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(Duracao()).count();
    return oque + ": did not happen within " + std::to_string(s) + " s (raise " + Nome + ")";
}

bool EsperaAte(const TLimite& limite, const std::function<bool()>& condicao)
{
    // The condition is tested before the deadline, so a condition already true succeeds at once;
    // after that it polls every 2 ms.
    const auto fim = Relogio::now() + limite.Duracao();
    for (;;) {
        if (condicao())
            return true;
        if (Relogio::now() >= fim)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string Pilhas(pid_t pid)
{
    const std::string comando = "gdb -p " + std::to_string(pid) + " -batch -ex 'thread apply all bt' 2>&1";
    std::FILE* saida = ::popen(comando.c_str(), "r");
    if (saida == nullptr)
        return "(gdb could not be run)";
    std::string pilhas;
    char linha[1024];
    // Keeps only thread headers and frame lines ("#0 ..."), dropping gdb's other chatter.
    while (std::fgets(linha, sizeof linha, saida) != nullptr)
        if (std::strncmp(linha, "Thread", 6) == 0 || linha[0] == '#')
            pilhas += linha;
    const int estado = ::pclose(saida);
    // Exit status 127 from the shell means the gdb command was not found.
    if (WIFEXITED(estado) && WEXITSTATUS(estado) == 127)
        return "(gdb is not installed: no stacks)";
    return "threads' stacks of pid " + std::to_string(pid) + ":\n" + pilhas;
}

}  // namespace lancador

using namespace lancador;

TProcessoEmulador::TProcessoEmulador(const std::string& cenario, std::vector<std::string> extras)
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the XXXXXX in place, so the string then holds the real folder name.
    std::string modelo = std::string(tmp && *tmp ? tmp : "/tmp") + "/torvadanix-XXXXXX";
    if (::mkdtemp(modelo.data()) == nullptr) {
        Erro_ = "no temporary folder for the emulator: " + std::string(std::strerror(errno));
        return;
    }
    Pasta_ = modelo;
    Porta_ = Pasta_ / "com1";
    Controle_ = Pasta_ / "controle";
    Livro_ = Pasta_ / "livro.txt";
    const fs::path arquivoCenario = Pasta_ / "cenario.txt";
    std::ofstream(arquivoCenario) << cenario;

    std::vector<std::string> args{TORVADANIX_SIM, "--porta", Porta_,    "--cenario", arquivoCenario,
                                  "--controle",   Controle_, "--livro", Livro_};
    args.insert(args.end(), extras.begin(), extras.end());
    std::vector<char*> argv;
    // argv points into the strings of args, which stay alive until execv in the child.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    Pid_ = ::fork();
    if (Pid_ == 0) {
        // A test process may hold these signals blocked or ignored (the
        // program does); the emulator must still end on SIGTERM.
        sigset_t todos;
        // Blocked signal masks and ignored dispositions survive exec, so the child clears them
        // before running the emulator.
        sigfillset(&todos);
        ::sigprocmask(SIG_UNBLOCK, &todos, nullptr);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // With no child, Pid_ is negative and the destructor skips Termina.
    if (Pid_ < 0) {
        Erro_ = "fork: " + std::string(std::strerror(errno));
        return;
    }
    // The link is made last: once it is there, the FIFO and ledger are ready.
    if (!EsperaAte(LimitePorta, [this] { return fs::is_symlink(Porta_) || Colhe(false); })) {
        // Neither the link appeared nor did the child end within LimitePorta.
        Erro_ = LimitePorta.Estouro("the emulator making its port " + Porta_.string());
        return;
    }
    // Colhe set Pid_ to -1, which means the child ended before making its link.
    if (Pid_ < 0) {
        Erro_ = "the emulator ended with status " + std::to_string(Saida_) + " before making its port";
        return;
    }
    // The link's target is the pseudo-terminal device that Dispositivo reports.
    Dispositivo_ = fs::read_symlink(Porta_);
    ::setenv("TORVADANIX_COM1", Porta_.c_str(), 1);
}

TProcessoEmulador::~TProcessoEmulador()
{
    // A child that would not end reports Erro_, stacks included, as a gtest failure.
    if (Pid_ > 0 && Termina() < 0)
        ADD_FAILURE() << Erro_;
    // Empty only when mkdtemp failed, so there is no folder to keep or remove.
    if (Pasta_.empty())
        return;
    const char* manter = std::getenv("ZENTROQ_MANTER");
    if (manter != nullptr && std::string(manter) == "1")
        std::cerr << "emulator folder kept: " << Pasta_ << "\n";
    else
        fs::remove_all(Pasta_);
}

// True when there is no child left or it was just reaped. Saida_ holds the exit code or 128 plus
// the signal, so SIGKILL gives 137.
bool TProcessoEmulador::Colhe(bool espera)
{
    if (Pid_ <= 0)
        return true;
    int estado = 0;
    const pid_t r = ::waitpid(Pid_, &estado, espera ? 0 : WNOHANG);
    if (r != Pid_)
        return false;
    Saida_ = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    Pid_ = -1;
    return true;
}

bool TProcessoEmulador::Rodando() const
{
    if (Pid_ <= 0)
        return false;
    // One that ended but is not collected yet still answers kill().
    siginfo_t info{};
    // WNOWAIT checks whether the child has ended without reaping it, leaving that to Colhe; a live
    // child must also still have its port link.
    if (::waitid(P_PID, static_cast<id_t>(Pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == Pid_)
        return false;
    return fs::is_symlink(Porta_);
}

bool TProcessoEmulador::Comanda(const std::string& linhas)
{
    // Each command gets a new file name (sinal1, sinal2, ...), so a file left by an earlier
    // command never satisfies a later wait.
    const fs::path sinal = Pasta_ / ("sinal" + std::to_string(++Sinais_));
    const std::string texto = linhas + "\nsinal " + sinal.string() + "\n";
    // Not blocking: a FIFO nobody reads any more would hold the open for ever.
    const int fd = ::open(Controle_.c_str(), O_WRONLY | O_NONBLOCK);
    // With O_NONBLOCK, opening a FIFO for writing fails at once (ENXIO) when nothing has it open
    // for reading.
    if (fd < 0) {
        Erro_ = "the emulator's control FIFO " + Controle_.string() + ": " + std::strerror(errno);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A short write counts as a failure.
    const bool escrito = ::write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
    ::close(fd);
    if (!escrito) {
        Erro_ = "writing to the emulator's control FIFO: " + std::string(std::strerror(errno));
        return false;
    }
    if (EsperaAte(LimiteComando, [&] { return fs::exists(sinal); }))
        return true;
    Erro_ = LimiteComando.Estouro("the emulator running \"" + linhas + "\"");
    return false;
}

std::vector<std::vector<std::string>> TProcessoEmulador::Registros(const std::string& evento) const
{
    std::vector<std::vector<std::string>> linhas;
    // The whole ledger is read again on every call; a missing file gives no rows.
    std::ifstream f(Livro_);
    std::string linha;
    while (std::getline(f, linha)) {
        std::vector<std::string> campos;
        std::stringstream s(linha);
        std::string c;
        while (std::getline(s, c, ';')) campos.push_back(c);
        if (!campos.empty() && campos[0] == evento)
            linhas.push_back(campos);
    }
    return linhas;
}

int TProcessoEmulador::Termina(int sinal)
{
    // A child already collected just returns its last exit status.
    if (Pid_ <= 0)
        return Saida_;
    ::kill(Pid_, sinal);
    return EsperaFim();
}

int TProcessoEmulador::EsperaFim()
{
    if (EsperaAte(LimiteFim, [this] { return Colhe(false); }))
        return Saida_;
    // The stacks are taken before SIGKILL, while the stuck process can still be inspected; then a
    // blocking wait reaps it and -1 is returned.
    Erro_ = LimiteFim.Estouro("the emulator (pid " + std::to_string(Pid_) + ") ending") + "\n" + Pilhas(Pid_);
    ::kill(Pid_, SIGKILL);
    Colhe(true);
    return -1;
}
