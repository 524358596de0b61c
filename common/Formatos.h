#pragma once
// The regional settings as they were when the program started, captured once
// and passed to whoever formats or reads a date, a time or a number. The
// program never follows later changes of the system's settings.
#include <QChar>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

struct TFormatos {
    QChar SeparadorDecimal{','};
    QChar SeparadorMilhar{'.'};
    QChar SeparadorData{'/'};
    QChar SeparadorHora{':'};

    // From the system's regional settings (QLocale::system()).
    static TFormatos DoSistema();
    // From a given locale; tests use QLocale("pt_BR").
    static TFormatos DoLocal(const QLocale& local);
    static TFormatos Brasileiros() { return DoLocal(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // Short date format: dd/mm/yyyy with the date separator, both ways.
    QString FormataData(const QDate& data) const;
    QDate LeData(const QString& texto) const;  // raises EErro when not a date
    // Long time format: hh:nn:ss with the time separator (eight characters).
    QString FormataHora(const QTime& hora) const;
    QTime LeHora(const QString& texto) const;  // raises EErro when not a time
    // Numbers written and read with the system's decimal separator.
    double LeNumero(const QString& texto) const;  // raises EErro when not a number
    QString FormatoGeral(double valor) const;     // up to 15 significant digits, no grouping
};
