// What one call of the maker's library costs a polling tick: the real
// library, loaded by name, against the emulator on a pseudo-terminal, with
// the library's own pacing (nothing here is lost, so nothing waits on it).
#include "Comparacao.h"
#include "Emulador.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <dlfcn.h>
#include <stdexcept>
#include <string>
#include <vector>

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
        if (Handle == nullptr)
            throw std::runtime_error(dlerror());
        InicializaSerial = reinterpret_cast<decltype(InicializaSerial)>(dlsym(Handle, "InicializaSerial"));
        FechaSerial = reinterpret_cast<decltype(FechaSerial)>(dlsym(Handle, "FechaSerial"));
        LeAbastecimento = reinterpret_cast<decltype(LeAbastecimento)>(dlsym(Handle, "LeAbastecimento"));
        LeStatus = reinterpret_cast<decltype(LeStatus)>(dlsym(Handle, "LeStatus"));
        if (!InicializaSerial || !FechaSerial || !LeAbastecimento || !LeStatus)
            throw std::runtime_error("the library lacks an entry point");
    }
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
        TEmulador emulador{QString()};
        if (!emulador.Rodando())
            throw std::runtime_error("the emulator did not start: " + emulador.Erro().toStdString());
        if (Lib().InicializaSerial(1) != 1)
            throw std::runtime_error("port did not open");
        for (int i = 0; i < 20; ++i) LeUm();  // the line settles
        bancada::TPar par("library next-fueling, one waiting / none waiting", "one waiting", "none waiting", 0);
        bool certo = true;
        for (auto _ : estado) {
            if (!emulador.Comanda(QStringLiteral("abastece bico=0A litros=12.5")))
                throw std::runtime_error("the emulator did not queue the fueling");
            par.Turno(
                estado, [&] { certo = LeUm() && certo; }, [&] { certo = !LeUm() && certo; });
        }
        Lib().FechaSerial();
        if (!certo)
            estado.SkipWithError("a call did not see what the emulator held");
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
        TEmulador emulador{QString()};
        if (!emulador.Rodando())
            throw std::runtime_error("the emulator did not start: " + emulador.Erro().toStdString());
        if (Lib().InicializaSerial(1) != 1)
            throw std::runtime_error("port did not open");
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

int main(int argc, char** argv)
{
    return bancada::Executa(argc, argv);
}
