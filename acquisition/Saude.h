#pragma once
// The database's health and its reconnection: a server that does not answer
// a call (told once in the error log, given up at a stop request), a
// connection found lost and tried again each tick, and the station's health
// in one line for the window's status bar and the service's status.
#include "Formatos.h"
#include "Relogio.h"

#include <QDateTime>
#include <QString>
#include <functional>

class TArmazenamento;
class TArquivosLog;
class TConexao;

class TSaudeBanco {
public:
    struct TLigacoes {
        std::function<void()> Aguardando;  // a call waits for its server (about every 50 ms)
        std::function<void()> Mudou;       // the server stopped or started answering
        std::function<bool()> Parando;     // the program is ending, or has been asked to stop
        // A stop request read inside a wait: the program ends as the one
        // who reads stop requests would end it.
        std::function<void()> Para;
    };
    // Hooks the connection's waits; `semRespostaMs` 0: the connection's own bound.
    TSaudeBanco(TConexao* conexao, const TFormatos& formatos, const TRelogio& relogio, TArquivosLog& logs,
                int semRespostaMs, TLigacoes ligacoes);

    // ---- Reconnection ----
    // A database that went away: told once, until it is back.
    void NotaInacessivel();
    // The connection and the settings row again; false while it fails.
    bool TentaReconectar(TArmazenamento& armazenamento);

    // ---- Health ----
    // What the rest of the core knows about the station.
    struct TFatos {
        int Retidos = 0;        // fuelings in the journal or in memory
        QString CausaRetencao;  // the passing cause they wait for; empty: none told
        QDateTime Silencio;     // since when the concentrator is silent; invalid: it answers
        QString UltimoGravado;  // "ID n às hh:mm:ss"; empty: none yet
        int QuebrasEncerrante = 0;  // today's totalizer breaks
    };
    // True when the health or the situation changed.
    bool Atualiza(const TFatos& fatos);
    const QString& Texto() const { return Texto_; }
    const QString& Situacao() const { return Situacao_; }

private:
    TConexao* Conexao;
    TFormatos Formatos;
    const TRelogio& Relogio;
    TArquivosLog& Logs;
    TLigacoes Ligacoes;
    QDateTime SemRespostaDesde_;  // invalid while the server answers
    QString Texto_;
    QString Situacao_;
    QDateTime PerdidaDesde_;  // when the connection was found lost
    QString MotivoPerda_;     // why the last reconnection failed
    bool QuedaRegistrada_ = false;
    int TentativasReconexao_ = 0;
};
