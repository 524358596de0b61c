#pragma once
// A window's side of the station on the system bus: follows whether the
// service is there, its state, its activity lines (each once, in order, none
// lost when a signal is) and its notices, and calls its operations. Qt Core
// and D-Bus only.
#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class QDBusServiceWatcher;
class QDBusPendingCallWatcher;

// What a client is given besides its connection.
struct TLigacoesCliente {
    // The longest an operation waits for its reply.
    int TempoLimiteMs = 0;  // 0: Barramento::TempoLimiteOperacaoMs
    // How long a call whose reply was lost waits for the service to
    // come back before it gives up.
    int EsperaVoltaMs = 30000;
    // True once the program is asked to stop: an operation's wait ends.
    std::function<bool()> FimPedido;
};

class TClienteEstacao : public QObject {
    Q_OBJECT
public:
    // `conexao`: the system bus (or a test's own).
    explicit TClienteEstacao(QDBusConnection conexao, TLigacoesCliente ligacoes = {}, QObject* pai = nullptr);
    ~TClienteEstacao() override;

    // Starts following the name; Anexado comes at once when the service is there.
    void Acompanha();
    bool Anexado() const { return Anexado_; }
    QDBusConnection& Conexao() { return Conexao_; }

    // Calls operation `metodo` with a fresh operation ID put before
    // `argumentos` and waits for its reply while events run. An
    // org.zentroq.Estacao.Erro reply raises EErro with its text; so do a
    // time-out, a stop request and a service gone for good. A reply lost
    // because the service went away is asked again with the same ID once the
    // service is back. Returns the reply's arguments.
    QVariantList Chama(const QString& metodo, const QVariantList& argumentos);
    // Ends an operation's wait (the program is ending).
    void Interrompe();

    // Shows everything again: the state, and the day's lines from its first
    // (a window that showed its own lines until now).
    void Recomeca();

    // The day (ddMMyyyy) and the number of the next activity line expected.
    const QString& Dia() const { return Dia_; }
    uint Proxima() const { return Proxima_; }

    static const QString TextoInterrompida;
    static const QString TextoServicoSumiu;
    static const QString TextoSemResposta;

signals:
    // The service owns the name (again): state and lines follow.
    void ServicoAnexado();
    // The service let go of the name (stopped, restarting or crashed).
    void ServicoDesanexado();
    void LinhaNova(const QString& linha);
    void EstadoNovo(const QVariantMap& estado);
    void AvisoNovo(const QString& texto);
    // Interrompe was called: the wait in Chama ends.
    void InterrompeEspera();

private slots:
    void DonoMudou(const QString& nome, const QString& antigo, const QString& novo);
    void RecebeLinha(const QString& dia, uint numero, const QString& linha);
    void RecebeEstado(const QVariantMap& estado);
    void RecebeAviso(const QString& texto);

private:
    void Anexa();
    void Desanexa();
    void BuscaLinhas();
    void PedeEstado();
    void LinhasLidas(QDBusPendingCallWatcher* chamada);
    QDBusMessage Mensagem(const QString& metodo) const;

    QDBusConnection Conexao_;
    TLigacoesCliente L;
    QDBusServiceWatcher* Vigia_ = nullptr;
    bool Anexado_ = false;
    // Bumped at every attachment, detachment and new start: a reply asked
    // for before is stale.
    int Geracao_ = 0;
    // Counts attachments: a call lost with one is sent again to a later one.
    int Anexacoes_ = 0;

    QString Dia_;
    uint Proxima_ = 1;
    bool Buscando_ = false;
    // A line came while the lines were being read: read again afterwards.
    bool Pendente_ = false;
    // A line of another day came: once this day's are read, that day's follow.
    QString DiaSeguinte_;

    QSet<QString> AvisosPassados_;
    bool Interrompido_ = false;
};

// Whether the service owns its name on `conexao`, asked with a bound; false
// without an answer.
bool ServicoNoBarramento(QDBusConnection conexao, int limiteMs = 2000);

// What systemd says of a unit (empty texts when it does not answer, or
// there is no systemd on the bus).
struct TEstadoUnidade {
    QString ActiveState;
    QString SubState;
    // About to run: starting, or waiting out its restart delay.
    bool Iniciando() const
    {
        return ActiveState == QLatin1String("activating") || SubState == QLatin1String("auto-restart");
    }
};
TEstadoUnidade EstadoUnidadeSystemd(QDBusConnection conexao, const QString& unidade, int limiteMs = 2000);
