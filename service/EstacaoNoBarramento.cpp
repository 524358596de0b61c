#include "EstacaoNoBarramento.h"

#include "Aquisicao.h"
#include "Argumentos.h"
#include "Erro.h"
#include "OperacoesDoNucleo.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <sys/stat.h>

namespace {
constexpr int OperacaoMaxima = 64;

// An operation that never ran because the core is not collecting: its ID
// is not remembered, so the caller's retry with it runs once it can.
struct ENaoAplicada : EErro {
    using EErro::EErro;
};

// How the object is offered: its slots are the interface's methods, its
// signals and properties the interface's own.
constexpr QDBusConnection::RegisterOptions Exporta =
    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties;

QString SemFimDeLinha(QByteArray linha)
{
    while (linha.endsWith('\n') || linha.endsWith('\r')) linha.chop(1);
    return QString::fromUtf8(linha);
}

// The lines a day's file holds (none when it does not exist), and its last.
uint ContaLinhas(const QString& arquivo, QByteArray* ultima = nullptr)
{
    uint linhas = 0;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    while (!f.atEnd()) {
        const QByteArray linha = f.readLine();
        if (linha.isEmpty())
            break;
        ++linhas;
        if (ultima)
            *ultima = linha;
    }
    return linhas;
}
}  // namespace

TEstacaoNoBarramento::TEstacaoNoBarramento(TLigacoes ligacoes, QObject* pai)
    : QObject(pai), L(std::move(ligacoes)), Logs_(L.PastaLogs, L.Formatos, *L.Relogio), Conexao_(QString())
{
    RegistraTiposBarramento();
    Estado_.Status = QStringLiteral("Iniciando");
    Estado_.Situacao = QStringLiteral("Iniciando");
    Vigia_.setInterval(IntervaloNovaTentativaMs);
    connect(&Vigia_, &QTimer::timeout, this, &TEstacaoNoBarramento::Vigia);
    Anuncio_.setSingleShot(true);
    connect(&Anuncio_, &QTimer::timeout, this, &TEstacaoNoBarramento::AnunciaEstado);
}

TEstacaoNoBarramento::~TEstacaoNoBarramento()
{
    if (!NomeConexao_.isEmpty()) {
        Conexao_.unregisterService(Barramento::Servico);
        Conexao_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(NomeConexao_);
    }
}

// ---- The bus's life ----

void TEstacaoNoBarramento::Oferece()
{
    Conecta();
    Vigia_.start();
}

bool TEstacaoNoBarramento::Conecta()
{
    // A connection name of its own each time: Qt keeps a dead connection
    // under its old name, and would hand it back.
    NomeConexao_ = QStringLiteral("zentroq-servico-%1").arg(++Geracao_);
    QDBusConnection c = QDBusConnection::connectToBus(QDBusConnection::SystemBus, NomeConexao_);
    QString motivo;
    if (!c.isConnected())
        motivo = c.lastError().message();
    else if (!c.registerObject(Barramento::Caminho, this, Exporta))
        motivo = QStringLiteral("o objeto %1 não pôde ser registrado").arg(Barramento::Caminho);
    else if (!c.registerService(Barramento::Servico)) {
        const QDBusError erro = c.lastError();
        motivo = QStringLiteral("o nome %1 foi recusado: %2").arg(Barramento::Servico, erro.message());
    }
    if (!motivo.isEmpty()) {
        c.unregisterObject(Barramento::Caminho);
        QDBusConnection::disconnectFromBus(NomeConexao_);
        NomeConexao_.clear();
        FalhaBarramento(motivo);
        return false;
    }
    Conexao_ = c;
    NoBarramento_ = true;
    if (FalhaDita_) {
        FalhaDita_ = false;
        if (L.Registra)
            L.Registra(QStringLiteral("[serviço] De volta ao barramento do sistema como %1").arg(Barramento::Servico));
    }
    // Whoever attaches now reads the state as it is, and is told of it again.
    Anunciado_.clear();
    Muda();
    return true;
}

