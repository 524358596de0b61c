/*
 * This is the client side of the station on the bus: it follows the service, mirrors its activity
 * lines and state as Qt signals, and runs blocking operation calls. Acompanha starts it by
 * watching the service name and subscribing to three signals; each time the name gains an owner,
 * Anexa asks for the state and fetches lines from where the client stood. Lines come either by
 * numbered signal or by a LinhasAtividade fetch, and both advance one cursor (day and next
 * number), so each line is emitted once and in order. Geracao_ rises on every attach, restart and
 * detach, so late replies are dropped. Chama sends one operation and retries it, with the same ID,
 * across a service restart.
 */
#include "ClienteEstacao.h"

#include "Barramento.h"
#include "Erro.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUuid>

#include <memory>

const QString TClienteEstacao::TextoInterrompida =
    QStringLiteral("Operação interrompida: o programa está sendo encerrado");
const QString TClienteEstacao::TextoServicoSumiu =
    QStringLiteral("O serviço Zentroq parou antes de responder e não voltou; a operação pode não ter sido feita");
const QString TClienteEstacao::TextoSemResposta = QStringLiteral("O serviço Zentroq não respondeu a tempo");

namespace {
// Errors that say the reply was lost with the service, not refused by it.
bool RespostaPerdida(const QString& erro)
{
    // These names mean no answer came or the peer was gone; Chama retries them after the next
    // attachment rather than reporting a refusal.
    return erro == QLatin1String("org.freedesktop.DBus.Error.NoReply")
           || erro == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
           || erro == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
           || erro == QLatin1String("org.freedesktop.DBus.Error.Disconnected")
           || erro == QLatin1String("org.freedesktop.DBus.Error.UnknownObject");
}
}  // namespace

TClienteEstacao::TClienteEstacao(QDBusConnection conexao, TLigacoesCliente ligacoes, QObject* pai)
    : QObject(pai), Conexao_(std::move(conexao)), L(std::move(ligacoes))
{
    // A zero or negative timeout falls back to the interface's default.
    if (L.TempoLimiteMs <= 0)
        L.TempoLimiteMs = Barramento::TempoLimiteOperacaoMs;
    RegistraTiposBarramento();
}

TClienteEstacao::~TClienteEstacao()
{
    // Removes the three subscriptions Acompanha made; the arguments repeat those of the connect
    // calls so that each match is found.
    Conexao_.disconnect(Barramento::Servico, Barramento::Caminho, Barramento::Interface,
                        QStringLiteral("LinhaAtividade"), this, SLOT(RecebeLinha(QString, uint, QString)));
    Conexao_.disconnect(Barramento::Servico, Barramento::Caminho, Barramento::Interface, QStringLiteral("EstadoMudou"),
                        this, SLOT(RecebeEstado(QVariantMap)));
    Conexao_.disconnect(Barramento::Servico, Barramento::Caminho, Barramento::Interface, QStringLiteral("Aviso"), this,
                        SLOT(RecebeAviso(QString)));
}

