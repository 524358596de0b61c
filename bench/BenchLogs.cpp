// The on-screen log after months of running: one activity line appended to
// a pane that already holds 100,000 lines, against the same on a pane that
// holds none. Both windows are shown and painted, as when the operator has
// the program open; the line goes to the day's file too, as it does in the
// program.
#include "Comparacao.h"
#include "ArquivosLog.h"
#include "MenuPrin.h"
#include "PainelLog.h"
#include "Relogio.h"

#include <QApplication>
#include <QScrollBar>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

class TJanela {
public:
    explicit TJanela(int linhasIniciais)
    {
        if (!Pasta.isValid())
            throw std::runtime_error("temporary folder");
        TAmbiente a;
        a.Formatos = TFormatos::Brasileiros();
        a.Relogio = &Relogio;
        a.PastaPrograma = Pasta.path();
        a.PastaAtual = Pasta.path();
        a.UsaBandeja = false;
        Menu = std::make_unique<TMenuPrin>(a);
        if (linhasIniciais > 0) {
            QStringList linhas;
            linhas.reserve(linhasIniciais);
            for (int i = 0; i < linhasIniciais; ++i) linhas << Linha(i);
            Painel()->DefineTexto(linhas.join(QLatin1Char('\n')));
        }
        Menu->show();
        // The operator watches the newest lines: each new one scrolls in and
        // is painted, in the full pane as in the empty one.
        Painel()->VaiParaOFim();
        QApplication::processEvents();
    }

    TPainelLog* Painel() const { return Menu->findChild<TPainelLog*>(QStringLiteral("VisualizaLog")); }

    bool NoFim() const
    {
        const QScrollBar* barra = Painel()->verticalScrollBar();
        return barra->maximum() > 0 && Painel()->NoFim();
    }

    QString Linha(int i) const
    {
        return Menu->Aquisicao().Logs().LinhaLog(
            QStringLiteral("08/12/2023"), QStringLiteral("14:05:33"), QStringLiteral("007"), 10.0 + i % 90,
            61.9 + i % 90, 6.19, QStringLiteral("500"), QString::number(i % 9999 + 1), QStringLiteral("010"));
    }

    // What a stored fueling does to the log, then the repaint.
    void Registra()
    {
        ++Feitas;
        Menu->RegistraLog(QStringLiteral("08/12/2023"), QStringLiteral("14:05:33"), QStringLiteral("007"),
                          10.0 + Feitas % 90, 61.9 + Feitas % 90, 6.19, QStringLiteral("500"),
                          QString::number(Feitas % 9999 + 1), QStringLiteral("010"));
        QApplication::processEvents();
    }
    // The pane alone, without the file.
    void AcrescentaNoPainel()
    {
        Painel()->AcrescentaLinha(Linha(++Feitas));
        QApplication::processEvents();
    }

    int LinhasNoPainel() const { return Painel()->Linhas(); }

    QTemporaryDir Pasta;
    TRelogioFixo Relogio{QDateTime(QDate(2023, 12, 8), QTime(14, 5, 33))};
    std::unique_ptr<TMenuPrin> Menu;
    int Feitas = 0;
};

constexpr int LinhasDeMeses = 100000;

void Compara(benchmark::State& estado, bool soPainel)
{
    try {
        TJanela cheia(LinhasDeMeses);
        TJanela vazia(0);
        if (cheia.LinhasNoPainel() < LinhasDeMeses)
            throw std::runtime_error("the pane was not filled");
        // Enough lines for the empty pane to scroll as well.
        for (int i = 0; i < 60; ++i) {
            cheia.Registra();
            vazia.Registra();
        }
        bancada::TPar par(soPainel ? "log line into the pane only, 100,000 lines / empty pane"
                                   : "log line (RegistraLog: file + pane), 100,000 lines / empty pane",
                          "pane with 100,000 lines", "pane with none", 2.0);
        for (auto _ : estado) {
            if (soPainel)
                par.Turno(
                    estado, [&] { cheia.AcrescentaNoPainel(); }, [&] { vazia.AcrescentaNoPainel(); });
            else
                par.Turno(
                    estado, [&] { cheia.Registra(); }, [&] { vazia.Registra(); });
        }
        par.Publica(estado);
        if (!cheia.NoFim() || !vazia.NoFim())
            estado.SkipWithError("a pane stopped following its newest line");
    } catch (const std::exception& e) {
        estado.SkipWithError(e.what());
    }
}

void BM_RegistraLog(benchmark::State& estado)
{
    Compara(estado, false);
}
void BM_SoPainel(benchmark::State& estado)
{
    Compara(estado, true);
}
BENCHMARK(BM_RegistraLog)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoPainel)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bancada::Executa(argc, argv);
}
