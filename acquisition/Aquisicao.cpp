#include "Aquisicao.h"

#include "Alias.h"
#include "ArquivoIni.h"
#include "ArquivosLog.h"
#include "Concentrador.h"
#include "ConfiguracaoBanco.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Dialogos.h"
#include "Erro.h"
#include "Registros.h"
#include "Texto.h"
#include "Torvadanix.h"
#include "Transacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

TAquisicao::TAquisicao(TAmbiente ambiente, QObject* pai)
    : QObject(pai), Ambiente(std::move(ambiente)), TextoStatus_(TextoProcurando)
{
    setObjectName(QStringLiteral("Aquisicao"));
    if (!Ambiente.Espera)
        Ambiente.Espera = [](int) {};
    if (!Ambiente.CriaConcentrador) {
        const TFormatos formatos = Ambiente.Formatos;
        const QString biblioteca =
            Ambiente.Biblioteca.isEmpty() ? TTorvadanix::NomeBibliotecaPadrao() : Ambiente.Biblioteca;
        Ambiente.CriaConcentrador = [formatos, biblioteca] {
            return std::make_unique<TTorvadanix>(formatos, biblioteca);
        };
    }
    if (Ambiente.Face) {
        Face_ = Ambiente.Face;
    } else {
        FacePropria_ = std::make_unique<TFaceDialogos>(Ambiente.Dialogos, Ambiente.MostraErroAplicacao);
        Face_ = FacePropria_.get();
    }

    CnBralvex = new TConexao(this);
    CnBralvex->setObjectName(QStringLiteral("CnBralvex"));

    LeConcentrador = new QTimer(this);
    LeConcentrador->setObjectName(QStringLiteral("LeConcentrador"));
    LeConcentrador->setInterval(Ambiente.IntervaloPolling);
    connect(LeConcentrador, &QTimer::timeout, this, &TAquisicao::LeConcentradorTimer);

    if (Ambiente.PastaDados.isEmpty())
        Ambiente.PastaDados = Ambiente.PastaPrograma;
    if (Ambiente.PastaLogs.isEmpty())
        Ambiente.PastaLogs = Ambiente.PastaDados;
    Logs_ = std::make_unique<TArquivosLog>(Ambiente.PastaLogs, Ambiente.Formatos, *Ambiente.Relogio);
    Logs_->DefineCopiaErro(Ambiente.CopiaErro);
    TSaudeBanco::TLigacoes ligacoes;
    ligacoes.Aguardando = [this] { emit AguardandoServidor(); };
    ligacoes.Mudou = [this] { AtualizaSaude(); };
    ligacoes.Parando = [this] { return Encerrando_ || Interrompido(); };
    ligacoes.Para = [this] {
        if (!Encerrando_)
            EncerraAplicacao();
    };
    SaudeBanco_ = std::make_unique<TSaudeBanco>(CnBralvex, Ambiente.Formatos, *Ambiente.Relogio, *Logs_,
                                                Ambiente.SemRespostaBancoMs, std::move(ligacoes));
    StatusBicos_ =
        std::make_unique<TStatusBicos>(CnBralvex, Concentrador, *Ambiente.Relogio, *Logs_, [this] { AtualizaSaude(); });
    Armazenamento_ = new TArmazenamento(
        CnBralvex, Ambiente.Formatos, *Logs_, Ambiente.PastaDados, [this](const char* passo) { Passo(passo); }, this);
    connect(Logs_.get(), &TArquivosLog::LinhaRegistrada, this,
            [this](const QString& linha) { Face_->LinhaAtividade(linha); });
    switch (TravaDados_.Obtem(Ambiente.PastaDados)) {
    case TTravaDados::TResultado::Obtida:
        break;
    case TTravaDados::TResultado::Ocupada:
        PastaOcupada_ = true;
        break;
    case TTravaDados::TResultado::Indisponivel:
        // A folder where no lock can be made must not stop the station collecting.
        Anota(TravaDados_.Mensagem());
        break;
    }
    Encerrantes_ = std::make_unique<TVigiaEncerrantes>(Ambiente.Formatos, *Ambiente.Relogio, *Logs_);
    TLeitor::TLigacoes leitor;
    leitor.PastaDados = Ambiente.PastaDados;
    leitor.PastaPrograma = Ambiente.PastaPrograma;
    leitor.PastaOcupada = PastaOcupada_;
    leitor.Formatos = Ambiente.Formatos;
    leitor.Relogio = Ambiente.Relogio;
    leitor.Conexao = CnBralvex;
    leitor.Concentrador = &Concentrador;
    leitor.UsaFid = &UsaFid;
    leitor.Armazenamento = Armazenamento_;
    leitor.Logs = Logs_.get();
    leitor.MostraFalha = [this](const QString& mensagem) { MostraFalhaIntake(mensagem); };
    leitor.Passo = [this](const char* passo) { Passo(passo); };
    leitor.Gravado = [this](const TVendaEncerrante& venda) { Encerrantes_->Gravada(venda); };
    Leitor_ = std::make_unique<TLeitor>(std::move(leitor));
}

