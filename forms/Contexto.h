#pragma once
// What an operator form is built on: what its operations work on (the
// operations' own connection, the driver, formats, clock, the polling hold
// and the intake; see TOperacoes), and the dialogs it asks and shows with.
// Forms hand the first part to their operations and never reach the
// connection or the driver themselves, so a test builds one around a
// scratch database and a scripted driver.
#include "Dialogos.h"
#include "Operacoes.h"

#include <QString>
#include <functional>
#include <memory>

struct TContextoForm : TContextoOperacoes {
    TDialogos* Dialogos = nullptr;
    // Where the operations run when not in this program (the service the
    // window is attached to); empty: a TOperacoes on this context.
    std::shared_ptr<const TOperacoesEstacao> Operacoes;
    // The application-level error box, for errors the forms do not handle
    // themselves; the dialog service's error box when empty.
    std::function<void(const QString&)> MostraErroAplicacao;

    // An error no form handles itself, where the application shows them.
    void MostraErro(const QString& mensagem) const
    {
        if (MostraErroAplicacao)
            MostraErroAplicacao(mensagem);
        else if (Dialogos)
            Dialogos->Erro(mensagem);
    }
};

// The operations a form built on `contexto` calls.
inline std::shared_ptr<const TOperacoesEstacao> OperacoesDoContexto(const TContextoForm& contexto)
{
    if (contexto.Operacoes)
        return contexto.Operacoes;
    return std::make_shared<const TOperacoes>(contexto);
}
