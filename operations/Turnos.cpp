/*
 * Looks up the station's shifts in MVTURNO. AbreMvTurno builds a query whose WHERE holds only the
 * filters given and binds their parameters. VerificaTurnoAberto calls it for every shift with
 * status N, in OrdemTurnos order. It then walks the rows until one covers the given date and time
 * and returns that shift's Controle. Both work on the caller's TConsulta, which is left open on
 * the shifts found.
 */
#include "Turnos.h"

#include "Conexao.h"
#include "Consulta.h"
#include "Dialogos.h"
#include "Formatos.h"

#include <QDateTime>

const QString TextoSemTurno = QStringLiteral("Não há turno aberto para este usuário!");
const QString OrdemTurnos = QStringLiteral("CODEMPRESA,DTMOVIMENTO,HRABERTURA");

namespace {

// A time column may come back as a time or as a date-time; a null one counts as midnight.
QTime HoraDe(const QVariant& v)
{
    if (v.isNull())
        return QTime(0, 0);
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    return v.toDateTime().time();
}

// A date read as a date becomes midnight of that day, so it compares directly with the midnight
// value VerificaTurnoAberto builds.
QDateTime DataHoraDe(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

}  // namespace

bool AbreMvTurno(TConsulta& dataset, const QString& CodEmpresa, const QString& DtMovimento, const QString& CodTurno,
                 const QString& CodVendedor, const QString& Status, const QString& DtFechamento,
                 const QString& HrFechamento, const QString& Controle, const QString& Ordem, const TFormatos& formatos)
{
    dataset.Fecha();
    QString sql = QStringLiteral("SELECT MVTURNO.*, TURNOS.DESCRICAO, VENDEND.NOME FROM MVTURNO")
                  + QStringLiteral(" LEFT JOIN TURNOS  ON (MVTURNO.CODTURNO    = TURNOS.CODTURNO) ")
                  + QStringLiteral(" LEFT JOIN VENDEND ON (MVTURNO.CODVENDEDOR = VENDEND.CODVENDEDOR) ");
    struct TCondicao {
        QString Argumento, Texto, Parametro;
        bool Data;
    };
    // Each condition text begins with a blank so it joins "WHERE" or "AND" directly: for
    // CodEmpresa "1" and Status "N" the statement ends in "WHERE (CODEMPRESA = :PCODEMPRESA) AND
    // (STATUS = :PSTATUS) ".
    const TCondicao condicoes[] = {
        {CodEmpresa, QStringLiteral(" (CODEMPRESA = :PCODEMPRESA) "), QStringLiteral("PCODEMPRESA"), false},
        {DtMovimento, QStringLiteral(" (DTMOVIMENTO = :PDTMOVIMENTO) "), QStringLiteral("PDTMOVIMENTO"), true},
        // The joined tables have these two columns as well: unqualified, the
        // database refuses the statement as ambiguous.
        {CodTurno, QStringLiteral(" (MVTURNO.CODTURNO = :PCODTURNO) "), QStringLiteral("PCODTURNO"), false},
        {CodVendedor, QStringLiteral(" (MVTURNO.CODVENDEDOR = :PCODVENDEDOR) "), QStringLiteral("PCODVENDEDOR"), false},
        {DtFechamento, QStringLiteral(" (DTFECHAMENTO = :PDTFECHAMENTO) "), QStringLiteral("PDTFECHAMENTO"), true},
        {HrFechamento, QStringLiteral(" (HRFECHAMENTO = :PHRFECHAMENTO) "), QStringLiteral("PHRFECHAMENTO"), false},
        {Status, QStringLiteral(" (STATUS = :PSTATUS) "), QStringLiteral("PSTATUS"), false},
        {Controle, QStringLiteral("(CONTROLE = :PCONTROLE) "), QStringLiteral("PCONTROLE"), false},
    };
    bool primeira = true;
    for (const TCondicao& c : condicoes) {
        if (c.Argumento.isEmpty())
            continue;
        sql += (primeira ? QStringLiteral("WHERE") : QStringLiteral("AND")) + c.Texto;
        primeira = false;
    }
    // Ordem goes into the statement as written; it is not bound as a parameter.
    if (!Ordem.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + Ordem;
    dataset.DefineSql(sql);
    // Binding skips the same empty arguments as the WHERE loop, so every placeholder in the
    // statement gets exactly one value.
    for (const TCondicao& c : condicoes) {
        if (c.Argumento.isEmpty())
            continue;
        // Date texts must reach the database as dates: a text compared with
        // a date column silently matches nothing.
        if (c.Data)
            dataset.ParametroData(c.Parametro, formatos.LeData(c.Argumento));
        else
            dataset.ParametroTexto(c.Parametro, c.Argumento);
    }
    dataset.Abre();
    return !dataset.Vazio();
}

bool VerificaTurnoAberto(TConsulta& dataset, const QString& Data, const QString& Hora, const TFormatos& formatos,
                         TDialogos* dialogos, QString& ControleTurno)
{
    ControleTurno.clear();
    if (!AbreMvTurno(dataset, QString(), QString(), QString(), QString(), QStringLiteral("N"), QString(), QString(),
                     QString(), OrdemTurnos, formatos)) {
        if (dialogos)
            dialogos->Informa(TextoSemTurno);
        return false;
    }
    const QDateTime d(formatos.LeData(Data), QTime(0, 0));
    const QTime t = formatos.LeHora(Hora);
    for (dataset.Primeiro(); !dataset.Eof(); dataset.Proximo()) {
        const QVariant dtTermino = dataset.Campo(QStringLiteral("DtTermino"));
        const QVariant hrTermino = dataset.Campo(QStringLiteral("HrTermino"));
        // A shift without an end date or end time cannot be placed on the clock and is passed
        // over.
        if (dtTermino.toString().isEmpty() || hrTermino.toString().isEmpty())
            continue;
        const QDateTime inicio = DataHoraDe(dataset.Campo(QStringLiteral("DtMovimento")));
        const QDateTime termino = DataHoraDe(dtTermino);
        // The date test comes first: the moment's date must fall between the shift's movement date
        // and its end date.
        if (!(inicio <= d && d <= termino))
            continue;
        const QTime abertura = HoraDe(dataset.Campo(QStringLiteral("HrAbertura")));
        const QTime fechamento = HoraDe(hrTermino);
        bool cobre;
        // Take a shift from 10/03 22:00 to 11/03 06:00. On 11/03 at 05:30 the end-day branch tests
        // 00:00 <= 05:30 <= 06:00 and covers. On 10/03 at 21:00 the start-day branch fails, since
        // opening is 22:00. A day strictly between start and end is covered whole.
        if (termino == inicio)
            cobre = abertura <= t && t <= fechamento;
        else if (d == inicio)
            cobre = abertura <= t && t <= QTime(23, 59, 59);
        else if (d == termino)
            cobre = QTime(0, 0, 0) <= t && t <= fechamento;
        else
            cobre = true;
        if (cobre) {
            // Rows come in OrdemTurnos order, so when shifts overlap the first covering one wins.
            ControleTurno = dataset.Campo(QStringLiteral("Controle")).toString();
            return true;
        }
    }
    if (dialogos)
        dialogos->Informa(TextoSemTurno);
    return false;
}
