#pragma once
// What an operator form borrows from the main window. Forms get this value
// instead of reaching for the window, so they can be built and driven on
// their own (a test builds one around a scratch database and a scripted
// driver).
#include "Formatos.h"

#include <QString>
#include <functional>

class TConcentrador;
class TConexao;
class TDialogos;
class TRelogio;
struct TAbastecimento;

struct TContextoForm {
    TConexao* Conexao = nullptr;
    TConcentrador* Concentrador = nullptr;
    TDialogos* Dialogos = nullptr;
    TFormatos Formatos;
    const TRelogio* Relogio = nullptr;  // the system clock when empty
    // true while a form holds a transaction open: a polling tick in between
    // would commit or roll back the form's half-done work with its own.
    std::function<void(bool)> SuspendePolling;
    // The application-level error box, for errors the forms do not handle
    // themselves; the dialog service's error box when empty.
    std::function<void(const QString&)> MostraErroAplicacao;
    // The main window's intake, the same one a polled fueling goes through:
    // returns when the record was dealt with (stored or set aside) and raises
    // when storing it failed, after showing its own error.
    std::function<void(const TAbastecimento&)> ProcessaAbastecimento;
};
