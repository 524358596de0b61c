#pragma once
// The status publisher: copies the concentrator's status letter of every
// position into the nozzles table, where the station's other programs read
// it, and tells when the concentrator stops answering the status read and
// when it answers again.
#include "Relogio.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class TArquivosLog;
class TConcentrador;
class TConexao;

// The four nozzle codes that share one status position of the concentrator.
struct TCanal {
    QString Codigos[4];
};

class TStatusBicos {
public:
    // `concentrador` is the core's driver, empty until the start-up creates
    // it; `silencioMudou` runs when the concentrator is declared silent or
    // answers again.
    TStatusBicos(TConexao* conexao, const std::unique_ptr<TConcentrador>& concentrador, const TRelogio& relogio,
                 TArquivosLog& logs, std::function<void()> silencioMudou);

    static TCanal CodigosDoCanal(const QString& codigo);

    // One pass; raises what failed. `calaErro`: a failure told already
    // writes no error line of its own.
    void Publica(bool calaErro);

    // When the concentrator went silent, while it is declared so; invalid
    // while it answers.
    QDateTime SilencioDesde() const { return SilencioDeclarado_ ? SilencioDesde_ : QDateTime(); }

private:
    // A status read in which no position answers is a concentrator that
    // does not answer at all, or one frame a noisy line lost. It is declared
    // silent only once its reads have gone unanswered for a while, and back
    // as soon as one is answered: one error-log line each, not one per tick,
    // and none for a dropped answer.
    void NotaRespostaConcentrador(bool respondeu, const QDateTime& pedida);

    TConexao* Conexao;
    const std::unique_ptr<TConcentrador>& Concentrador;
    const TRelogio& Relogio;
    TArquivosLog& Logs;
    std::function<void()> SilencioMudou;
    // When the first unanswered read of the current run was asked; invalid
    // while it answers.
    QDateTime SilencioDesde_;
    int LeiturasSemResposta_ = 0;
    bool SilencioDeclarado_ = false;
};
