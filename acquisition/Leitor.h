#pragma once
// The reader: takes every fueling the concentrator hands over and keeps it
// until the storage has it. Once the driver returns a fueling the
// concentrator no longer offers it, so the program is its only keeper: it
// goes to the journal before the intake's transaction and leaves it only
// once stored, deliberately dropped (as the intake drops empty and unknown
// ones) or written to the storage's quarantine file. What failed for a cause that may
// pass (a server away, a lock, a full disk) stays and is tried again before
// anything new is asked of the concentrator, which keeps the rest safe
// meanwhile. A start's first fueling is checked for IDs that went missing
// before it (the gap check), which are read back by ID.
#include "AbastecimentoLido.h"
#include "Diario.h"
#include "Encerrantes.h"
#include "Formatos.h"
#include "Quarentena.h"
#include "Relogio.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TArmazenamento;
class TArquivosLog;
class TConcentrador;
class TConexao;

class TLeitor {
public:
    struct TLigacoes {
        QString PastaDados;         // the journal's and the quarantine's
        QString PastaPrograma;      // where earlier versions kept their list of fuelings to read again
        bool PastaOcupada = false;  // another program's data folder: its journal is not read
        TFormatos Formatos;
        const TRelogio* Relogio = nullptr;
        TConexao* Conexao = nullptr;
        // The core's driver (empty until the start-up creates it) and whether
        // it hands fuelings over with their tag.
        const std::unique_ptr<TConcentrador>* Concentrador = nullptr;
        const bool* UsaFid = nullptr;
        TArmazenamento* Armazenamento = nullptr;
        TArquivosLog* Logs = nullptr;
        // The intake's error path, as the operator has always seen it.
        std::function<void(const QString&)> MostraFalha;
        std::function<void(const char*)> Passo;
        // Every fueling stored, in the order it was stored (the totalizer check).
        std::function<void(const TVendaEncerrante&)> Gravado;
    };
    // Reads the journal (unless the folder is another program's).
    explicit TLeitor(TLigacoes ligacoes);

    // One tick's share: a fueling kept from an earlier tick goes before any
    // new one is asked of the concentrator.
    void Le();
    // The next fueling handed over is checked for a gap again (after the
    // database came back).
    void VerificaLacunaNaProxima() { VerificaLacuna_ = true; }

    // The journal of handed-over fuelings not yet stored ("DiarioZentroq"),
    // in the data folder.
    const TDiario& Diario() const { return *Diario_; }
    // A fueling held in memory because the journal could not be written.
    bool RetidoNaMemoria() const { return SoNaMemoria_.has_value(); }
    // Fuelings kept (journal and memory), and the passing cause they wait
    // for, the one the operator and the error log were told of.
    int Retidos() const { return int(Diario_->Abertas().size()) + (SoNaMemoria_ ? 1 : 0); }
    const QString& CausaRetencao() const { return CausaRetencao_; }

    // The name of a storage failure's cause, as the quarantine writes it.
    static QString NomeCausa(const std::exception& erro);

    static constexpr qint32 MaiorLacunaRelida = 100;
    static constexpr int MaximoReleituras = 10;
    static constexpr qint64 PrazoRecusa = 300;  // seconds

private:
    void CarregaDiario();
    void ColheAbastecimento();
    bool HaRetidos() const;
    void AtendeRetido();
    enum class TDesfecho { Concluido, Retido };
    TDesfecho TomaEntrada(const TEntradaDiario& entrada);
    TDesfecho TrataFalha(const TEntradaDiario& entrada, const TAbastecimentoLido* dados, const std::exception& erro);
    void ConcluiEntrada(const TEntradaDiario& entrada);
    void PoeEmQuarentena(const TEntradaDiario& entrada, const QString& motivo);
    void VerificaLacuna(qint32 novoId);
    // Journals a handed-over fueling, the IDs a gap check left pending first.
    quint64 RegistraNoDiario(const TEntradaDiario& e);
    qint32 UltimoEntregue() const;
    void Passo(const char* nome) const
    {
        if (L.Passo)
            L.Passo(nome);
    }

    TLigacoes L;
    std::unique_ptr<TDiario> Diario_;
    std::optional<TEntradaDiario> SoNaMemoria_;
    bool DiarioFalhou_ = false;
    // Entries that may be stored already (tried before, or found open at
    // start-up): looked for in the database by content before the intake.
    QSet<quint64> AVerificar_;
    // Refusals of the database (and errors nobody foresaw) per entry: how
    // often, and since when; quarantine once they have lasted PrazoRecusa.
    struct TRecusas {
        int Vezes = 0;
        QDateTime Desde;
    };
    QHash<quint64, TRecusas> Recusas_;
    QString CausaRetencao_;
    // Each fueling gets one activity line, however often it is tried.
    QSet<quint64> ComAtividade_;
    bool VerificaLacuna_ = true;
    // IDs a gap check found missing that the journal has not taken yet.
    QList<qint32> LacunaPendente_;
    // A handed-over fueling stored from memory, which the journal's last ID
    // does not know of yet.
    std::optional<qint32> UltimoForaDoDiario_;
    // Failed read-backs by ID, per entry; and whether one was given up and
    // none has succeeded since.
    QHash<quint64, int> FalhasReleitura_;
    bool ReleituraDesistida_ = false;
    // Entries handed over right after ID 9999: an ID found stored under the
    // current sequence is then the wrap, not a numbering that started again.
    QSet<quint64> AposVirada_;
};
