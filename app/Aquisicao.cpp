/*
 * Runs the concentrator acquisition. The constructor fills in missing parts of Ambiente and builds
 * the connection, queries, polling timer and logs. Inicia opens the database and reads the station
 * parameters from ParaPosto, then loads the concentrator, opens its serial port and starts the
 * timer. Any start-up failure goes to TrataErroInicio, which shows it, logs it and quits. Encerra
 * stops polling and closes the serial port, and SuspendePolling pauses and resumes the timer.
 */
#include "Aquisicao.h"

#include "Alias.h"
#include "ArquivoIni.h"
#include "ArquivosLog.h"
#include "Concentrador.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Dialogos.h"
#include "Erro.h"
#include "Torvadanix.h"
#include "Transacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

TAquisicao::TAquisicao(TAmbiente ambiente, QObject* pai)
    : QObject(pai), Ambiente(std::move(ambiente)), TextoStatus_(TextoProcurando)
{
    setObjectName(QStringLiteral("Aquisicao"));
    // With no Espera given, AbreBanco's retry loop does not pause between attempts.
    if (!Ambiente.Espera) Ambiente.Espera = [](int) {};
    if (!Ambiente.CriaConcentrador) {
        const TFormatos formatos = Ambiente.Formatos;
        // Formatos is captured by value, so the factory holds its own copy.
        Ambiente.CriaConcentrador = [formatos] { return std::make_unique<TTorvadanix>(formatos); };
    }
    if (!Ambiente.MostraErroAplicacao) {
        // Only the pointer is captured, so a null Dialogos makes this default show nothing.
        TDialogos* dialogos = Ambiente.Dialogos;
        Ambiente.MostraErroAplicacao = [dialogos](const QString& mensagem) {
            if (dialogos) dialogos->Erro(mensagem);
        };
    }

    CnBralvex = new TConexao(this);
    CnBralvex->setObjectName(QStringLiteral("CnBralvex"));
    // The legacy alias component's design-time parameters.
    DbBralvex.Define(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    DbBralvex.Define(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));

    LeConcentrador = new QTimer(this);
    LeConcentrador->setObjectName(QStringLiteral("LeConcentrador"));
    // The interval is read once here, so changing Ambiente.IntervaloPolling later has no effect.
    LeConcentrador->setInterval(Ambiente.IntervaloPolling);
    connect(LeConcentrador, &QTimer::timeout, this, &TAquisicao::LeConcentradorTimer);

    ParaPosto = new TConsulta(this);
    ParaPosto->setObjectName(QStringLiteral("ParaPosto"));
    ParaPosto->DefineSql({QStringLiteral("Select SequenciaAbast, AcertaDataConc, PortaConc, ImpreDescBico, "
                                         "UsaConcentrador, CorrigeLitragem, visualizastatusbomba"),
                          QStringLiteral("From ParaPosto")});
    SequenciaAbast = new TConsulta(this);
    SequenciaAbast->setObjectName(QStringLiteral("SequenciaAbast"));
    SequenciaAbast->DefineSql({QStringLiteral("Select SequenciaAbast From ParaPosto")});
    Bombas = new TConsulta(this);
    Bombas->setObjectName(QStringLiteral("Bombas"));
    MvAbast = new TConsulta(this);
    MvAbast->setObjectName(QStringLiteral("MvAbast"));

    // Folders fall back in a chain. With both empty, data and logs both go to the program folder.
    if (Ambiente.PastaDados.isEmpty()) Ambiente.PastaDados = Ambiente.PastaPrograma;
    if (Ambiente.PastaLogs.isEmpty()) Ambiente.PastaLogs = Ambiente.PastaDados;
    // Ambiente.Relogio must be non-null, because it is dereferenced here.
    Logs_ = std::make_unique<TArquivosLog>(Ambiente.PastaLogs, Ambiente.Formatos, *Ambiente.Relogio);
    CarregaDiario();
}

