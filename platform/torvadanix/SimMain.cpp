// torvadanix-sim: a concentrator on a pseudo-terminal. See docs/emulador.md.
#include "Emulador.h"
#include "Falhas.h"
#include "Protocolo.h"
#include "Ritmo.h"
#include "Roteiro.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace torvadanix;
using std::chrono::milliseconds;

namespace {

// Self-pipe for signals: AoSinal writes one byte to the write end and the main loop polls the read
// end. SIGTERM or SIGINT therefore ends the loop at the next poll, not in the middle of handling a
// frame.
int PipeSinal[2] = {-1, -1};

// Only calls write, which may run inside a signal handler. The result is ignored because a full
// pipe already holds a wake-up byte.
void AoSinal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto r = ::write(PipeSinal[1], &c, 1);
}

void Uso()
{
    std::cerr << "uso: torvadanix-sim --porta <link> [--cenario <arquivo>] [--controle <fifo>] [--livro <arquivo>]\n"
                 "                    [--semente <n>] [--aleatorio <por minuto>] [--falhas <chave=valor,...>]\n";
}

struct TOpcoes {
    std::string Porta, Cenario, Controle, Livro, Falhas;
    uint64_t Semente = 1;
    long PorMinuto = 0;
};

// Arguments are taken strictly as option/value pairs, so an unknown option or an option with no
// value after it fails. Numbers go through strtoull/strtol with no check, so "--semente abc" gives
// 0. Parsing succeeds only with a non-empty --porta and a non-negative --aleatorio.
bool LeOpcoes(int argc, char** argv, TOpcoes& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        const std::string v = argv[++i];
        if (a == "--porta")
            o.Porta = v;
        else if (a == "--cenario")
            o.Cenario = v;
        else if (a == "--controle")
            o.Controle = v;
        else if (a == "--livro")
            o.Livro = v;
        else if (a == "--falhas")
            o.Falhas = v;
        else if (a == "--semente")
            o.Semente = std::strtoull(v.c_str(), nullptr, 10);
        else if (a == "--aleatorio")
            o.PorMinuto = std::strtol(v.c_str(), nullptr, 10);
        else
            return false;
    }
    return !o.Porta.empty() && o.PorMinuto >= 0;
}

// Different every run, so a host never takes a new run's fuelings for ones it
// already has; deliberately not from the seed.
uint32_t NovaSessao()
{
    // Wall-clock ticks are XORed with the process id shifted into the high 32 bits, so two runs
    // started in the same tick still get different values.
    const auto t = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    TSorteio s(t ^ (static_cast<uint64_t>(::getpid()) << 32));
    uint32_t v = static_cast<uint32_t>(s.Proximo());
    // Zero is mapped to 1. Torvadanix.cpp starts with SessaoVista 0, so a session numbered 0 would
    // not be seen as new there.
    return v == 0 ? 1 : v;
}

// A coded frame held in the outgoing queue until Quando, when the configured delay makes it due.
struct TSaida {
    RelogioSim::time_point Quando;
    std::vector<uint8_t> Bytes;
};

}  // namespace

