#pragma once
// The main window's environment as every window test starts it: Brazilian
// regional settings, a fixed clock, scripted dialogs, no tray. Each test then
// sets what it watches (error boxes, the driver, waits).
#include "MenuPrin.h"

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