TAquisicao::~TAquisicao()
{
    // The connection outlives this object's body: its hooks point here.
    CnBralvex->DefineEspera({});
}

const QString TAquisicao::SenhaDeExemplo = QString::fromLatin1(SenhaDeExemploBanco);

void TAquisicao::Inicia()
{
    try {
        if (PastaOcupada_)
            FalhaInicio(TSaida::OutraInstancia, TravaDados_.Mensagem());
        AbreBanco();
        if (FimSolicitado_)
            return;  // stopped while it waited for the database
        // Without its settings the database was never tried; what the
        // connection would say about an empty path only hides which file is wrong.
        if (Saida_ == TSaida::Configuracao || Saida_ == TSaida::SenhaDeExemplo) {
            TrataErroInicio(UltimoErroBanco_);
            return;
        }
        AbreParametros();
        const QString usa = Armazenamento_->Parametro(QStringLiteral("UsaConcentrador")).toString();
        if (usa != QStringLiteral("S")) {
            const QString aviso = QStringLiteral(
                "O sistema não foi configurado para usar concentrador. \rO aplicativo Zentroq será finalizado.");
            Saida_ = TSaida::SemConcentrador;
            MotivoFalhaInicio_ = QString(aviso).remove(QChar('\r'));
            if (!Ambiente.SemOperador)
                Mostra(TTipoDialogo::Informacao, QString(), aviso);
            // Whoever finds the program gone later reads why in the error log.
            Anota(QString(aviso).remove(QChar('\r'))
                  + QStringLiteral(" (UsaConcentrador = '%1' na tabela ParaPosto; precisa ser 'S')").arg(usa));
            EncerraAplicacao();
            return;
        }
        // Before the first sale is taken, so that it is checked too.
        CarregaEncerrantes();
        IniciaConcentrador();
    } catch (const std::exception& e) {
        TrataErroInicio(Mensagem(e));
    }
}

void TAquisicao::FalhaInicio(TSaida saida, const QString& mensagem)
{
    Saida_ = saida;
    throw EErro(mensagem);
}

int TAquisicao::PortaConcentrador()
{
    // Only the fourth character of the port's name counts: COM1 and COM10
    // both open port 1.
    const QString porta = Armazenamento_->Parametro(QStringLiteral("PortaConc")).toString();
    const QChar digito = porta.size() >= 4 ? porta.at(3) : QChar();
    if (!(digito >= QChar('0') && digito <= QChar('9')))
        FalhaInicio(TSaida::PortaSerial,
                    QStringLiteral("'%1' is not a valid integer value").arg(porta.mid(3, 1))
                        + QStringLiteral(" (PortaConc = '%1' na tabela ParaPosto; use COM1 a COM9)").arg(porta));
    return digito.digitValue();
}

