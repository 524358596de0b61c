/*
 * Runs the totalizer-break report as a command. It builds the database settings, opens one
 * connection and lets ConfereEncerrantes call back once per break and once per nozzle total,
 * printing each line and summing nozzles, sales and breaks for a closing line. Between nozzles,
 * ConfereParada reads the signal descriptor and, on a stop signal, throws TInterrompido so control
 * unwinds out of the report. The handler then ends the process by that same signal. Every exit
 * goes through FimDoPrograma.
 */
#include "RelatorioEncerrantes.h"

#include "Alias.h"
#include "AmbientePrograma.h"
#include "ConfereEncerrantes.h"
#include "ConfiguracaoBanco.h"
#include "Conexao.h"
#include "Erro.h"
#include "Formatos.h"
#include "PedidoParada.h"
#include "Saida.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {
void Escreve(std::FILE* saida, const QString& texto)
{
    std::fprintf(saida, "%s\n", texto.toLocal8Bit().constData());
}

// Builds the period part of the summary: both bounds give " de X a Y", one bound gives " desde X"
// or " até Y", and none gives an empty string, so the summary reads "Encerrantes conferidos: …".
QString TextoPeriodo(const TPeriodoEncerrantes& p, const TFormatos& f)
{
    if (p.Desde && p.Ate)
        return QStringLiteral(" de %1 a %2").arg(f.FormataData(*p.Desde), f.FormataData(*p.Ate));
    if (p.Desde)
        return QStringLiteral(" desde %1").arg(f.FormataData(*p.Desde));
    if (p.Ate)
        return QStringLiteral(" até %1").arg(f.FormataData(*p.Ate));
    return QString();
}

// A stop signal read between two nozzles.
struct TInterrompido {
    int Sinal;
};

// A negative descriptor means no stop signals are watched, and a failed or short read counts as no
// signal. Standard output is flushed first so the lines already printed come before the message on
// standard error.
void ConfereParada(int sinais)
{
    signalfd_siginfo info{};
    if (sinais < 0 || ::read(sinais, &info, sizeof info) != ssize_t(sizeof info))
        return;
    std::fflush(stdout);
    Escreve(stderr, QStringLiteral("zentroq: conferência dos encerrantes interrompida: ") + DescrevePedidoParada(info));
    throw TInterrompido{int(info.ssi_signo)};
}
}  // namespace

int ExecutaConfereEncerrantes(int argc, char** argv, int sinais, const TPeriodoEncerrantes& periodo)
{
    QCoreApplication app(argc, argv);
    const TFormatos formatos = TFormatos::DoSistema();
    const TArmazemAliasArquivo aliases(ArquivoAliasesPrograma());
    TConexao conexao;
    try {
        // Settings come from the working directory and the alias file; a settings failure ends
        // with its own status before any connection is opened.
        ConfiguraBancoDoPosto(conexao, QDir::currentPath(), &aliases);
    } catch (const EConfiguracaoBanco& e) {
        Escreve(stderr, QStringLiteral("zentroq: ") + e.Mensagem());
        return FimDoPrograma(CodigoSaida(e.Saida()));
    }

    int bicos = 0, vendas = 0, quebras = 0;
    try {
        conexao.Abre();
        // Also checked before the first nozzle, so a signal that arrives while the database opens
        // stops the report before any output.
        ConfereParada(sinais);
        // Selects only: each runs in a read-only transaction of its own.
        ConfereEncerrantes(
            conexao, periodo, [&](const TQuebraEncerrante& q) { Escreve(stdout, TextoQuebra(q, formatos)); },
            [&](const TTotalBicoEncerrante& t) {
                Escreve(stdout, TextoTotalBico(t, formatos));
                ++bicos;
                vendas += t.Vendas;
                quebras += t.Quebras;
                ConfereParada(sinais);
            });
    } catch (const TInterrompido& i) {
        // Neither "no break" nor "breaks found": the process ends by the
        // signal, as a report cut short by one does.
        conexao.Fecha();
        // The default action is restored and the signal unblocked so that raise ends the process
        // by that signal; the connection is closed first because normal return is not expected.
        // The return after raise uses the shell convention of 128 plus the signal number.
        std::signal(i.Sinal, SIG_DFL);
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, i.Sinal);
        pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
        std::raise(i.Sinal);
        return FimDoPrograma(128 + i.Sinal);
    } catch (const std::exception& e) {
        // Flushes the partial report before the failure message on standard error.
        std::fflush(stdout);
        Escreve(stderr, QStringLiteral("zentroq: o banco de dados não pôde ser lido; a conferência dos encerrantes "
                                       "não foi feita: ")
                            + Mensagem(e));
        return FimDoPrograma(CodigoSaida(TSaida::BancoIlegivel));
    }
    Escreve(stdout, QStringLiteral("Encerrantes conferidos%1: %2 bico(s), %3 venda(s), %4 quebra(s)")
                        .arg(TextoPeriodo(periodo, formatos))
                        .arg(bicos)
                        .arg(vendas)
                        .arg(quebras));
    std::fflush(stdout);
    // Any break found on any nozzle gives 1. A period with no nozzles prints zero counts and ends
    // Ok.
    return FimDoPrograma(quebras > 0 ? 1 : CodigoSaida(TSaida::Ok));
}
