/*
 * Replays the quarantine under an application with no window. TInicioPrograma builds the
 * environment, and the acquisition core is made from it with the concentrator factory replaced by
 * one that throws. IniciaReprocesso must succeed before ReprocessaQuarentena runs, and the replay
 * checks the stop request as it goes. The core pointer nucleo stays null until the core exists, so
 * dialog lines written before then are dropped. Each message goes both to a standard stream and to
 * the core's log through Anota.
 */
#include "Reprocessamento.h"

#include "AmbientePrograma.h"
#include "Aquisicao.h"
#include "Concentrador.h"
#include "DialogosServico.h"
#include "Erro.h"
#include "InicioPrograma.h"
#include "Saida.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {
void Escreve(std::FILE* saida, const QString& texto)
{
    std::fprintf(saida, "%s\n", texto.toLocal8Bit().constData());
    // Flushes on every line so standard output and standard error keep their order when both go to
    // the same place.
    std::fflush(saida);
}
}  // namespace

int ExecutaReprocessamento(int argc, char** argv, int sinais, const TOpcoes& opcoes)
{
    QCoreApplication app(argc, argv);
    TInicioPrograma inicio(opcoes, sinais);
    TAquisicao* nucleo = nullptr;
    // Nothing here asks a question; should anything, nobody answers it.
    TDialogosServico dialogos(
        [&nucleo](const QString& linha) {
            if (nucleo)
                nucleo->Anota(linha);
        },
        [] { return true; });

    TFaceAmbiente face;
    face.Dialogos = &dialogos;
    TAmbiente ambiente = inicio.MontaAmbiente(face);
    // No concentrator is ever made: a replay that reached for it is a fault.
    ambiente.CriaConcentrador = []() -> std::unique_ptr<TConcentrador> {
        throw EErro(QStringLiteral("O reprocessamento da quarentena não usa o concentrador"));
    };

    TAquisicao aquisicao(ambiente);
    // Set only after the core is built; the dialog callback above reads this pointer by reference.
    nucleo = &aquisicao;
    // Who asked for the stop, as the window and the service say it.
    inicio.Parada.Registra = [&aquisicao](const QString& m) { aquisicao.Anota(m); };

    QString erro;
    const TSaida saida = aquisicao.IniciaReprocesso(erro);
    if (saida != TSaida::Ok) {
        Escreve(stderr, QStringLiteral("zentroq: reprocessamento da quarentena recusado: ") + erro);
        aquisicao.Anota(QStringLiteral("Reprocessamento da quarentena recusado: ") + erro);
        return FimDoPrograma(CodigoSaida(saida));
    }

    TAquisicao::TReprocesso r;
    try {
        r = aquisicao.ReprocessaQuarentena([&inicio] { return inicio.Parada.Pedido(); });
    } catch (const std::exception& e) {
        Escreve(stderr, QStringLiteral("zentroq: ") + Mensagem(e));
        aquisicao.Anota(QStringLiteral("Reprocessamento da quarentena: ") + Mensagem(e));
        // A failure during the replay itself is reported with the start-up failure status.
        return FimDoPrograma(CodigoSaida(TSaida::FalhaInicio));
    }
    for (const QString& aviso : r.Avisos) Escreve(stderr, QStringLiteral("zentroq: ") + aviso);
    const QString fim =
        QStringLiteral("Quarentena reprocessada: %1 retomado(s), %2 gravado(s), %3 ainda em quarentena (%4)")
            .arg(r.Retomados)
            .arg(r.Gravados)
            .arg(r.EmQuarentena)
            .arg(QDir::toNativeSeparators(aquisicao.ArquivoQuarentena()));
    Escreve(stdout, fim);
    aquisicao.Anota(fim);
    // Any fueling still quarantined, including any left because a stop request cut the replay
    // short, ends with FalhaInicio's status rather than Ok.
    return FimDoPrograma(r.EmQuarentena == 0 ? CodigoSaida(TSaida::Ok) : CodigoSaida(TSaida::FalhaInicio));
}
