#pragma once
// The acquisition core: everything that keeps the station collecting, with no
// window in it. TAquisicao wires the parts a fueling passes through, each an
// object of its own: the reader (Leitor.h: the concentrator's hand-over, the
// journal, the gap check), the storage (Armazenamento.h), the status
// publisher (StatusBicos.h), the database's health and reconnection
// (Saude.h) and the logs (ArquivosLog.h). It owns the database connection,
// the concentrator driver and the polling tick, and runs the station's
// start-up and shutdown. Whatever a face would show, and every question,
// goes through the face (Face.h), so the same core runs where nobody is at
// any screen. The signals below are the start-up's and the stop's, for
// whoever runs them.
#include "Armazenamento.h"
#include "Diario.h"
#include "Leitor.h"
#include "Saude.h"
#include "StatusBicos.h"
#include "Face.h"
#include "Quarentena.h"
#include "Formatos.h"
#include "Parametros.h"
#include "Relogio.h"
#include "Saida.h"
#include "TravaDados.h"
#include "TravaPorta.h"
#include "VigiaEncerrantes.h"

#include <QHash>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class TArmazemAlias;
class TArquivosLog;
class TConcentrador;
class TConexao;
class TConsulta;
class TDialogos;
class TDiario;
struct TAbastecimento;
struct TAbastecimentoFid;
struct TAbastecimentoLido;

// What the station PC provides, passed in so that a test can provide it too.
struct TAmbiente {
    TFormatos Formatos;
    const TRelogio* Relogio = nullptr;
    TDialogos* Dialogos = nullptr;  // the operator forms'; the core's own face shows through it too
    // How the core speaks to whoever runs it; empty: a face over Dialogos
    // and MostraErroAplicacao.
    TFace* Face = nullptr;
    QString PastaPrograma;  // the program's own settings file; by default its files too
    // Where the journal, the quarantine and the logs go, and where the logs
    // alone go; empty: the program's folder, and the data folder.
    QString PastaDados;
    QString PastaLogs;
    QString PastaAtual;  // where "caminho.ini" is looked for
    const TArmazemAlias* Aliases = nullptr;
    std::function<void(int)> Espera;  // blocking wait in milliseconds
    bool UsaBandeja = true;           // false where the desktop has no tray (the window's concern)
    int IntervaloPolling = 1000;      // ms between the end of one tick and the next
    // Makes the one concentrator driver; by default the binding to the
    // maker's library.
    std::function<std::unique_ptr<TConcentrador>()> CriaConcentrador;
    // The application-level error box (stop icon, program title, full stop
    // added), for the error that leaves a tick or an operator form. Without
    // a window to own that box, the dialog service's error box.
    std::function<void(const QString&)> MostraErroAplicacao;
    // Called between the steps of keeping a handed-over fueling ("entregue",
    // "diario", "gravado", "confirmado", "concluido"), so that a test can stop
    // the program at each of them as a crash would.
    std::function<void(const char*)> Passo;
    // Where the locks that keep one program per concentrator port live (a
    // folder every user of this PC can write); empty: no lock is taken.
    QString PastaTravas;
    // The maker's library file the default driver loads; empty: its usual
    // name, found beside the program.
    QString Biblioteca;
    // True once the program has been asked to stop (a stop signal to the
    // service or to the window): the start-up's database retries end at the
    // next wait, or as the question closes, instead of going on.
    std::function<bool()> FimPedido;
    // Every error-log line is handed here before the file is written, so a
    // copy survives a log that cannot be written (the service's journal).
    std::function<void(const QString&)> CopiaErro;
    // Nobody is at any screen: an error that ends the start-up goes to the
    // error log only, instead of a box and then the same text in the log.
    bool SemOperador = false;
    // How long a database call waits for a server that does not answer
    // before the error log and the health say so; 0: the connection's own.
    int SemRespostaBancoMs = 0;
    // Another program holds the concentrator's port (its lock's message):
    // waits and returns true to try the lock again, false to give up with
    // status 6. Empty: gives up at once. The service waits here for a
    // window that is letting the port go.
    std::function<bool(const QString&)> AguardaOutraInstancia;
};

