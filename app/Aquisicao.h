#pragma once
// The acquisition core: everything that keeps the station collecting, with no
// window in it. It owns the database connection, the acquisition datasets,
// the polling timer, the concentrator driver and the fuelings waiting to be
// read again, and it runs the station's start-up and shutdown. The operator's
// window is one way to run it; whatever a window would show is announced
// through the signals below, and every question goes through the dialog
// service, so the same core can run where nobody is at any screen.
#include "Formatos.h"
#include "Parametros.h"
#include "Relogio.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTimer;
class TArmazemAlias;
class TArquivosLog;
class TConcentrador;
class TConexao;
class TConsulta;
class TDialogos;
class TPendentes;
struct TAbastecimento;
struct TAbastecimentoFid;
struct TDadosIntake;

// What the station PC provides, passed in so that a test can provide it too.
struct TAmbiente {
    TFormatos Formatos;
    const TRelogio* Relogio = nullptr;
    TDialogos* Dialogos = nullptr;
    QString PastaPrograma;   // logs and the program's own settings file
    QString PastaAtual;      // where "caminho.ini" is looked for
    const TArmazemAlias* Aliases = nullptr;
    std::function<void(int)> Espera;   // blocking wait in milliseconds
    bool UsaBandeja = true;            // false where the desktop has no tray (the window's concern)
    int IntervaloPolling = 1000;       // ms between the end of one tick and the next
    // Makes the one concentrator driver; by default the binding to the
    // maker's library.
    std::function<std::unique_ptr<TConcentrador>()> CriaConcentrador;
    // The application-level error box (stop icon, program title, full stop
    // added), for the error that leaves a tick. Without a window to own that
    // box, the dialog service's error box.
    std::function<void(const QString&)> MostraErroAplicacao;
};

// The four nozzle codes that share one status position of the concentrator.
struct TCanal {
    QString Codigos[4];
};

class TAquisicao : public QObject {
    Q_OBJECT
public:
    explicit TAquisicao(TAmbiente ambiente, QObject* pai = nullptr);
    ~TAquisicao() override;   // frees the driver; the library stays loaded

    // ---- Start-up and shutdown ----
    // The station's part of the start-up: database (with its retries), the
    // settings row, the concentrator. An error is shown, logged and ends the
    // program; afterwards FimSolicitado() tells whether it did.
    void Inicia();
    bool FimSolicitado() const { return FimSolicitado_; }
    // Shows and logs an error that ends the start-up, asks for the window to
    // close and ends the event loop.
    void TrataErroInicio(const QString& mensagem);
    bool TentaAbrirBanco();
    void AbreBanco();
    // Stops polling and closes the serial port the start-up opened.
    void Encerra();

    // ---- Logs ----
    void RegistraLog(const QString& data, const QString& hora, const QString& codBico, double litros,
                     double valor, double precoUnit, const QString& sequencia, const QString& id,
                     const QString& codigoConcentrador);
    void RegistraErro(const QString& mensagem);
    TArquivosLog& Logs() { return *Logs_; }

    // ---- Components ----
    TConexao* CnBralvex = nullptr;
    TParametros DbBralvex;
    QTimer* LeConcentrador = nullptr;
    TConsulta* ParaPosto = nullptr;
    TConsulta* SequenciaAbast = nullptr;
    TConsulta* Bombas = nullptr;
    TConsulta* MvAbast = nullptr;
    // The one concentrator driver, owned; empty until start-up creates it.
    std::unique_ptr<TConcentrador> Concentrador;
    bool UsaFid = false;
    bool RecarregaParaPosto = false;
    QString CodigoConcentrador;

    // ---- Fueling acquisition: polling, intake, storage, status publishing ----
    // One polling tick (the timer's slot); never lets an exception out.
    void LeConcentradorTimer();
    void AnimaStatus();
    void ProcessaAbastecimento(const TAbastecimento& registro);
    void ProcessaAbastecimentoFid(const TAbastecimentoFid& registro);
    bool LocalizaBico(const QString& codConcentrador);
    // Hora comes back as the time that was stored. Must run inside the
    // intake's transaction.
    void GravaAbastecimento(QString& hora, const QString& data, const QString& codBico,
                            const QString& combustivel, const QString& codProd, const QString& grade,
                            const QString& codFid, double litros, double valor, double precoUnit,
                            double desconto, double encerranteFinal, qint32 id,
                            const QString& codigoConcentrador);
    bool ExisteIdSequencia(qint32 id);
    int SequenciaAtual();
    void IncrementaSequencia();
    void PublicaStatusBicos();
    static TCanal CodigosDoCanal(const QString& codigo);
    static const QString TextoProcurando;   // " Procurando Abastecimentos"

    // The status-bar text the animation steps through. Any other text set
    // here stops the animation where it is.
    const QString& TextoStatus() const { return TextoStatus_; }
    void DefineTextoStatus(const QString& texto);

    // Holds the polling off while a form keeps a transaction open, so no tick
    // commits or rolls back half of the form's work with its own.
    void SuspendePolling(bool suspende);
    bool PollingSuspenso() const { return PollingSuspenso_; }

    // Fuelings waiting to be read again from the concentrator because the
    // database could not be reached when they came ("PendentesZentroq").
    const TPendentes& Pendentes() const { return *Pendentes_; }

signals:
    // The status-bar text changed (the searching animation).
    void TextoStatusMudou(const QString& texto);
    // The operator must see the main window now: an error dialog follows.
    void JanelaSolicitada();
    // A failed start-up: the window closes once the event loop runs again.
    void FechamentoSolicitado();

private:
    void IniciaConcentrador();
    void EncerraAplicacao();
    void MostraJanela() { emit JanelaSolicitada(); }

    TAmbiente Ambiente;
    std::unique_ptr<TArquivosLog> Logs_;
    bool FimSolicitado_ = false;
    bool BibliotecaCarregada_ = false;
    QString TextoStatus_;

    // Both intake entry points share every step; only the tag and the end of
    // the error path differ.
    void Intake(const TDadosIntake& d);
    // The intake's error path up to the dialog, and whether the
    // application-level error box of a failed tick is still open.
    void MostraFalhaIntake(const QString& mensagem);
    bool CaixaErroAberta_ = false;
    bool PollingSuspenso_ = false;

    // A database that went away: fuelings whose storage failed for that are
    // read again by ID once a tick has connected again; until then no tick
    // takes a new fueling from the concentrator, which keeps it safe.
    void CarregaPendentes();
    void RegistraPendente(qint32 id);
    void NotaBancoInacessivel();
    // False when this tick went to the recovery and must not take a fueling.
    bool AtendeBancoInacessivel();
    bool TentaReconectar();
    void RelePendente();
    std::unique_ptr<TPendentes> Pendentes_;
    bool RelendoPendente_ = false;
    // The sequence number the storage's insert used for the fueling being
    // taken in; -1 until it got that far.
    int SequenciaDaGravacao_ = -1;
    bool QuedaRegistrada_ = false;
    int TentativasReconexao_ = 0;
};
