#pragma once
// The program's one connection to the station database, through the database
// engine's own client library. Datasets borrow it (see LigaDataSets).
//
// The station's database is shared with the station's other programs, so the
// connection attaches the way they expect: SQL dialect 1, no character set
// conversion by the engine (text is Windows-1252 bytes, converted here and
// nowhere else), read-committed transactions that wait for another
// program's lock only a bounded time, and a bounded wait for a server that
// does not answer.
#include "Erro.h"
#include "Parametros.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class TConexao : public QObject {
    Q_OBJECT
public:
    // A server that does not answer costs this long at a connect, not the
    // client's default of minutes.
    static constexpr int EsperaConexaoS = 10;
    // How long a statement waits for a row another program holds locked
    // before it fails as any refused statement does. The connection parameter
    // "EsperaBloqueio" (whole seconds; 0 fails at once) changes it.
    static constexpr int EsperaBloqueioPadraoS = 5;
    // Statements kept prepared, most recently used first; the program uses
    // about twenty distinct ones.
    static constexpr int ComandosPreparados = 64;

    // A remote server that stops answering (a hung machine) leaves a client
    // call blocked for good: the client has no time-out for an attachment
    // already made. So for a remote database ("host:path") every client call
    // runs on a thread of the connection's own while the caller waits for it
    // in short steps, letting its own events run meanwhile (user input
    // excluded, so no form click starts more database work). A local file
    // is called directly: the embedded engine cannot freeze from outside.
    struct TEspera {
        // Each step of a wait longer than a moment (about every 50 ms).
        std::function<void()> Passo;
        // Once per call, when it has gone SemRespostaS without an answer;
        // the milliseconds waited so far.
        std::function<void(qint64)> SemResposta;
        // A call told through SemResposta ended after all, after this many ms.
        std::function<void(qint64)> Respondeu;
        // True when the program is ending: the call is given up (see
        // below); the milliseconds waited so far.
        std::function<bool(qint64)> Desiste;
        // Why the call Desiste gave up was given up, after TextoSemResposta()
        // in its error; the program's ending when empty.
        std::function<QString()> MotivoDesistencia;
    };
    static constexpr int SemRespostaS = 30;
    // Given up, a call's attachment is closed on the client's side
    // (fb_cancel_operation's abort, which needs nothing from the server), the
    // blocked call returns and the connection counts as lost; a call still
    // blocked after this long (an attach in progress has no handle to
    // cancel) is left to end on its own.
    static constexpr int EsperaCancelamentoMs = 2000;
    void DefineEspera(TEspera espera, int semRespostaMs = SemRespostaS * 1000);
    // Calls given up and left blocked in the client (an attach, which has no
    // handle to cancel), in this process. The client's exit handlers wait for
    // them: a process that has any ends without them.
    static int ChamadasSoltas();
    // A call is waiting for the server: nothing else may use the connection
    // until it ends.
    bool Ocupada() const { return Ocupada_; }
    // What a given-up call raises (an unreachable server, as for a lost one).
    static QString TextoSemResposta() { return QStringLiteral("o servidor do banco de dados não responde"); }

    explicit TConexao(QObject* dono = nullptr);
    ~TConexao() override;

    // "DataBase" (a file path or host:path), "User_Name", "Password",
    // "EsperaBloqueio". Read on every Abre; changes take effect at the next
    // connect.
    TParametros Params;

    // Connects with the current parameters unless already connected; raises
    // EErro with the client's own text when the database cannot be reached.
    void Abre();
    // Rolls back whatever transaction is still open, then disconnects.
    void Fecha();
    bool Conectado() const;

    // Started and not yet ended transactions: 0 or 1 (they do not nest).
    int TransacoesAtivas() const { return Transacoes_; }
    // The raw client operations behind IniciaTransacao and friends. Inicia
    // connects first when needed and raises when one is already active;
    // Confirma and Cancela raise when none is.
    void Inicia();
    void Confirma();
    void Cancela();

    // The lock wait in force for transactions started from now on, seconds.
    int EsperaBloqueio() const;

    // Every transaction this connection started with the engine since it was
    // made: the program's own and the one a statement takes when none is
    // active. What the shared server sees of the program's work.
    quint64 TransacoesIniciadas() const { return Iniciadas_; }

    // What kind of failure a set of the engine's status codes reports.
    static TNaturezaErro Classifica(const QList<qint64>& codigos);
    // True when the error says the database server cannot be reached (it went
    // away, the network dropped, it refuses connections), as opposed to a
    // database that answered and refused the statement.
    static bool FalhaDeConexao(const EErro& erro) { return erro.Natureza() == TNaturezaErro::Inacessivel; }
    // True when the engine answered but could not read or write its own
    // files (a full or failing disk on the server): the statement may
    // succeed later, unlike a refusal of the row itself.
    static bool FalhaDeArmazenamento(const EErro& erro);
    // A lost connection fails every statement until it is closed and opened
    // again; only a successful connect clears it.
    bool Perdida() const { return Perdida_; }
    // Closes and connects again, whatever the connection reports.
    void Reconecta();

    // One statement with its values in order of its "?" marks, inside the
    // active transaction, or committed on its own when none is active.
    // Connects first when needed. Raises EErro with the engine's text.
    struct TResultado {
        bool RetornaLinhas = false;
        QStringList Campos;
        QList<QMetaType> Tipos;
        QList<QVariantList> Linhas;
        int Afetadas = 0;  // rows inserted, updated or deleted
    };
    TResultado Executa(const QString& sql, const QVariantList& valores);

private:
    struct TCliente;
    class TExecutor;
    [[noreturn]] void Falha(const EErro& erro);
    // Runs `f` where the client is called for this database, and waits.
    void Chama(const std::function<void()>& f);
    void AguardaExecutor();
    [[noreturn]] void DesisteDaChamada();
    bool Remota() const;
    void FechaNoCliente();
    TResultado ExecutaNoCliente(const QString& sql, const QVariantList& valores);
    void IniciaNoCliente(bool somenteLeitura);
    void TerminaNoCliente(bool confirma);

    std::unique_ptr<TCliente> C_;
    int Transacoes_ = 0;
    bool Perdida_ = false;
    quint64 Iniciadas_ = 0;
    std::unique_ptr<TExecutor> Executor_;
    TEspera Espera_;
    int SemRespostaMs_ = SemRespostaS * 1000;
    bool Ocupada_ = false;
    // Set while the connection is being destroyed: no event may run then.
    bool SemEventos_ = false;
};
