#pragma once
// Parameter lists as the database client and the alias store keep them:
// NAME=VALUE lines, looked up without regard to letter case.
#include <QString>
#include <QStringList>

struct TParametros {
    QStringList Linhas;

    TParametros() = default;
    explicit TParametros(QStringList linhas) : Linhas(std::move(linhas)) {}

    // The text after the first "=" of the first line whose name matches; an
    // absent name reads as an empty value. Names and values are taken as they
    // stand (no blanks trimmed), so "SERVER NAME =x" does not name SERVER NAME.
    QString Valor(const QString& nome) const;
    // An empty value removes the line, so whatever default the line carried is
    // gone; any other value replaces the line in place or appends one.
    void Define(const QString& nome, const QString& valor);
    // Index of the line that holds this name, -1 when none does.
    int IndiceDe(const QString& nome) const;
};