int main(int argc, char** argv)
{
    TOpcoes opcoes;
    if (!LeOpcoes(argc, argv, opcoes)) {
        Uso();
        return 2;
    }

    // Every scenario line is checked before anything is opened. All bad lines are reported as
    // file:line, not just the first one, and any bad line ends the run with exit 2.
    TRoteiro cenario("cenario");
    if (!opcoes.Cenario.empty()) {
        std::ifstream arquivo(opcoes.Cenario);
        if (!arquivo) {
            std::cerr << "torvadanix-sim: não foi possível ler " << opcoes.Cenario << "\n";
            return 2;
        }
        std::string linha;
        int numero = 0;
        bool bom = true;
        while (std::getline(arquivo, linha)) {
            ++numero;
            if (!linha.empty() && linha.back() == '\r')
                linha.pop_back();
            int espera;
            std::string erro;
            if (!ExecutaLinha(linha, nullptr, true, espera, erro)) {
                std::cerr << "torvadanix-sim: " << opcoes.Cenario << ":" << numero << ": " << erro << "\n";
                bom = false;
            }
            cenario.Acrescenta(linha, numero);
        }
        if (!bom)
            return 2;
    }

    // The fault generator is seeded with 2n+1 of --semente (1 gives 3), so one seed reproduces
    // both the emulator and the faults.
    TFalhas falhas(opcoes.Semente * 2 + 1);
    if (!opcoes.Falhas.empty()) {
        std::string erro;
        if (!falhas.Config.Le(opcoes.Falhas, erro)) {
            std::cerr << "torvadanix-sim: --falhas: " << erro << "\n";
            return 2;
        }
    }

    std::FILE* livro = nullptr;
    if (!opcoes.Livro.empty()) {
        // Opened with "w", so an existing file is truncated.
        livro = std::fopen(opcoes.Livro.c_str(), "w");
        if (livro == nullptr) {
            std::cerr << "torvadanix-sim: não foi possível criar " << opcoes.Livro << "\n";
            return 2;
        }
    }

    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
    // grantpt and unlockpt must succeed before the slave can be opened.
    const int mestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mestre < 0 || ::grantpt(mestre) != 0 || ::unlockpt(mestre) != 0) {
        std::perror("torvadanix-sim: pseudo-terminal");
        return 1;
    }
    const std::string nomeEscravo = ::ptsname(mestre);
    // Held open for the whole run: with no slave open the master reports a
    // hang-up on every poll, and the host may close and reopen its port.
    const int escravo = ::open(nomeEscravo.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (escravo < 0) {
        std::perror("torvadanix-sim: escravo");
        return 1;
    }
    // Raw mode on the slave stops the line discipline from translating bytes or holding them until
    // a newline, so binary frames pass unchanged. The master is non-blocking so a read never
    // stalls the loop.
    termios modo{};
    ::tcgetattr(escravo, &modo);
    ::cfmakeraw(&modo);
    ::tcsetattr(escravo, TCSANOW, &modo);
    ::fcntl(mestre, F_SETFL, ::fcntl(mestre, F_GETFL) | O_NONBLOCK);

    int controle = -1;
    if (!opcoes.Controle.empty()) {
        struct stat st {};
        // An existing path must already be a FIFO; a missing one is created with mode 0600.
        if (::stat(opcoes.Controle.c_str(), &st) == 0 ? !S_ISFIFO(st.st_mode)
                                                      : ::mkfifo(opcoes.Controle.c_str(), 0600) != 0) {
            std::cerr << "torvadanix-sim: não foi possível criar o FIFO " << opcoes.Controle << "\n";
            return 1;
        }
        // Read and write: the FIFO then never reads as ended between writers.
        controle = ::open(opcoes.Controle.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (controle < 0) {
            std::perror("torvadanix-sim: controle");
            return 1;
        }
    }

    // The pipe is created before the handlers are installed, so the handler never writes to
    // descriptor -1. SIGPIPE is ignored so a failed write returns an error instead of ending the
    // process.
    if (::pipe2(PipeSinal, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction sa {};
    sa.sa_handler = AoSinal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Replace only a link (a stale one from an earlier run), never a file.
    struct stat st {};
    if (::lstat(opcoes.Porta.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::cerr << "torvadanix-sim: " << opcoes.Porta << " existe e não é um link\n";
            return 1;
        }
        ::unlink(opcoes.Porta.c_str());
    }
    // Last, so whoever waits for the link finds everything else ready.
    if (::symlink(nomeEscravo.c_str(), opcoes.Porta.c_str()) != 0) {
        std::perror("torvadanix-sim: link");
        return 1;
    }

    TEmulador emulador(NovaSessao(), opcoes.Semente, livro);
    TControleSim estado{emulador, falhas};
    if (opcoes.PorMinuto > 0) {
        estado.AleatorioAtivo = true;
        estado.AleatoriosRestantes = 0;
        // The interval is 60000 divided by the per-minute rate, with a minimum of 1 ms. For
        // example, 4 per minute gives 15000 ms, and 120000 per minute gives 0, which becomes 1.
        // AleatoriosRestantes 0 makes the run endless.
        estado.IntervaloAleatorioMs = static_cast<int>(std::max(1L, 60000L / opcoes.PorMinuto));
        estado.ProximoAleatorio = RelogioSim::now() + milliseconds(estado.IntervaloAleatorioMs);
    }
    TRoteiro roteiroControle("controle");
    std::string linhaControle;
    int numeroControle = 0;
    const auto pausaEntreBytes = milliseconds(TRitmo::DoAmbiente().PausaEntreBytesMs);
    TAcumulador entrada;
    auto ultimoByte = RelogioSim::now();
    std::deque<TSaida> saidas;
    bool terminar = false;

    // A frame that PerdeQuadro drops is never queued. Each frame is due at now plus LentoMs. The
    // flush only looks at the front of the queue, so frames leave in the order they were sent.
    const auto envia = [&](const TQuadro& quadro, RelogioSim::time_point agora) {
        if (falhas.PerdeQuadro())
            return;
        const auto bytes = CodificaQuadro(quadro);
        saidas.push_back({agora + milliseconds(falhas.Config.LentoMs), falhas.Passa(bytes.data(), bytes.size())});
    };

    // Each pass runs the due script lines, fires due random fuelings and flushes due output, then
    // polls until the nearest deadline.
    while (!terminar && !estado.Sair) {
        auto agora = RelogioSim::now();
        cenario.Executa(estado, agora);
        roteiroControle.Executa(estado, agora);
        if (estado.Sair)
            break;
        // Catches up after a late pass: each missed fueling still happens, and ProximoAleatorio
        // advances by whole intervals so the rate holds. A finite count stops the fuelings when it
        // reaches zero.
        while (estado.AleatorioAtivo && agora >= estado.ProximoAleatorio) {
            emulador.AbasteceAleatorio();
            if (estado.AleatoriosRestantes > 0 && --estado.AleatoriosRestantes == 0)
                estado.AleatorioAtivo = false;
            estado.ProximoAleatorio += milliseconds(estado.IntervaloAleatorioMs);
        }
        while (!saidas.empty() && saidas.front().Quando <= agora) {
            const auto& s = saidas.front();
            // A full line buffer loses the rest, as a real line would.
            [[maybe_unused]] const auto r = ::write(mestre, s.Bytes.data(), s.Bytes.size());
            saidas.pop_front();
        }

        // The wait is the nearest deadline, capped at 1 s. A deadline 0.4 ms ahead truncates to 0
        // ms and would spin the loop, so it becomes 1 ms.
        auto acorda = agora + milliseconds(1000);
        if (cenario.Esperando())
            acorda = std::min(acorda, cenario.AcordaEm());
        if (roteiroControle.Esperando())
            acorda = std::min(acorda, roteiroControle.AcordaEm());
        if (estado.AleatorioAtivo)
            acorda = std::min(acorda, estado.ProximoAleatorio);
        if (!saidas.empty())
            acorda = std::min(acorda, saidas.front().Quando);
        const auto ms = std::chrono::duration_cast<milliseconds>(acorda - agora).count();
        int espera = static_cast<int>(std::clamp<long long>(ms, 0, 1000));
        if (acorda > agora && espera == 0)
            espera = 1;

        pollfd fds[3] = {{mestre, POLLIN, 0}, {PipeSinal[0], POLLIN, 0}, {controle, POLLIN, 0}};
        // With no FIFO, only two entries are polled, so the entry holding -1 is left out.
        const int r = ::poll(fds, controle >= 0 ? 3 : 2, espera);
        if (r < 0 && errno != EINTR)
            break;
        // On a timeout or EINTR the loop restarts to recompute the deadlines.
        if (r <= 0)
            continue;
        agora = RelogioSim::now();

        // The signal byte is not drained; the loop ends after this pass's input is handled.
        if (fds[1].revents & POLLIN)
            terminar = true;

        if (fds[0].revents & POLLIN) {
            uint8_t bytes[1024];
            const ssize_t n = ::read(mestre, bytes, sizeof bytes);
            // Bytes that arrive before SilencioAte are read and discarded, so the line stays
            // silent without leaving them to be taken later. ultimoByte is not updated meanwhile.
            if (n > 0 && agora >= estado.SilencioAte) {
                // A frame whose tail never came is dropped before new bytes
                // can be taken for that tail.
                if (entrada.Pendentes() > 0 && agora - ultimoByte > pausaEntreBytes)
                    entrada.Limpa();
                ultimoByte = agora;
                const auto recebidos = falhas.Passa(bytes, static_cast<std::size_t>(n));
                entrada.Acrescenta(recebidos.data(), recebidos.size());
                // Drains every frame the accumulator can yield. The loop stops when Proximo
                // reports neither Completo nor Corrompido. An incoming frame dropped by
                // PerdeQuadro gets no answer, and a corrupted one gets a Recusa carrying its
                // sequence number.
                for (;;) {
                    auto d = entrada.Proximo();
                    if (d.Estado == Decodificacao::Completo) {
                        if (falhas.PerdeQuadro())
                            continue;
                        if (auto resposta = emulador.Atende(d.Quadro))
                            envia(*resposta, agora);
                    } else if (d.Estado == Decodificacao::Corrompido) {
                        TQuadro recusa;
                        recusa.Sequencia = d.Quadro.Sequencia;
                        recusa.Comando = cmd::Recusa;
                        envia(recusa, agora);
                    } else {
                        break;
                    }
                }
            }
        }

        if (controle >= 0 && (fds[2].revents & POLLIN)) {
            char bytes[1024];
            const ssize_t n = ::read(controle, bytes, sizeof bytes);
            // A partial line is kept in linhaControle across reads. A carriage return before the
            // newline is stripped. Characters past 4096 are dropped until the next newline.
            for (ssize_t i = 0; i < n; ++i) {
                if (bytes[i] == '\n') {
                    if (!linhaControle.empty() && linhaControle.back() == '\r')
                        linhaControle.pop_back();
                    roteiroControle.Acrescenta(linhaControle, ++numeroControle);
                    linhaControle.clear();
                } else if (linhaControle.size() < 4096) {
                    linhaControle += bytes[i];
                }
            }
        }
    }

    ::unlink(opcoes.Porta.c_str());
    // The FIFO is removed only when one was opened. The log is written with GravaLivro before its
    // file is closed.
    if (controle >= 0) {
        ::close(controle);
        ::unlink(opcoes.Controle.c_str());
    }
    emulador.GravaLivro();
    if (livro != nullptr)
        std::fclose(livro);
    ::close(escravo);
    ::close(mestre);
    return 0;
}
