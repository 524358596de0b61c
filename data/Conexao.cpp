#include "Conexao.h"

#include "Erro.h"

#include <QAtomicInteger>
#include <QSqlError>

namespace {
QAtomicInteger<quint64> Sequencial;

QSqlDatabase Registrada(const QString& nome)
{
    // open=false: an unopened handle never connects behind our back.
    return QSqlDatabase::database(nome, false);
}
}

TConexao::TConexao(QObject* dono)
    : QObject(dono)
    , Nome_(QStringLiteral("CnBralvex-%1").arg(Sequencial.fetchAndAddRelaxed(1) + 1))
{
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), Nome_);
}

TConexao::~TConexao()
{
    try {
        Fecha();
    } catch (...) {
        // A connection that cannot even roll back on the way out is gone anyway.
    }
    QSqlDatabase::removeDatabase(Nome_);
}

QString TConexao::TextoDoErro(const QSqlError& erro)
{
    QString texto = erro.text().trimmed();
    if (texto.isEmpty())
        texto = QStringLiteral("Erro desconhecido do banco de dados");
    return texto;
}

bool TConexao::FalhaDeConexao(const QSqlError& erro)
{
    // The client gives every failure of this kind SQLCODE -902, but also
    // wrong passwords, missing files and corrupt pages; only the client's own
    // fixed texts tell the network failures apart.
    static const char* const Textos[] = {
        "Error reading data from the connection",
        "Error writing data to the connection",
        "Unable to complete network request",
        "connection shutdown",
        "connection lost",
        "Connection rejected by remote interface",
    };
    if (erro.nativeErrorCode() != QLatin1String("-902"))
        return false;
    const QString texto = erro.text();
    for (const char* t : Textos) {
        if (texto.contains(QLatin1String(t), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString TConexao::Falha(const QSqlError& erro)
{
    if (FalhaDeConexao(erro))
        Perdida_ = true;
    return TextoDoErro(erro);
}

void TConexao::Reconecta()
{
    Fecha();
    Abre();
}

void TConexao::Abre()
{
    QSqlDatabase db = Registrada(Nome_);
    if (db.isOpen())
        return;
    if (!db.isValid())
        throw EErro(QStringLiteral("O driver QIBASE do banco de dados não está disponível"));
    db.setDatabaseName(Params.Valor(QStringLiteral("DataBase")));
    db.setUserName(Params.Valor(QStringLiteral("User_Name")));
    db.setPassword(Params.Valor(QStringLiteral("Password")));
    if (!db.open()) {
        const QString texto = Falha(db.lastError());
        throw EErro(texto);
    }
    Transacoes_ = 0;
    Perdida_ = false;
}

void TConexao::Fecha()
{
    QSqlDatabase db = Registrada(Nome_);
    if (db.isOpen() && Transacoes_ > 0)
        db.rollback();
    Transacoes_ = 0;
    db.close();
}

bool TConexao::Conectado() const
{
    return Registrada(Nome_).isOpen();
}

QSqlDatabase TConexao::Banco() const
{
    return Registrada(Nome_);
}

void TConexao::Inicia()
{
    if (Transacoes_ > 0)
        throw EErro(QStringLiteral("Já existe uma transação ativa"));
    Abre();
    QSqlDatabase db = Registrada(Nome_);
    if (!db.transaction())
        throw EErro(Falha(db.lastError()));
    Transacoes_ = 1;
}

void TConexao::Confirma()
{
    if (Transacoes_ == 0)
        throw EErro(QStringLiteral("Nenhuma transação ativa"));
    QSqlDatabase db = Registrada(Nome_);
    if (!db.commit()) {
        const QString texto = Falha(db.lastError());
        // Work that could not be committed must not linger half-alive and be
        // committed later by whoever starts the next transaction.
        db.rollback();
        Transacoes_ = 0;
        throw EErro(texto);
    }
    Transacoes_ = 0;
}

void TConexao::Cancela()
{
    if (Transacoes_ == 0)
        throw EErro(QStringLiteral("Nenhuma transação ativa"));
    QSqlDatabase db = Registrada(Nome_);
    Transacoes_ = 0;
    if (!db.rollback())
        throw EErro(Falha(db.lastError()));
}
