// The station's health in one line, for the window's status bar and the
// service's status, and the database calls that wait for a server that does
// not answer.
#include "Aquisicao.h"

#include "Conexao.h"

void TAquisicao::LigaEsperaBanco()
{
    // The callbacks the connection uses while a database call waits: Passo on each step of the
    // wait, SemResposta and Respondeu with the milliseconds waited, and Desiste to ask whether to
    // abandon the call.
    TConexao::TEspera espera;
    espera.Passo = [this] { emit AguardandoServidor(); };
    espera.SemResposta = [this](qint64 ms) {
        // Backdates the start of the silence by the wait: ms = 30000 at 10:00:30 gives 10:00:00.
        SemRespostaDesde_ = Ambiente.Relogio->Agora().addMSecs(-ms);
        Anota(QStringLiteral("Sem resposta há %1 s: %2 (desde %3); o programa segue à espera e atende a um pedido "
                             "de parada")
                  .arg(ms / 1000)
                  .arg(TConexao::TextoSemResposta(), Ambiente.Formatos.FormataHora(SemRespostaDesde_.time())));
        AtualizaSaude();
    };
    espera.Respondeu = [this](qint64 ms) {
        SemRespostaDesde_ = QDateTime();
        Anota(QStringLiteral("O servidor do banco de dados voltou a responder depois de %1 s").arg(ms / 1000));
        AtualizaSaude();
    };
    espera.Desiste = [this](qint64 ms) {
        // Returning false keeps the call waiting; only a program that is ending or has been asked
        // to stop abandons it.
        if (!Encerrando_ && !Interrompido())
            return false;
        Anota(QStringLiteral("Pedido de parada com uma chamada ao banco de dados à espera há %1 s: a chamada é "
                             "abandonada (%2); nenhum abastecimento entregue se perde: o diário o guarda")
                  .arg(QString::number(double(ms) / 1000, 'f', 1), TConexao::TextoSemResposta()));
        // A stop request read here has been taken from whoever reads them
        // in the event loop: the program ends as that reader would end it.
        if (!Encerrando_)
            EncerraAplicacao();
        return true;
    };
    // A setting of zero or less leaves the connection's own default limit in place.
    if (Ambiente.SemRespostaBancoMs > 0)
        CnBralvex->DefineEspera(std::move(espera), Ambiente.SemRespostaBancoMs);
    else
        CnBralvex->DefineEspera(std::move(espera));
}

void TAquisicao::AtualizaSaude()
{
    const TFormatos& f = Ambiente.Formatos;
    // Open journal entries, plus one when a fueling is held only in memory.
    const int retidos = int(Diario_->Abertas().size()) + (SoNaMemoria_ ? 1 : 0);
    QString texto;
    // The first matching case sets the text, in this order: server not answering, fuelings held,
    // connection lost, concentrator silent; with none of them the text stays empty.
    if (SemRespostaDesde_.isValid()) {
        const QString sem = TConexao::TextoSemResposta();
        texto = QStringLiteral("%1%2 desde %3")
                    .arg(sem.left(1).toUpper(), sem.mid(1), f.FormataHora(SemRespostaDesde_.time()));
    } else if (retidos > 0 && (!CausaRetencao_.isEmpty() || CnBralvex->Perdida())) {
        texto = QStringLiteral("%1 abastecimento(s) retido(s): %2")
                    .arg(retidos)
                    .arg(CausaRetencao_.isEmpty() ? QStringLiteral("banco de dados inacessível") : CausaRetencao_);
    } else if (CnBralvex->Perdida()) {
        texto = QStringLiteral("Sem conexão com o banco de dados");
        if (PerdidaDesde_.isValid())
            texto += QStringLiteral(" desde ") + f.FormataHora(PerdidaDesde_.time());
        if (!MotivoPerda_.isEmpty())
            texto += QStringLiteral(": ") + MotivoPerda_;
    } else if (const QDateTime silencio = StatusBicos_->SilencioDesde(); silencio.isValid()) {
        texto = QStringLiteral("Concentrador sem resposta desde %1").arg(f.FormataHora(silencio.time()));
    }
    QString situacao = texto;
    // With no problem, the situation line says reading is in progress and adds the last stored
    // fueling when there is one.
    if (situacao.isEmpty()) {
        situacao = QStringLiteral("Lendo abastecimentos do concentrador");
        if (!Armazenamento_->UltimoGravado().isEmpty())
            situacao += QStringLiteral("; último: ") + Armazenamento_->UltimoGravado();
    }
    // InformaEstado runs only when either text changed, so a tick with nothing new publishes
    // nothing.
    if (texto == TextoSaude_ && situacao == TextoSituacao_)
        return;
    TextoSaude_ = texto;
    TextoSituacao_ = situacao;
    InformaEstado();
}
