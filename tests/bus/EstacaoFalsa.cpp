#include "EstacaoFalsa.h"

#include "Erro.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <pwd.h>
#include <unistd.h>

TEstacaoFalsa::TEstacaoFalsa(QDBusConnection conexao, QObject* pai) : QObject(pai), Conexao_(std::move(conexao))
{
    RegistraTiposBarramento();
    if (!Conexao_.registerObject(Barramento::Caminho, this, QDBusConnection::ExportAllSlots))
        throw EErro(QStringLiteral("objeto não exportado: ") + Conexao_.lastError().message());
    // The object is exported first, so a client that sees the name appear can already call it.
    if (!Conexao_.registerService(Barramento::Servico))
        throw EErro(QStringLiteral("nome não obtido: ") + Conexao_.lastError().message());
    // Starting state, served by Estado until MudaEstado replaces it.
    EstadoAtual = {{QStringLiteral("Status"), QStringLiteral("Procurando...")},
                   {QStringLiteral("Saude"), QString()},
                   {QStringLiteral("Situacao"), QStringLiteral("Coletando")},
                   {QStringLiteral("Coletando"), true}};
}

TEstacaoFalsa::~TEstacaoFalsa()
{
    if (Conexao_.isConnected()) {
        Conexao_.unregisterObject(Barramento::Caminho);
        Conexao_.unregisterService(Barramento::Servico);
    }
}

void TEstacaoFalsa::Linha(const QString& dia, const QString& linha, bool perdida)
{
    // operator[] creates the day's list on first use. The line is kept even when perdida, so
    // LinhasAtividade still serves it.
    QStringList& lista = Linhas[dia];
    lista << linha;
    if (perdida)
        return;
    QDBusMessage s =
        QDBusMessage::createSignal(Barramento::Caminho, Barramento::Interface, QStringLiteral("LinhaAtividade"));
    // The number sent is the line's 1-based position in its day: the third line of a day goes out
    // as 3.
    s << dia << uint(lista.size()) << linha;
    Conexao_.send(s);
}

void TEstacaoFalsa::MudaEstado(const QVariantMap& estado)
{
    // Stored before the signal, so an Estado call made in reaction to it already sees the new map.
    EstadoAtual = estado;
    QDBusMessage s =
        QDBusMessage::createSignal(Barramento::Caminho, Barramento::Interface, QStringLiteral("EstadoMudou"));
    s << estado;
    Conexao_.send(s);
}

void TEstacaoFalsa::Avisa(const QString& texto)
{
    QDBusMessage s = QDBusMessage::createSignal(Barramento::Caminho, Barramento::Interface, QStringLiteral("Aviso"));
    s << texto;
    Conexao_.send(s);
}

QVariantMap TEstacaoFalsa::Estado()
{
    return EstadoAtual;
}

QString TEstacaoFalsa::LinhasAtividade(const QString& dia, uint desde, uint& primeira, QStringList& linhas)
{
    ++PedidosDeLinhas;
    // An empty day means Hoje. The day actually read is returned, so the caller learns which day
    // it was.
    const QString lido = dia.isEmpty() ? Hoje : dia;
    const QStringList& todas = Linhas.value(lido);
    // desde 0 is read as 1. Example: desde 3 gives primeira 3 and lines from index 2, at most
    // Barramento::MaximoLinhasPorChamada of them. Past the end, or for an unknown day, the list is
    // empty while primeira keeps desde.
    primeira = std::max(desde, 1u);
    linhas = todas.mid(qsizetype(primeira) - 1, Barramento::MaximoLinhasPorChamada);
    return lido;
}

bool TEstacaoFalsa::Aplica(const QString& metodo, const QString& operacao, const QVariantList& argumentos)
{
    // Logged before any other check, so dropped, replayed and failed calls all appear here.
    OperacoesRecebidas << operacao;
    // One-shot: the reply is put off and never sent, leaving the caller to its timeout.
    if (SemRespostaProxima) {
        SemRespostaProxima = false;
        setDelayedReply(true);
        return false;
    }
    // A replay is answered from the current message with the stored arguments and is not added to
    // Chamadas again.
    if (Respostas_.contains(operacao)) {
        setDelayedReply(true);
        Conexao_.send(message().createReply(Respostas_.value(operacao)));
        return false;
    }
    // Recorded before the error check, so an operation that fails still shows up in Chamadas.
    Chamadas << TChamada{metodo, operacao, argumentos};
    if (!ErroProximo.isEmpty()) {
        // ErroProximo is consumed by this one call, and the slot's own return value is then not
        // sent.
        sendErrorReply(Barramento::ErroOperacao, ErroProximo);
        ErroProximo.clear();
        return false;
    }
    return true;
}

