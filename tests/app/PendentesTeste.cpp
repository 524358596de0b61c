// The pending list's file and the recognition of a lost connection, without
// a server: what a restart reads back, what a garbled file costs, and which
// client errors count as "the database cannot be reached".
#include "Conexao.h"
#include "Erro.h"
#include "Pendentes.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

void Escreve(const QString& arquivo, const QByteArray& texto)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

TEST(Pendentes, ChangesReachTheFileAndARestartReadsThemBack)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("PendentesZentroq"));
    TPendentes a(arquivo);
    EXPECT_TRUE(a.Carrega().isEmpty());   // no file: nothing pending, nothing to say
    a.Adiciona({12, -1});
    a.Adiciona({9999, 3});
    a.Adiciona({12, -1});                 // the same fueling once
    a.Adiciona({12, 4});                  // the same ID in another sequence is another fueling

    TPendentes b(arquivo);
    EXPECT_TRUE(b.Carrega().isEmpty());
    EXPECT_EQ(b.Lista(), (QList<TPendente>{{12, -1}, {9999, 3}, {12, 4}}));

    b.Remove({9999, 3});
    b.Remove({12, -1});
    TPendentes c(arquivo);
    c.Carrega();
    EXPECT_EQ(c.Lista(), (QList<TPendente>{{12, 4}}));
    c.Remove({12, 4});
    EXPECT_FALSE(QFile::exists(arquivo));
}

TEST(Pendentes, GarbledLinesAreReportedWithTheirTextAndTheRestIsKept)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("PendentesZentroq"));
    Escreve(arquivo, "# comentario\n17;2\r\nlixo\n18\n19;x\n-1;0\n10000;0\n20;-2\n\n  21 ; 0 \n\x01\xff;;\n");
    TPendentes p(arquivo);
    const QStringList problemas = p.Carrega();
    EXPECT_EQ(p.Lista(), (QList<TPendente>{{17, 2}, {21, 0}}));
    ASSERT_EQ(problemas.size(), 7);
    EXPECT_EQ(problemas[0], QStringLiteral("Linha inválida no arquivo de abastecimentos pendentes ignorada: \"lixo\""));
    EXPECT_TRUE(problemas[2].endsWith(QStringLiteral("\"19;x\"")));
}

TEST(Pendentes, AFileThatCannotBeWrittenRaisesButTheRunKeepsTheEntry)
{
    QTemporaryDir pasta;
    // A folder where the file should be: it can be neither replaced nor read.
    const QString arquivo = pasta.filePath(QStringLiteral("PendentesZentroq"));
    ASSERT_TRUE(QDir().mkpath(arquivo + QStringLiteral("/x")));
    TPendentes p(arquivo);
    EXPECT_EQ(p.Carrega().size(), 1);
    EXPECT_THROW(p.Adiciona({5, -1}), EErro);
    EXPECT_EQ(p.Lista(), (QList<TPendente>{{5, -1}}));
}

struct CasoErro {
    const char* Codigo;
    const char* Texto;
    bool Perdida;
};
void PrintTo(const CasoErro& c, std::ostream* os) { *os << c.Texto; }

class FalhaDeConexao : public ::testing::TestWithParam<CasoErro> {};

TEST_P(FalhaDeConexao, TellsAServerThatIsGoneFromOneThatRefuses)
{
    const CasoErro c = GetParam();
    const QSqlError erro(QStringLiteral("Unable to execute query"), QString::fromLatin1(c.Texto),
                         QSqlError::StatementError, QString::fromLatin1(c.Codigo));
    EXPECT_EQ(TConexao::FalhaDeConexao(erro), c.Perdida) << c.Texto;
}

// The texts are the client library's own, as seen when the server was killed,
// absent, or answering.
INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaDeConexao,
    ::testing::Values(
        CasoErro{"-902", "Error reading data from the connection.", true},
        CasoErro{"-902", "Error writing data to the connection.", true},
        CasoErro{"-902", "Unable to complete network request to host \"127.0.0.1\". - Failed to establish a connection.", true},
        CasoErro{"-902", "connection shutdown", true},
        CasoErro{"-902", "Your user name and password are not defined. Ask your database administrator to set up a Firebird login.", false},
        CasoErro{"-902", "I/O error during \"open\" operation for file \"/x.fdb\" - Error while trying to open file", false},
        CasoErro{"-803", "violation of PRIMARY or UNIQUE KEY constraint \"PK_MVABAST\" on table \"MVABAST\"", false},
        CasoErro{"-413", "conversion error from string \"abc\"", false},
        // No code at all: not the client's report of a lost connection.
        CasoErro{"", "Error reading data from the connection.", false}));

}  // namespace
