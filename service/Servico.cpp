#include "Servico.h"

#include "Aquisicao.h"
#include "ArquivosLog.h"
#include "DialogosServico.h"
#include "Erro.h"
#include "EstacaoNoBarramento.h"
#include "InicioPrograma.h"
#include "OperacoesDoNucleo.h"
#include "Saida.h"
#include "TravaDados.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <systemd/sd-daemon.h>

namespace {
void Notifica(const QString& texto)
{
    sd_notify(0, texto.toUtf8().constData());
}

// A status is one line of the notification: a server's message may have more.
QString LinhaStatus(QString texto)
{
    return QStringLiteral("STATUS=") + texto.replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' '));
}

void EscreveErro(const QString& linha)
{
    std::fprintf(stderr, "%s\n", linha.toUtf8().constData());
    std::fflush(stderr);
}

// Test aid: "N:MS" holds the N-th polling tick for MS milliseconds, as a
// tick stuck in a driver or database call would be, so a test can see the
// watchdog pings stop.
struct TTickPreso {
    int Tick = 0;
    int Ms = 0;
    static TTickPreso DoAmbiente()
    {
        TTickPreso t;
        const QStringList partes = qEnvironmentVariable("ZENTROQ_TICK_PRESO").split(QChar(':'));
        if (partes.size() == 2) {
            t.Tick = partes[0].toInt();
            t.Ms = partes[1].toInt();
        }
        return t;
    }
};

// The start-up's waits (for the database, for another instance to let go)
// still answer the bus: a window attaching to a service that is starting
// reads its state instead of waiting for a reply that never comes.
void EsperaAtendendo(TParada& fim, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!fim.Pedido()) {
        const qint64 resta = ms - t.elapsed();
        if (resta <= 0)
            return;
        fim.EsperaPedido(int(qMin<qint64>(resta, 50)));
        QCoreApplication::processEvents();
    }
}

// Another instance (a window polling until it sees the service on the bus)
// holds the port or the data folder: it is given this long to let go, a
// second at a time, before the start-up ends with status 6 as it always did.
constexpr int EsperaEntregaPortaS = 30;

// The waits for each of the two, each with its own deadline, told once.
class TEsperaEntrega {
public:
    TEsperaEntrega(TParada& fim, std::function<void(const QString&)> registra)
        : Fim_(fim), Registra_(std::move(registra))
    {
        // Test aid: a shorter wait, so a test of the refusal is not a
        // test of patience.
        bool ok = false;
        const int s = qEnvironmentVariableIntValue("ZENTROQ_ESPERA_ENTREGA_S", &ok);
        EsperaS_ = ok && s >= 0 ? s : EsperaEntregaPortaS;
    }
    // True: try again (after a wait); false: give up.
    bool Aguarda(const QString& oQue, const QString& mensagem)
    {
        QElapsedTimer& desde = Desde_[oQue];
        if (!desde.isValid()) {
            desde.start();
            Registra_(QStringLiteral("[serviço] %1 Aguardando até %2 segundos que a outra instância a entregue.")
                          .arg(mensagem)
                          .arg(EsperaS_));
        }
        if (Fim_.Pedido() || desde.elapsed() >= EsperaS_ * 1000)
            return false;
        EsperaAtendendo(Fim_, 250);
        return !Fim_.Pedido();
    }

private:
    TParada& Fim_;
    std::function<void(const QString&)> Registra_;
    int EsperaS_;
    QHash<QString, QElapsedTimer> Desde_;
};

QString PastaLogsDe(const TAmbiente& a)
{
    if (!a.PastaLogs.isEmpty())
        return a.PastaLogs;
    return a.PastaDados.isEmpty() ? a.PastaPrograma : a.PastaDados;
}
}  // namespace

