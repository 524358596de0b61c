/*
 * Keeps the summary lines of a benchmark run and prints them once every benchmark has finished.
 * TPar::Publica, Anota and AnotaContagem each format one line and store it under its title through
 * Guarda. Executa runs the benchmarks through the Google Benchmark library, then prints the stored
 * lines in the order their titles first appeared and counts those over their target. Both stores
 * are function-local statics, so they last for the whole process and fill up before Executa reads
 * them.
 */
#include "Comparacao.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace bancada {

namespace {
// Acima marks a ratio above its target; only Publica ever sets it to true.
struct TLinhaResumo {
    std::string Texto;
    bool Acima = false;
};
// By title: a benchmark run again (repetitions) replaces its line.
std::map<std::string, TLinhaResumo>& Resumo()
{
    static std::map<std::string, TLinhaResumo> r;
    return r;
}
// Holds the titles in the order they were first stored, since walking the map would print them
// alphabetically.
std::vector<std::string>& Ordem()
{
    static std::vector<std::string> o;
    return o;
}
void Guarda(const std::string& titulo, TLinhaResumo linha)
{
    // Only a new title is appended to the order; a repeated title keeps its first position while
    // its text is replaced below.
    if (!Resumo().count(titulo))
        Ordem().push_back(titulo);
    Resumo()[titulo] = std::move(linha);
}
std::string Ms(double segundos)
{
    char t[32];
    std::snprintf(t, sizeof t, "%.3f ms", segundos * 1000.0);
    return t;
}
}  // namespace

double Mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    // Finds the median without a full sort. For {4,1,3,2}, meio is index 2 and nth_element puts 3
    // there with 1 and 2 before it in any order; the largest of those is 2, so the result is
    // (3+2)/2 = 2.5. An empty list gives 0.
    const auto meio = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), meio, v.end());
    if (v.size() % 2 != 0)
        return *meio;
    return (*meio + *std::max_element(v.begin(), meio)) / 2;
}

TPar::TPar(std::string titulo, std::string nomeA, std::string nomeB, double meta)
    : Titulo(std::move(titulo)), NomeA(std::move(nomeA)), NomeB(std::move(nomeB)), Meta(meta)
{
}

void TPar::Publica(benchmark::State& estado) const
{
    const double a = Mediana(AmostrasA);
    const double b = Mediana(AmostrasB);
    // A zero median for B gives a ratio of 0, which reads as met against any positive target.
    const double razao = b > 0 ? a / b : 0;
    estado.counters["A_ms"] = a * 1000.0;
    estado.counters["B_ms"] = b * 1000.0;
    estado.counters["ratio"] = razao;
    char meta[64] = "(no target)";
    if (Meta > 0)
        std::snprintf(meta, sizeof meta, "(target <= %.1fx)  %s", Meta, razao <= Meta ? "met" : "MISSED");
    char texto[512];
    std::snprintf(texto, sizeof texto, "%-58s %6.2fx  %s\n      A = %s: %s\n      B = %s: %s", Titulo.c_str(), razao,
                  meta, NomeA.c_str(), Ms(a).c_str(), NomeB.c_str(), Ms(b).c_str());
    // Acima is set only when a target exists and the ratio exceeds it; a ratio equal to the
    // target, e.g. 2.0 against 2.0, counts as met.
    Guarda(Titulo, {texto, Meta > 0 && razao > Meta});
}

void Anota(const std::string& titulo, double segundos)
{
    char texto[256];
    std::snprintf(texto, sizeof texto, "%-58s %s", titulo.c_str(), Ms(segundos).c_str());
    Guarda(titulo, {texto, false});
}

void AnotaContagem(const std::string& titulo, double valor)
{
    char texto[256];
    std::snprintf(texto, sizeof texto, "%-58s %g", titulo.c_str(), valor);
    Guarda(titulo, {texto, false});
}

int Executa(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Nothing is printed when no line was stored. The return is 0 even when targets were missed;
    // only unrecognised arguments give 1.
    if (!Ordem().empty()) {
        std::printf("\nFigures (medians of paired turns, A/B):\n");
        int acima = 0;
        for (const auto& t : Ordem()) {
            std::printf("  %s\n", Resumo()[t].Texto.c_str());
            if (Resumo()[t].Acima)
                ++acima;
        }
        if (acima > 0)
            std::printf("%d target(s) MISSED\n", acima);
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace bancada