void TClienteEstacao::Acompanha()
{
    // Runs once: a second call, once the watcher exists, or any call on a closed connection, does
    // nothing.
    if (Vigia_ || !Conexao_.isConnected())
        return;
    Vigia_ = new QDBusServiceWatcher(Barramento::Servico, Conexao_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(Vigia_, &QDBusServiceWatcher::serviceOwnerChanged, this, &TClienteEstacao::DonoMudou);
    Conexao_.connect(Barramento::Servico, Barramento::Caminho, Barramento::Interface, QStringLiteral("LinhaAtividade"),
                     this, SLOT(RecebeLinha(QString, uint, QString)));
    Conexao_.connect(Barramento::Servico, Barramento::Caminho, Barramento::Interface, QStringLiteral("EstadoMudou"),
                     this, SLOT(RecebeEstado(QVariantMap)));
    Conexao_.connect(Barramento::Servico, Barramento::Caminho, Barramento::Interface, QStringLiteral("Aviso"), this,
                     SLOT(RecebeAviso(QString)));
    // The watcher reports only changes, so a service already on the bus is attached here directly.
    if (ServicoNoBarramento(Conexao_))
        Anexa();
}

void TClienteEstacao::DonoMudou(const QString&, const QString& antigo, const QString& novo)
{
    // An owner passing straight to another detaches and then attaches, so a restarted service gets
    // a fresh state request and line fetch; a new owner that is empty means detach only.
    if (!antigo.isEmpty() && Anexado_)
        Desanexa();
    if (!novo.isEmpty())
        Anexa();
}

void TClienteEstacao::Anexa()
{
    // Ignoring the call while attached keeps a repeated owner report from resetting the cursor or
    // the generation.
    if (Anexado_)
        return;
    Anexado_ = true;
    // Geracao_ makes replies still in flight stale; Anexacoes_ counts attachments for Chama's
    // retry rule.
    ++Geracao_;
    ++Anexacoes_;
    // A service that came back may have the same thing to say again.
    AvisosPassados_.clear();
    // ServicoAnexado also ends the wait of a Chama that is waiting for the service to return.
    emit ServicoAnexado();
    PedeEstado();
    // From where the window was: nothing shown twice, nothing skipped.
    BuscaLinhas();
}

void TClienteEstacao::Recomeca()
{
    if (!Anexado_)
        return;
    // Replies to what was asked before are stale now.
    ++Geracao_;
    Buscando_ = false;
    Pendente_ = false;
    Dia_.clear();
    DiaSeguinte_.clear();
    Proxima_ = 1;
    PedeEstado();
    BuscaLinhas();
}

void TClienteEstacao::PedeEstado()
{
    // Captures the generation at send time; a reply that arrives after an attach, restart or
    // detach carries an older number and is ignored.
    const int geracao = Geracao_;
    auto* chamada = new QDBusPendingCallWatcher(Conexao_.asyncCall(Mensagem(QStringLiteral("Estado"))), this);
    connect(chamada, &QDBusPendingCallWatcher::finished, this, [this, geracao](QDBusPendingCallWatcher* c) {
        // The watcher is deleted later because it is still emitting finished at this point.
        c->deleteLater();
        QDBusPendingReply<QVariantMap> r = *c;
        if (geracao == Geracao_ && r.isValid())
            emit EstadoNovo(r.value());
    });
}

void TClienteEstacao::Desanexa()
{
    Anexado_ = false;
    // Bumping the generation orphans any fetch in flight, and clearing Buscando_ lets the next
    // attachment fetch at once.
    ++Geracao_;
    Buscando_ = false;
    Pendente_ = false;
    emit ServicoDesanexado();
}

QDBusMessage TClienteEstacao::Mensagem(const QString& metodo) const
{
    return QDBusMessage::createMethodCall(Barramento::Servico, Barramento::Caminho, Barramento::Interface, metodo);
}

void TClienteEstacao::BuscaLinhas()
{
    if (!Anexado_)
        return;
    // Only one fetch runs at a time; a request made during one is kept in Pendente_ and run when
    // that fetch ends.
    if (Buscando_) {
        Pendente_ = true;
        return;
    }
    Buscando_ = true;
    Pendente_ = false;
    QDBusMessage m = Mensagem(QStringLiteral("LinhasAtividade"));
    // The arguments are the cursor's day and its next number; after Recomeca the day is empty, and
    // LinhasLidas then takes the day of the reply.
    m << Dia_ << Proxima_;
    const int geracao = Geracao_;
    auto* chamada = new QDBusPendingCallWatcher(Conexao_.asyncCall(m), this);
    connect(chamada, &QDBusPendingCallWatcher::finished, this, [this, geracao](QDBusPendingCallWatcher* c) {
        c->deleteLater();
        if (geracao == Geracao_)
            LinhasLidas(c);
    });
}

void TClienteEstacao::LinhasLidas(QDBusPendingCallWatcher* chamada)
{
    // Cleared first, so every return below leaves room for the next fetch.
    Buscando_ = false;
    QDBusPendingReply<QString, uint, QStringList> r = *chamada;
    // Asked again at the next line's signal, which will show a gap.
    if (!r.isValid())
        return;
    const QString diaLido = r.argumentAt<0>();
    const uint primeira = r.argumentAt<1>();
    const QStringList linhas = r.argumentAt<2>();
    // A reply for another day than the cursor's restarts the numbering at 1 before the lines are
    // placed.
    if (Dia_.isEmpty() || diaLido != Dia_) {
        Dia_ = diaLido;
        Proxima_ = 1;
    }
    // Lines before `primeira` the service can no longer give.
    if (primeira > Proxima_)
        Proxima_ = primeira;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const uint numero = primeira + uint(i);
        if (numero < Proxima_)
            continue;
        Proxima_ = numero + 1;
        emit LinhaNova(linhas[i]);
    }
    // A full batch may mean more lines remain, so the next fetch starts from the new Proxima_
    // before anything else.
    if (linhas.size() >= Barramento::MaximoLinhasPorChamada) {
        BuscaLinhas();
        return;
    }
    // This day's lines are all here: the next day's follow from its first.
    if (!DiaSeguinte_.isEmpty() && DiaSeguinte_ != Dia_) {
        Dia_ = DiaSeguinte_;
        Proxima_ = 1;
        DiaSeguinte_.clear();
        BuscaLinhas();
        return;
    }
    // Clearing here also discards a next day that turned out equal to the current one.
    DiaSeguinte_.clear();
    if (Pendente_)
        BuscaLinhas();
}

