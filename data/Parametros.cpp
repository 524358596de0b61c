/*
 * Looks up, replaces and removes NAME=VALUE lines in a string list, matching names
 * case-insensitively.
 */
#include "Parametros.h"

int TParametros::IndiceDe(const QString& nome) const
{
    for (int i = 0; i < Linhas.size(); ++i) {
        const QString& linha = Linhas.at(i);
        const int igual = linha.indexOf(QLatin1Char('='));
        // A line without "=" names nothing and is skipped.
        if (igual < 0)
            continue;
        // Only the text before the first "=" is the name, so a value containing "=" still matches
        // by its name.
        if (QStringView(linha).left(igual).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TParametros::Valor(const QString& nome) const
{
    const int i = IndiceDe(nome);
    if (i < 0)
        return QString();
    const QString& linha = Linhas.at(i);
    return linha.mid(linha.indexOf(QLatin1Char('=')) + 1);
}

void TParametros::Define(const QString& nome, const QString& valor)
{
    const int i = IndiceDe(nome);
    if (valor.isEmpty()) {
        if (i >= 0)
            Linhas.removeAt(i);
        return;
    }
    // The line is written with the name as passed, replacing the old spelling.
    const QString linha = nome + QLatin1Char('=') + valor;
    if (i >= 0)
        Linhas[i] = linha;
    else
        Linhas.append(linha);
}
