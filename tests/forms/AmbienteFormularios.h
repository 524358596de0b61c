#pragma once
// A demo station, a scripted driver and scripted dialogs around the forms,
// with a record of when polling was held off.
#include "BancoTeste.h"
#include "ConcentradorFormularios.h"
#include "Contexto.h"
#include "DialogosRoteiro.h"
#include "Relogio.h"
#include "Teclado.h"

class TesteFormulario : public TesteComBancoDemo {
protected:
    void SetUp() override
    {
        TesteComBancoDemo::SetUp();
        Contexto.Conexao = &Banco->Conexao();
        Contexto.Concentrador = &Concentrador;
        Contexto.Dialogos = &Dialogos;
        Contexto.Formatos = TFormatos::Brasileiros();
        Contexto.Relogio = &Relogio;
        Contexto.SuspendePolling = [this](bool suspende) {
            Suspensoes.append(suspende);
            Suspenso = suspende;
        };
        Contexto.MostraErroAplicacao = [this](const QString& m) { ErrosAplicacao.append(m); };
    }

    TContextoForm Contexto;
    TConcentradorFormularios Concentrador;
    TDialogosRoteiro Dialogos;
    // The demo's open shift starts at midnight today.
    TRelogioFixo Relogio{QDateTime(QDate::currentDate(), QTime(10, 0))};
    QList<bool> Suspensoes;
    bool Suspenso = false;
    QStringList ErrosAplicacao;
};
