#pragma once
// Every message the operator sees goes through one of these, so that tests
// can read the texts and answer Yes or No without a person at the screen,
// and so that the acquisition core can run where nobody is at any screen.
#include <QString>

enum class TTipoDialogo { Informacao, Confirmacao, Erro, Aviso };
enum class TBotoesDialogo { Ok, SimNao };

// The title a kind of dialog has when its caller gives none: "Informação",
// "Confirmação", "Erro", "Aviso".
QString TituloDialogo(TTipoDialogo tipo);

class TDialogos {
public:
    virtual ~TDialogos() = default;

    // Shows a modal message and returns true for OK or Yes, false for No.
    // In the texts a carriage return (character 13) stands for a line break.
    virtual bool Mostra(TTipoDialogo tipo, const QString& titulo, const QString& texto, TBotoesDialogo botoes) = 0;

    // The usual kinds, with the window system's own titles.
    void Informa(const QString& texto) { Mostra(TTipoDialogo::Informacao, QString(), texto, TBotoesDialogo::Ok); }
    bool Pergunta(const QString& texto)
    {
        return Mostra(TTipoDialogo::Confirmacao, QString(), texto, TBotoesDialogo::SimNao);
    }
    // A Yes/No question shown with the information icon.
    bool PerguntaInformando(const QString& texto)
    {
        return Mostra(TTipoDialogo::Informacao, QString(), texto, TBotoesDialogo::SimNao);
    }
    void Erro(const QString& texto) { Mostra(TTipoDialogo::Erro, QString(), texto, TBotoesDialogo::Ok); }
};
