#pragma once
// The storage: takes a fueling in (drops empty and zero records, matches the
// nozzle, stores it in a transaction of its own), keeps MvAbast's rules (the
// sequence of the concentrator's IDs, one fueling per nozzle and second),
// tells a fueling stored already by its content, and owns the settings row
// the station reads it all by, and the file of the fuelings that can never
// be stored (the quarantine). It knows nothing of the concentrator or the
// journal: whoever hands a fueling over says how it is being tried.
#include "AbastecimentoLido.h"
#include "Encerrantes.h"
#include "Formatos.h"
#include "Quarentena.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class TArquivosLog;
class TConexao;
class TConsulta;

class TArmazenamento : public QObject {
public:
    // `passo` is told "gravado" between the insert and its commit; the
    // quarantine ("QuarentenaZentroq") is in `pastaDados`.
    TArmazenamento(TConexao* conexao, const TFormatos& formatos, TArquivosLog& logs, const QString& pastaDados,
                   std::function<void(const char*)> passo, QObject* pai = nullptr);

    TQuarentena& Quarentena() { return Quarentena_; }

    // The settings row (read again if open) and the sequence's own reader;
    // false when the table has no row.
    bool AbreParametrosDoPosto();
    QVariant Parametro(const QString& campo) const;

    // How one fueling is being tried, and what its trying has done.
    struct TTentativa {
        bool ComFid = false;         // its tag goes in CodFid
        bool Retentativa = false;    // under a cause the error log has: no error line of its own
        bool ComAtividade = false;   // its activity line is written already; set once it is
        bool SegueVirada = false;    // handed over right after ID 9999
        bool Reprocessando = false;  // out of the quarantine, not just handed over
        bool EmConferencia = false;  // may be stored already
        // What was stored, as the totalizer check reads it; empty when
        // nothing was (ignored, unknown nozzle, or it failed).
        std::optional<TVendaEncerrante> Gravada;
    };
    // Returns normally when the record was ignored, the nozzle was unknown,
    // or the fueling was stored (committed); raises the cause otherwise,
    // leaving the transaction for the caller to roll back.
    void Intake(const TAbastecimentoLido& d, TTentativa& t);
    // The fueling stored already: the same fueling (see Armazenamento.cpp),
    // or a row of a recent sequence with its ID, date and time that another
    // program changed since.
    bool JaGravado(const TAbastecimentoLido& d);

    bool LocalizaBico(const QString& codConcentrador);
    // The fueling into MvAbast, inside the intake's transaction; Hora comes
    // back as the time it was stored at.
    void Grava(TAbastecimentoLido& a, TTentativa& t);
    bool ExisteIdSequencia(qint32 id);
    int SequenciaAtual();
    void IncrementaSequencia();
    qint32 UltimoIdGravado();

    // How far past the concentrator's time a fueling can have been stored:
    // the free-second search moves it on one second per row the same nozzle
    // already has at that date and time. A nozzle serves one sale at a time
    // and a busy one serves a few hundred a day, so even a concentrator whose
    // clock stood still all day leaves fewer rows than this in a row; a sale
    // with the same figures ten minutes or more apart is another sale.
    static constexpr int MaiorDeslocamentoHora = 600;  // seconds

    // "ID n às hh:mm:ss" of the last fueling stored; empty before the first.
    const QString& UltimoGravado() const { return UltimoGravado_; }

private:
    TConexao* Conexao;
    TFormatos Formatos;
    TArquivosLog& Logs;
    std::function<void(const char*)> Passo;
    TConsulta* ParaPosto = nullptr;
    TConsulta* SequenciaAbast = nullptr;
    TConsulta* Bombas = nullptr;
    TConsulta* MvAbast = nullptr;
    bool RecarregaParaPosto = false;
    QString UltimoGravado_;
    TQuarentena Quarentena_;
};