TAquisicao::~TAquisicao() = default;

void TAquisicao::Inicia()
{
    try {
        AbreBanco();
        LigaDataSets(this, CnBralvex);
        ParaPosto->Abre();
        SequenciaAbast->Abre();
        // A ParaPosto with no row is a start-up error rather than a silent default.
        if (ParaPosto->Vazio())
            throw EErro(QStringLiteral("A tabela ParaPosto não tem a linha de parâmetros do posto."));
        // Only an exact "S" counts. Any other value, such as "s" or empty, ends the program after
        // an information box instead of an error box.
        if (ParaPosto->Campo(QStringLiteral("UsaConcentrador")).toString() != QStringLiteral("S")) {
            Ambiente.Dialogos->Informa(QStringLiteral(
                "O sistema não foi configurado para usar concentrador. \rO aplicativo Zentroq será finalizado."));
            EncerraAplicacao();
            return;
        }
        IniciaConcentrador();
    } catch (const std::exception& e) {
        TrataErroInicio(Mensagem(e));
    }
}

void TAquisicao::IniciaConcentrador()
{
    Concentrador = Ambiente.CriaConcentrador();
    Concentrador->PCarregaDllConcentrador();
    // This is set only after the load returns, so Encerra calls FinalizaSerial only for a library
    // that loaded.
    BibliotecaCarregada_ = true;

    // Only the fourth character of the port's name counts: COM1 and COM10
    // both open port 1.
    const QString porta = ParaPosto->Campo(QStringLiteral("PortaConc")).toString();
    // "COM3" gives '3' and "COM12" gives '1'. For "COM", the null QChar fails the check and the
    // message quotes an empty string. For "COMA", it quotes 'A'.
    const QChar digito = porta.size() >= 4 ? porta.at(3) : QChar();
    if (!(digito >= QChar('0') && digito <= QChar('9')))
        throw EErro(QStringLiteral("'%1' is not a valid integer value").arg(porta.mid(3, 1)));
    if (!Concentrador->InicializaSerial(static_cast<quint8>(digito.digitValue())))
        throw EErro(QStringLiteral("Erro ao tentar a conexão com a porta serial!!"));

    if (ParaPosto->Campo(QStringLiteral("AcertaDataConc")).toString() == QStringLiteral("S"))
        Concentrador->AcertaDataHora();

    // Polling starts only after the serial port is open and the clock has been set, when that is
    // asked for.
    LeConcentrador->start();

    // UsaFid is reset on each start. It stays false when BralvexECF.INI is absent or USA_FID is
    // missing, because the default is "N".
    UsaFid = false;
    const QString ecf = TArquivoIni::Localiza(QDir(Ambiente.PastaPrograma), QStringLiteral("BralvexECF.INI"));
    if (!ecf.isEmpty())
        UsaFid = TArquivoIni(ecf).LeTexto(QStringLiteral("POSTO"), QStringLiteral("USA_FID"), QStringLiteral("N"))
                 == QStringLiteral("S");
}

void TAquisicao::TrataErroInicio(const QString& mensagem)
{
    // The operator sees the message before the close is requested and before logging is tried.
    Ambiente.Dialogos->Erro(mensagem);
    emit FechamentoSolicitado();
    // Only EErro from logging is swallowed. Any other exception leaves this method before
    // EncerraAplicacao runs.
    try {
        RegistraErro(QStringLiteral("Erro na inicialização: ") + mensagem);
    } catch (const EErro&) {
        // The operator has seen the message already; a log folder that cannot
        // be written must not hide it behind a second box.
    }
    EncerraAplicacao();
}

void TAquisicao::EncerraAplicacao()
{
    // The flag is set before quitting so that a later SuspendePolling(false) does not restart the
    // timer.
    FimSolicitado_ = true;
    QCoreApplication::quit();
}

