#include "VigiaEncerrantes.h"

#include "ArquivosLog.h"
#include "ConfereEncerrantes.h"
#include "Erro.h"
#include "Relogio.h"

TVigiaEncerrantes::TVigiaEncerrantes(const TFormatos& formatos, const TRelogio& relogio, TArquivosLog& logs)
    : Formatos(formatos), Relogio(relogio), Logs(logs)
{
}

void TVigiaEncerrantes::Carrega(TConexao& conexao) noexcept
{
    Continuidade_.Esquece();
    try {
        CarregaUltimosEncerrantes(conexao, Relogio.Agora().date(), Continuidade_);
        CargaFalhou_ = false;
        return;
    } catch (const std::exception& e) {
        // Half a load would check some nozzles against an older sale than
        // their last: none at all is the safe side.
        Continuidade_.Esquece();
        if (CargaFalhou_)
            return;
        CargaFalhou_ = true;
        Logs.Anota(QStringLiteral("Os últimos encerrantes dos bicos não puderam ser lidos do banco de dados; a "
                                  "continuidade dos encerrantes é conferida a partir da próxima venda de cada bico: ")
                   + Mensagem(e));
    }
}

void TVigiaEncerrantes::Gravada(const TVendaEncerrante& venda) noexcept
{
    try {
        // Only where the concentrator reports totalizers: a nozzle without
        // one is the report's to name, not every start-up's error log.
        const auto q = Continuidade_.Segue(venda);
        if (!q || q->Tipo == TTipoQuebra::SemEncerrante)
            return;
        if (q->Tipo != TTipoQuebra::MedidorTrocado) {
            const QDate hoje = Relogio.Agora().date();
            if (DiaQuebras_ != hoje) {
                DiaQuebras_ = hoje;
                Quebras_ = 0;
            }
            ++Quebras_;
        }
        Logs.Anota(TextoQuebra(*q, Formatos));
    } catch (const std::exception&) {
        // A check that cannot run is no reason to disturb the sale stored.
    }
}

void TVigiaEncerrantes::Capturada(const TVendaEncerrante& venda) noexcept
{
    try {
        const auto ultima = Continuidade_.Ultima(venda.CodBico);
        if (ultima && venda.EncerranteFinal > ultima->EncerranteFinal + TContinuidadeEncerrantes::Tolerancia)
            Continuidade_.DefineUltima(venda);
    } catch (const std::exception&) {
    }
}

int TVigiaEncerrantes::QuebrasHoje() const
{
    return DiaQuebras_ == Relogio.Agora().date() ? Quebras_ : 0;
}