void TEstacaoNoBarramento::FalhaBarramento(const QString& motivo)
{
    NoBarramento_ = false;
    if (FalhaDita_)
        return;
    FalhaDita_ = true;
    if (L.Registra)
        L.Registra(QStringLiteral("[serviço] Sem o barramento do sistema (%1): a coleta continua; nova tentativa "
                                  "a cada %2 segundos")
                       .arg(motivo.isEmpty() ? QStringLiteral("sem resposta") : motivo)
                       .arg(IntervaloNovaTentativaMs / 1000));
}

void TEstacaoNoBarramento::Vigia()
{
    if (NoBarramento_ && Conexao_.isConnected())
        return;
    if (NoBarramento_) {
        // The bus went away (a restart of the daemon): this connection is
        // dead for good, whatever comes back.
        Conexao_.unregisterObject(Barramento::Caminho);
        Conexao_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(NomeConexao_);
        NomeConexao_.clear();
        FalhaBarramento(QStringLiteral("a conexão caiu"));
    }
    Conecta();
}

// ---- The core ----

void TEstacaoNoBarramento::DefineNucleo(TAquisicao* nucleo, TOperacoesDoNucleo* operacoes)
{
    Nucleo_ = nucleo;
    Operacoes_ = operacoes;
    if (Nucleo_)
        connect(Nucleo_->LeConcentrador, &QTimer::timeout, this, &TEstacaoNoBarramento::Muda);
}

void TEstacaoNoBarramento::Pronta()
{
    Pronta_ = true;
    // The lines already in today's file (another program's before the
    // hand-over included) are counted once; after that each new line is
    // one more, and a new day starts a new count.
    DiaLinhas_ = DiaDeHoje();
    QByteArray ultima;
    NumeroLinha_ = ContaLinhas(ArquivoDoDia(DiaLinhas_), &ultima);
    if (UltimaLinha_.isEmpty() && NumeroLinha_ > 0)
        UltimaLinha_ = SemFimDeLinha(ultima);
    Muda();
}

void TEstacaoNoBarramento::MudouEstado(const TEstado& estado)
{
    Estado_ = estado;
    Muda();
}

void TEstacaoNoBarramento::NovaLinha(const QString& linha)
{
    const QString dia = DiaDeHoje();
    if (dia != DiaLinhas_ || !Pronta_) {
        // A new day's file, which has this line already.
        DiaLinhas_ = dia;
        NumeroLinha_ = qMax<uint>(ContaLinhas(ArquivoDoDia(dia)), 1);
    } else
        ++NumeroLinha_;
    UltimaLinha_ = linha;
    emit LinhaAtividade(dia, NumeroLinha_, linha);
    Muda();
}

void TEstacaoNoBarramento::NovoAviso(const QString& texto)
{
    emit Aviso(texto);
}

// ---- The state ----

uint TEstacaoNoBarramento::Retidos() const
{
    return Nucleo_ ? uint(qMax(0, Nucleo_->Retidos())) : 0;
}

uint TEstacaoNoBarramento::EmQuarentena() const
{
    if (!Nucleo_)
        return 0;
    struct stat s {};
    if (::stat(QFile::encodeName(Nucleo_->ArquivoQuarentena()).constData(), &s) != 0) {
        Quarentena_ = TContagem{};
        return 0;
    }
    const qint64 mudou = qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    TContagem& q = Quarentena_;
    if (q.Existe && q.Inode == quint64(s.st_ino) && q.Tamanho == qint64(s.st_size) && q.Mudou == mudou)
        return q.Linhas;
    // Lines are only appended to the file in place; a replay rewrites it
    // under another name and renames it over (a new inode).
    const bool acrescido = q.Existe && q.Inode == quint64(s.st_ino) && qint64(s.st_size) >= q.Tamanho;
    QFile f(Nucleo_->ArquivoQuarentena());
    if (!f.open(QIODevice::ReadOnly))
        return q.Linhas;
    qint64 desde = acrescido ? q.Tamanho : 0;
    uint linhas = acrescido ? q.Linhas : 0;
    if (!f.seek(desde))
        return q.Linhas;
    qint64 lido = desde;
    while (lido < qint64(s.st_size)) {
        const QByteArray bloco = f.read(qMin<qint64>(1 << 16, qint64(s.st_size) - lido));
        if (bloco.isEmpty())
            break;
        linhas += uint(bloco.count('\n'));
        lido += bloco.size();
    }
    q.Existe = true;
    q.Inode = quint64(s.st_ino);
    q.Tamanho = lido;
    q.Mudou = mudou;
    q.Linhas = linhas;
    return linhas;
}

