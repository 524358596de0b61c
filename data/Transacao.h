#pragma once
// Wiring of a form's datasets and the program's transaction routines.
//
// Transactions do not nest: a start while one is active continues it, and
// whoever commits or rolls back first ends it for everybody on the
// connection. The polling cycle and the operator forms rely on exactly that.
class QObject;
class TConexao;

// Gives the connection to every TConsulta the form owns directly, in child
// order; grandchildren and other objects are left alone. Nothing is opened.
void LigaDataSets(QObject* form, TConexao* conexao);

// Starts a transaction unless one is already active. Raises EErro with the
// client's text (also when the connection cannot be opened).
void IniciaTransacao(TConexao& conexao);
// Commits the active transaction, if any. On a refused commit the work is
// rolled back before the error is raised, so nothing stays half-open.
void ConfirmaTransacao(TConexao& conexao);
// Rolls back the active transaction, if any.
void CancelaTransacao(TConexao& conexao);