void TClienteEstacao::RecebeLinha(const QString& dia, uint numero, const QString& linha)
{
    if (!Anexado_)
        return;
    if (!Dia_.isEmpty() && dia != Dia_) {
        // A new day: whatever is left of the old one first.
        DiaSeguinte_ = dia;
        BuscaLinhas();
        return;
    }
    // During a fetch, or before any fetch has given a day, the line is left for a later fetch to
    // bring.
    if (Buscando_ || Dia_.isEmpty()) {
        Pendente_ = true;
        return;
    }
    // A duplicate line, or one that a fetch already brought, is dropped.
    if (numero < Proxima_)
        return;
    if (numero == Proxima_) {
        ++Proxima_;
        emit LinhaNova(linha);
        return;
    }
    BuscaLinhas();
}

void TClienteEstacao::RecebeEstado(const QVariantMap& estado)
{
    if (Anexado_)
        emit EstadoNovo(estado);
}

void TClienteEstacao::RecebeAviso(const QString& texto)
{
    // Each text is shown once per attachment, since Anexa clears the set; once the set reaches 256
    // texts it is emptied whole, so older texts can show again.
    if (AvisosPassados_.contains(texto))
        return;
    // Bounded: a service that keeps finding new things to say cannot grow this.
    if (AvisosPassados_.size() >= 256)
        AvisosPassados_.clear();
    AvisosPassados_.insert(texto);
    emit AvisoNovo(texto);
}

void TClienteEstacao::Interrompe()
{
    // The flag is never reset here; every wait Chama is in ends, and every later check throws.
    Interrompido_ = true;
    emit InterrompeEspera();
}

