/*
 * Hands a connection to a form's direct TConsulta children, and guards start, commit and rollback
 * on the connection's count of active transactions.
 */
#include "Transacao.h"

#include "Conexao.h"
#include "Consulta.h"

#include <QObject>

void LigaDataSets(QObject* form, TConexao* conexao)
{
    if (!form)
        return;
    for (QObject* filho : form->children()) {
        if (auto* consulta = qobject_cast<TConsulta*>(filho))
            consulta->DefineConexao(conexao);
    }
}

void IniciaTransacao(TConexao& conexao)
{
    // Any count above zero leaves the open transaction running.
    if (conexao.TransacoesAtivas() == 0)
        conexao.Inicia();
}

void ConfirmaTransacao(TConexao& conexao)
{
    if (conexao.TransacoesAtivas() > 0)
        conexao.Confirma();
}

void CancelaTransacao(TConexao& conexao)
{
    if (conexao.TransacoesAtivas() > 0)
        conexao.Cancela();
}
