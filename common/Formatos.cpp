#include "Formatos.h"
#include "Erro.h"

#include <QRegularExpression>
#include <cmath>

TFormatos TFormatos::DoSistema() { return DoLocal(QLocale::system()); }

TFormatos TFormatos::DoLocal(const QLocale& local)
{
    TFormatos f;
    f.SeparadorDecimal = local.decimalPoint().isEmpty() ? QChar('.') : local.decimalPoint().at(0);
    f.SeparadorMilhar = local.groupSeparator().isEmpty() ? QChar(',') : local.groupSeparator().at(0);
    // The short date's separator is whatever stands between day and month in
    // the locale's own short date format.
    const QString curta = local.dateFormat(QLocale::ShortFormat);
    f.SeparadorData = QChar('/');
    for (QChar c : curta) {
        if (!c.isLetter()) { f.SeparadorData = c; break; }
    }
    const QString hora = local.timeFormat(QLocale::ShortFormat);
    f.SeparadorHora = QChar(':');
    for (QChar c : hora) {
        if (!c.isLetter()) { f.SeparadorHora = c; break; }
    }
    return f;
}

QString TFormatos::FormataData(const QDate& data) const
{
    return QStringLiteral("%1%2%3%4%5")
        .arg(data.day(), 2, 10, QChar('0'))
        .arg(SeparadorData)
        .arg(data.month(), 2, 10, QChar('0'))
        .arg(SeparadorData)
        .arg(data.year(), 4, 10, QChar('0'));
}

QDate TFormatos::LeData(const QString& texto) const
{
    const QStringList partes = texto.trimmed().split(SeparadorData);
    if (partes.size() == 3) {
        bool okD = false, okM = false, okA = false;
        const int d = partes[0].toInt(&okD);
        const int m = partes[1].toInt(&okM);
        int a = partes[2].toInt(&okA);
        if (okA && partes[2].size() <= 2) a += (a < 50 ? 2000 : 1900);
        const QDate data(a, m, d);
        if (okD && okM && okA && data.isValid()) return data;
    }
    throw EErro(QStringLiteral("'%1' is not a valid date").arg(texto));
}

QString TFormatos::FormataHora(const QTime& hora) const
{
    return QStringLiteral("%1%2%3%4%5")
        .arg(hora.hour(), 2, 10, QChar('0'))
        .arg(SeparadorHora)
        .arg(hora.minute(), 2, 10, QChar('0'))
        .arg(SeparadorHora)
        .arg(hora.second(), 2, 10, QChar('0'));
}

QTime TFormatos::LeHora(const QString& texto) const
{
    const QStringList partes = texto.trimmed().split(SeparadorHora);
    if (partes.size() >= 2 && partes.size() <= 3) {
        bool ok[3] = {true, true, true};
        int v[3] = {0, 0, 0};
        for (int i = 0; i < partes.size(); ++i) v[i] = partes[i].toInt(&ok[i]);
        const QTime hora(v[0], v[1], v[2]);
        if (ok[0] && ok[1] && ok[2] && hora.isValid()) return hora;
    }
    throw EErro(QStringLiteral("'%1' is not a valid time").arg(texto));
}

double TFormatos::LeNumero(const QString& texto) const
{
    QString t = texto.trimmed();
    // Only the system's decimal separator is a decimal point here.
    static const QRegularExpression forma(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    QString c = t;
    if (SeparadorDecimal != QChar('.')) {
        if (c.contains(QChar('.'))) c = QString();  // a point is not this system's decimal separator
        else c.replace(SeparadorDecimal, QChar('.'));
    }
    if (!c.isEmpty() && forma.match(c).hasMatch()) {
        bool ok = false;
        const double v = c.toDouble(&ok);
        if (ok && std::isfinite(v)) return v;
    }
    throw EErro(QStringLiteral("'%1' is not a valid floating point value").arg(texto));
}

QString TFormatos::FormatoGeral(double valor) const
{
    QString t = QString::number(valor, 'g', 15);
    if (t.contains(QChar('e'))) t = t.toUpper();
    t.replace(QChar('.'), SeparadorDecimal);
    return t;
}
