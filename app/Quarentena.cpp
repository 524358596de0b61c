/*
 * Turns a journal entry into one quarantine line and appends it to the file. Campos reduces the
 * three entry kinds (Fid, Normal, SoId) to the same fields. Descreve uses those fields for a short
 * label in the error log. Linha uses them for the full pipe-separated line, ending with the
 * entry's raw bytes in hex. Registra appends that line with CRLF through AcrescentaAoArquivo and
 * turns a nonzero errno into an EErro.
 */
#include "Quarentena.h"

#include "Acrescimo.h"

#include "Erro.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The fields every entry kind is reduced to, so Descreve and Linha need not branch on the kind.
struct TCampos {
    qint32 Id;
    QString Bico, Data, Hora, Fid;
    double Litros, Valor, Preco, Encerrante;
};

TCampos Campos(const TEntradaDiario& e)
{
    if (e.Tipo == TEntradaDiario::TTipo::Fid) {
        const TAbastecimentoFid r = e.ComFid();
        return {r.Id,       r.TextoBico(), r.TextoData(), r.TextoHora(), r.TextoFid(),
                r.Litragem, r.Valor(),     r.PrecoUnit(), r.Encerrante};
    }
    if (e.Tipo == TEntradaDiario::TTipo::Normal) {
        const TAbastecimento r = e.Normal();
        return {r.Id,       r.TextoBico(), r.TextoData(), r.TextoHora(), QString(),
                r.Litragem, r.Valor(),     r.PrecoUnit(), r.Encerrante};
    }
    // Any other kind, such as SoId, keeps only its ID: texts empty and numbers zero, so Linha
    // writes empty fields and zeros for it.
    return {e.Id, QString(), QString(), QString(), QString(), 0, 0, 0, 0};
}

// Whatever bytes a corrupted record holds, the line stays one printable line.
QString Limpo(const QString& t)
{
    QString r;
    for (const QChar c : t) r += (c.isPrint() && c != QChar('|')) ? c : QChar('?');
    return r;
}

QString Numero(double v, int casas)
{
    // Fixed notation with the given decimals: Numero(20, 3) gives "20.000".
    return QString::number(v, 'f', casas);
}
}  // namespace

TQuarentena::TQuarentena(QString arquivo) : Arquivo_(std::move(arquivo)) {}

QString TQuarentena::Descreve(const TEntradaDiario& e)
{
    const TCampos c = Campos(e);
    // A SoId entry has nothing but its ID to name it.
    if (e.Tipo == TEntradaDiario::TTipo::SoId)
        return QStringLiteral("ID %1").arg(c.Id);
    return QStringLiteral("ID %1, bico %2, %3 litros, valor %4")
        .arg(QString::number(c.Id), Limpo(c.Bico), Numero(c.Litros, 3), Numero(c.Valor, 2));
}

QString TQuarentena::Linha(const TEntradaDiario& e, const QString& motivo, const QDateTime& quando)
{
    const TCampos c = Campos(e);
    // Record-kind letter at the end of the line: N normal, F with FID, I ID only.
    QString tipo = QStringLiteral("N");
    if (e.Tipo == TEntradaDiario::TTipo::Fid)
        tipo = QStringLiteral("F");
    else if (e.Tipo == TEntradaDiario::TTipo::SoId)
        tipo = QStringLiteral("I");
    QString motivoLimpo = motivo;
    // Line breaks in the cause become spaces here, where Limpo would otherwise turn them into '?'.
    motivoLimpo.replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' '));
    // The second arg call fills %10 to %13 once the first has filled %1 to %9; an empty FID or
    // empty record bytes is written as "-".
    return QStringLiteral(
               "%1 | ID %2 | Bico %3 | Data %4 | Hora %5 | Litros %6 | Valor %7 | Preco %8 | "
               "Encerrante %9 | FID %10 | Motivo: %11 | Registro %12 %13")
        .arg(quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QString::number(c.Id), Limpo(c.Bico),
             Limpo(c.Data), Limpo(c.Hora), Numero(c.Litros, 3), Numero(c.Valor, 2), Numero(c.Preco, 3),
             Numero(c.Encerrante, 3))
        .arg(c.Fid.isEmpty() ? QStringLiteral("-") : Limpo(c.Fid), Limpo(motivoLimpo), tipo,
             e.Registro.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(e.Registro.toHex()));
}

void TQuarentena::Registra(const TEntradaDiario& e, const QString& motivo, const QDateTime& quando) const
{
    const TAcrescimo r = AcrescentaAoArquivo(Arquivo_, Linha(e, motivo, quando).toUtf8() + "\r\n", true);
    // A nonzero errno from the append becomes an EErro naming the file and the system's text for
    // that errno.
    if (r.Erro != 0)
        throw EErro::DoSistema(QStringLiteral("Não foi possível gravar o arquivo de quarentena %1: %2")
                                   .arg(Arquivo_, QString::fromLocal8Bit(std::strerror(r.Erro))),
                               r.Erro);
}
