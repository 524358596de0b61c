#pragma once
// The totalizer check at intake: every sale the reader stores is checked
// against its nozzle's previous totalizer, and a break goes to the error log
// the moment it is stored, so the station sees it before the shift ends.
// The reader stores the IDs a gap check reads back before the fueling that
// revealed the gap, so checking in the order sales are stored means a break
// is looked for only once the gap's read-backs are in: a sale read back for
// a gap closes the break it would explain. It never refuses or changes a
// sale, and nothing it does can make storing one fail.
#include "Encerrantes.h"
#include "Formatos.h"

#include <QDate>

class TArquivosLog;
class TConexao;
class TRelogio;

class TVigiaEncerrantes {
public:
    TVigiaEncerrantes(const TFormatos& formatos, const TRelogio& relogio, TArquivosLog& logs);

    // Each nozzle's last stored totalizer, read again from the database (the
    // start-up, a reconnection). A load that fails leaves the check without
    // history (each nozzle's next sale is its reference) until the next
    // load, told once until one succeeds; collecting goes on regardless.
    void Carrega(TConexao& conexao) noexcept;

    // A sale the reader has just stored (handed over or read back for a gap).
    void Gravada(const TVendaEncerrante& venda) noexcept;
    // A sale the operator captured by its ID, usually an old one the polling
    // missed: no break is reported for it (the report sees it in its place),
    // and it becomes its nozzle's reference only when its totalizer is past
    // the nozzle's last one, so an old sale does not turn the next polled
    // sale into a false break.
    void Capturada(const TVendaEncerrante& venda) noexcept;

    // Sales missing or not delivered found today, by the core's clock.
    int QuebrasHoje() const;

private:
    TFormatos Formatos;
    const TRelogio& Relogio;
    TArquivosLog& Logs;
    TContinuidadeEncerrantes Continuidade_;
    bool CargaFalhou_ = false;
    QDate DiaQuebras_;
    int Quebras_ = 0;
};