class TAquisicao : public QObject {
    Q_OBJECT
public:
    explicit TAquisicao(TAmbiente ambiente, QObject* pai = nullptr);
    ~TAquisicao() override;  // frees the driver; the library stays loaded

    // ---- Start-up and shutdown ----
    // The station's part of the start-up: database (with its retries), the
    // settings row, the concentrator. An error is shown, logged and ends the
    // program; afterwards FimSolicitado() tells whether it did.
    void Inicia();
    bool FimSolicitado() const { return FimSolicitado_; }
    // How the start-up ended: the program's exit status.
    TSaida Saida() const { return Saida_; }
    // Why the start-up failed (empty when it did not), for a service's
    // standard error.
    const QString& MotivoFalhaInicio() const { return MotivoFalhaInicio_; }
    // The example caminho.ini's password: a station's own replaces it.
    static const QString SenhaDeExemplo;
    // Shows and logs an error that ends the start-up, asks for the window to
    // close and ends the event loop.
    void TrataErroInicio(const QString& mensagem);
    bool TentaAbrirBanco();
    void AbreBanco();
    // Stops polling and closes the serial port the start-up opened.
    void Encerra();
    // What closing the program and starting it again does to the link with
    // the concentrator, without ending: polling stopped, the port closed
    // and opened again, the settings row and BralvexECF.INI read again, and
    // the next fueling checked for IDs that went missing, as a start's
    // first one is. Raises EErro when the port cannot be opened again: the
    // station is then not collecting, as a start that failed there.
    void ReiniciaConcentrador();

    // ---- The station's health ----
    // Empty while all is well; otherwise the most serious of what keeps the
    // station from working as it should (a database server that does not
    // answer, fuelings held in the journal, a silent concentrator), in the
    // operator's words. Worked out again after every tick.
    const QString& TextoSaude() const;
    // The health, or while all is well what the program is doing and the
    // last fueling it stored: the service's status line.
    const QString& TextoSituacao() const;
    void AtualizaSaude();
    // Sales missing or stored but not delivered that the totalizer check
    // found today (by the core's clock); 0 again at the day's change.
    int QuebrasEncerranteHoje() const;

    // ---- Logs ----
    void RegistraLog(const QString& data, const QString& hora, const QString& codBico, double litros, double valor,
                     double precoUnit, const QString& sequencia, const QString& id, const QString& codigoConcentrador);
    void RegistraErro(const QString& mensagem);
    // An error-log line that must not become an error of its own when the
    // log cannot be written: that is reported by whatever needed the log.
    void Anota(const QString& mensagem) noexcept;
    TArquivosLog& Logs() { return *Logs_; }

    // ---- Components ----
    TConexao* CnBralvex = nullptr;
    QTimer* LeConcentrador = nullptr;
    // The one concentrator driver, owned; empty until start-up creates it.
    std::unique_ptr<TConcentrador> Concentrador;
    bool UsaFid = false;
    // The settings row and the sequence's reader, opened (again) on the
    // connection; raises EErro when the table has no row.
    void AbreParametros();
    // Each nozzle's last stored totalizer, read again for the totalizer
    // check (the start-up's and a reconnection's); never raises.
    void CarregaEncerrantes();

