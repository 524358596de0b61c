#pragma once
// Pointing the connection at the database through the legacy alias "Bralvex",
// for stations that have no "caminho.ini".
#include "Parametros.h"

#include <QString>
#include <QStringList>

class TConexao;

// The legacy alias store: the parameter lines (NAME=VALUE) of a named alias,
// in the store's order. Raises EErro when the alias does not exist or the
// store cannot be read.
class TArmazemAlias {
public:
    virtual ~TArmazemAlias() = default;
    virtual QStringList ParametrosDoAlias(const QString& nome) const = 0;
};

// The store kept in a text file (see platform/aliases for its format).
class TArmazemAliasArquivo : public TArmazemAlias {
public:
    explicit TArmazemAliasArquivo(QString arquivo) : Arquivo(std::move(arquivo)) {}
    QStringList ParametrosDoAlias(const QString& nome) const override;
    QString Arquivo;
};

// Fills "DataBase", "User_Name" and "Password" of the connection from the
// design-time parameters of the alias component (dbBralvex) and, when those
// name no server, from the alias "Bralvex" in the store. Nothing is changed
// when the store fails.
void ConfiguraConexaoAlias(TConexao& conexao, const TParametros& dbBralvex, const TArmazemAlias& armazem);

// The first parameter line of the alias from character `inicio` (1-based) up
// to where the alias name first appears in the whole parameter text, trimmed.
// Raises EErro when the alias has no parameter line at all.
QString CaminhoDoAlias(const TArmazemAlias& armazem, const QString& alias, int inicio);
