/*
 * These tests check how connection parameters are built from a component's parameter lines and an
 * alias store, and how the alias file is read. ConfiguraConexaoAlias replaces the connection's
 * lines with DataBase, User_Name, Password and sql_dialect=1. The server comes from the
 * component's SERVER NAME, or from the alias when the component has none. User name and password
 * always come from the component. TArmazemFalso counts how many times the store is queried, and
 * CaminhoDoAlias cuts a folder out of an alias's first line. TArmazemAliasArquivo and
 * ArmazemAliases::ParametrosDoAlias read a sectioned file, with errors that name the path, the
 * alias or the line.
 */
#include "Alias.h"
#include "ArmazemAliases.h"
#include "Conexao.h"
#include "Erro.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

// A store that knows one alias at most and counts how often it was asked.
class TArmazemFalso : public TArmazemAlias {
public:
    // With nullopt, every query throws, just as it does for any name other than Bralvex.
    std::optional<QStringList> Bralvex;
    // Mutable because ParametrosDoAlias is const.
    mutable int Consultas = 0;

    QStringList ParametrosDoAlias(const QString& nome) const override
    {
        ++Consultas;
        // Names match without regard to letter case, so "BRALVEX" and "bralvex" also find the
        // alias.
        if (!Bralvex || nome.compare(QStringLiteral("Bralvex"), Qt::CaseInsensitive) != 0)
            throw EErro(QStringLiteral("Alias %1 não encontrado").arg(nome));
        return *Bralvex;
    }
};

// Has no SERVER NAME, so the store must be queried for the server.
const QStringList DbPadrao{QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("PASSWORD=masterkey")};
// What the connection held before. A failing call must leave these lines exactly as they were.
const QStringList ParamsAntes{QStringLiteral("DataBase=antigo.fdb"), QStringLiteral("User_Name=ANTIGO"),
                              QStringLiteral("Password=antiga"), QStringLiteral("sql_dialect=1")};

struct CasoAlias {
    const char* Nome;
    QStringList DbBralvex;
    std::optional<QStringList> Alias;   // nullopt: the store has no alias Bralvex
    std::optional<QStringList> Params;  // nullopt: an error, parameters untouched
    int Consultas;
};
void PrintTo(const CasoAlias& c, std::ostream* os)
{
    *os << c.Nome;
}

class ConfiguraAlias : public ::testing::TestWithParam<CasoAlias> {};

TEST_P(ConfiguraAlias, PreencheOsParametrosOuNaoTocaNeles)
{
    const CasoAlias& caso = GetParam();
    TArmazemFalso armazem;
    armazem.Bralvex = caso.Alias;
    TConexao conexao;
    // Pre-filled, so the test can tell a full replacement from lines being merged in.
    conexao.Params.Linhas = ParamsAntes;

    if (caso.Params) {
        ConfiguraConexaoAlias(conexao, TParametros(caso.DbBralvex), armazem);
        EXPECT_EQ(conexao.Params.Linhas, *caso.Params);
    } else {
        EXPECT_THROW(ConfiguraConexaoAlias(conexao, TParametros(caso.DbBralvex), armazem), EErro);
        // The throw happens before the connection is touched.
        EXPECT_EQ(conexao.Params.Linhas, ParamsAntes);
    }
    // Shows which paths query the store. A server in the component needs no query, and a blank
    // server in the alias needs two.
    EXPECT_EQ(armazem.Consultas, caso.Consultas);
}

