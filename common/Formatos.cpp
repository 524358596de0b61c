#include "Formatos.h"
#include "Erro.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// One numeric field of a date or a time: digits only, so a sign or a stray
// letter makes the whole text invalid instead of being read as something else.
bool LeCampo(const QString& parte, int maxDigitos, int& valor)
{
    const QString t = parte.trimmed();
    if (t.isEmpty() || t.size() > maxDigitos)
        return false;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return false;
    }
    valor = t.toInt();
    return true;
}

}  // namespace

TFormatos TFormatos::DoSistema()
{
    return DoLocal(QLocale::system());
}

TFormatos TFormatos::DoLocal(const QLocale& local)
{
    TFormatos f;
    f.SeparadorDecimal = local.decimalPoint().isEmpty() ? QChar('.') : local.decimalPoint().at(0);
    f.SeparadorMilhar = local.groupSeparator().isEmpty() ? QChar(',') : local.groupSeparator().at(0);
    // The short date's separator is whatever stands between day and month in
    // the locale's own short date format. A locale with no numeric short date
    // (the bare C locale of a service started without LANG writes "d MMM
    // yyyy") has no such separator; "/" is then the one every station uses.
    const QString curta = local.dateFormat(QLocale::ShortFormat);
    f.SeparadorData = QChar('/');
    for (QChar c : curta) {
        if (!c.isLetter()) {
            if (c == QChar('/') || c == QChar('.') || c == QChar('-'))
                f.SeparadorData = c;
            break;
        }
    }
    const QString hora = local.timeFormat(QLocale::ShortFormat);
    f.SeparadorHora = QChar(':');
    for (QChar c : hora) {
        if (!c.isLetter()) {
            if (c == QChar(':') || c == QChar('.'))
                f.SeparadorHora = c;
            break;
        }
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
    // The concentrator always writes its dates with "/", whatever this PC's
    // separator is: a fueling must not be refused for that.
    QString t = texto.trimmed();
    if (SeparadorData != QChar('/') && !t.contains(SeparadorData))
        t.replace(QChar('/'), SeparadorData);
    const QStringList partes = t.split(SeparadorData);
    int d = 0, m = 0, a = 0;
    if (partes.size() == 3 && LeCampo(partes[0], 2, d) && LeCampo(partes[1], 2, m) && LeCampo(partes[2], 4, a)) {
        if (partes[2].trimmed().size() <= 2)
            a += (a < 50 ? 2000 : 1900);
        const QDate data(a, m, d);
        if (data.isValid())
            return data;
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
    // The concentrator writes its times with ":" whatever this PC's
    // separator is, as it writes its dates with "/".
    QString t = texto.trimmed();
    if (SeparadorHora != QChar(':') && !t.contains(SeparadorHora))
        t.replace(QChar(':'), SeparadorHora);
    const QStringList partes = t.split(SeparadorHora);
    if (partes.size() >= 2 && partes.size() <= 3) {
        bool ok = true;
        int v[3] = {0, 0, 0};
        for (int i = 0; i < partes.size(); ++i) ok = ok && LeCampo(partes[i], 2, v[i]);
        const QTime hora(v[0], v[1], v[2]);
        if (ok && hora.isValid())
            return hora;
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
        if (c.contains(QChar('.')))
            c = QString();  // a point is not this system's decimal separator
        else
            c.replace(SeparadorDecimal, QChar('.'));
    }
    if (!c.isEmpty() && forma.match(c).hasMatch()) {
        bool ok = false;
        const double v = c.toDouble(&ok);
        if (ok && std::isfinite(v))
            return v;
    }
    throw EErro(QStringLiteral("'%1' is not a valid floating point value").arg(texto));
}

QString TFormatos::FormatoGeral(double valor) const
{
    QString t = QString::number(valor, 'g', 15);
    if (t.contains(QChar('e')))
        t = t.toUpper();
    t.replace(QChar('.'), SeparadorDecimal);
    return t;
}
