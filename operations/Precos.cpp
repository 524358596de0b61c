// Price change: the table and the concentrator, nozzle by nozzle, in one
// transaction.
#include "Operacoes.h"

#include "Bicos.h"
#include "CodigoBico.h"
#include "Concentrador.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Erro.h"
#include "TransacaoOperacao.h"

TResultadoPrecos TOperacoes::AlteraPrecos(const QList<TPrecoNovo>& precos, bool desfaz,
                                          const std::function<void(const TResultadoPrecos&)>& antesDoFim) const
{
    TResultadoPrecos r;
    const TFormatos& f = C.Formatos;
    TTransacaoOperacao transacao(C);
    try {
        // Read inside the transaction: each update finds its row by the
        // values read here.
        TConsulta bombas;
        bombas.DefineConexao(C.Conexao);
        bombas.DefineSql(SqlBicosDoConcentrador);
        bombas.Abre();
        for (const TPrecoNovo& p : precos) {
            ++r.Processadas;
            if (!bombas.Localiza(QStringLiteral("CodBico"), p.CodBico))
                throw EErro(QStringLiteral("Bico %1 não encontrado").arg(p.CodBico));
            bombas.Edita();
            bombas.DefineCampoTexto(QStringLiteral("PrecoVenda"), p.Preco, f);
            bombas.Posta();
            bombas.AplicaAtualizacoes(QStringLiteral("Bombas"));
            try {
                const TCodigoBico codigo = TCodigoBico::DoTexto(p.CodConcentrador.trimmed());
                if (codigo.Numero() < 0)
                    throw EErro(p.CodConcentrador);
                Driver().AlteraPrecoBico(codigo.Hexa(), 3, f.LeNumero(p.Preco));
            } catch (...) {
                // The table keeps this nozzle's price; the other nozzles go on.
                r.Avisos.append(QStringLiteral("Erro ao atualizar o preco na Bomba: ") + p.CodConcentrador);
            }
        }
        if (antesDoFim)
            antesDoFim(r);
        if (desfaz)
            transacao.Cancela();
        else
            transacao.Confirma();
    } catch (const EErro& e) {
        transacao.Cancela();
        r.Erro = QStringLiteral("Erro ao gravar as informações no banco ") + e.Mensagem();
    }
    return r;
}
