#pragma once
// The start-up every way of running the program shares: the stop signals,
// the acquisition core's environment built from the options and this PC's
// settings, and the order of start-up, event loop and stop. The window, the
// service and the quarantine replay each bring only what is theirs (who
// answers a dialog, where a stop request is said, what readiness means), so
// one face can no longer start or stop the core differently from another.
#include "Alias.h"
#include "Aquisicao.h"
#include "Opcoes.h"
#include "Relogio.h"

#include <QString>
#include <functional>

class QObject;

// SIGTERM and SIGINT blocked in the calling thread (main's first line, so in
// every thread started later) and a non-blocking signalfd to read them from;
// -1 when the signalfd cannot be made.
int BloqueiaSinaisDeFim();

// The program's stop requests, read from the signalfd of BloqueiaSinaisDeFim.
// During the start-up no event loop runs: its waits and checks read the
// signalfd themselves. Afterwards only the event loop reads it (Instala), so
// a caller that merely asks Pedido() never has the face closed under it.
class TParada {
public:
    explicit TParada(int sinais) : Sinais_(sinais) {}
    TParada(const TParada&) = delete;
    TParada& operator=(const TParada&) = delete;

    // Where the line saying who asked goes, one for every request, a second
    // one too. Until it is set requests stay unread: one must never be taken
    // without saying who made it.
    std::function<void(const QString&)> Registra;
    // The face's answer to the first request (a window closes its modal
    // boxes); Executa adds the face's own close once the start-up is over.
    std::function<void()> AoPedir;

    // Has a stop been asked for? Reads the signalfd while starting.
    bool Pedido();
    // Sleeps up to `ms`, returning as soon as a stop request arrives.
    void EsperaPedido(int ms);
    // Reads and says every request waiting.
    void Consome();
    // The event loop reads the requests too: a notifier owned by `dono`,
    // which also runs inside a modal box's loop and a database call's wait.
    void Instala(QObject* dono);
    // The start-up is over: Pedido() no longer reads the signalfd.
    void Iniciado() { Iniciando_ = false; }
    bool Iniciando() const { return Iniciando_; }

private:
    const int Sinais_;
    bool Iniciando_ = true;
    bool Pedido_ = false;
};

// What belongs to one face of the program in the core's environment.
struct TFaceAmbiente {
    // Who the core speaks to; empty: the core's own face over Dialogos.
    TFace* Face = nullptr;
    TDialogos* Dialogos = nullptr;
    // The window's: whether the desktop has a tray to live in.
    bool UsaBandeja = false;
    // Nobody is at a screen (the service, the replay).
    bool SemOperador = true;
    std::function<void(const QString&)> CopiaErro;
    // Empty: the core's default, or the window's own box.
    std::function<void(const QString&)> MostraErroAplicacao;
};

// The steps of one face around the core's start-up and stop, in the order
// TInicioPrograma::Executa takes them. Only Inicia is required.
struct TPassosFace {
    // The start-up: the core's, with whatever the face does around it.
    std::function<void()> Inicia;
    // A stop request after the start-up: ends the event loop the face's way
    // (the window closes as "&Sair" does).
    std::function<void()> Fecha;
    // The start-up failed (the reason is the core's MotivoFalhaInicio).
    std::function<void()> FalhouInicio;
    // The start-up is over and nobody asked to stop: just before the event loop.
    std::function<void()> Pronta;
    // The event loop has ended: just before the core stops.
    std::function<void()> Parando;
};

class TInicioPrograma {
public:
    // `opcoes`: the folders from the command line and environment (LeOpcoes);
    // `sinais`: BloqueiaSinaisDeFim's signalfd. After the QCoreApplication is
    // made: the program's folder is its.
    TInicioPrograma(const TOpcoes& opcoes, int sinais);
    TInicioPrograma(const TInicioPrograma&) = delete;
    TInicioPrograma& operator=(const TInicioPrograma&) = delete;

    // The core's environment for one face: the same folders, settings and
    // stop behaviour for all, `face` holds the rest. Lives no longer than
    // this object (its clock, aliases and stop requests are here).
    TAmbiente MontaAmbiente(const TFaceAmbiente& face);

    // Starts the core, runs the event loop unless the start-up ended the
    // program or a stop came during it, and stops the core; the program's
    // exit status (Saida.h).
    int Executa(TAquisicao& nucleo, const TPassosFace& passos);

    TParada Parada;

private:
    const TOpcoes Opcoes_;
    const TRelogio Relogio_;
    const TArmazemAliasArquivo Aliases_;
};
