// What one call of the maker's library costs a polling tick: the real
// library, loaded by name, against the emulator on a pseudo-terminal, with
// the library's own pacing (nothing here is lost, so nothing waits on it).
#include "Comparacao.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

constexpr std::size_t TamanhoAbastecimento = 144;

struct TBiblioteca {
    void* Handle = nullptr;
    uint32_t (*InicializaSerial)(uint32_t) = nullptr;
    void (*FechaSerial)() = nullptr;
    void (*LeAbastecimento)(void*) = nullptr;
    void (*LeStatus)(uint8_t*) = nullptr;

    TBiblioteca()
    {
        Handle = dlopen(TORVADANIX_BIBLIOTECA, RTLD_NOW | RTLD_LOCAL);
        if (Handle == nullptr) throw std::runtime_error(dlerror());
        InicializaSerial = reinterpret_cast<decltype(InicializaSerial)>(dlsym(Handle, "InicializaSerial"));
        FechaSerial = reinterpret_cast<decltype(FechaSerial)>(dlsym(Handle, "FechaSerial"));
        LeAbastecimento = reinterpret_cast<decltype(LeAbastecimento)>(dlsym(Handle, "LeAbastecimento"));
        LeStatus = reinterpret_cast<decltype(LeStatus)>(dlsym(Handle, "LeStatus"));
        if (!InicializaSerial || !FechaSerial || !LeAbastecimento || !LeStatus)
            throw std::runtime_error("the library lacks an entry point");
    }
};

// The emulator in a folder of its own, with a control FIFO to queue fuelings.
class TEmulador {
public:
    TEmulador()
    {
        char modelo[] = "/tmp/torvadanix-bench-XXXXXX";
        if (mkdtemp(modelo) == nullptr) throw std::runtime_error("mkdtemp");
        Pasta = modelo;
        const fs::path porta = Pasta / "com1";
        Controle = Pasta / "controle";
        std::vector<std::string> args{TORVADANIX_SIM, "--porta", porta.string(), "--controle", Controle.string(),
                                      "--livro", (Pasta / "livro.txt").string(), "--semente", "7"};
        Pid = fork();
        if (Pid == 0) {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        const auto limite = Relogio::now() + std::chrono::seconds(5);
        while (!fs::is_symlink(porta) && Relogio::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!fs::is_symlink(porta)) throw std::runtime_error("the emulator did not start");
        setenv("TORVADANIX_COM1", porta.c_str(), 1);
    }
    ~TEmulador()
    {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
        fs::remove_all(Pasta);
    }

    // Runs the lines and returns once the emulator has run them.
    void Comanda(const std::string& linhas)
    {
        const fs::path sinal = Pasta / ("sinal" + std::to_string(++Sinais));
        const std::string texto = linhas + "\nsinal " + sinal.string() + "\n";
        const int fd = open(Controle.c_str(), O_WRONLY);
        if (fd < 0) throw std::runtime_error("control FIFO");
        const bool escrito = write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
        close(fd);
        if (!escrito) throw std::runtime_error("control FIFO");
        const auto limite = Relogio::now() + std::chrono::seconds(5);
        while (!fs::exists(sinal) && Relogio::now() < limite) std::this_thread::yield();
        if (!fs::exists(sinal)) throw std::runtime_error("the emulator did not run: " + linhas);
        fs::remove(sinal);
    }

private:
    fs::path Pasta, Controle;
    pid_t Pid = -1;
    int Sinais = 0;
};

TBiblioteca& Lib()
{
    static TBiblioteca b;
    return b;
}

bool LeUm()
{
    uint8_t r[TamanhoAbastecimento];
    Lib().LeAbastecimento(r);
    return r[0] != 0;
}

// Next fueling with one waiting (look at the head, acknowledge it) against
// the same call with the queue empty (look only): the two costs of a tick.
void BM_ProximoAbastecimento(benchmark::State& estado)
{
    try {
        TEmulador emulador;
        if (Lib().InicializaSerial(1) != 1) throw std::runtime_error("port did not open");
        for (int i = 0; i < 20; ++i) LeUm();   // the line settles
        bancada::TPar par("library next-fueling, one waiting / none waiting", "one waiting", "none waiting", 0);
        bool certo = true;
        for (auto _ : estado) {
            emulador.Comanda("abastece bico=0A litros=12.5");
            par.Turno(estado, [&] { certo = LeUm() && certo; }, [&] { certo = !LeUm() && certo; });
        }
        Lib().FechaSerial();
        if (!certo) estado.SkipWithError("a call did not see what the emulator held");
        par.Publica(estado);
    } catch (const std::exception& e) {
        estado.SkipWithError(e.what());
    }
}
BENCHMARK(BM_ProximoAbastecimento)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The 48 status codes, which a tick reads when the station publishes status.
void BM_Status(benchmark::State& estado)
{
    try {
        TEmulador emulador;
        if (Lib().InicializaSerial(1) != 1) throw std::runtime_error("port did not open");
        uint8_t s[48];
        for (int i = 0; i < 20; ++i) Lib().LeStatus(s);
        std::vector<double> amostras;
        for (auto _ : estado) {
            const double t = bancada::Cronometra([&] { Lib().LeStatus(s); });
            amostras.push_back(t);
            estado.SetIterationTime(t);
        }
        Lib().FechaSerial();
        bancada::Anota("library status read (48 positions)", bancada::Mediana(amostras));
    } catch (const std::exception& e) {
        estado.SkipWithError(e.what());
    }
}
BENCHMARK(BM_Status)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bancada::Executa(argc, argv); }
