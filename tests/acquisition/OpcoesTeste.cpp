// The command line and its environment variables: folders that exist are
// taken, anything else is a clear message.
#include "Opcoes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One row of the table below: it lists the arguments and variables that are passed in. When Erro
// is empty, the row expects both folders to be read; otherwise it expects a message. An empty
// Dados or Logs expects that option to stay unset, because Troca leaves an empty string empty.
struct TCasoOpcoes {
    const char* Nome;
    QStringList Argumentos;  // "@" stands for the test's folder, "@arquivo" for a plain file in it
    QStringList Ambiente;    // NAME=value
    QString Dados, Logs;     // expected, "@" for the folder
    QString Erro;            // a part of the expected message; empty: understood
};

// gtest calls this to print a parameter in failure output and test lists, so each case shows as
// its Nome instead of a raw byte dump.
void PrintTo(const TCasoOpcoes& c, std::ostream* os)
{
    *os << c.Nome;
}

class Opcoes : public ::testing::TestWithParam<TCasoOpcoes> {};

// "@arquivo" must be replaced before "@". Taken the other way round, "@arquivo" would become the
// folder with "arquivo" glued on and no slash. With pasta "/tmp/x", "@arquivo" gives
// "/tmp/x/arquivo" and "@/nada" gives "/tmp/x/nada".
QString Troca(QString t, const QString& pasta)
{
    t.replace(QStringLiteral("@arquivo"), pasta + QStringLiteral("/arquivo"));
    t.replace(QStringLiteral("@"), pasta);
    return t;
}

TEST_P(Opcoes, LeAsPastas)
{
    // A fresh folder per case, holding one empty file. That file is the path in the "Arquivo" case
    // that exists but is not a folder.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QFile arquivo(pasta.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    const QString p = QDir(pasta.path()).absolutePath();

    QStringList argumentos;
    for (const QString& a : GetParam().Argumentos) argumentos << Troca(a, p);
    // A default QProcessEnvironment is empty, so no variable of the machine running the tests
    // reaches LeOpcoes.
    QProcessEnvironment ambiente;
    for (const QString& v : GetParam().Ambiente) {
        // Splits at the first '=' only. "ZENTROQ_PASTA_DADOS=" therefore inserts the name with an
        // empty value, which is the AmbienteVazio case.
        const qsizetype igual = v.indexOf(QLatin1Char('='));
        ambiente.insert(v.left(igual), Troca(v.mid(igual + 1), p));
    }
    const TLeituraOpcoes r = LeOpcoes(argumentos, ambiente);
    if (GetParam().Erro.isEmpty()) {
        EXPECT_TRUE(r.Erro.isEmpty()) << r.Erro.toStdString();
        // The same p feeds the arguments and the expected values, so the comparison is exact text.
        EXPECT_EQ(r.Opcoes.PastaDados, Troca(GetParam().Dados, p));
        EXPECT_EQ(r.Opcoes.PastaLogs, Troca(GetParam().Logs, p));
    } else {
        // Only a fragment is checked. Messages such as "não existe" also carry the temporary path,
        // which changes on every run.
        EXPECT_TRUE(r.Erro.contains(GetParam().Erro)) << r.Erro.toStdString();
    }
}

// Each instance is named by Nome, for example Casos/Opcoes.LeAsPastas/LinhaVenceAmbiente.
INSTANTIATE_TEST_SUITE_P(
    Casos, Opcoes,
    ::testing::Values(
        TCasoOpcoes{"Nenhuma", {}, {}, {}, {}, {}},
        TCasoOpcoes{"Dados", {QStringLiteral("--pasta-dados"), QStringLiteral("@")}, {}, QStringLiteral("@"), {}, {}},
        TCasoOpcoes{"DadosComIgual", {QStringLiteral("--pasta-dados=@")}, {}, QStringLiteral("@"), {}, {}},
        TCasoOpcoes{"LogsPeloAmbiente", {}, {QStringLiteral("ZENTROQ_PASTA_LOGS=@")}, {}, QStringLiteral("@"), {}},
        TCasoOpcoes{"LinhaVenceAmbiente",
                    {QStringLiteral("--pasta-dados"), QStringLiteral("@")},
                    {QStringLiteral("ZENTROQ_PASTA_DADOS=/nao/existe")},
                    QStringLiteral("@"),
                    {},
                    {}},
        TCasoOpcoes{"AmbienteRuim",
                    {},
                    {QStringLiteral("ZENTROQ_PASTA_DADOS=/nao/existe")},
                    {},
                    {},
                    QStringLiteral("ZENTROQ_PASTA_DADOS: a pasta \"/nao/existe\" não existe")},
        TCasoOpcoes{"FaltaValor",
                    {QStringLiteral("--pasta-logs")},
                    {},
                    {},
                    {},
                    QStringLiteral("--pasta-logs: falta o nome da pasta")},
        TCasoOpcoes{"ValorVazio",
                    {QStringLiteral("--pasta-dados=")},
                    {},
                    {},
                    {},
                    QStringLiteral("--pasta-dados: falta o nome da pasta")},
        TCasoOpcoes{"AmbienteVazio",
                    {},
                    {QStringLiteral("ZENTROQ_PASTA_DADOS=")},
                    {},
                    {},
                    QStringLiteral("ZENTROQ_PASTA_DADOS: falta o nome da pasta")},
        TCasoOpcoes{"NaoExiste",
                    {QStringLiteral("--pasta-dados"), QStringLiteral("@/nada")},
                    {},
                    {},
                    {},
                    QStringLiteral("não existe")},
        TCasoOpcoes{"Arquivo",
                    {QStringLiteral("--pasta-logs"), QStringLiteral("@arquivo")},
                    {},
                    {},
                    {},
                    QStringLiteral("não é uma pasta")},
        TCasoOpcoes{"Desconhecida",
                    {QStringLiteral("--pasta")},
                    {},
                    {},
                    {},
                    QStringLiteral("opção desconhecida: \"--pasta\"")}),
    [](const auto& info) { return std::string(info.param.Nome); });

}  // namespace
