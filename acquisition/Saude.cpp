// The database's health: the calls that wait for a server that does not
// answer, the reconnection of a connection found lost, and the station's
// health in one line for the window's status bar and the service's status.
#include "Saude.h"

#include "Armazenamento.h"
#include "ArquivosLog.h"
#include "Erro.h"

#include "Conexao.h"

TSaudeBanco::TSaudeBanco(TConexao* conexao, const TFormatos& formatos, const TRelogio& relogio, TArquivosLog& logs,
                         int semRespostaMs, TLigacoes ligacoes)
    : Conexao(conexao), Formatos(formatos), Relogio(relogio), Logs(logs), Ligacoes(std::move(ligacoes))
{
    TConexao::TEspera espera;
    espera.Passo = [this] {
        if (Ligacoes.Aguardando)
            Ligacoes.Aguardando();
    };
    espera.SemResposta = [this](qint64 ms) {
        SemRespostaDesde_ = Relogio.Agora().addMSecs(-ms);
        Logs.Anota(QStringLiteral("Sem resposta há %1 s: %2 (desde %3); o programa segue à espera e atende a um pedido "
                             "de parada")
                  .arg(ms / 1000)
                  .arg(TConexao::TextoSemResposta(), Formatos.FormataHora(SemRespostaDesde_.time())));
        if (Ligacoes.Mudou)
            Ligacoes.Mudou();
    };
    espera.Respondeu = [this](qint64 ms) {
        SemRespostaDesde_ = QDateTime();
        Logs.Anota(QStringLiteral("O servidor do banco de dados voltou a responder depois de %1 s").arg(ms / 1000));
        if (Ligacoes.Mudou)
            Ligacoes.Mudou();
    };
    espera.Desiste = [this](qint64 ms) {
        if (!Ligacoes.Parando || !Ligacoes.Parando())
            return false;
        Logs.Anota(QStringLiteral("Pedido de parada com uma chamada ao banco de dados à espera há %1 s: a chamada é "
                             "abandonada (%2); nenhum abastecimento entregue se perde: o diário o guarda")
                  .arg(QString::number(double(ms) / 1000, 'f', 1), TConexao::TextoSemResposta()));
        // A stop request read here has been taken from whoever reads them
        // in the event loop: the program ends as that reader would end it.
        if (Ligacoes.Para)
            Ligacoes.Para();
        return true;
    };
    if (semRespostaMs > 0)
        Conexao->DefineEspera(std::move(espera), semRespostaMs);
    else
        Conexao->DefineEspera(std::move(espera));
}

bool TSaudeBanco::Atualiza(const TFatos& fatos)
{
    const TFormatos& f = Formatos;
    const int retidos = fatos.Retidos;
    const QString& CausaRetencao_ = fatos.CausaRetencao;
    QString texto;
    if (SemRespostaDesde_.isValid()) {
        const QString sem = TConexao::TextoSemResposta();
        texto = QStringLiteral("%1%2 desde %3")
                    .arg(sem.left(1).toUpper(), sem.mid(1), f.FormataHora(SemRespostaDesde_.time()));
    } else if (retidos > 0 && (!CausaRetencao_.isEmpty() || Conexao->Perdida())) {
        texto = QStringLiteral("%1 abastecimento(s) retido(s): %2")
                    .arg(retidos)
                    .arg(CausaRetencao_.isEmpty() ? QStringLiteral("banco de dados inacessível") : CausaRetencao_);
    } else if (Conexao->Perdida()) {
        texto = QStringLiteral("Sem conexão com o banco de dados");
        if (PerdidaDesde_.isValid())
            texto += QStringLiteral(" desde ") + f.FormataHora(PerdidaDesde_.time());
        if (!MotivoPerda_.isEmpty())
            texto += QStringLiteral(": ") + MotivoPerda_;
    } else if (const QDateTime& silencio = fatos.Silencio; silencio.isValid()) {
        texto = QStringLiteral("Concentrador sem resposta desde %1").arg(f.FormataHora(silencio.time()));
    }
    QString situacao = texto;
    if (situacao.isEmpty()) {
        situacao = QStringLiteral("Lendo abastecimentos do concentrador");
        if (!fatos.UltimoGravado.isEmpty())
            situacao += QStringLiteral("; último: ") + fatos.UltimoGravado;
    }
    // A break is seen before the shift ends: beside whatever else is told,
    // and on its own while all is well otherwise.
    if (fatos.QuebrasEncerrante > 0) {
        const QString quebras = QStringLiteral("%1 quebra(s) de encerrante hoje").arg(fatos.QuebrasEncerrante);
        texto = texto.isEmpty() ? quebras : texto + QStringLiteral("; ") + quebras;
        situacao += QStringLiteral("; ") + quebras;
    }
    if (texto == Texto_ && situacao == Situacao_)
        return false;
    Texto_ = texto;
    Situacao_ = situacao;
    return true;
}

// A database that goes away in the middle of traffic. The fueling being
// stored stays in the journal (see Leitor.h); until a tick has connected
// again no tick asks the concentrator for a new one, which keeps those safe.
void TSaudeBanco::NotaInacessivel()
{
    if (QuedaRegistrada_)
        return;
    QuedaRegistrada_ = true;
    PerdidaDesde_ = Relogio.Agora();
    MotivoPerda_.clear();
    Logs.RegistraErro(
        QStringLiteral("Conexão com o banco de dados perdida: a leitura de abastecimentos fica suspensa "
                       "até a reconexão"));
}

bool TSaudeBanco::TentaReconectar(TArmazenamento& armazenamento)
{
    ++TentativasReconexao_;
    try {
        Conexao->Reconecta();
        armazenamento.AbreParametrosDoPosto();
    } catch (const std::exception& e) {
        MotivoPerda_ = Mensagem(e).replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' ')).simplified();
        // One line for the first failed attempt; a long outage must not fill
        // the error log with one line a second.
        if (TentativasReconexao_ == 1)
            Logs.RegistraErro(QStringLiteral("Tentativa de reconexão ao banco de dados falhou (nova tentativa a cada "
                                             "ciclo): ")
                              + Mensagem(e));
        return false;
    }
    Logs.RegistraErro(
        QStringLiteral("Conexão com o banco de dados restabelecida após %1 tentativa(s)").arg(TentativasReconexao_));
    TentativasReconexao_ = 0;
    QuedaRegistrada_ = false;
    PerdidaDesde_ = QDateTime();
    MotivoPerda_.clear();
    return true;
}