    // ---- Fueling acquisition: polling, intake, storage, status publishing ----
    // One polling tick (the timer's slot); never lets an exception out.
    void LeConcentradorTimer();
    void AnimaStatus();
    void ProcessaAbastecimento(const TAbastecimento& registro);
    void ProcessaAbastecimentoFid(const TAbastecimentoFid& registro);
    // The storage's operations (Armazenamento.h).
    bool LocalizaBico(const QString& codConcentrador);
    // Hora comes back as the time that was stored. Must run inside the
    // intake's transaction.
    void GravaAbastecimento(QString& hora, const QString& data, const QString& codBico, const QString& combustivel,
                            const QString& codProd, const QString& grade, const QString& codFid, double litros,
                            double valor, double precoUnit, double desconto, double encerranteFinal, qint32 id,
                            const QString& codigoConcentrador);
    bool ExisteIdSequencia(qint32 id);
    int SequenciaAtual();
    void IncrementaSequencia();
    void PublicaStatusBicos();
    static TCanal CodigosDoCanal(const QString& codigo) { return TStatusBicos::CodigosDoCanal(codigo); }
    static const QString TextoProcurando;  // " Procurando Abastecimentos"

    // The status-bar text the animation steps through. Any other text set
    // here stops the animation where it is.
    const QString& TextoStatus() const { return TextoStatus_; }
    void DefineTextoStatus(const QString& texto);

    // Holds the polling off while a form keeps a transaction open, so no tick
    // commits or rolls back half of the form's work with its own.
    void SuspendePolling(bool suspende);
    bool PollingSuspenso() const { return PollingSuspenso_; }

    // The journal of handed-over fuelings not yet stored ("DiarioZentroq") and
    // the file of those that never can be ("QuarentenaZentroq"), both in the
    // data folder.
    const TDiario& Diario() const { return Leitor_->Diario(); }
    QString ArquivoQuarentena() const { return Armazenamento_->Quarentena().Arquivo(); }
    // A fueling held in memory because the journal could not be written.
    bool RetidoNaMemoria() const { return Leitor_->RetidoNaMemoria(); }
    // Fuelings handed over and not yet stored: the journal's open entries
    // and the one held in memory.
    int Retidos() const { return Leitor_->Retidos(); }
    // The most IDs a gap check reads back from the concentrator; the IDs of
    // a larger gap are named in the error log and left for the manual capture.
    static constexpr qint32 MaiorLacunaRelida = TLeitor::MaiorLacunaRelida;
    // The most times an ID is asked of the concentrator again, one try a
    // tick, before it is left for the manual capture: everything newer
    // waits behind it meanwhile. Ten ticks ride out a line that is briefly
    // noisy; a library without the call or an ID the concentrator always
    // errs on holds the station up for seconds, not for ever.
    static constexpr int MaximoReleituras = TLeitor::MaximoReleituras;

