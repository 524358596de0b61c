#pragma once
// The dialog service of the unattended service: nobody will ever answer a
// box, so every message becomes one line for the error log and is answered
// at once the way that keeps the station collecting. A Yes/No question is
// answered Yes (retry the database: yes) unless a stop has been requested,
// then No, so a retry loop ends instead of holding the stop up.
#include "Dialogos.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>

class TDialogosServico : public TDialogos {
public:
    // `registra` writes one line to the error log; `fimPedido` says whether
    // a stop has been requested.
    TDialogosServico(std::function<void(const QString&)> registra, std::function<bool()> fimPedido);

    bool Mostra(TTipoDialogo tipo, const QString& titulo, const QString& texto, TBotoesDialogo botoes) override;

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
    QString Ultima_;
    int Repeticoes_ = 0;
    QElapsedTimer DesdeUltima_;
};