// In ServidorDoAlias the server comes from the alias, but the user stays SYSDBA, not the alias's
// OUTRO. An empty user drops the User_Name line entirely.
INSTANTIATE_TEST_SUITE_P(
    Casos, ConfiguraAlias,
    ::testing::Values(
        CasoAlias{"ServidorNoComponenteNaoConsultaOArmazem",
                  {QStringLiteral("SERVER NAME=srv:/dados/BRALVEX.GDB"), QStringLiteral("USER NAME=SYSDBA"),
                   QStringLiteral("PASSWORD=pw")},
                  std::nullopt,
                  QStringList{QStringLiteral("DataBase=srv:/dados/BRALVEX.GDB"), QStringLiteral("User_Name=SYSDBA"),
                              QStringLiteral("Password=pw"), QStringLiteral("sql_dialect=1")},
                  0},
        CasoAlias{"ServidorDoAlias", DbPadrao,
                  QStringList{QStringLiteral("SERVER NAME=/dados/bralvex.fdb"), QStringLiteral("USER NAME=OUTRO")},
                  QStringList{QStringLiteral("DataBase=/dados/bralvex.fdb"), QStringLiteral("User_Name=SYSDBA"),
                              QStringLiteral("Password=masterkey"), QStringLiteral("sql_dialect=1")},
                  1},
        CasoAlias{"ServidorEmBrancoNaPrimeiraLinhaDaBralvexGdb", DbPadrao,
                  QStringList{QStringLiteral("SERVER NAME=  "), QStringLiteral("USER NAME=SYSDBA")},
                  QStringList{QStringLiteral("DataBase=Bralvex.gdb"), QStringLiteral("User_Name=SYSDBA"),
                              QStringLiteral("Password=masterkey"), QStringLiteral("sql_dialect=1")},
                  2},
        CasoAlias{"UsuarioVazioRemoveOParametro",
                  {QStringLiteral("SERVER NAME=/x.fdb"), QStringLiteral("PASSWORD=pw")},
                  std::nullopt,
                  QStringList{QStringLiteral("DataBase=/x.fdb"), QStringLiteral("Password=pw"),
                              QStringLiteral("sql_dialect=1")},
                  0},
        CasoAlias{"AliasAusente", DbPadrao, std::nullopt, std::nullopt, 1},
        CasoAlias{"AliasSemLinhas", DbPadrao, QStringList{}, std::nullopt, 2}),
    [](const auto& info) { return std::string(info.param.Nome); });

struct CasoCaminho {
    const char* Nome;
    QStringList Linhas;
    int Inicio;
    const char* Esperado;
};
void PrintTo(const CasoCaminho& c, std::ostream* os)
{
    *os << c.Nome;
}

class CaminhoAlias : public ::testing::TestWithParam<CasoCaminho> {};

// Takes the first line of the alias and searches it from Inicio for the alias name, ignoring
// letter case. It returns what comes before the name, or an empty string when the name is absent.
TEST_P(CaminhoAlias, CortaAPrimeiraLinhaAteONomeDoAlias)
{
    TArmazemFalso armazem;
    armazem.Bralvex = GetParam().Linhas;
    EXPECT_EQ(CaminhoDoAlias(armazem, QStringLiteral("Bralvex"), GetParam().Inicio),
              QString::fromUtf8(GetParam().Esperado));
}

// When the name appears only in a later line, or before Inicio, the result is empty. Spaces and
// control characters around the cut are trimmed, as "/srv/" shows.
INSTANTIATE_TEST_SUITE_P(
    Casos, CaminhoAlias,
    ::testing::Values(
        // The folder in front of the alias name, whatever its letter case.
        CasoCaminho{"PastaAntesDoNome", {QStringLiteral("SERVER NAME= /dados/bralvex/x.gdb")}, 13, "/dados/"},
        CasoCaminho{"NomeAusente", {QStringLiteral("SERVER NAME=/dados/x.gdb")}, 13, ""},
        CasoCaminho{"NomeSoEmOutraLinha", {QStringLiteral("SERVER NAME="), QStringLiteral("PATH=/BRALVEX")}, 13, ""},
        CasoCaminho{"NomeAntesDoInicio", {QStringLiteral("BRALVEX=/dados/x.gdb")}, 13, ""},
        CasoCaminho{"ControlesAparados",
                    {QStringLiteral("SERVER NAME=\t/srv/\x01"
                                    "Bralvex.gdb")},
                    13,
                    "/srv/"}),
    [](const auto& info) { return std::string(info.param.Nome); });

// An alias with no lines has no first line to cut, so this must throw an error that names the
// alias.
TEST(CaminhoAlias, AliasSemLinhasDaErroClaro)
{
    TArmazemFalso armazem;
    armazem.Bralvex = QStringList{};
    try {
        CaminhoDoAlias(armazem, QStringLiteral("Bralvex"), 13);
        FAIL() << "sem erro";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("Bralvex"))) << e.what();
    }
}

