#pragma once
// The workstation's legacy alias store, kept as a small text file:
//
//   # comments start with # or ;
//   [Bralvex]
//   SERVER NAME=/var/lib/bralvex/BRALVEX.GDB
//   USER NAME=SYSDBA
//   PASSWORD=masterkey
//
// A section per alias (names ignore letter case), its parameter lines below
// it in NAME=VALUE form, kept in file order. Blank lines are ignored.
#include <QString>
#include <QStringList>

namespace ArmazemAliases {

// The parameter lines of the alias. Raises EErro when the file cannot be
// read, is not in the format above, or has no such alias.
QStringList ParametrosDoAlias(const QString& arquivo, const QString& alias);

}  // namespace ArmazemAliases