void TAquisicao::IniciaConcentrador()
{
    Concentrador = Ambiente.CriaConcentrador();
    try {
        Concentrador->PCarregaDllConcentrador();
    } catch (const EErro&) {
        // Only whoever installs the maker's library can mend this.
        Saida_ = TSaida::Biblioteca;
        throw;
    }
    BibliotecaCarregada_ = true;

    const int porta = PortaConcentrador();
    TravaPorta(porta);
    AbrePorta(porta);

    if (Armazenamento_->Parametro(QStringLiteral("AcertaDataConc")).toString() == QStringLiteral("S"))
        Concentrador->AcertaDataHora();

    LeConcentrador->start();
    LeBralvexEcf();
}

void TAquisicao::TravaPorta(int porta)
{
    if (Ambiente.PastaTravas.isEmpty())
        return;
    for (;;) {
        switch (Trava_.Obtem(Ambiente.PastaTravas, porta)) {
        case TTravaPorta::TResultado::Obtida:
            return;
        case TTravaPorta::TResultado::Ocupada:
            if (Ambiente.AguardaOutraInstancia && Ambiente.AguardaOutraInstancia(Trava_.Mensagem()))
                continue;
            FalhaInicio(TSaida::OutraInstancia, Trava_.Mensagem());
        case TTravaPorta::TResultado::Indisponivel:
            // A lock folder nobody can write must not stop the station collecting.
            RegistraErro(Trava_.Mensagem());
            return;
        }
    }
}

void TAquisicao::AbrePorta(int porta)
{
    if (!Concentrador->InicializaSerial(static_cast<quint8>(porta)))
        FalhaInicio(TSaida::PortaSerial,
                    QStringLiteral("Erro ao tentar a conexão com a porta serial!! (PortaConc = '%1': porta %2)")
                        .arg(Armazenamento_->Parametro(QStringLiteral("PortaConc")).toString())
                        .arg(porta));
}

void TAquisicao::ReiniciaConcentrador()
{
    if (!Concentrador || !BibliotecaCarregada_ || Encerrado_)
        throw EErro(QStringLiteral("O concentrador não está iniciado"));
    // The settings row may name another port now, as a restart would find;
    // a database that cannot give it leaves the link as it was.
    AbreParametros();
    const int porta = PortaConcentrador();
    LeConcentrador->stop();
    FechaPorta();
    if (Trava_.Porta() != porta) {
        Trava_.Libera();
        TravaPorta(porta);
    }
    AbrePorta(porta);
    Leitor_->VerificaLacunaNaProxima();
    LeConcentrador->start();
    LeBralvexEcf();
}

void TAquisicao::FechaPorta() noexcept
{
    // Closing must always finish: a driver whose port-closing call is
    // missing or fails would otherwise leave a program that no stop request
    // can end, or a link that cannot be started anew. The kernel lets go of
    // the port when we exit anyway.
    try {
        Concentrador->FinalizaSerial();
    } catch (const std::exception& e) {
        Anota(QStringLiteral("Erro ao fechar a porta serial: ") + Mensagem(e));
    }
}

void TAquisicao::LeBralvexEcf()
{
    UsaFid = false;
    const QString ecf = TArquivoIni::Localiza(QDir(Ambiente.PastaPrograma), QStringLiteral("BralvexECF.INI"));
    if (ecf.isEmpty())
        return;
    // A missing file or key means normal fuelings; so does a damaged file,
    // which is no reason to leave the station without collecting.
    try {
        UsaFid = TArquivoIni(ecf).LeTexto(QStringLiteral("POSTO"), QStringLiteral("USA_FID"), QStringLiteral("N"))
                 == QStringLiteral("S");
    } catch (const EErro& e) {
        Anota(e.Mensagem() + QStringLiteral(" - abastecimentos lidos sem identificação (USA_FID=N)"));
    }
}