int ExecutaServico(int argc, char** argv, int sinais, const TOpcoes& opcoes)
{
    QCoreApplication app(argc, argv);
    TInicioPrograma inicio(opcoes, sinais);
    TParada& fim = inicio.Parada;

    TAquisicao* nucleo = nullptr;
    TDialogosServico dialogos(
        [&nucleo](const QString& linha) {
            if (nucleo)
                nucleo->RegistraErro(linha);
            else
                EscreveErro(linha);
        },
        [&fim] { return fim.Pedido(); });
    // Who asked for the stop, in the journal and in the error log.
    fim.Registra = [&nucleo](const QString& pedido) {
        const QString linha = QStringLiteral("[serviço] ") + pedido;
        if (!nucleo) {
            EscreveErro(linha);
            return;
        }
        nucleo->Anota(linha);
    };

    TFaceAmbiente face;
    face.Face = &dialogos;
    face.Dialogos = &dialogos;
    // The service's standard error is systemd's journal: every error-log
    // line is kept there, even when the log folder cannot be written.
    face.CopiaErro = EscreveErro;
    // An error that leaves a tick is logged and the next tick comes as usual.
    face.MostraErroAplicacao = [&dialogos](const QString& mensagem) { dialogos.Erro(mensagem); };
    TAmbiente ambiente = inicio.MontaAmbiente(face);

    // Until the core exists its error log is written from here.
    TArquivosLog logsAntes(PastaLogsDe(ambiente), ambiente.Formatos, *ambiente.Relogio);
    logsAntes.DefineCopiaErro(EscreveErro);
    auto registra = [&nucleo, &logsAntes](const QString& linha) {
        if (nucleo)
            nucleo->Anota(linha);
        else
            logsAntes.Anota(linha);
    };

    // The name is owned first of all, before the data folder, the database
    // and the port: a window that polls sees a service starting, lets the
    // port go and attaches.
    TEstacaoNoBarramento::TLigacoes ligacoes;
    ligacoes.PastaLogs = PastaLogsDe(ambiente);
    ligacoes.Formatos = ambiente.Formatos;
    ligacoes.Relogio = ambiente.Relogio;
    ligacoes.Registra = registra;
    TEstacaoNoBarramento estacao(std::move(ligacoes));
    estacao.Oferece();

    TEsperaEntrega entrega(fim, registra);
    {
        const QString pastaDados = ambiente.PastaDados.isEmpty() ? ambiente.PastaPrograma : ambiente.PastaDados;
        TTravaDados trava;
        while (trava.Obtem(pastaDados) == TTravaDados::TResultado::Ocupada
               && entrega.Aguarda(QStringLiteral("dados"), trava.Mensagem())) {
        }
        // Released here and taken again by the core at once: the window
        // that let it go is attaching, not starting again.
    }
    ambiente.Espera = [&fim](int ms) { EsperaAtendendo(fim, ms); };
    ambiente.AguardaOutraInstancia = [&entrega](const QString& mensagem) {
        return entrega.Aguarda(QStringLiteral("porta"), mensagem);
    };
    TAquisicao aquisicao(ambiente);
    nucleo = &aquisicao;
    TOperacoesDoNucleo operacoes(aquisicao, ambiente);
    estacao.DefineNucleo(&aquisicao, &operacoes);
    dialogos.DefineOuvintes([&estacao](const TEstado& e) { estacao.MudouEstado(e); },
                            [&estacao](const QString& linha) { estacao.NovaLinha(linha); },
                            [&estacao](const QString& texto) { estacao.NovoAviso(texto); });
    estacao.ReiniciaConcentrador = [&aquisicao] {
        try {
            aquisicao.ReiniciaConcentrador();
            aquisicao.Anota(QStringLiteral(
                "[serviço] Data/Hora do concentrador acertada: a ligação com o concentrador foi reiniciada"));
        } catch (const std::exception& e) {
            // The link is down and cannot be brought back from here: ended
            // as a start that failed at the port, for the service manager
            // to start it again.
            aquisicao.Anota(QStringLiteral("Erro ao reiniciar a ligação com o concentrador: ") + Mensagem(e));
            QCoreApplication::exit(CodigoSaida(TSaida::PortaSerial));
        }
    };

    // A database that is not reachable yet is no failure: the start-up keeps
    // trying, and says what it waits for where an administrator looks.
    int tentativas = 0;
    QString ultimoMotivo;
    QObject::connect(&aquisicao, &TAquisicao::AguardandoBanco, &aquisicao, [&](const QString& motivo) {
        ++tentativas;
        // The next attempt may take the client's whole connect time-out on
        // top of the 7 s wait: ask systemd for that much more start time.
        Notifica(
            LinhaStatus(QStringLiteral("Aguardando o banco de dados (tentativa %1): %2").arg(tentativas).arg(motivo))
            + QStringLiteral("\nEXTEND_TIMEOUT_USEC=30000000"));
        // What a window or --estado shows meanwhile.
        TEstado estado;
        estado.Status = QStringLiteral("Aguardando o banco de dados");
        estado.Situacao = QStringLiteral("Aguardando o banco de dados (tentativa %1): %2").arg(tentativas).arg(motivo);
        estacao.MudouEstado(estado);
        if (motivo != ultimoMotivo) {
            ultimoMotivo = motivo;
            aquisicao.Anota(QStringLiteral("[serviço] Aguardando o banco de dados, nova tentativa a cada 7 segundos: ")
                            + motivo);
        }
    });

    TPassosFace passos;
    passos.Inicia = [&aquisicao] {
        Notifica(QStringLiteral("STATUS=Iniciando"));
        aquisicao.Inicia();
    };
    // A stop request ends the event loop; the core is stopped after it.
    passos.Fecha = [] { QCoreApplication::quit(); };
    // The reason itself, not only where it is: systemd's journal keeps this
    // line even when the error log cannot be written.
    passos.FalhouInicio = [&aquisicao] {
        std::fprintf(stderr, "zentroq: a inicialização falhou (status %d): %s (registro de erros: %s)\n",
                     CodigoSaida(aquisicao.Saida()),
                     qPrintable(QString(aquisicao.MotivoFalhaInicio()).replace(QChar('\r'), QChar(' '))),
                     qPrintable(aquisicao.Logs().ArquivoErro()));
    };

    // Polling runs: the service is ready. The watchdog is pinged from the
    // tick itself (this slot runs right after the core's), so a tick that
    // hangs stops the pings and the service manager restarts the program.
    uint64_t watchdogUsec = 0;
    bool watchdog = false;
    qint64 intervaloPingMs = 1;
    QElapsedTimer desdePing;
    const TTickPreso preso = TTickPreso::DoAmbiente();
    int ticks = 0;
    auto pinga = [&] {
        if (watchdog && (!desdePing.isValid() || desdePing.elapsed() >= intervaloPingMs)) {
            Notifica(QStringLiteral("WATCHDOG=1"));
            desdePing.start();
        }
    };
    // The status follows the station's situation, but a busy station (a
    // fueling stored every second) sends at most one status a second: a
    // change within the second goes out at its end, the latest text only.
    QString statusEnviado;
    QString statusPendente;
    QElapsedTimer desdeStatus;
    QTimer statusAdiado;
    statusAdiado.setSingleShot(true);
    auto enviaStatus = [&](const QString& situacao) {
        statusPendente = situacao;
        if (statusPendente == statusEnviado)
            return;
        const qint64 passou = desdeStatus.isValid() ? desdeStatus.elapsed() : 1000;
        if (passou < 1000) {
            if (!statusAdiado.isActive())
                statusAdiado.start(int(1000 - passou));
            return;
        }
        Notifica(LinhaStatus(statusPendente));
        statusEnviado = statusPendente;
        desdeStatus.start();
    };
    passos.Pronta = [&] {
        watchdog = sd_watchdog_enabled(0, &watchdogUsec) > 0 && watchdogUsec > 0;
        intervaloPingMs = qMax<qint64>(1, static_cast<qint64>(watchdogUsec / 4000));
        QObject::connect(aquisicao.LeConcentrador, &QTimer::timeout, &aquisicao, [&] {
            ++ticks;
            if (preso.Tick > 0 && ticks == preso.Tick)
                QThread::msleep(static_cast<unsigned long>(preso.Ms));
            pinga();
        });
        // A tick waiting for a database server that does not answer is in a
        // bounded wait that a stop request ends: a restart cannot mend the
        // server, so the pings go on and the status says what is wrong.
        QObject::connect(&aquisicao, &TAquisicao::AguardandoServidor, &aquisicao, pinga);
        QObject::connect(&statusAdiado, &QTimer::timeout, &aquisicao, [&] { enviaStatus(statusPendente); });
        aquisicao.AtualizaSaude();
        dialogos.DefineSituacao(enviaStatus);
        // A tick waiting for a server that does not answer runs no timer: a
        // status held back meanwhile goes out from the wait itself.
        QObject::connect(&aquisicao, &TAquisicao::AguardandoServidor, &aquisicao, [&] {
            if (statusPendente != statusEnviado)
                enviaStatus(statusPendente);
        });
        statusEnviado = statusPendente = aquisicao.TextoSituacao();
        Notifica(QStringLiteral("READY=1\n") + LinhaStatus(statusEnviado));
        desdeStatus.start();
        estacao.Pronta();
    };
    passos.Parando = [] { Notifica(QStringLiteral("STOPPING=1")); };
    return inicio.Executa(aquisicao, passos);
}
