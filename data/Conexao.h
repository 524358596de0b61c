#pragma once
// The program's one connection to the station database. Datasets borrow it
// (see LigaDataSets); it owns the connection name it registered with Qt SQL
// and gives it back on destruction, so a program that runs for months does
// not pile up dead connection names.
#include "Parametros.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

class TConexao : public QObject {
    Q_OBJECT
public:
    explicit TConexao(QObject* dono = nullptr);
    ~TConexao() override;

    // "DataBase" (a file path or host:path), "User_Name", "Password".
    // Read on every Abre; changes take effect at the next connect.
    TParametros Params;

    // Connects with the current parameters unless already connected; raises
    // EErro with the client's own text when the database cannot be reached.
    void Abre();
    // Rolls back whatever transaction is still open, then disconnects.
    void Fecha();
    bool Conectado() const;
    QSqlDatabase Banco() const;
    QString NomeConexao() const { return Nome_; }

    // Started and not yet ended transactions: 0 or 1 (they do not nest).
    int TransacoesAtivas() const { return Transacoes_; }
    // The raw client operations behind IniciaTransacao and friends. Inicia
    // connects first when needed and raises when one is already active;
    // Confirma and Cancela raise when none is.
    void Inicia();
    void Confirma();
    void Cancela();

    // The client's error text, in full, for a failed operation.
    static QString TextoDoErro(const QSqlError& erro);

    // True when the error says the database server cannot be reached (it went
    // away, the network dropped, it refuses connections), as opposed to a
    // database that answered and refused the statement.
    static bool FalhaDeConexao(const QSqlError& erro);
    // The text of a failed operation on this connection; also notes whether
    // the failure means the connection is lost.
    QString Falha(const QSqlError& erro);
    // A lost connection still reports itself open and fails every statement
    // until it is closed and opened again; only a successful connect clears it.
    bool Perdida() const { return Perdida_; }
    // Closes and connects again, whatever the connection reports.
    void Reconecta();

private:
    QString Nome_;
    int Transacoes_ = 0;
    bool Perdida_ = false;
};
