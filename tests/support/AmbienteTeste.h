#pragma once
// The environment as every test of the core or the window starts it: Brazilian
// regional settings, a fixed clock, scripted dialogs, no tray. Each test then
// sets what it watches (error boxes, the driver, waits).
#include "Aquisicao.h"

inline TAmbiente AmbienteDeTeste(const TRelogio& relogio, TDialogos& dialogos, const QString& pastaPrograma,
                                 const QString& pastaAtual)
{
    TAmbiente a;
    a.Formatos = TFormatos::Brasileiros();
    a.Relogio = &relogio;
    a.Dialogos = &dialogos;
    a.PastaPrograma = pastaPrograma;
    a.PastaAtual = pastaAtual;
    a.UsaBandeja = false;
    return a;
}
