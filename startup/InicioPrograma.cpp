#include "InicioPrograma.h"

#include "AmbientePrograma.h"
#include "Formatos.h"
#include "PedidoParada.h"
#include "Saida.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>

// SIGTERM and SIGINT are blocked in every thread from the first line of
// main, before the database client or Qt start threads of their own, and are
// read from a signalfd instead. The database client installs handlers of its
// own for these signals that shut its engine down from another thread: run
// alongside our own close, that dropped the connection under a polling tick
// (a fueling taken from the concentrator could then not be stored) and raced
// the final detach, which could hang or crash. Blocked signals never reach
// those handlers.
int BloqueiaSinaisDeFim()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
    return ::signalfd(-1, &s, SFD_NONBLOCK | SFD_CLOEXEC);
}

bool TParada::Pedido()
{
    if (Iniciando_)
        EsperaPedido(0);
    return Pedido_;
}

void TParada::EsperaPedido(int ms)
{
    if (Pedido_)
        return;
    if (EsperaPedidoParada(Sinais_, ms))
        Consome();
}

void TParada::Consome()
{
    if (!Registra || LePedidosParada(Sinais_, Registra) == 0 || Pedido_)
        return;
    Pedido_ = true;
    if (AoPedir)
        AoPedir();
}

void TParada::Instala(QObject* dono)
{
    if (Sinais_ < 0)
        return;
    auto* aviso = new QSocketNotifier(Sinais_, QSocketNotifier::Read, dono);
    QObject::connect(aviso, &QSocketNotifier::activated, dono, [this] { Consome(); });
}

TInicioPrograma::TInicioPrograma(const TOpcoes& opcoes, int sinais)
    : Parada(sinais), Opcoes_(opcoes), Aliases_(ArquivoAliasesPrograma())
{
}

TAmbiente TInicioPrograma::MontaAmbiente(const TFaceAmbiente& face)
{
    TAmbiente a;
    a.Formatos = TFormatos::DoSistema();
    a.Relogio = &Relogio_;
    a.Dialogos = face.Dialogos;
    a.Face = face.Face;
    a.PastaPrograma = QCoreApplication::applicationDirPath();
    a.PastaDados = Opcoes_.PastaDados;
    a.PastaLogs = Opcoes_.PastaLogs;
    a.PastaAtual = QDir::currentPath();
    a.Aliases = &Aliases_;
    // Every wait of the start-up ends at a stop request, and its retries
    // stop once one came: a wait that only slept kept a program that was
    // asked to stop from ending until SIGKILL.
    a.Espera = [this](int ms) { Parada.EsperaPedido(ms); };
    a.FimPedido = [this] { return Parada.Pedido(); };
    a.UsaBandeja = face.UsaBandeja;
    a.IntervaloPolling = IntervaloPollingPrograma();
    a.PastaTravas = PastaTravasPrograma();
    a.Biblioteca = BibliotecaPrograma();
    a.CopiaErro = face.CopiaErro;
    a.SemOperador = face.SemOperador;
    a.MostraErroAplicacao = face.MostraErroAplicacao;
    return a;
}

int TInicioPrograma::Executa(TAquisicao& nucleo, const TPassosFace& passos)
{
    const std::function<void()> propria = Parada.AoPedir;
    Parada.AoPedir = [this, propria, fecha = passos.Fecha] {
        if (propria)
            propria();
        if (!Parada.Iniciando() && fecha)
            fecha();
    };
    Parada.Instala(&nucleo);

    passos.Inicia();
    // A stop asked for during the start-up ends the program once the start-up
    // has given up or is over, the face closing as it does at any stop.
    const bool pedida = Parada.Pedido();
    Parada.Iniciado();
    if (pedida && passos.Fecha)
        passos.Fecha();
    if (nucleo.FimSolicitado() || pedida) {
        // Let a posted close request run its handler before leaving.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        nucleo.Encerra();
        // A stop asked for again while closing is said too.
        Parada.Consome();
        const TSaida saida = nucleo.Saida();
        if (saida != TSaida::Ok && passos.FalhouInicio)
            passos.FalhouInicio();
        return FimDoPrograma(CodigoSaida(saida));
    }

    if (passos.Pronta)
        passos.Pronta();
    // The port is closed after the event loop, never in the middle of a tick
    // (a tick lets pending events run at its end).
    const int status = QCoreApplication::exec();
    if (passos.Parando)
        passos.Parando();
    nucleo.Encerra();
    Parada.Consome();
    return FimDoPrograma(status);
}
