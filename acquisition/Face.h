#pragma once
// How the acquisition core speaks to whoever runs it: the operator's window,
// or the service where nobody is at any screen. The core reports through
// these calls only; it opens no dialog and emits nothing a face must follow
// besides them.
#include "Dialogos.h"

#include <QString>
#include <functional>

// What the station is doing, as a face shows it.
struct TEstado {
    QString Status;    // the status-bar text (the searching animation)
    QString Saude;     // empty while all is well; otherwise what keeps the station from working
    QString Situacao;  // the health, or what the program is doing and the last fueling stored
};

// A message the operator must see.
struct TMensagem {
    enum class TTipo {
        Dialogo,    // a box of the dialog service, of DialogoTipo and Titulo
        Aplicacao,  // the application-level error box of an error that left a tick
    };
    TTipo Tipo = TTipo::Dialogo;
    TTipoDialogo DialogoTipo = TTipoDialogo::Informacao;
    QString Titulo;  // empty: the window system's own
    QString Texto;   // a carriage return (character 13) stands for a line break
    // The main window comes to the front first (an error in the intake).
    bool TrazJanela = false;
};

class TFace {
public:
    virtual ~TFace() = default;

    // An activity line is in today's file.
    virtual void LinhaAtividade(const QString& linha) = 0;
    // The status text, the health or the situation changed.
    virtual void Estado(const TEstado& estado) = 0;
    // May raise: whatever raises leaves the call that reported.
    virtual void Mensagem(const TMensagem& mensagem) = 0;
    // A Yes/No question. `responde` gets the answer, during the call or
    // later: the core does not count on the call waiting for the operator.
    virtual void Pergunta(const QString& texto, std::function<void(bool)> responde) = 0;
};

// A face that shows messages and asks questions through a dialog service,
// and shows nothing else: the core's own when it is given no face.
class TFaceDialogos : public TFace {
public:
    // `erroAplicacao`: the application-level error box; empty: the dialog
    // service's error box.
    explicit TFaceDialogos(TDialogos* dialogos, std::function<void(const QString&)> erroAplicacao = {});

    void LinhaAtividade(const QString&) override {}
    void Estado(const TEstado&) override {}
    void Mensagem(const TMensagem& mensagem) override;
    void Pergunta(const QString& texto, std::function<void(bool)> responde) override;

private:
    TDialogos* Dialogos;
    std::function<void(const QString&)> ErroAplicacao;
};