void TAquisicao::TrataErroInicio(const QString& mensagem)
{
    if (Saida_ == TSaida::Ok)
        Saida_ = TSaida::FalhaInicio;
    MotivoFalhaInicio_ = mensagem;
    if (!Ambiente.SemOperador)
        Mostra(TTipoDialogo::Erro, QString(), mensagem);
    emit FechamentoSolicitado();
    // The operator has seen the message already; a log folder that cannot
    // be written must not hide it behind a second box.
    Anota(QStringLiteral("Erro na inicialização: ") + mensagem);
    EncerraAplicacao();
}

void TAquisicao::EncerraAplicacao()
{
    FimSolicitado_ = true;
    Encerrando_ = true;
    QCoreApplication::quit();
}

void TAquisicao::Encerra()
{
    // A database call still waiting for its server (this may run inside its
    // wait) gives up: the journal keeps whatever it was storing.
    Encerrando_ = true;
    // A stop during the start-up closes the window as the start-up's own end
    // may have asked to already: the port is closed once.
    if (Encerrado_)
        return;
    Encerrado_ = true;
    LeConcentrador->stop();
    if (Concentrador && BibliotecaCarregada_)
        FechaPorta();
    Trava_.Libera();
    // Whoever polls next (the service a window hands the station over to)
    // reads the journal: this program writes no more to it.
    TravaDados_.Libera();
}

bool TAquisicao::TentaAbrirBanco()
{
    try {
        CnBralvex->Abre();
        return true;
    } catch (const EErro& e) {
        UltimoErroBanco_ = e.Mensagem();
        return false;
    }
}

void TAquisicao::ConfiguraBanco()
{
    try {
        ConfiguraBancoDoPosto(*CnBralvex, Ambiente.PastaAtual, Ambiente.Aliases);
    } catch (const EConfiguracaoBanco& e) {
        Saida_ = e.Saida();
        throw;
    }
}

void TAquisicao::AbreBanco()
{
    try {
        try {
            ConfiguraBanco();
        } catch (const EErro& e) {
            if (Saida_ != TSaida::SenhaDeExemplo)
                Saida_ = TSaida::Configuracao;
            UltimoErroBanco_ = e.Mensagem();
            throw;
        }
        if (!TentaAbrirBanco()) {
            // A stop that came during the attempt (which gave it up) is not
            // waited on.
            if (Interrompido()) {
                FimSolicitado_ = true;
                return;
            }
            for (;;) {
                emit AguardandoBanco(UltimoErroBanco_);
                Ambiente.Espera(7000);
                if (Interrompido()) {
                    FimSolicitado_ = true;
                    return;
                }
                if (TentaAbrirBanco())
                    break;
                // A stop that came during the attempt is not asked about.
                if (Interrompido()) {
                    FimSolicitado_ = true;
                    return;
                }
                const std::optional<bool> tenta =
                    Pergunta(QStringLiteral("Impossível conectar ao banco de dados. \rDeseja tentar novamente?"));
                // A stop that came while the question was on screen closed it
                // unanswered: the program ends as asked, without the start-up
                // error that a "No" from the operator leads to.
                if (Interrompido()) {
                    FimSolicitado_ = true;
                    return;
                }
                if (!tenta.value_or(false))
                    break;
            }
        }
    } catch (const EErro& e) {
        // With nobody at a screen the start-up's error, logged next, says the same.
        if ((Saida_ == TSaida::Configuracao && Ambiente.SemOperador) || Saida_ == TSaida::SenhaDeExemplo)
            return;
        Mostra(TTipoDialogo::Informacao, QStringLiteral("Informação"),
               QStringLiteral("Impossível conectar ao banco de dados pelo seguinte motivo: \r") + e.Mensagem());
    }
}

void TAquisicao::RegistraLog(const QString& data, const QString& hora, const QString& codBico, double litros,
                             double valor, double precoUnit, const QString& sequencia, const QString& id,
                             const QString& codigoConcentrador)
{
    Logs_->RegistraLog(data, hora, codBico, litros, valor, precoUnit, sequencia, id, codigoConcentrador);
}

