// The station's resident program: one window, minimised to the tray, that
// polls the concentrator once a second and stores every fueling.
#include "Aplicacao.h"
#include "AmbientePrograma.h"
#include "Argumentos.h"
#include "ClienteEstacao.h"
#include "DialogosQt.h"
#include "DialogosRegistro.h"
#include "EstadoServico.h"
#include "InicioPrograma.h"
#include "MenuPrin.h"
#include "Opcoes.h"
#include "RelatorioEncerrantes.h"
#include "Reprocessamento.h"
#include "Saida.h"
#include "Servico.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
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
    const int sinais = BloqueiaSinaisDeFim();
    const TArgumentos args = LeArgumentos(ArgumentosBrutos(argc, argv), true);
    if (args.Ajuda) {
        std::fputs(qPrintable(TextoAjuda(QStringLiteral("zentroq"))), stdout);
        return 0;
    }
    if (args.Versao) {
        std::fputs(qPrintable(TextoVersao()), stdout);
        return 0;
    }
    // A question to the running service: no station of its own is opened.
    if (args.Estado) {
        const TArgumentos estritos = LeArgumentos(ArgumentosBrutos(argc, argv));
        if (!estritos.Erro.isEmpty())
            return ArgumentosInvalidos(estritos.Erro);
        return ExecutaEstado(argc, argv);
    }
    // The faces without a window take only the options they know.
    if (args.ConfereEncerrantes) {
        const TArgumentos estritos = LeArgumentos(ArgumentosBrutos(argc, argv));
        if (!estritos.Erro.isEmpty())
            return ArgumentosInvalidos(estritos.Erro);
        return ExecutaConfereEncerrantes(argc, argv, sinais, estritos.Periodo);
    }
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

    TInicioPrograma inicio(leitura.Opcoes, sinais);
    TParada& parada = inicio.Parada;
    TDialogosQt dialogosQt;
    dialogosQt.FimPedido = [&parada] { return parada.Pedido(); };
    std::unique_ptr<TDialogosRegistro> registro;
    if (qEnvironmentVariableIsSet("ZENTROQ_DIALOGOS"))
        registro = std::make_unique<TDialogosRegistro>(
            qEnvironmentVariable("ZENTROQ_DIALOGOS"),
            TDialogosRegistro::LeRespostas(qEnvironmentVariable("ZENTROQ_DIALOGOS_RESPOSTAS")));
    TDialogos& dialogos = registro ? static_cast<TDialogos&>(*registro) : dialogosQt;
    app.Dialogos = &dialogos;

    TFaceAmbiente face;
    face.Dialogos = &dialogos;
    face.UsaBandeja = QSystemTrayIcon::isSystemTrayAvailable();
    face.SemOperador = false;

    // The service on this PC's system bus: a window attaches to it instead
    // of polling, and waits for one systemd is starting. Without a bus the
    // window is the program alone, as it always was.
    std::unique_ptr<TClienteEstacao> cliente;
    TLigacaoServico servico;
    bool esperaServico = false;
    if (QDBusConnection sistema = QDBusConnection::systemBus(); sistema.isConnected()) {
        TLigacoesCliente ligacoes;
        ligacoes.FimPedido = [&parada] { return parada.Pedido(); };
        cliente = std::make_unique<TClienteEstacao>(sistema, ligacoes);
        servico.Cliente = cliente.get();
        if (ServicoNoBarramento(sistema))
            servico.SemNucleo = true;
        else if (EstadoUnidadeSystemd(sistema, QStringLiteral("zentroq.service")).Iniciando())
            servico.SemNucleo = esperaServico = true;
    }
    TMenuPrin janela(inicio.MontaAmbiente(face), nullptr, servico);
    dialogosQt.Pai = &janela;

    // The window is there before any request is read: the stop signals stay
    // blocked until then.
    parada.Registra = [&janela](const QString& linha) {
        try {
            janela.RegistraErro(linha);
        } catch (const std::exception&) {
            std::fprintf(stderr, "zentroq: %s\n", linha.toUtf8().constData());
        }
    };
    // A modal box waiting for an answer nobody will give must not keep the
    // program from ending: each one is closed as if cancelled (a question
    // counts as answered "No", see TDialogosQt::FimPedido).
    parada.AoPedir = [] {
        for (int i = 0; i < 16 && QApplication::activeModalWidget(); ++i) QApplication::activeModalWidget()->close();
    };

    if (esperaServico) {
        // Never neither, never both: no polling while systemd brings the
        // service up, and polling as today if it does not come.
        janela.FormCreate();
        janela.MostraEsperaServico();
        if (!face.UsaBandeja)
            janela.showMinimized();
        QEventLoop espera;
        QTimer limite, parada100;
        limite.setSingleShot(true);
        QObject::connect(&limite, &QTimer::timeout, &espera, &QEventLoop::quit);
        QObject::connect(cliente.get(), &TClienteEstacao::ServicoAnexado, &espera, &QEventLoop::quit);
        QObject::connect(&parada100, &QTimer::timeout, &espera, [&] {
            if (parada.Pedido())
                espera.quit();
        });
        limite.start(TMenuPrin::EsperaServicoIniciandoMs);
        parada100.start(100);
        if (!cliente->Anexado())
            espera.exec();
        if (parada.Pedido())
            return FimDoPrograma(0);
        if (!cliente->Anexado())
            janela.CriaNucleo();
    }
    if (!janela.TemNucleo()) {
        // Attached: the service polls and keeps the files; the window only
        // shows it and sends the operator's operations.
        const std::function<void()> propria = parada.AoPedir;
        parada.AoPedir = [&janela, propria] {
            propria();
            janela.close();
        };
        parada.Iniciado();
        parada.Instala(&janela);
        if (!esperaServico)
            janela.FormCreate();
        if (!face.UsaBandeja)
            janela.showMinimized();
        return FimDoPrograma(QCoreApplication::exec());
    }

    TPassosFace passos;
    passos.Inicia = [&janela] { janela.FormCreate(); };
    // A desktop logout or a service stop ends the program the way "&Sair"
    // does, so the serial port is closed cleanly.
    passos.Fecha = [&janela] { janela.close(); };
    // Starts minimised: in the tray only, or on the task bar without a tray.
    passos.Pronta = [&janela, &face] {
        if (!face.UsaBandeja)
            janela.showMinimized();
    };
    return inicio.Executa(janela.Aquisicao(), passos);
}