uint TEstacaoNoBarramento::QuebrasEncerrante() const
{
    return Nucleo_ ? uint(qMax(0, Nucleo_->QuebrasEncerranteHoje())) : 0;
}

bool TEstacaoNoBarramento::Coletando() const
{
    // Not the polling timer itself: it stands still during each tick (which
    // lets the bus be answered) and while an operation holds polling off.
    return Pronta_ && Nucleo_ && !Nucleo_->FimSolicitado() && Nucleo_->Concentrador;
}

QString TEstacaoNoBarramento::Versao() const
{
    return TextoVersao().trimmed();
}

QVariantMap TEstacaoNoBarramento::Estado()
{
    return {
        {QStringLiteral("Status"), Status()},
        {QStringLiteral("Saude"), Saude()},
        {QStringLiteral("Situacao"), Situacao()},
        {QStringLiteral("UltimoAbastecimento"), UltimoAbastecimento()},
        {QStringLiteral("Retidos"), Retidos()},
        {QStringLiteral("EmQuarentena"), EmQuarentena()},
        {QStringLiteral("QuebrasEncerrante"), QuebrasEncerrante()},
        {QStringLiteral("Coletando"), Coletando()},
        {QStringLiteral("Versao"), Versao()},
    };
}

void TEstacaoNoBarramento::Muda()
{
    // A busy station changes something every tick: at most one
    // announcement an interval, of the state at its end.
    if (Anuncio_.isActive())
        return;
    const qint64 passou = DesdeAnuncio_.isValid() ? DesdeAnuncio_.elapsed() : IntervaloEstadoMs;
    Anuncio_.start(int(qMax<qint64>(0, IntervaloEstadoMs - passou)));
}

void TEstacaoNoBarramento::AnunciaEstado()
{
    if (!NoBarramento_)
        return;
    const QVariantMap estado = Estado();
    if (estado == Anunciado_)
        return;
    QVariantMap mudou;
    for (auto it = estado.cbegin(); it != estado.cend(); ++it)
        if (Anunciado_.value(it.key()) != it.value())
            mudou.insert(it.key(), it.value());
    Anunciado_ = estado;
    DesdeAnuncio_.start();
    emit EstadoMudou(estado);
    QDBusMessage m = QDBusMessage::createSignal(Barramento::Caminho, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                QStringLiteral("PropertiesChanged"));
    m << Barramento::Interface << mudou << QStringList();
    Conexao_.send(m);
}

// ---- The activity lines ----

QString TEstacaoNoBarramento::DiaDeHoje() const
{
    return Logs_.DiaDoLog();
}

QString TEstacaoNoBarramento::ArquivoDoDia(const QString& dia) const
{
    return Logs_.ArquivoLogDoDia(dia);
}

QString TEstacaoNoBarramento::LinhasAtividade(const QString& diaPedido, uint desde, uint& primeira, QStringList& linhas)
{
    // The day names a file in the logs folder and nothing else.
    static const QRegularExpression diaValido(QStringLiteral("^[0-9][0-9.-]{0,15}$"));
    const QString dia = diaPedido.isEmpty() ? DiaDeHoje() : diaPedido;
    if (!diaValido.match(dia).hasMatch()) {
        if (calledFromDBus())
            sendErrorReply(Barramento::ErroOperacao, QStringLiteral("Dia inválido: '%1'").arg(diaPedido));
        return QString();
    }
    primeira = qMax<uint>(desde, 1);
    linhas.clear();
    QFile f(ArquivoDoDia(dia));
    if (!f.open(QIODevice::ReadOnly))
        return dia;  // no line that day (yet)
    uint numero = 0;
    while (!f.atEnd() && linhas.size() < Barramento::MaximoLinhasPorChamada) {
        const QByteArray linha = f.readLine();
        if (linha.isEmpty())
            break;
        // A line still being written has no end yet: it comes with its signal.
        if (!linha.endsWith('\n'))
            break;
        if (++numero >= primeira)
            linhas << SemFimDeLinha(linha);
    }
    return dia;
}