bool TAquisicao::AtendeBancoInacessivel()
{
    if (!CnBralvex->Perdida())
        return true;
    SaudeBanco_->NotaInacessivel();
    if (!SaudeBanco_->TentaReconectar(*Armazenamento_))
        return false;
    // What was stored while the connection was away (by another program
    // too) is the reference now.
    CarregaEncerrantes();
    Leitor_->VerificaLacunaNaProxima();
    return true;
}

void TAquisicao::AtualizaSaude()
{
    TSaudeBanco::TFatos fatos;
    fatos.Retidos = Leitor_->Retidos();
    fatos.CausaRetencao = Leitor_->CausaRetencao();
    fatos.Silencio = StatusBicos_->SilencioDesde();
    fatos.UltimoGravado = Armazenamento_->UltimoGravado();
    fatos.QuebrasEncerrante = Encerrantes_->QuebrasHoje();
    if (SaudeBanco_->Atualiza(fatos))
        InformaEstado();
}

void TAquisicao::CarregaEncerrantes()
{
    Encerrantes_->Carrega(*CnBralvex);
}

int TAquisicao::QuebrasEncerranteHoje() const
{
    return Encerrantes_->QuebrasHoje();
}

const QString& TAquisicao::TextoSaude() const
{
    return SaudeBanco_->Texto();
}

const QString& TAquisicao::TextoSituacao() const
{
    return SaudeBanco_->Situacao();
}

void TAquisicao::PublicaStatusBicos()
{
    StatusBicos_->Publica(SilenciaStatus_);
}

void TAquisicao::AbreParametros()
{
    if (!Armazenamento_->AbreParametrosDoPosto())
        throw EErro(QStringLiteral("A tabela ParaPosto não tem a linha de parâmetros do posto."));
}

void TAquisicao::GravaAbastecimento(QString& hora, const QString& data, const QString& codBico,
                                    const QString& combustivel, const QString& codProd, const QString& grade,
                                    const QString& codFid, double litros, double valor, double precoUnit,
                                    double desconto, double encerranteFinal, qint32 id,
                                    const QString& codigoConcentrador)
{
    TAbastecimentoLido a;
    a.Presente = true;
    a.Id = id;
    a.Data = data;
    a.Hora = hora;
    a.Fid = codFid;
    a.Litros = litros;
    a.Valor = valor;
    a.PrecoUnit = precoUnit;
    a.Encerrante = encerranteFinal;
    a.Desconto = desconto;
    a.CodigoConcentrador = codigoConcentrador;
    a.CodBico = codBico;
    a.Combustivel = combustivel;
    a.CodProd = codProd;
    a.Grade = grade;
    TArmazenamento::TTentativa tentativa;
    tentativa.ComFid = UsaFid;
    Armazenamento_->Grava(a, tentativa);
    hora = a.Hora;
}

bool TAquisicao::LocalizaBico(const QString& codConcentrador)
{
    return Armazenamento_->LocalizaBico(codConcentrador);
}

bool TAquisicao::ExisteIdSequencia(qint32 id)
{
    return Armazenamento_->ExisteIdSequencia(id);
}

int TAquisicao::SequenciaAtual()
{
    return Armazenamento_->SequenciaAtual();
}

void TAquisicao::IncrementaSequencia()
{
    Armazenamento_->IncrementaSequencia();
}

void TAquisicao::RegistraErro(const QString& mensagem)
{
    Logs_->RegistraErro(mensagem);
}

void TAquisicao::Anota(const QString& mensagem) noexcept
{
    Logs_->Anota(mensagem);
}

void TAquisicao::DefineTextoStatus(const QString& texto)
{
    if (texto == TextoStatus_)
        return;
    TextoStatus_ = texto;
    InformaEstado();
}

void TAquisicao::InformaEstado()
{
    Face_->Estado({TextoStatus_, TextoSaude(), TextoSituacao()});
}

