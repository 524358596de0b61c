/*
 * Fills a connection's database location and credentials from the alias component's parameters,
 * falling back to the alias store. ConfiguraConexaoAlias reads the server name, user and password.
 * When the server name is blank it tries the stored "Bralvex" alias's SERVER NAME. When that is
 * blank too, it takes a path from the alias's first parameter line through CaminhoDoAlias and
 * appends the database file name. Every blank check goes through Apara, so a value made only of
 * spaces or control characters counts as empty.
 */
#include "Alias.h"

#include "Conexao.h"
#include "Erro.h"
#include "ArmazemAliases.h"

namespace {

// Blanks and control characters off both ends, the way the legacy tools trim.
QString Apara(const QString& s)
{
    // Every character whose code is 32 or below is cut from both ends; a string of such characters
    // only comes back empty.
    int inicio = 0;
    int fim = s.size();
    while (inicio < fim && s.at(inicio).unicode() <= ' ') ++inicio;
    while (fim > inicio && s.at(fim - 1).unicode() <= ' ') --fim;
    return s.mid(inicio, fim - inicio);
}

}  // namespace

QStringList TArmazemAliasArquivo::ParametrosDoAlias(const QString& nome) const
{
    return ArmazemAliases::ParametrosDoAlias(Arquivo, nome);
}

QString CaminhoDoAlias(const TArmazemAlias& armazem, const QString& alias, int inicio)
{
    const QStringList linhas = armazem.ParametrosDoAlias(alias);
    QString texto;
    for (const QString& linha : linhas) texto += linha + QStringLiteral("\r\n");
    // The lines are joined with CRLF first, so the case-insensitive match may lie past the first
    // line; indexOf gives -1 when the name is absent, which makes p zero.
    const int p = texto.toUpper().indexOf(alias.toUpper()) + 1;  // 0 when absent

    if (linhas.isEmpty())
        throw EErro(QStringLiteral("O alias %1 não tem nenhum parâmetro").arg(alias));
    const QString& primeira = linhas.first();
    // A start below 1 counts as 1. With start 13 and the name found at p = 20, quantos is 7 and
    // characters 13 to 19 of the first line come back; a name found at or before the start gives
    // an empty string.
    const int de = qMax(inicio, 1);
    const int quantos = p - de;
    if (quantos <= 0 || de > primeira.size())
        return QString();
    return Apara(primeira.mid(de - 1, quantos));
}

void ConfiguraConexaoAlias(TConexao& conexao, const TParametros& dbBralvex, const TArmazemAlias& armazem)
{
    QString servidor = dbBralvex.Valor(QStringLiteral("SERVER NAME"));
    const QString usuario = dbBralvex.Valor(QStringLiteral("USER NAME"));
    const QString senha = dbBralvex.Valor(QStringLiteral("PASSWORD"));

    if (Apara(servidor).isEmpty()) {
        const TParametros doAlias(armazem.ParametrosDoAlias(QStringLiteral("Bralvex")));
        servidor = doAlias.Valor(QStringLiteral("SERVER NAME"));
    }
    if (Apara(servidor).isEmpty())
        servidor = CaminhoDoAlias(armazem, QStringLiteral("Bralvex"), 13) + QStringLiteral("Bralvex.gdb");

    // Reached only after every lookup succeeded, so an EErro from the store leaves all three
    // connection parameters as they were.
    conexao.Params.Define(QStringLiteral("DataBase"), servidor);
    conexao.Params.Define(QStringLiteral("User_Name"), usuario);
    conexao.Params.Define(QStringLiteral("Password"), senha);
}