    // ---- Quarantine replay ----
    // What one replay of the quarantine did.
    struct TReprocesso {
        int Retomados = 0;     // left the quarantine: stored now, or found stored already
        int Gravados = 0;      // stored by this replay
        int EmQuarentena = 0;  // still there: refused again, unreadable, or not tried
        QStringList Avisos;    // why each one still there stayed
    };
    // The replay's start-up: the data folder's lock, the database (one
    // attempt: someone is at the command line), the settings row; no
    // concentrator. Returns the exit status, and the reason in `erro` when
    // it is not Ok.
    TSaida IniciaReprocesso(QString& erro);
    // Feeds every quarantined fueling back through the intake, with the
    // content check first, so that one stored already (by an earlier replay
    // cut short, or twice in the quarantine) is not stored again. What still
    // fails stays, with its new cause; a line that cannot be read stays as
    // it is. `parar` is asked before each fueling. EErro when the quarantine
    // cannot be read or rewritten.
    TReprocesso ReprocessaQuarentena(const std::function<bool()>& parar = {});
    static constexpr int MaiorDeslocamentoHora = TArmazenamento::MaiorDeslocamentoHora;
    // How long the database may keep refusing a fueling before it goes to
    // the quarantine: a trigger of the station's programs may refuse while a
    // shift is being closed, which takes a minute or two. Meanwhile it is
    // tried again every cycle and the fuelings behind it wait.
    static constexpr qint64 PrazoRecusa = TLeitor::PrazoRecusa;  // seconds

signals:
    // A failed start-up: the window closes once the event loop runs again.
    void FechamentoSolicitado();
    // The start-up could not reach the database and waits to try again;
    // `motivo` is why the last attempt failed.
    void AguardandoBanco(const QString& motivo);
    // A database call is waiting for its server (about every 50 ms): whoever
    // runs the core is in a bounded wait that a stop request ends.
    void AguardandoServidor();

private:
    void IniciaConcentrador();
    void ConfiguraBanco();
    int PortaConcentrador();
    // The port's lock (waiting for another program while the environment
    // says so) and the port itself; raise as the start-up fails there.
    void TravaPorta(int porta);
    void AbrePorta(int porta);
    void LeBralvexEcf();
    // Closes the serial port the driver holds; a failure is logged, never raised.
    void FechaPorta() noexcept;
    void EncerraAplicacao();
    // Marks how the start-up failed and raises the message.
    [[noreturn]] void FalhaInicio(TSaida saida, const QString& mensagem);
    bool Interrompido() const { return Ambiente.FimPedido && Ambiente.FimPedido(); }
    // Through the face: a message box, the state, a question (unanswered
    // when a stop request ended the wait for it).
    void Mostra(TTipoDialogo tipo, const QString& titulo, const QString& texto, bool trazJanela = false);
    void InformaEstado();
    std::optional<bool> Pergunta(const QString& texto);
    TFace* Face_ = nullptr;
    std::unique_ptr<TFaceDialogos> FacePropria_;

    TAmbiente Ambiente;
    std::unique_ptr<TArquivosLog> Logs_;
    bool FimSolicitado_ = false;
    bool Encerrado_ = false;
    bool BibliotecaCarregada_ = false;
    TSaida Saida_ = TSaida::Ok;
    TTravaPorta Trava_;
    // The data folder's lock, taken before the journal is read; while
    // another program holds it, the journal is not read and the start-up
    // refuses.
    TTravaDados TravaDados_;
    bool PastaOcupada_ = false;
    QString UltimoErroBanco_;
    QString MotivoFalhaInicio_;
    QString TextoStatus_;

    TArmazenamento* Armazenamento_ = nullptr;
    // Both record forms from outside the journal (a captured fueling).
    void Processa(const TAbastecimentoLido& a);
    // The intake's error path up to the dialog, and whether the
    // application-level error box of a failed tick is still open.
    void MostraFalhaIntake(const QString& mensagem);
    bool CaixaErroAberta_ = false;
    bool PollingSuspenso_ = false;

    // A database that went away: until a tick has connected again no tick
    // takes a new fueling from the concentrator, which keeps it safe.
    // False when this tick went to the recovery and must not take a fueling.
    bool AtendeBancoInacessivel();

    // The fueling's path from the concentrator to the journal and the storage.
    std::unique_ptr<TLeitor> Leitor_;
    // One quarantined fueling through the content check and the intake:
    // empty when it is stored (now or before, `jaGravado` says), otherwise
    // why it still is not.
    QString ReprocessaEntrada(const TEntradaDiario& entrada, bool& jaGravado);
    void Passo(const char* nome) const
    {
        if (Ambiente.Passo)
            Ambiente.Passo(nome);
    }
    // The status pass's last failure, so that one that keeps failing the
    // same way is told once.
    QString FalhaStatus_;
    bool SilenciaStatus_ = false;
    std::unique_ptr<TStatusBicos> StatusBicos_;

    // A database call waiting for a server that does not answer: told once
    // in the error log and in the health, given up when the program ends.
    std::unique_ptr<TSaudeBanco> SaudeBanco_;
    // Every stored sale against its nozzle's previous totalizer.
    std::unique_ptr<TVigiaEncerrantes> Encerrantes_;
    bool Encerrando_ = false;
};
