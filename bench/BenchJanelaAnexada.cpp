// What an operator at an attached window waits for: from the moment the
// concentrator's driver hands a fueling over to the service's core, to the
// moment its line is in the pane of a window attached to the service.
//
// Both ends live in this one process, so one clock times them: the service's
// core (a scripted concentrator, a real station database) with its object on
// one connection to a private system bus, and the real main window attached
// to it through a client on a second connection. The line travels as it does
// between two processes: signal out through the bus daemon, back in on the
// window's connection, into the pane. What a shared process adds is that the
// window's side runs only once the core's tick has returned, as it would on
// a single busy core; on a PC with the window in its own process the delay is
// at most this.
#include "AmbienteTeste.h"
#include "BancoTeste.h"
#include "BarramentoPrivado.h"
#include "ClienteEstacao.h"
#include "Comparacao.h"
#include "ConcentradorRoteiro.h"
#include "DialogosRoteiro.h"
#include "EstacaoNoBarramento.h"
#include "Face.h"
#include "MenuPrin.h"
#include "Relogio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;

const char* const BicosDemo[] = {"04", "05", "06", "07", "08", "09", "0A", "0B", "44", "45", "46"};

// The service's face: what the core reports goes to the object on the bus,
// as the service's own face passes it on.
class TFaceServico : public TFaceDialogos {
public:
    TFaceServico(TDialogos* dialogos, TEstacaoNoBarramento*& estacao) : TFaceDialogos(dialogos), Estacao(estacao) {}
    void LinhaAtividade(const QString& linha) override
    {
        Anunciada = Relogio::now();
        if (Estacao)
            Estacao->NovaLinha(linha);
    }
    void Estado(const TEstado& estado) override
    {
        if (Estacao)
            Estacao->MudouEstado(estado);
    }

    // When the core's line went to the bus.
    Relogio::time_point Anunciada;

private:
    TEstacaoNoBarramento*& Estacao;
};

// The driver, stamping the moment it hands a fueling over.
class TConcentradorCronometrado : public TConcentradorRoteiro {
public:
    void GetLeAbastecimento(TAbastecimento& reg) override
    {
        TConcentradorRoteiro::GetLeAbastecimento(reg);
        if (reg.Presente())
            Entregue = Relogio::now();
    }
    Relogio::time_point Entregue;
};

double Percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_LinhaNoPainelDaJanelaAnexada(benchmark::State& estado)
{
    std::unique_ptr<TBarramentoPrivado> bus;
    try {
        bus = std::make_unique<TBarramentoPrivado>();
    } catch (const std::exception& e) {
        estado.SkipWithError(e.what());
        return;
    }
    bus->DefineComoSistema();
    TBancoTeste banco(TBancoTeste::Conteudo::Demo);
    QTemporaryDir pasta, pastaJanela;
    TRelogioFixo relogio{QDateTime(QDate(2030, 1, 1), QTime(8, 0))};
    TDialogosRoteiro dialogos, dialogosJanela;

    // The service: its core and its object on the bus.
    TEstacaoNoBarramento* estacaoPtr = nullptr;
    TFaceServico face(&dialogos, estacaoPtr);
    TAmbiente a = AmbienteDeTeste(relogio, dialogos, pasta.path(), pasta.path());
    a.Face = &face;
    TAquisicao nucleo(a);
    banco.ConfiguraConexao(*nucleo.CnBralvex);
    nucleo.CnBralvex->Abre();
    nucleo.AbreParametros();
    nucleo.CarregaEncerrantes();
    auto driver = std::make_unique<TConcentradorCronometrado>();
    TConcentradorCronometrado* conc = driver.get();
    nucleo.Concentrador = std::move(driver);

    TEstacaoNoBarramento::TLigacoes ligacoes;
    ligacoes.PastaLogs = pasta.path();
    ligacoes.Formatos = a.Formatos;
    ligacoes.Relogio = &relogio;
    ligacoes.Registra = [](const QString& l) { std::fprintf(stderr, "%s\n", qPrintable(l)); };
    TEstacaoNoBarramento estacao(std::move(ligacoes));
    estacao.Oferece();
    estacao.DefineNucleo(&nucleo, nullptr);
    estacao.Pronta();
    estacaoPtr = &estacao;

    // The window, attached, on a connection of its own.
    TClienteEstacao cliente(bus->Conecta(QStringLiteral("janela")));
    TAmbiente aj = AmbienteDeTeste(relogio, dialogosJanela, pastaJanela.path(), pastaJanela.path());
    TMenuPrin janela(aj, nullptr, TLigacaoServico{&cliente, true});
    janela.FormCreate();
    // Connected after the window's own: runs once the pane shows the line.
    int recebidas = 0;
    Relogio::time_point chegou;
    QObject::connect(&cliente, &TClienteEstacao::LinhaNova, &cliente, [&](const QString&) {
        chegou = Relogio::now();
        ++recebidas;
    });
    QElapsedTimer espera;
    espera.start();
    while (!cliente.Anexado() && espera.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!cliente.Anexado()) {
        estado.SkipWithError("the window did not attach");
        return;
    }

    std::vector<double> amostras, ateLinha, linhaAoPainel;
    int feitos = 0;
    for (auto _ : estado) {
        const QDateTime quando = QDateTime(QDate(2030, 1, 1), QTime(0, 0)).addSecs(qint64(feitos) * 37);
        const double litros = 10.0 + feitos % 50;
        conc->Fila << TConcentradorRoteiro::Abastecimento(
            QString::fromLatin1(BicosDemo[feitos % std::size(BicosDemo)]), quando.date().toString("dd/MM/yyyy"),
            quando.time().toString("hh:mm:ss"), litros, 5.89, litros * 5.89, feitos % 9998 + 1, 1000 + feitos);
        ++feitos;
        const int antes = recebidas;
        nucleo.LeConcentradorTimer();
        // The tick re-arms polling; here each tick is this loop's own.
        nucleo.LeConcentrador->stop();
        espera.restart();
        while (recebidas == antes && espera.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (recebidas != antes + 1 || !conc->Fila.isEmpty()) {
            estado.SkipWithError("a line did not reach the pane once");
            return;
        }
        const double s = std::chrono::duration<double>(chegou - conc->Entregue).count();
        amostras.push_back(s);
        ateLinha.push_back(std::chrono::duration<double>(face.Anunciada - conc->Entregue).count());
        linhaAoPainel.push_back(std::chrono::duration<double>(chegou - face.Anunciada).count());
        estado.SetIterationTime(s);
    }
    if (!dialogos.Mostrados.isEmpty()) {
        estado.SkipWithError(dialogos.Mostrados.first().Texto.toStdString().c_str());
        return;
    }
    const double p50 = Percentil(amostras, 0.50), p99 = Percentil(amostras, 0.99),
                 max = *std::max_element(amostras.begin(), amostras.end());
    estado.counters["p50_ms"] = p50 * 1000.0;
    estado.counters["p99_ms"] = p99 * 1000.0;
    estado.counters["max_ms"] = max * 1000.0;
    estado.counters["fuelings"] = double(amostras.size());
    // Where the time goes: the core's tick up to the line, then the bus and the pane.
    estado.counters["core_p50_ms"] = Percentil(ateLinha, 0.50) * 1000.0;
    estado.counters["core_p99_ms"] = Percentil(ateLinha, 0.99) * 1000.0;
    estado.counters["bus_p50_ms"] = Percentil(linhaAoPainel, 0.50) * 1000.0;
    estado.counters["bus_p99_ms"] = Percentil(linhaAoPainel, 0.99) * 1000.0;
    bancada::Anota("Hand-over to the attached window's pane, p50", p50);
    bancada::Anota("Hand-over to the attached window's pane, p99", p99);
    bancada::Anota("Hand-over to the attached window's pane, max", max);
    bancada::Anota("  of which the core, up to the line (p99)", Percentil(ateLinha, 0.99));
    bancada::Anota("  of which the bus and the pane (p99)", Percentil(linhaAoPainel, 0.99));
}
BENCHMARK(BM_LinhaNoPainelDaJanelaAnexada)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    return bancada::Executa(argc, argv);
}