void TAquisicao::Encerra()
{
    LeConcentrador->stop();
    // Concentrador is empty before IniciaConcentrador runs, and the flag is false if the library
    // load threw.
    if (Concentrador && BibliotecaCarregada_) Concentrador->FinalizaSerial();
}

bool TAquisicao::TentaAbrirBanco()
{
    try {
        // An EErro becomes false, while other exceptions propagate to the caller.
        CnBralvex->Abre();
        return true;
    } catch (const EErro&) {
        return false;
    }
}

void TAquisicao::AbreBanco()
{
    try {
        // A caminho.ini found in the current folder takes precedence over the alias.
        const QString ini = TArquivoIni::Localiza(QDir(Ambiente.PastaAtual), QStringLiteral("caminho.ini"));
        if (!ini.isEmpty()) {
            const TArquivoIni arquivo(ini);
            CnBralvex->Fecha();
            const QString secao = QStringLiteral("DATABASEESTOQUE");
            CnBralvex->Params.Define(QStringLiteral("DataBase"), arquivo.LeTexto(secao, QStringLiteral("CAMINHO")));
            CnBralvex->Params.Define(QStringLiteral("User_Name"), arquivo.LeTexto(secao, QStringLiteral("USUARIO")));
            CnBralvex->Params.Define(QStringLiteral("Password"), arquivo.LeTexto(secao, QStringLiteral("SENHA")));
            // Not one of the station's own keys: an integrator's way to let the
            // program wait longer (or not at all) for another program's lock.
            CnBralvex->Params.Define(QStringLiteral("EsperaBloqueio"),
                                     arquivo.LeTexto(secao, QStringLiteral("ESPERABLOQUEIO")));
        } else {
            CnBralvex->Fecha();
            // This EErro is caught below and shown as an information box.
            if (!Ambiente.Aliases) throw EErro(QStringLiteral("Nenhum arquivo caminho.ini e nenhum alias de banco de dados configurado."));
            ConfiguraConexaoAlias(*CnBralvex, DbBralvex, *Ambiente.Aliases);
        }
        // After a first failure, each retry waits 7000 ms through Espera. The operator is asked
        // after every failed retry. Answering no leaves the connection closed, and Inicia carries
        // on to open the queries.
        if (!TentaAbrirBanco()) {
            for (;;) {
                Ambiente.Espera(7000);
                if (TentaAbrirBanco()) break;
                if (!Ambiente.Dialogos->PerguntaInformando(
                        QStringLiteral("Impossível conectar ao banco de dados. \rDeseja tentar novamente?")))
                    break;
            }
        }
    } catch (const EErro& e) {
        // The failure only informs the operator. AbreBanco returns normally, and the query
        // openings that follow decide whether start-up fails.
        Ambiente.Dialogos->Mostra(TTipoDialogo::Informacao, QStringLiteral("Informação"),
                                  QStringLiteral("Impossível conectar ao banco de dados pelo seguinte motivo: \r")
                                      + e.Mensagem(),
                                  TBotoesDialogo::Ok);
    }
}

void TAquisicao::RegistraLog(const QString& data, const QString& hora, const QString& codBico, double litros,
                             double valor, double precoUnit, const QString& sequencia, const QString& id,
                             const QString& codigoConcentrador)
{
    Logs_->RegistraLog(data, hora, codBico, litros, valor, precoUnit, sequencia, id, codigoConcentrador);
}

void TAquisicao::RegistraErro(const QString& mensagem) { Logs_->RegistraErro(mensagem); }

void TAquisicao::DefineTextoStatus(const QString& texto)
{
    // Setting the same text twice emits TextoStatusMudou only once.
    if (texto == TextoStatus_) return;
    TextoStatus_ = texto;
    emit TextoStatusMudou(TextoStatus_);
}

void TAquisicao::SuspendePolling(bool suspende)
{
    PollingSuspenso_ = suspende;
    if (suspende) LeConcentrador->stop();
    else if (Concentrador && !FimSolicitado_) LeConcentrador->start();
}
