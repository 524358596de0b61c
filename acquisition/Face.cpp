/*
 * Routes the core's messages to a dialog service: application errors go to the callback when one
 * is given, questions answer No when there is no service, and activity lines and state are
 * ignored.
 */
#include "Face.h"

TFaceDialogos::TFaceDialogos(TDialogos* dialogos, std::function<void(const QString&)> erroAplicacao)
    : Dialogos(dialogos), ErroAplicacao(std::move(erroAplicacao))
{
}

void TFaceDialogos::Mensagem(const TMensagem& m)
{
    if (m.Tipo == TMensagem::TTipo::Aplicacao && ErroAplicacao) {
        ErroAplicacao(m.Texto);
        return;
    }
    if (!Dialogos)
        return;
    if (m.Tipo == TMensagem::TTipo::Aplicacao)
        Dialogos->Erro(m.Texto);
    else
        Dialogos->Mostra(m.DialogoTipo, m.Titulo, m.Texto, TBotoesDialogo::Ok);
}

void TFaceDialogos::Pergunta(const QString& texto, std::function<void(bool)> responde)
{
    const bool sim = Dialogos && Dialogos->PerguntaInformando(texto);
    responde(sim);
}