void TAquisicao::Mostra(TTipoDialogo tipo, const QString& titulo, const QString& texto, bool trazJanela)
{
    TMensagem m;
    m.DialogoTipo = tipo;
    m.Titulo = titulo;
    m.Texto = texto;
    m.TrazJanela = trazJanela;
    Face_->Mensagem(m);
}

std::optional<bool> TAquisicao::Pergunta(const QString& texto)
{
    // The answer may come during the call (the service's, a modal box) or
    // later (a face that waits for the operator): events run meanwhile, and
    // a stop request ends the wait unanswered.
    struct TEspera {
        std::optional<bool> Resposta;
        QEventLoop* Laco = nullptr;
    };
    auto espera = std::make_shared<TEspera>();
    Face_->Pergunta(texto, [espera](bool sim) {
        espera->Resposta = sim;
        if (espera->Laco)
            espera->Laco->quit();
    });
    if (!espera->Resposta && !Interrompido()) {
        QEventLoop laco;
        QTimer confere;
        connect(&confere, &QTimer::timeout, &laco, [this, &laco] {
            if (Interrompido())
                laco.quit();
        });
        confere.start(100);
        espera->Laco = &laco;
        laco.exec();
        espera->Laco = nullptr;
    }
    return espera->Resposta;
}

void TAquisicao::SuspendePolling(bool suspende)
{
    PollingSuspenso_ = suspende;
    if (suspende)
        LeConcentrador->stop();
    else if (Concentrador && !FimSolicitado_)
        LeConcentrador->start();
}

// ---- The polling tick: one fueling at most, the nozzles' status when the
// station asks for it, and the searching animation. ----

const QString TAquisicao::TextoProcurando = QStringLiteral(" Procurando Abastecimentos");

namespace {
constexpr int PassosAnimacao = 13;

// The timer is off for the whole tick, so ticks never nest, and on again
// however the tick ends; starting it again restarts the period, so the next
// tick comes a full second after the end of this one.
class TReligaTimer {
public:
    TReligaTimer(QTimer* timer, const bool& suspenso) : Timer(timer), Suspenso(suspenso) { Timer->stop(); }
    // An operator form that holds a transaction open keeps it off until it ends.
    ~TReligaTimer()
    {
        if (!Suspenso)
            Timer->start();
    }
    TReligaTimer(const TReligaTimer&) = delete;
    TReligaTimer& operator=(const TReligaTimer&) = delete;

private:
    QTimer* Timer;
    const bool& Suspenso;
};
}  // namespace

void TAquisicao::AnimaStatus()
{
    const QString texto = TextoStatus_;
    if (!texto.startsWith(TextoProcurando))
        return;
    const QString pontos = texto.mid(TextoProcurando.size());
    if (pontos.size() > PassosAnimacao || pontos.count(QLatin1Char('.')) != pontos.size())
        return;
    const int n = pontos.size() == PassosAnimacao ? 0 : int(pontos.size()) + 1;
    DefineTextoStatus(TextoProcurando + QString(n, QLatin1Char('.')));
}

