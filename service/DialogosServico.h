#pragma once
// The dialog service of the unattended service: nobody will ever answer a
// box, so every message becomes one line for the error log and is answered
// at once the way that keeps the station collecting. A Yes/No question is
// answered Yes (retry the database: yes) unless a stop has been requested,
// then No, so a retry loop ends instead of holding the stop up.
//
// It is also the core's face in the service: messages and questions as
// above, the situation to whoever reports the service's status, and no
// screen for the activity lines (their file has them).
#include "Dialogos.h"
#include "Face.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>

class TDialogosServico : public TDialogos, public TFace {
public:
    // `registra` writes one line to the error log; `fimPedido` says whether
    // a stop has been requested.
    TDialogosServico(std::function<void(const QString&)> registra, std::function<bool()> fimPedido);

    bool Mostra(TTipoDialogo tipo, const QString& titulo, const QString& texto, TBotoesDialogo botoes) override;

    using TDialogos::Pergunta;
    void LinhaAtividade(const QString& linha) override;
    void Estado(const TEstado& estado) override;
    void Mensagem(const TMensagem& mensagem) override;
    void Pergunta(const QString& texto, std::function<void(bool)> responde) override;
    // Who hears of each new situation (the service manager's status line).
    void DefineSituacao(std::function<void(const QString&)> situacao) { Situacao_ = std::move(situacao); }
    // Who else follows the face: the whole state, each new activity line,
    // and each message or question with the answer taken, as one text (the
    // windows attached over the bus).
    void DefineOuvintes(std::function<void(const TEstado&)> estado, std::function<void(const QString&)> linha,
                        std::function<void(const QString&)> aviso)
    {
        Estado_ = std::move(estado);
        Linha_ = std::move(linha);
        Aviso_ = std::move(aviso);
    }
    // The notice of one dialog and its answer.
    static QString TextoAviso(const QString& texto, TBotoesDialogo botoes, bool resposta);

    // The error-log line of one dialog and its answer.
    static QString Linha(TTipoDialogo tipo, const QString& texto, TBotoesDialogo botoes, bool resposta);

    // The same message again and again (a question every 7 s while the
    // database is away) is written once, then counted, and written again
    // with the count when another message comes or after this long.
    static constexpr qint64 IntervaloRepeticaoMs = 10 * 60 * 1000;

private:
    void Registra(const QString& linha);
    std::function<void(const QString&)> Registra_;
    std::function<bool()> FimPedido_;
    std::function<void(const QString&)> Situacao_;
    std::function<void(const TEstado&)> Estado_;
    std::function<void(const QString&)> Linha_;
    std::function<void(const QString&)> Aviso_;
    QString Ultima_;
    int Repeticoes_ = 0;
    QElapsedTimer DesdeUltima_;
};