// ---- The operations ----

TOperacoes TEstacaoNoBarramento::OperacoesProntas() const
{
    if (!Pronta_ || !Nucleo_ || !Operacoes_ || !Nucleo_->Concentrador)
        throw ENaoAplicada(QStringLiteral("O serviço ainda não está coletando: tente novamente em instantes"));
    if (Nucleo_->FimSolicitado())
        throw ENaoAplicada(QStringLiteral("O serviço está sendo encerrado"));
    return TOperacoes(Operacoes_->Contexto());
}

void TEstacaoNoBarramento::Enfileira(const QString& operacao, std::function<QVariantList()> executa)
{
    if (!calledFromDBus())
        return;
    setDelayedReply(true);
    const QDBusMessage chamada = message();
    if (operacao.trimmed().isEmpty() || operacao.size() > OperacaoMaxima) {
        Responde(chamada,
                 {true,
                  QStringLiteral("ID de operação inválido: use um texto de 1 a %1 caracteres").arg(OperacaoMaxima),
                  {}});
        return;
    }
    // The same ID to another operation is another operation.
    const QString chave = chamada.member() + QChar('\n') + operacao;
    if (const auto lembrada = Lembradas_.constFind(chave); lembrada != Lembradas_.cend()) {
        Responde(chamada, *lembrada);
        return;
    }
    if (const auto esperando = Esperando_.find(chave); esperando != Esperando_.end()) {
        esperando->append(chamada);
        return;
    }
    Esperando_.insert(chave, {chamada});
    Fila_.push_back({chave, std::move(executa)});
    if (!Executando_)
        QTimer::singleShot(0, this, &TEstacaoNoBarramento::Processa);
}

void TEstacaoNoBarramento::Processa()
{
    // An operation that waits for the database lets the event loop run: a
    // call arriving meanwhile joins the queue and is taken from here.
    if (Executando_)
        return;
    Executando_ = true;
    while (!Fila_.empty()) {
        TChamada chamada = std::move(Fila_.front());
        Fila_.pop_front();
        TResposta r;
        bool aplicada = true;
        try {
            r.Valores = chamada.Executa();
        } catch (const ENaoAplicada& e) {
            r.Erro = true;
            r.Texto = e.Mensagem();
            aplicada = false;
        } catch (const std::exception& e) {
            r.Erro = true;
            r.Texto = Mensagem(e);
        }
        if (aplicada)
            Lembra(chamada.Chave, r);
        for (const QDBusMessage& m : Esperando_.take(chamada.Chave)) Responde(m, r);
    }
    Executando_ = false;
}

void TEstacaoNoBarramento::Lembra(const QString& chave, const TResposta& resposta)
{
    Lembradas_.insert(chave, resposta);
    OrdemLembradas_.enqueue(chave);
    while (OrdemLembradas_.size() > Barramento::OperacoesLembradas) Lembradas_.remove(OrdemLembradas_.dequeue());
}

void TEstacaoNoBarramento::Responde(const QDBusMessage& chamada, const TResposta& resposta)
{
    // A call that came over a connection since lost cannot be answered;
    // its caller asks again with the same ID and gets the remembered reply.
    if (!NoBarramento_)
        return;
    Conexao_.send(resposta.Erro ? chamada.createErrorReply(Barramento::ErroOperacao, resposta.Texto)
                                : chamada.createReply(resposta.Valores));
}

