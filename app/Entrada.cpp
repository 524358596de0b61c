// Taking in one fueling record from the concentrator: drop empty and zero
// records, match the nozzle, and store it in one transaction of its own.
#include "Aquisicao.h"

#include "Conexao.h"
#include "Consulta.h"
#include "AbastecimentoLido.h"
#include "Erro.h"
#include "Registros.h"
#include "Texto.h"
#include "Transacao.h"

#include <QCoreApplication>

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
    } catch (const std::exception& e) {
        const QString mensagem = Mensagem(e);
        MostraFalhaIntake(mensagem);
        // A tagged fueling's failure ends with the dialog; a normal one's
        // leaves the tick too, as it always has.
        if (a.Forma == TAbastecimentoLido::TForma::Normal)
            throw EErro(QStringLiteral("Erro ao tentar gravar o abastecimento ") + mensagem);
    }
}
