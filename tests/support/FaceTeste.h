#pragma once
// A face that writes down what the core reports, as a window would show it:
// each change of the status text, the health and the situation, the activity
// lines and how often the window was brought to the front. Messages and
// questions go on to the scripted dialogs.
#include "Face.h"

#include <QStringList>

class TFaceTeste : public TFaceDialogos {
public:
    using TFaceDialogos::TFaceDialogos;

    void LinhaAtividade(const QString& linha) override { Linhas << linha; }
    void Estado(const TEstado& e) override
    {
        auto anota = [](QStringList& lista, QString& ultimo, const QString& texto) {
            if (texto == ultimo)
                return;
            ultimo = texto;
            lista << texto;
        };
        anota(Status, Ultimo.Status, e.Status);
        anota(Saudes, Ultimo.Saude, e.Saude);
        anota(Situacoes, Ultimo.Situacao, e.Situacao);
    }
    void Mensagem(const TMensagem& m) override
    {
        if (m.TrazJanela)
            ++Janelas;
        TFaceDialogos::Mensagem(m);
    }

    // Forgets what was written down, not what the face shows now.
    void Limpa()
    {
        Status.clear();
        Saudes.clear();
        Situacoes.clear();
        Linhas.clear();
        Janelas = 0;
    }

    QStringList Status, Saudes, Situacoes, Linhas;
    int Janelas = 0;

private:
    TEstado Ultimo;
};