QVariantList TClienteEstacao::Chama(const QString& metodo, const QVariantList& argumentos)
{
    // The same ID on every try: the service answers a retry from what it did.
    const QString operacao = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusMessage m = Mensagem(metodo);
    // The operation ID goes first, ahead of the operation's own arguments.
    m.setArguments(QVariantList{operacao} + argumentos);
    // Either this client's own flag or the caller's FimPedido callback stops the operation.
    auto interrompido = [this] { return Interrompido_ || (L.FimPedido && L.FimPedido()); };
    // The attachment a retry must come after; -1: the present one will do.
    int esperaDepoisDe = -1;
    for (;;) {
        if (interrompido())
            throw EErro(TextoInterrompida);
        // Waits up to EsperaVoltaMs when detached, or when a retry needs an attachment newer than
        // the one that lost the call.
        if (!Anexado_ || (esperaDepoisDe >= 0 && Anexacoes_ <= esperaDepoisDe)) {
            QEventLoop laco;
            QTimer limite;
            limite.setSingleShot(true);
            connect(&limite, &QTimer::timeout, &laco, &QEventLoop::quit);
            connect(this, &TClienteEstacao::ServicoAnexado, &laco, &QEventLoop::quit);
            connect(this, &TClienteEstacao::InterrompeEspera, &laco, &QEventLoop::quit);
            limite.start(L.EsperaVoltaMs);
            laco.exec(QEventLoop::ExcludeUserInputEvents);
            if (interrompido())
                throw EErro(TextoInterrompida);
            if (!Anexado_ || (esperaDepoisDe >= 0 && Anexacoes_ <= esperaDepoisDe)) {
                // The loop also ends when the program leaves its own.
                if (limite.isActive())
                    throw EErro(TextoInterrompida);
                // The timer expired without the service returning.
                throw EErro(TextoServicoSumiu);
            }
        }
        // The attachment count at send time; comparing it later tells whether the service changed
        // while the call was out.
        const int geracao = Anexacoes_;
        QDBusPendingCall chamada = Conexao_.asyncCall(m, L.TempoLimiteMs);
        QDBusPendingCallWatcher vigia(chamada);
        QElapsedTimer relogio;
        relogio.start();
        // A reply already at hand skips the loop.
        if (!chamada.isFinished()) {
            QEventLoop laco;
            connect(&vigia, &QDBusPendingCallWatcher::finished, &laco, &QEventLoop::quit);
            connect(this, &TClienteEstacao::ServicoDesanexado, &laco, &QEventLoop::quit);
            connect(this, &TClienteEstacao::InterrompeEspera, &laco, &QEventLoop::quit);
            // The window paints and follows the service meanwhile, but takes
            // no click or key: the operator waits as for an operation in
            // this program, and no second form opens under the first.
            laco.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (interrompido())
            throw EErro(TextoInterrompida);
        if (!chamada.isFinished()) {
            // An unfinished call on the same attachment means the loop ended for neither a reply
            // nor a detachment.
            if (Anexado_ && geracao == Anexacoes_)
                throw EErro(TextoInterrompida);  // the program left its event loop
            // The service went away with the call: asked again of the next one.
            esperaDepoisDe = geracao;
            continue;
        }
        const QDBusMessage r = chamada.reply();
        if (r.type() != QDBusMessage::ErrorMessage)
            return r.arguments();
        if (r.errorName() == Barramento::ErroOperacao)
            throw EErro(r.errorMessage());
        // A NoReply within 100 ms of the full limit is this client's own timeout, e.g. one after
        // 299,950 ms of a 300,000 ms limit; an earlier NoReply counts as lost with the service and
        // is retried.
        if (r.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
            && relogio.elapsed() >= L.TempoLimiteMs - 100)
            throw EErro(TextoSemResposta);
        if (RespostaPerdida(r.errorName())) {
            esperaDepoisDe = geracao;
            continue;
        }
        // Any other bus error is reported with the bus's own message.
        throw EErro(QStringLiteral("Erro ao falar com o serviço Zentroq: ") + r.errorMessage());
    }
}

// Asks the bus daemon whether the service name has an owner, blocking for up to limiteMs; an error
// or an empty reply counts as absent.
bool ServicoNoBarramento(QDBusConnection conexao, int limiteMs)
{
    if (!conexao.isConnected())
        return false;
    QDBusMessage m =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    m << Barramento::Servico;
    const QDBusMessage r = conexao.call(m, QDBus::Block, limiteMs);
    return r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty() && r.arguments().first().toBool();
}

// Reads a systemd unit's ActiveState and SubState through systemd's bus interface. A closed
// connection or a unit path that cannot be had leaves both empty, and each failed property read
// leaves its own field empty.
TEstadoUnidade EstadoUnidadeSystemd(QDBusConnection conexao, const QString& unidade, int limiteMs)
{
    TEstadoUnidade estado;
    if (!conexao.isConnected())
        return estado;
    const QString systemd = QStringLiteral("org.freedesktop.systemd1");
    auto chama = [&](const QString& caminho, const QString& interface, const QString& metodo,
                     const QVariantList& argumentos) {
        QDBusMessage m = QDBusMessage::createMethodCall(systemd, caminho, interface, metodo);
        m.setArguments(argumentos);
        // No activation: a bus without systemd must answer at once.
        m.setAutoStartService(false);
        return conexao.call(m, QDBus::Block, limiteMs);
    };
    const QString gerente = QStringLiteral("org.freedesktop.systemd1.Manager");
    QDBusMessage r = chama(QStringLiteral("/org/freedesktop/systemd1"), gerente, QStringLiteral("GetUnit"), {unidade});
    // GetUnit fails for a unit that is not loaded; LoadUnit then yields its path so its state can
    // still be read.
    if (r.type() != QDBusMessage::ReplyMessage)
        r = chama(QStringLiteral("/org/freedesktop/systemd1"), gerente, QStringLiteral("LoadUnit"), {unidade});
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
        return estado;
    const QString caminho = qvariant_cast<QDBusObjectPath>(r.arguments().first()).path();
    if (caminho.isEmpty())
        return estado;
    auto propriedade = [&](const QString& nome) {
        const QDBusMessage p = chama(caminho, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                     {QStringLiteral("org.freedesktop.systemd1.Unit"), nome});
        if (p.type() != QDBusMessage::ReplyMessage || p.arguments().isEmpty())
            return QString();
        // Properties.Get returns the value wrapped in a variant, which is unwrapped here.
        return qvariant_cast<QDBusVariant>(p.arguments().first()).variant().toString();
    };
    estado.ActiveState = propriedade(QStringLiteral("ActiveState"));
    estado.SubState = propriedade(QStringLiteral("SubState"));
    return estado;
}