void TAquisicao::LeConcentradorTimer()
{
    // The error box of a failed tick runs its own message loop, which keeps
    // delivering ticks; a failure that persists must not open one more box
    // per second.
    if (CaixaErroAberta_)
        return;
    // An operator form's database call waits for its server and lets events
    // run meanwhile: the tick comes again once it has ended.
    if (CnBralvex->Ocupada())
        return;

    QString erro;
    bool falhou = false;
    {
        TReligaTimer religa(LeConcentrador, PollingSuspenso_);
        try {
            AnimaStatus();
            // While the database cannot be reached nothing is taken in; a
            // fueling kept from an earlier tick goes before any new one.
            if (AtendeBancoInacessivel()) {
                try {
                    Leitor_->Le();
                } catch (const std::exception& e) {
                    RegistraErro(QStringLiteral("Erro ao ler abastecimento: ") + Mensagem(e));
                }
            }

            if (!CnBralvex->Perdida()
                && Armazenamento_->Parametro(QStringLiteral("visualizastatusbomba")).toString()
                       == QStringLiteral("S")) {
                // A pass that keeps failing the same way (a trigger refusing
                // one nozzle's letter) is told once, in the error log and in
                // the error box, and once more when it passes.
                SilenciaStatus_ = !FalhaStatus_.isEmpty();
                try {
                    PublicaStatusBicos();
                    SilenciaStatus_ = false;
                    if (!FalhaStatus_.isEmpty()) {
                        FalhaStatus_.clear();
                        RegistraErro(QStringLiteral("Status dos bicos voltou a ser gravado"));
                    }
                } catch (const std::exception& e) {
                    SilenciaStatus_ = false;
                    // A server that went away is the reconnect's business,
                    // not one error box a second.
                    if (CnBralvex->Perdida()) {
                        SaudeBanco_->NotaInacessivel();
                    } else {
                        const QString mensagem = Mensagem(e);
                        if (mensagem != FalhaStatus_) {
                            FalhaStatus_ = mensagem;
                            throw;
                        }
                    }
                }
            }

            QCoreApplication::processEvents();
        } catch (const std::exception& e) {
            erro = Mensagem(e);
            falhou = true;
        }
    }
    AtualizaSaude();
    // Shown after the timer is on again, as an error leaving the tick would be.
    // A program that is ending asks nobody anything: the error log has it.
    if (falhou && Encerrando_) {
        Anota(erro);
        return;
    }
    if (falhou) {
        CaixaErroAberta_ = true;
        try {
            TMensagem m;
            m.Tipo = TMensagem::TTipo::Aplicacao;
            m.Texto = erro;
            Face_->Mensagem(m);
        } catch (...) {
            CaixaErroAberta_ = false;
            return;
        }
        CaixaErroAberta_ = false;
    }
}

// ---- A fueling captured outside the journal (by its ID, from a form). ----

void TAquisicao::MostraFalhaIntake(const QString& mensagem)
{
    try {
        CancelaTransacao(*CnBralvex);
    } catch (const EErro& e) {
        // A rollback that fails leaves nothing committed; the operator must
        // still see the cause, not the rollback's own complaint.
        Anota(QStringLiteral("Erro ao desfazer a gravação do abastecimento: ") + e.Mensagem());
    }
    // A program that is ending (a call given up at a stop request) asks
    // nobody anything: the error log has the cause.
    if (Encerrando_)
        return;
    const QChar cr(13);
    Mostra(TTipoDialogo::Erro, QString(),
           QStringLiteral("Ocorreu um erro ao realizar a leitura do abastecimento:") + cr + mensagem + cr
               + QStringLiteral("Feche o sistema de conexão com o concentrador e o reinicie novamente!"),
           true);
}

void TAquisicao::ProcessaAbastecimento(const TAbastecimento& registro)
{
    Processa(registro);
}

void TAquisicao::ProcessaAbastecimentoFid(const TAbastecimentoFid& registro)
{
    Processa(registro);
}

void TAquisicao::Processa(const TAbastecimentoLido& a)
{
    if (!a.Presente)
        return;
    try {
        TArmazenamento::TTentativa tentativa;
        tentativa.ComFid = UsaFid;
        Armazenamento_->Intake(a, tentativa);
        if (tentativa.Gravada)
            Encerrantes_->Capturada(*tentativa.Gravada);
    } catch (const std::exception& e) {
        const QString mensagem = Mensagem(e);
        MostraFalhaIntake(mensagem);
        // A tagged fueling's failure ends with the dialog; a normal one's
        // leaves the tick too, as it always has.
        if (a.Forma == TAbastecimentoLido::TForma::Normal)
            throw EErro(QStringLiteral("Erro ao tentar gravar o abastecimento ") + mensagem);
    }
}
