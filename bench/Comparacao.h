#pragma once
// Two operations measured in turns within one benchmark, so that whatever
// else the machine is doing at that moment falls on both alike. The figure
// is the ratio of their medians, which one disturbed sample cannot move.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace bancada {

// Seconds one call of f takes.
template <class F>
double Cronometra(F&& f)
{
    const auto inicio = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

class TPar {
public:
    // What is measured, what it is compared with, and the most the ratio may
    // be (0: no target, the figure is only reported).
    TPar(std::string titulo, std::string nomeA, std::string nomeB, double meta);

    // One turn: a is measured, then b; the iteration's time is both.
    template <class A, class B>
    void Turno(benchmark::State& estado, A&& a, B&& b)
    {
        const double ta = Cronometra(a);
        const double tb = Cronometra(b);
        AmostrasA.push_back(ta);
        AmostrasB.push_back(tb);
        estado.SetIterationTime(ta + tb);
    }

    // Counters on the benchmark's line and one line of the final summary.
    void Publica(benchmark::State& estado) const;

    std::vector<double> AmostrasA, AmostrasB;

private:
    std::string Titulo, NomeA, NomeB;
    double Meta;
};

// A plain figure for the summary (no ratio), in milliseconds.
void Anota(const std::string& titulo, double segundos);
// A plain count for the summary.
void AnotaContagem(const std::string& titulo, double valor);

double Mediana(std::vector<double> v);

// Runs the benchmarks named on the command line, then prints the summary:
// every ratio beside its target. Returns the program's exit status.
int Executa(int argc, char** argv);

}  // namespace bancada
