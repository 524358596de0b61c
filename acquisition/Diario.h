#pragma once
// The journal of fuelings the concentrator has handed over. Once the driver
// returns a fueling the concentrator forgets it as pending, so until the
// intake's transaction has committed this file is the only keeper of the
// sale: each record is on disk before the intake touches the database, and
// is marked done only once it is stored (or deliberately dropped).
//
// One line per change, appended and flushed to the disk before the call
// returns; every line carries a checksum of its own, so the torn last line
// of a crash (or a power cut) is recognised and ignored. Done entries are
// compacted away by rewriting the file under another name and renaming it.
#include "AbastecimentoLido.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TEntradaDiario {
    enum class TTipo {
        Normal,  // a whole normal record
        Fid,     // a whole record with its identification tag
        SoId,    // only the ID: the record must be read back from the concentrator
    };
    quint64 Numero = 0;  // the journal's own serial number
    TTipo Tipo = TTipo::Normal;
    // The whole fueling, with the record's bytes as the driver returned them;
    // empty for an ID-only entry.
    TAbastecimentoLido Abastecimento;
    qint32 Id = 0;
    // The sequence an ID-only entry was to be stored under; -1 when unknown.
    int Sequencia = -1;
    bool Relido = false;  // read back by ID, not handed over as the next one
};

class TDiario {
public:
    explicit TDiario(QString arquivo);

    // Reads the file; a missing file is an empty journal. Gives one message
    // per line that could not be read; a torn last line is cut off the file
    // so that the next entry does not follow half a line.
    QStringList Carrega();

    // Each one is on the disk before it returns and gives the entry's
    // number. EErro when the file cannot be written (the disk is full): the
    // entry is then NOT in the journal and the caller must keep the record.
    // A record read back by its ID (`relido`) does not count as the newest
    // one the concentrator handed over.
    quint64 Registra(const TAbastecimentoLido& abastecimento, bool relido = false);
    quint64 RegistraId(qint32 id, int sequencia);

    // Writes down the ID of the last fueling handed over when that fueling
    // never had a line of its own (it was stored while the journal could not
    // be written). EErro as Registra.
    void AnotaUltimoId(qint32 id);

    // Marks an entry done (stored, or deliberately dropped). EErro when the
    // mark cannot be written; the entry then stays open in the file and is
    // taken up again by the next start, which finds it stored.
    void Conclui(quint64 numero);

    // Open entries, oldest first.
    const QList<TEntradaDiario>& Abertas() const { return Abertas_; }
    bool Vazio() const { return Abertas_.isEmpty(); }
    QString Arquivo() const { return Arquivo_; }

    // The ID of the last fueling the concentrator handed over (0: none yet),
    // kept across compactions, so a restart can tell whether IDs went missing.
    qint32 UltimoId() const { return UltimoId_; }

    // The file is rewritten without its done entries once it grows past this.
    static constexpr qint64 TamanhoCompactacao = 64 * 1024;

private:
    quint64 Acrescenta(TEntradaDiario entrada);
    void ApagaTemporarios() const;
    void GravaLinha(const QByteArray& linha);
    void Compacta();
    static QByteArray Linha(const TEntradaDiario& e);
    static QByteArray ComSoma(QByteArray corpo);

    QString Arquivo_;
    QList<TEntradaDiario> Abertas_;
    quint64 Proximo_ = 1;
    qint32 UltimoId_ = 0;
};