// The file store.
class ArquivoAliases : public ::testing::Test {
protected:
    // Writes the bytes to a file in the temporary folder, replacing any earlier content, and
    // returns its path.
    QString Grava(const QByteArray& conteudo)
    {
        const QString caminho = Pasta.filePath(QStringLiteral("aliases.conf"));
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
        return caminho;
    }
    QTemporaryDir Pasta;
};

// Lines starting with "#" or ";" and blank lines are skipped, and CRLF endings are accepted.
// Section names are trimmed and match in any letter case. Leading spaces on a parameter are
// dropped, but "PASSWORD= " keeps its space.
TEST_F(ArquivoAliases, LeAsLinhasDoAliasNaOrdemSemComentarios)
{
    const QString arquivo = Grava(
        "# aliases da estação\r\n"
        "[Outro]\r\n"
        "SERVER NAME=/outro.gdb\r\n"
        "\r\n"
        "[ bralvex ]\r\n"
        "; o banco da loja\r\n"
        "  SERVER NAME=/dados/Bralvex.gdb\r\n"
        "USER NAME=SYSDBA\r\n"
        "PASSWORD= \r\n"
        "[Vazio]\n");
    const TArmazemAliasArquivo armazem(arquivo);
    EXPECT_EQ(armazem.ParametrosDoAlias(QStringLiteral("BRALVEX")),
              (QStringList{QStringLiteral("SERVER NAME=/dados/Bralvex.gdb"), QStringLiteral("USER NAME=SYSDBA"),
                           QStringLiteral("PASSWORD= ")}));
    // A section with no parameter lines gives an empty list, not an error.
    EXPECT_TRUE(armazem.ParametrosDoAlias(QStringLiteral("vazio")).isEmpty());
    try {
        armazem.ParametrosDoAlias(QStringLiteral("Loja2"));
        FAIL() << "sem erro";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("Loja2"))) << e.what();
    }
}

TEST_F(ArquivoAliases, ArquivoAusenteDaErroComOCaminho)
{
    const QString arquivo = Pasta.filePath(QStringLiteral("nao-existe.conf"));
    try {
        // Without a file, the error must include the path and say the file was not found.
        ArmazemAliases::ParametrosDoAlias(arquivo, QStringLiteral("Bralvex"));
        FAIL() << "sem erro";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(arquivo)) << e.what();
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("não encontrado"))) << e.what();
    }
}

struct CasoInvalido {
    const char* Nome;
    QByteArray Conteudo;
    const char* Trecho;
};
void PrintTo(const CasoInvalido& c, std::ostream* os)
{
    *os << c.Nome;
}

class ArquivoAliasesInvalido : public ArquivoAliases, public ::testing::WithParamInterface<CasoInvalido> {};

// The whole file is checked, so a fault in another alias, or after the requested one, still fails
// the query. The message gives the line number.
TEST_P(ArquivoAliasesInvalido, DizOndeEstaOProblemaMesmoEmOutroAlias)
{
    const QString arquivo = Grava(GetParam().Conteudo);
    try {
        ArmazemAliases::ParametrosDoAlias(arquivo, QStringLiteral("Bralvex"));
        FAIL() << "sem erro";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(QString::fromUtf8(GetParam().Trecho))) << e.what();
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("inválido"))) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArquivoAliasesInvalido,
    ::testing::Values(CasoInvalido{"ParametroForaDeAlias", "SERVER NAME=/x.gdb\n[Bralvex]\nSERVER NAME=/y.gdb\n",
                                   "linha 1"},
                      CasoInvalido{"LinhaSemIgual", "[Bralvex]\nSERVER NAME=/y.gdb\n[Outro]\nlixo\n", "linha 4"},
                      CasoInvalido{"SecaoSemFecho", "[Bralvex\nSERVER NAME=/y.gdb\n", "linha 1"},
                      CasoInvalido{"SecaoSemNome", "[ ]\nSERVER NAME=/y.gdb\n", "linha 1"},
                      CasoInvalido{"AliasRepetido", "[Bralvex]\nA=1\n[BRALVEX]\nA=2\n", "linha 3"},
                      CasoInvalido{"Binario", QByteArray("[Bralvex]\nA=\0\x01\x02", 15), "texto"}),
    [](const auto& info) { return std::string(info.param.Nome); });

}  // namespace
