#pragma once
// The main window is the whole shell of the program: it owns the database
// connection, the acquisition datasets, the polling timer, the log panes,
// the toolbar and the tray icon, and its start-up decides whether the
// station can run at all.
#include "Formatos.h"
#include "Parametros.h"
#include "Relogio.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QToolButton;
class QAction;
class TArmazemAlias;
class TConcentrador;
class TConexao;
class TConsulta;
class TDialogos;
struct TContextoForm;
class TLogs;
class TPendentes;

// What the station PC provides, passed in so that a test can provide it too.
struct TAmbiente {
    TFormatos Formatos;
    const TRelogio* Relogio = nullptr;
    TDialogos* Dialogos = nullptr;
    QString PastaPrograma;   // logs and the program's own settings file
    QString PastaAtual;      // where "caminho.ini" is looked for
    const TArmazemAlias* Aliases = nullptr;
    std::function<void(int)> Espera;   // blocking wait in milliseconds
    bool UsaBandeja = true;            // false where the desktop has no tray
    int IntervaloPolling = 1000;       // ms between the end of one tick and the next
    // Makes the one concentrator driver; by default the binding to the
    // maker's library.
    std::function<std::unique_ptr<TConcentrador>()> CriaConcentrador;
    // The application-level error box (stop icon, program title, full stop
    // added); by default the running TAplicacao's.
    std::function<void(const QString&)> MostraErroAplicacao;
};

// The four nozzle codes that share one status position of the concentrator.
struct TCanal {
    QString Codigos[4];
};
struct TAbastecimento;
struct TAbastecimentoFid;

class TMenuPrin : public QMainWindow {
    Q_OBJECT
public:
    explicit TMenuPrin(TAmbiente ambiente, QWidget* pai = nullptr);
    ~TMenuPrin() override;

    // The start-up; afterwards FimSolicitado() tells whether it ended the program.
    void FormCreate();
    bool FimSolicitado() const { return FimSolicitado_; }

    bool TentaAbrirBanco();
    void AbreBanco();
    void MostraJanela();

    // Logs (the storage and the polling cycle write through these).
    void RegistraLog(const QString& data, const QString& hora, const QString& codBico, double litros,
                     double valor, double precoUnit, const QString& sequencia, const QString& id,
                     const QString& codigoConcentrador);
    void RegistraErro(const QString& mensagem);
    void MontaCabecalho();
    TLogs& Logs() { return *Logs_; }

    // Components.
    TConexao* CnBralvex = nullptr;
    TParametros DbBralvex;
    QTimer* LeConcentrador = nullptr;
    TConsulta* ParaPosto = nullptr;
    TConsulta* SequenciaAbast = nullptr;
    TConsulta* Bombas = nullptr;
    TConsulta* MvAbast = nullptr;
    QPlainTextEdit* CabecalhoLog = nullptr;
    QPlainTextEdit* VisualizaLog = nullptr;
    QLabel* StatusPainel0 = nullptr;
    QLabel* StatusPainel1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* SpEncerrantes = nullptr;
    QToolButton* SpAlteraPreco = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* btnCapAbast = nullptr;
    QSystemTrayIcon* CoolTrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Abrir1 = nullptr;
    QAction* Sair1 = nullptr;

    // The one concentrator driver, owned; empty until start-up creates it.
    std::unique_ptr<TConcentrador> Concentrador;
    bool UsaFid = false;

    // Fields.
    bool RecarregaParaPosto = false;
    QString CodigoConcentrador;
    QString Versao;

    TAmbiente Ambiente;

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
    // ---- end of fueling acquisition ----

    static const QString TituloInicial;
    static const QString TituloPrincipal;

    // What an operator form borrows from this window.
    TContextoForm ContextoForm();
    // Holds the polling off while a form keeps a transaction open, so no tick
    // commits or rolls back half of the form's work with its own.
    void SuspendePolling(bool suspende);
    bool PollingSuspenso() const { return PollingSuspenso_; }

    // Fuelings waiting to be read again from the concentrator because the
    // database could not be reached when they came ("PendentesZentroq").
    const TPendentes& Pendentes() const { return *Pendentes_; }

public slots:
    void SpAlteraPrecoClick();
    void SpEncerrantesClick();
    // Sets the concentrator's clock from the PC's and, once it is set, ends
    // the program as "&Sair" does.
    void SpeedButton2Click();
    void SpeedButton3Click();
    void btnCapAbastClick();
    void Sair1Click();
    void Abrir1Click();
    void CoolTrayIcon1DblClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void MontaJanela();
    void IniciaConcentrador();
    void TrataErroInicio(const QString& mensagem);
    void EncerraAplicacao();

    std::unique_ptr<TLogs> Logs_;
    bool FimSolicitado_ = false;
    bool BibliotecaCarregada_ = false;

    // Fueling acquisition: the intake's error path up to the dialog, and
    // whether the application-level error box of a failed tick is still open.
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
