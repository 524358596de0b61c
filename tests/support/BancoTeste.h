#pragma once
// A fresh station database for each test: a copy of a template built once
// from data/schema.sql (and data/demo.sql) with scripts/criabanco, in a
// temporary folder of its own, so tests can run in parallel. Templates are
// kept in the build tree under a name derived from the scripts' contents and
// rebuilt when a script changes.
#include "Conexao.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

class TBancoTeste {
public:
    // DemoSemCharset: the demo station in a database whose text columns have
    // no character set, as older station databases have.
    enum class Conteudo { Vazio, Demo, DemoSemCharset };

    // sqlExtra: an isql script (statements ending in ";") applied to the copy
    // before any connection opens it; the dialect and a final COMMIT are
    // added. Raises EErro when anything fails.
    explicit TBancoTeste(Conteudo conteudo = Conteudo::Vazio, const QString& sqlExtra = QString());
    ~TBancoTeste();
    TBancoTeste(const TBancoTeste&) = delete;
    TBancoTeste& operator=(const TBancoTeste&) = delete;

    QString Caminho() const { return Caminho_; }
    QString Pasta() const { return Pasta_.path(); }
    // The connection under test, open, parameters pointing at this file.
    TConexao& Conexao() { return *Conexao_; }
    // Points another connection at this file (not opened).
    void ConfiguraConexao(TConexao& conexao) const;

    // Checks through a connection of their own, in auto-commit: they see only
    // what has been committed, never the work of an open transaction.
    void Executa(const QString& sql, const QVariantMap& parametros = {});
    // First column of the first row; null when no row comes back.
    QVariant Valor(const QString& sql, const QVariantMap& parametros = {});
    // Number of rows the query returns.
    int Conta(const QString& sql, const QVariantMap& parametros = {});
    QList<QVariantList> Linhas(const QString& sql, const QVariantMap& parametros = {});

    // Runs an isql script on a database file that no connection of this
    // process has open (the embedded engine would keep isql out).
    static void AplicaScript(const QString& arquivo, const QString& script);
    // The source tree, for data/ and scripts/.
    static QString Fontes();
    static QString Usuario() { return QStringLiteral("SYSDBA"); }
    static QString Senha() { return QStringLiteral("masterkey"); }

private:
    TConexao& Verificacao();

    QTemporaryDir Pasta_;
    QString Caminho_;
    std::unique_ptr<TConexao> Conexao_;
    std::unique_ptr<TConexao> Verificacao_;
};

// Fixtures: Banco is ready in every test.
class TesteComBanco : public ::testing::Test {
protected:
    virtual TBancoTeste::Conteudo ConteudoInicial() const { return TBancoTeste::Conteudo::Vazio; }
    virtual QString SqlInicial() const { return QString(); }
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TBancoTeste> Banco;
};

class TesteComBancoDemo : public TesteComBanco {
protected:
    TBancoTeste::Conteudo ConteudoInicial() const override { return TBancoTeste::Conteudo::Demo; }
};
