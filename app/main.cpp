// The station's resident program: one window, minimised to the tray, that
// polls the concentrator once a second and stores every fueling.
#include "Alias.h"
#include "AmbientePrograma.h"
#include "Aplicacao.h"
#include "Argumentos.h"
#include "DialogosQt.h"
#include "DialogosRegistro.h"
#include "Formatos.h"
#include "MenuPrin.h"
#include "Opcoes.h"
#include "PedidoParada.h"
#include "Relogio.h"
#include "Reprocessamento.h"
#include "Saida.h"
#include "Servico.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <csignal>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {
// SIGTERM and SIGINT are blocked in every thread from the first line of
// main, before the database client or Qt start threads of their own, and are
// read from a signalfd in the event loop instead. The database client
// installs handlers of its own for these signals that shut its engine down
// from another thread: run alongside our own close, that dropped the
// connection under a polling tick (a fueling taken from the concentrator
// could then not be stored) and raced the final detach, which could hang or
// crash. Blocked signals never reach those handlers.
sigset_t SinaisDeFim()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    return s;
}

int BloqueiaSinais()
{
    const sigset_t s = SinaisDeFim();
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
    return ::signalfd(-1, &s, SFD_NONBLOCK | SFD_CLOEXEC);
}

// The window's stop requests. The event loop reads them through a notifier,
// which also runs inside a dialog's own loop; the start-up runs before the
// event loop does, so its waits and checks read the signalfd themselves. A
// start-up that only slept, or a question that nobody answers, otherwise
// kept the program from ending at any signal but SIGKILL.
class TParadaJanela {
public:
    explicit TParadaJanela(int fd) : Fd(fd) {}

    // The window is there before any request can be read: the stop signals
    // stay blocked until then.
    TMenuPrin* Janela = nullptr;
    // While true, the start-up itself ends the program at a request (it
    // checks Pedido()); afterwards a request closes the window.
    bool Iniciando = true;

    bool Pedido()
    {
        if (Iniciando)
            Espera(0);
        return Pedido_;
    }

    // Sleeps up to `ms`, returning as soon as SIGTERM or SIGINT arrives.
    void Espera(int ms)
    {
        if (Pedido_)
            return;
        if (EsperaPedidoParada(Fd, ms))
            Consome();
    }

    // Every request is said, a second one too; the program ends once.
    void Consome()
    {
        if (Registra() == 0 || Pedido_)
            return;
        Pedido_ = true;
        // A modal dialog waiting for an answer nobody will give must not keep
        // the program from ending: each one is closed as if cancelled (a
        // question counts as answered "No", see TDialogosQt::FimPedido).
        for (int i = 0; i < 16 && QApplication::activeModalWidget(); ++i) QApplication::activeModalWidget()->close();
        // A desktop logout or a service stop ends the program the way "&Sair"
        // does, so the serial port is closed cleanly.
        if (!Iniciando && Janela)
            Janela->close();
    }

    int Registra()
    {
        if (Fd < 0 || !Janela)
            return 0;
        TMenuPrin& janela = *Janela;
        return LePedidosParada(Fd, [&janela](const QString& linha) {
            try {
                janela.RegistraErro(linha);
            } catch (const std::exception&) {
                std::fprintf(stderr, "zentroq: %s\n", linha.toUtf8().constData());
            }
        });
    }

    void Instala()
    {
        if (Fd < 0 || !Janela)
            return;
        auto* aviso = new QSocketNotifier(Fd, QSocketNotifier::Read, Janela);
        QObject::connect(aviso, &QSocketNotifier::activated, Janela, [this] { Consome(); });
    }

private:
    const int Fd;
    bool Pedido_ = false;
};

QStringList ArgumentosBrutos(int argc, char** argv)
{
    QStringList lista;
    for (int i = 0; i < argc; ++i) lista << QString::fromLocal8Bit(argv[i]);
    return lista;
}

int ArgumentosInvalidos(const QString& erro)
{
    std::fprintf(stderr, "zentroq: %s\nUse zentroq --help para ver as opções.\n", qPrintable(erro));
    return CodigoSaida(TSaida::Argumentos);
}
}  // namespace