TListaMapas TEstacaoFalsa::BicosDoConcentrador(const QString& operacao)
{
    if (!Aplica(QStringLiteral("BicosDoConcentrador"), operacao, {}))
        return {};
    // Stored so a retry of this ID gets this list even if Bicos has since changed.
    Respostas_[operacao] = {QVariant::fromValue(ParaMapas(Bicos))};
    return ParaMapas(Bicos);
}

TListaMapas TEstacaoFalsa::BicosComEncerrantes(const QString& operacao)
{
    // Nothing is stored here, so a retry runs again, reads the current Bicos and adds another
    // entry to Chamadas.
    if (!Aplica(QStringLiteral("BicosComEncerrantes"), operacao, {}))
        return {};
    return ParaMapas(Bicos);
}

QVariantMap TEstacaoFalsa::AlteraPrecos(const QString& operacao, const QList<QVariantMap>& precos, bool desfaz)
{
    if (!Aplica(QStringLiteral("AlteraPrecos"), operacao, {QVariant::fromValue(precos), desfaz}))
        return {};
    Respostas_[operacao] = {ParaMapa(ResultadoPrecos)};
    return ParaMapa(ResultadoPrecos);
}

QList<int> TEstacaoFalsa::LeBloqueios(const QString& operacao, const QList<QVariantMap>& bicos)
{
    if (!Aplica(QStringLiteral("LeBloqueios"), operacao, {QVariant::fromValue(bicos)}))
        return {};
    return ParaInteiros(Bloqueios);
}

void TEstacaoFalsa::AplicaBloqueios(const QString& operacao, const QList<QVariantMap>& bicos, const QList<int>& estados)
{
    if (!Aplica(QStringLiteral("AplicaBloqueios"), operacao,
                {QVariant::fromValue(bicos), QVariant::fromValue(estados)}))
        return;
    // An empty argument list: a retry gets an empty reply instead of being applied again.
    Respostas_[operacao] = {};
}

QVariantMap TEstacaoFalsa::LeEncerrante(const QString& operacao, const QString& codConcentrador)
{
    if (!Aplica(QStringLiteral("LeEncerrante"), operacao, {codConcentrador}))
        return {};
    return ParaMapa(Leitura);
}

QVariantMap TEstacaoFalsa::GravaEncerrantes(const QString& operacao, const QList<QVariantMap>& linhas)
{
    if (!Aplica(QStringLiteral("GravaEncerrantes"), operacao, {QVariant::fromValue(linhas)}))
        return {};
    Respostas_[operacao] = {ParaMapa(ResultadoEncerrantes, ProgressoEncerrantes)};
    return ParaMapa(ResultadoEncerrantes, ProgressoEncerrantes);
}

QString TEstacaoFalsa::PerguntaDataHora(const QString& operacao)
{
    if (!Aplica(QStringLiteral("PerguntaDataHora"), operacao, {}))
        return {};
    return RespostaPergunta;
}

QString TEstacaoFalsa::AcertaDataHora(const QString& operacao)
{
    if (!Aplica(QStringLiteral("AcertaDataHora"), operacao, {}))
        return {};
    Respostas_[operacao] = {RespostaRelogio};
    return RespostaRelogio;
}

QString TEstacaoFalsa::CapturaAbastecimento(const QString& operacao, const QString& id)
{
    if (!Aplica(QStringLiteral("CapturaAbastecimento"), operacao, {id}))
        return {};
    Respostas_[operacao] = {RespostaCaptura};
    return RespostaCaptura;
}

// The unit's path, with the "." in its name escaped as _2e, as systemd writes object paths.
const QString TSystemdFalso::CaminhoUnidade = QStringLiteral("/org/freedesktop/systemd1/unit/zentroq_2eservice");

TSystemdFalso::TSystemdFalso(QDBusConnection conexao, QObject* pai) : QObject(pai)
{
    // The manager exports its slots and the unit only its properties. The || chain stops at the
    // first failure, and that failure's error is reported.
    if (!conexao.registerObject(QStringLiteral("/org/freedesktop/systemd1"), this, QDBusConnection::ExportAllSlots)
        || !conexao.registerObject(CaminhoUnidade, &Unidade, QDBusConnection::ExportAllProperties)
        || !conexao.registerService(QStringLiteral("org.freedesktop.systemd1")))
        throw EErro(QStringLiteral("systemd falso: ") + conexao.lastError().message());
}

QDBusObjectPath TSystemdFalso::GetUnit(const QString&)
{
    return QDBusObjectPath(CaminhoUnidade);
}

QString PoliticaSystemdFalso()
{
    // getpwuid gives null when the user has no entry; the numeric uid is then used as the policy's
    // user.
    const passwd* p = ::getpwuid(::geteuid());
    return QStringLiteral(
               "<policy user=\"%1\"><allow own=\"org.freedesktop.systemd1\"/>"
               "<allow send_destination=\"org.freedesktop.systemd1\"/></policy>\n")
        .arg(p ? QString::fromLocal8Bit(p->pw_name) : QString::number(::geteuid()));
}
