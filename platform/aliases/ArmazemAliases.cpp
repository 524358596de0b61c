/*
 * Reads the alias text file whole, checks every line and returns the parameter lines of one alias.
 * Lines are parsed in order into a hash keyed by upper-cased section name, so the lookup ignores
 * letter case. Any format error anywhere raises EErro with its line number before the alias is
 * even looked for.
 */
#include "ArmazemAliases.h"

#include "Erro.h"

#include <QFile>
#include <QHash>

namespace ArmazemAliases {

namespace {

[[noreturn]] void Invalido(const QString& arquivo, int linha, const QString& motivo)
{
    throw EErro(QStringLiteral("Arquivo de aliases %1 inválido na linha %2: %3").arg(arquivo).arg(linha).arg(motivo));
}

}  // namespace

QStringList ParametrosDoAlias(const QString& arquivo, const QString& alias)
{
    QFile f(arquivo);
    if (!f.exists())
        throw EErro(QStringLiteral("Arquivo de aliases %1 não encontrado").arg(arquivo));
    if (!f.open(QIODevice::ReadOnly))
        throw EErro(QStringLiteral("Não foi possível ler o arquivo de aliases %1: %2").arg(arquivo, f.errorString()));
    const QByteArray bruto = f.readAll();
    // A NUL byte marks a binary file, which is refused before any line is parsed.
    if (bruto.contains('\0'))
        throw EErro(QStringLiteral("Arquivo de aliases %1 inválido: não é um arquivo de texto").arg(arquivo));

    // Every section is checked, not only the one asked for, so a damaged file
    // is reported as damaged instead of as a missing alias.
    QHash<QString, QStringList> secoes;
    QString atual;
    bool temSecao = false;
    const QStringList linhas = QString::fromUtf8(bruto).split(QLatin1Char('\n'));
    for (int i = 0; i < linhas.size(); ++i) {
        QString linha = linhas.at(i);
        // A CRLF file loses the \r here, so a "]" or a value ends where it appears to.
        if (linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
        const QString limpa = linha.trimmed();
        if (limpa.isEmpty() || limpa.startsWith(QLatin1Char('#')) || limpa.startsWith(QLatin1Char(';')))
            continue;
        if (limpa.startsWith(QLatin1Char('['))) {
            if (!limpa.endsWith(QLatin1Char(']')))
                Invalido(arquivo, i + 1, QStringLiteral("seção sem \"]\""));
            // Drops the brackets and the blanks inside them: "[ Bralvex ]" is stored as BRALVEX,
            // while "[ ]" is refused.
            const QString nome = limpa.mid(1, limpa.size() - 2).trimmed();
            if (nome.isEmpty())
                Invalido(arquivo, i + 1, QStringLiteral("seção sem nome"));
            atual = nome.toUpper();
            if (secoes.contains(atual))
                Invalido(arquivo, i + 1, QStringLiteral("alias %1 repetido").arg(nome));
            secoes.insert(atual, QStringList());
            temSecao = true;
            continue;
        }
        // Parameter lines above the first section belong to no alias.
        if (!temSecao)
            Invalido(arquivo, i + 1, QStringLiteral("parâmetro fora de um alias"));
        if (!limpa.contains(QLatin1Char('=')))
            Invalido(arquivo, i + 1, QStringLiteral("esperado NOME=VALOR"));
        // Leading indentation is layout; the rest of the line is the
        // parameter as the store keeps it, trailing blanks of a value included.
        int inicio = 0;
        while (inicio < linha.size() && (linha.at(inicio) == QLatin1Char(' ') || linha.at(inicio) == QLatin1Char('\t')))
            ++inicio;
        // "  USER NAME=SYSDBA  " is kept as "USER NAME=SYSDBA  ".
        secoes[atual].append(linha.mid(inicio));
    }

    const auto achado = secoes.constFind(alias.trimmed().toUpper());
    if (achado == secoes.constEnd())
        throw EErro(QStringLiteral("Alias %1 não encontrado em %2").arg(alias, arquivo));
    // A section with no parameter lines yields an empty list, not an error.
    return achado.value();
}

}  // namespace ArmazemAliases