int main(int argc, char** argv)
{
    const int sinais = BloqueiaSinais();
    const TArgumentos args = LeArgumentos(ArgumentosBrutos(argc, argv), true);
    if (args.Ajuda) {
        std::fputs(qPrintable(TextoAjuda(QStringLiteral("zentroq"))), stdout);
        return 0;
    }
    if (args.Versao) {
        std::fputs(qPrintable(TextoVersao()), stdout);
        return 0;
    }
    // The faces without a window take only the options they know.
    if (args.ReprocessaQuarentena || args.Servico) {
        const TArgumentos estritos = LeArgumentos(ArgumentosBrutos(argc, argv));
        if (!estritos.Erro.isEmpty())
            return ArgumentosInvalidos(estritos.Erro);
        const TLeituraOpcoes leitura = LeOpcoes(estritos.Pastas, QProcessEnvironment::systemEnvironment());
        if (!leitura.Erro.isEmpty())
            return ArgumentosInvalidos(leitura.Erro);
        return args.ReprocessaQuarentena ? ExecutaReprocessamento(argc, argv, sinais, leitura.Opcoes)
                                         : ExecutaServico(argc, argv, sinais, leitura.Opcoes);
    }
    if (!args.Erro.isEmpty())
        return ArgumentosInvalidos(args.Erro);
    // Folders are checked before anything needs a display, too.
    if (const TLeituraOpcoes antes = LeOpcoes(args.Pastas, QProcessEnvironment::systemEnvironment());
        !antes.Erro.isEmpty())
        return ArgumentosInvalidos(antes.Erro);

    TAplicacao app(argc, argv);
    // What is left once the toolkit took its own options (-platform, -style).
    const TArgumentos restantes = LeArgumentos(QCoreApplication::arguments());
    if (!restantes.Erro.isEmpty())
        return ArgumentosInvalidos(restantes.Erro);
    // The window lives in the tray: hiding it must not end the program.
    app.setQuitOnLastWindowClosed(false);

    const TLeituraOpcoes leitura = LeOpcoes(restantes.Pastas, QProcessEnvironment::systemEnvironment());
    if (!leitura.Erro.isEmpty())
        return ArgumentosInvalidos(leitura.Erro);

    TParadaJanela parada(sinais);
    TDialogosQt dialogosQt;
    dialogosQt.FimPedido = [&parada] { return parada.Pedido(); };
    std::unique_ptr<TDialogosRegistro> registro;
    if (qEnvironmentVariableIsSet("ZENTROQ_DIALOGOS"))
        registro = std::make_unique<TDialogosRegistro>(
            qEnvironmentVariable("ZENTROQ_DIALOGOS"),
            TDialogosRegistro::LeRespostas(qEnvironmentVariable("ZENTROQ_DIALOGOS_RESPOSTAS")));
    TDialogos& dialogos = registro ? static_cast<TDialogos&>(*registro) : dialogosQt;
    app.Dialogos = &dialogos;
    const TRelogio relogio;
    const TArmazemAliasArquivo aliases(ArquivoAliasesPrograma());

    TAmbiente ambiente;
    ambiente.Formatos = TFormatos::DoSistema();
    ambiente.Relogio = &relogio;
    ambiente.Dialogos = &dialogos;
    ambiente.PastaPrograma = QCoreApplication::applicationDirPath();
    ambiente.PastaDados = leitura.Opcoes.PastaDados;
    ambiente.PastaLogs = leitura.Opcoes.PastaLogs;
    ambiente.PastaAtual = QDir::currentPath();
    ambiente.Aliases = &aliases;
    ambiente.Espera = [&parada](int ms) { parada.Espera(ms); };
    ambiente.FimPedido = [&parada] { return parada.Pedido(); };
    ambiente.UsaBandeja = QSystemTrayIcon::isSystemTrayAvailable();
    ambiente.IntervaloPolling = IntervaloPollingPrograma();
    ambiente.PastaTravas = PastaTravasPrograma();
    ambiente.Biblioteca = BibliotecaPrograma();

    TMenuPrin janela(ambiente);
    dialogosQt.Pai = &janela;
    parada.Janela = &janela;
    parada.Instala();

    janela.FormCreate();
    // A stop asked for during the start-up ends the program once the start-up
    // has given up, closing the window as "&Sair" does.
    const bool pedida = parada.Pedido();
    parada.Iniciando = false;
    if (pedida)
        janela.close();
    if (janela.FimSolicitado() || pedida) {
        // Let the posted close request run the close handler before leaving.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        parada.Registra();
        return FimDoPrograma(CodigoSaida(janela.Aquisicao().Saida()));
    }
    // Starts minimised: in the tray only, or on the task bar without a tray.
    if (!ambiente.UsaBandeja)
        janela.showMinimized();
    const int status = app.exec();
    // A stop asked for again while closing is said too.
    parada.Registra();
    return FimDoPrograma(status);
}