TListaMapas TEstacaoNoBarramento::BicosDoConcentrador(const QString& operacao)
{
    Enfileira(operacao, [this] {
        return QVariantList{QVariant::fromValue(ParaMapas(OperacoesProntas().BicosDoConcentrador()))};
    });
    return {};
}

TListaMapas TEstacaoNoBarramento::BicosComEncerrantes(const QString& operacao)
{
    Enfileira(operacao, [this] {
        return QVariantList{QVariant::fromValue(ParaMapas(OperacoesProntas().BicosComEncerrantes()))};
    });
    return {};
}

QVariantMap TEstacaoNoBarramento::AlteraPrecos(const QString& operacao, const QList<QVariantMap>& precos, bool desfaz)
{
    Enfileira(operacao, [this, precos, desfaz] {
        // The window shows the per-row outcome once the reply is there:
        // nothing runs between the last row and the commit.
        const TResultadoPrecos r = OperacoesProntas().AlteraPrecos(DosMapas<TPrecoNovo>(precos, PrecoDoMapa), desfaz);
        return QVariantList{ParaMapa(r)};
    });
    return {};
}

QList<int> TEstacaoNoBarramento::LeBloqueios(const QString& operacao, const QList<QVariantMap>& bicos)
{
    Enfileira(operacao, [this, bicos] {
        return QVariantList{
            QVariant::fromValue(ParaInteiros(OperacoesProntas().LeBloqueios(DosMapas<TBico>(bicos, BicoDoMapa))))};
    });
    return {};
}

void TEstacaoNoBarramento::AplicaBloqueios(const QString& operacao, const QList<QVariantMap>& bicos,
                                           const QList<int>& estados)
{
    Enfileira(operacao, [this, bicos, estados] {
        // One state per nozzle: a list that does not pair up is the
        // caller's mistake, not a partial block.
        if (bicos.size() != estados.size())
            throw EErro(QStringLiteral("A lista de estados (%1) não corresponde à lista de bicos (%2)")
                            .arg(estados.size())
                            .arg(bicos.size()));
        const QList<TBloqueio> lista = BloqueiosDosInteiros(estados);
        OperacoesProntas().AplicaBloqueios(DosMapas<TBico>(bicos, BicoDoMapa), lista);
        return QVariantList{};
    });
}

QVariantMap TEstacaoNoBarramento::LeEncerrante(const QString& operacao, const QString& codConcentrador)
{
    Enfileira(operacao, [this, codConcentrador] {
        return QVariantList{ParaMapa(OperacoesProntas().LeEncerrante(codConcentrador))};
    });
    return {};
}

QVariantMap TEstacaoNoBarramento::GravaEncerrantes(const QString& operacao, const QList<QVariantMap>& linhas)
{
    Enfileira(operacao, [this, linhas] {
        QStringList progresso;
        const TResultadoEncerrantes r =
            OperacoesProntas().GravaEncerrantes(DosMapas<TEncerranteNovo>(linhas, EncerranteDoMapa),
                                                [&progresso](const QString& texto) { progresso << texto; });
        return QVariantList{ParaMapa(r, progresso)};
    });
    return {};
}

QString TEstacaoNoBarramento::PerguntaDataHora(const QString& operacao)
{
    Enfileira(operacao, [this] { return QVariantList{OperacoesProntas().PerguntaDataHora()}; });
    return {};
}

QString TEstacaoNoBarramento::AcertaDataHora(const QString& operacao)
{
    Enfileira(operacao, [this] {
        const QString mensagem = OperacoesProntas().AcertaDataHora();
        // The window's program closes here, and its next start finds the
        // concentrator's link anew: the service does that without ending.
        if (ReiniciaConcentrador)
            ReiniciaConcentrador();
        return QVariantList{mensagem};
    });
    return {};
}

QString TEstacaoNoBarramento::CapturaAbastecimento(const QString& operacao, const QString& id)
{
    Enfileira(operacao, [this, id] {
        const TOperacoes operacoes = OperacoesProntas();
        const TPollingSuspenso suspenso(operacoes.Contexto());
        return QVariantList{operacoes.CapturaAbastecimento(id)};
    });
    return {};
}
