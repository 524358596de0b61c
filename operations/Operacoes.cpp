#include "Operacoes.h"

#include "Concentrador.h"
#include "Conexao.h"
#include "Erro.h"
#include "Relogio.h"
#include "TransacaoOperacao.h"
#include "Transacao.h"

TPollingSuspenso::TPollingSuspenso(const TContextoOperacoes& contexto) : Suspende_(contexto.SuspendePolling)
{
    if (Suspende_)
        Suspende_(true);
}

TPollingSuspenso::~TPollingSuspenso()
{
    if (Suspende_)
        Suspende_(false);
}

TConexao& ConexaoDe(const TContextoOperacoes& contexto)
{
    if (!contexto.Conexao)
        throw EErro(QStringLiteral("Sem conexão com o banco de dados"));
    // Given up on a server that did not answer, the connection fails every
    // statement until it connects again; the operator's next try is that.
    if (contexto.Conexao->Perdida() && contexto.Conexao->TransacoesAtivas() == 0)
        contexto.Conexao->Reconecta();
    return *contexto.Conexao;
}

TTransacaoOperacao::TTransacaoOperacao(const TContextoOperacoes& contexto) : Contexto_(contexto)
{
    TConexao& conexao = ConexaoDe(Contexto_);
    if (Contexto_.SuspendePolling)
        Contexto_.SuspendePolling(true);
    try {
        IniciaTransacao(conexao);
    } catch (...) {
        if (Contexto_.SuspendePolling)
            Contexto_.SuspendePolling(false);
        throw;
    }
    Aberta_ = true;
}

TTransacaoOperacao::~TTransacaoOperacao()
{
    Cancela();
}

void TTransacaoOperacao::Libera()
{
    Aberta_ = false;
    if (Contexto_.SuspendePolling)
        Contexto_.SuspendePolling(false);
}

void TTransacaoOperacao::Confirma()
{
    if (!Aberta_)
        return;
    try {
        ConfirmaTransacao(*Contexto_.Conexao);
    } catch (...) {
        Libera();
        throw;
    }
    Libera();
}

void TTransacaoOperacao::Cancela()
{
    if (!Aberta_)
        return;
    try {
        CancelaTransacao(*Contexto_.Conexao);
    } catch (const EErro&) {
        // A rollback refused by a dead connection leaves nothing committed.
    }
    Libera();
}

TOperacoes::TOperacoes(TContextoOperacoes contexto) : C(std::move(contexto)) {}

TConcentrador& TOperacoes::Driver() const
{
    if (!C.Concentrador)
        throw EErro(QStringLiteral("O concentrador não foi iniciado"));
    return *C.Concentrador;
}

QDateTime TOperacoes::Agora() const
{
    const TRelogio sistema;
    return (C.Relogio ? *C.Relogio : sistema).Agora();
}

void LimitaEsperaOperacoes(TConexao& conexao, int semRespostaMs, std::function<bool()> encerrando)
{
    const int limite = semRespostaMs > 0 ? semRespostaMs : TConexao::SemRespostaS * 1000;
    auto terminando = std::make_shared<bool>(false);
    TConexao::TEspera espera;
    // The operator waits no longer than the core would before it reports a
    // server that does not answer; then the operation fails as on a lost
    // connection and the screen tells why. A stop request is not kept
    // waiting at all.
    espera.Desiste = [limite, encerrando, terminando](qint64 ms) {
        *terminando = encerrando && encerrando();
        return *terminando || ms >= limite;
    };
    espera.MotivoDesistencia = [limite, terminando] {
        return *terminando ? QStringLiteral("a chamada foi abandonada porque o programa está terminando")
                           : QStringLiteral("a chamada foi abandonada depois de %1 s sem resposta").arg(limite / 1000);
    };
    conexao.DefineEspera(std::move(espera), limite);
}

std::unique_ptr<TConexao> CriaConexaoOperacoes(const TConexao& principal, int semRespostaMs,
                                               std::function<bool()> encerrando)
{
    auto conexao = std::make_unique<TConexao>();
    conexao->setObjectName(QStringLiteral("CnOperacoes"));
    conexao->Params = principal.Params;
    LimitaEsperaOperacoes(*conexao, semRespostaMs, std::move(encerrando));
    return conexao;
}
