/*
 * Checks that TArquivosLog writes activity and error lines into files in a temporary folder, timed
 * by a fixed clock, and that TLogs, fed through the LinhaRegistrada signal, copies activity lines
 * into the pane and keeps the total label in step. Each test builds a new fixture, so the files
 * and widgets start empty every time.
 */
#include "ArquivosLog.h"
#include "Erro.h"
#include "Logs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include "PainelLog.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An unreadable or missing file reads as an empty array, so a check on it sees zero lines instead
// of stopping the test.
QByteArray Le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Logs : public ::testing::Test {
protected:
    QTemporaryDir Pasta;
    // The dates in the file names, the header and the error lines come from this clock, not from
    // the arguments given to RegistraLog.
    TRelogioFixo Relogio{QDateTime(QDate(2023, 12, 8), QTime(14, 5, 33))};
    QPlainTextEdit Cabecalho;
    TPainelLog Visualiza;
    QLabel Total;
    // A and L must be declared after Pasta and Relogio, since members are built in declaration
    // order and A uses both of them.
    TArquivosLog A{Pasta.path(), TFormatos::Brasileiros(), Relogio};
    TLogs L{A, &Cabecalho, &Visualiza, &Total};
    // As the core hands each activity line to the window.
    const QMetaObject::Connection Linhas =
        QObject::connect(&A, &TArquivosLog::LinhaRegistrada, &L, &TLogs::MostraLinha);
};

TEST_F(Logs, PrimeiraLinhaDoDiaCriaOArquivoEAsSeguintesAcrescentam)
{
    A.RegistraLog("08/12/2023", "14:05:33", "001", 12.345, 72.82, 5.899, "12", "345", "010");
    A.RegistraLog("08/12/2023", "14:06:00", "002", 1, 5.9, 5.899, "12", "346", "011");
    const QByteArray conteudo = Le(A.ArquivoLogDoDia());
    const QList<QByteArray> linhas = conteudo.split('\n');
    // Two lines that each end in CR LF split on '\n' into three pieces, the last one empty, so
    // three pieces means exactly two lines.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_TRUE(conteudo.endsWith("011\r\n")) << "every line ends with CR LF";
    EXPECT_TRUE(linhas[0].startsWith(" 08/12/2023   14:05:33   001"));
    EXPECT_TRUE(linhas[1].startsWith(" 08/12/2023   14:06:00   002"));
    EXPECT_EQ(Visualiza.Linhas(), 2);
    EXPECT_EQ(Total.text(), QStringLiteral("Total de Abastecimentos: 2"));
}

TEST_F(Logs, DepoisDaMeiaNoiteAsLinhasVaoParaOArquivoDoNovoDia)
{
    // Starting at 23:59:59 and advancing 2 seconds crosses into 09/12 while the line text keeps
    // the old date, which shows that the clock, not the text, picks the file.
    Relogio.Momento = QDateTime(QDate(2023, 12, 8), QTime(23, 59, 59));
    A.RegistraLog("08/12/2023", "23:59:59", "001", 1, 5, 5, "1", "1", "004");
    Relogio.Avanca(2);
    A.RegistraLog("08/12/2023", "23:59:59", "001", 1, 5, 5, "1", "2", "004");
    EXPECT_EQ(Le(QDir(Pasta.path()).filePath("LogZentroq08122023")).count('\n'), 1);
    EXPECT_EQ(Le(QDir(Pasta.path()).filePath("LogZentroq09122023")).count('\n'), 1);
    // The pane keeps both: it is not renewed at midnight.
    EXPECT_EQ(L.LinhasNoPainel(), 2);
}

TEST_F(Logs, LinhaDeErroComDataCurtaEHoraLonga)
{
    // The error lines carry the clock's moment with a two-digit year and are joined with CR LF.
    A.RegistraErro(QStringLiteral("Erro na inicialização: falhou"));
    A.RegistraErro(QStringLiteral("segunda"));
    const QString conteudo = QString::fromUtf8(Le(A.ArquivoErro()));
    EXPECT_EQ(conteudo,
              QStringLiteral("08/12/23 14:05:33 Erro na inicialização: falhou\r\n08/12/23 14:05:33 segunda\r\n"));
    EXPECT_EQ(L.LinhasNoPainel(), 0) << "error lines are not shown on screen";
}

TEST_F(Logs, CabecalhoEPainelDeHoje)
{
    {
        // Today's file is written by hand so that MontaCabecalho loads it: CR LF becomes '\n' and
        // the last break is dropped, which leaves three lines.
        QFile f(A.ArquivoLogDoDia());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(" linha 1\r\n linha 2\r\n linha 3\r\n");
    }
    L.MontaCabecalho();
    const QStringList cab = Cabecalho.toPlainText().split('\n');
    ASSERT_EQ(cab.size(), 4);
    EXPECT_EQ(cab[0], QStringLiteral("             ARQUIVO DE LOG DO CONCENTRADOR TORVADANIX  -  08/12/2023"));
    EXPECT_EQ(cab[0].size(), 69);
    EXPECT_EQ(cab[1], QString(83, '='));
    EXPECT_EQ(cab[2].size(), 83);
    EXPECT_EQ(cab[3].size(), 83);
    EXPECT_TRUE(cab[2].startsWith(" DATA         HORA       BICO"));
    EXPECT_EQ(Visualiza.Texto(), QStringLiteral(" linha 1\n linha 2\n linha 3"));
    EXPECT_EQ(Total.text(), QStringLiteral("Total de Abastecimentos: 3"));
}

TEST_F(Logs, SemLogDeHojeOPainelComecaVazio)
{
    L.MontaCabecalho();
    EXPECT_TRUE(Visualiza.Texto().isEmpty());
    EXPECT_EQ(Total.text(), QStringLiteral("Total de Abastecimentos: 0"));
}

TEST_F(Logs, PastaSemPermissaoDeEscritaLevantaErroENaoTravaOsLogs)
{
    // The folder is two levels that do not exist, so both kinds of write fail and throw EErro.
    TArquivosLog semPasta(QDir(Pasta.path()).filePath("nao-existe/nem-esta"), TFormatos::Brasileiros(), Relogio);
    EXPECT_THROW(semPasta.RegistraLog("08/12/2023", "14:05:33", "001", 1, 1, 1, "1", "1", "004"), EErro);
    EXPECT_THROW(semPasta.RegistraErro("x"), EErro);
    // The busy flags were cleared: the next writes go through (and would hang otherwise).
    A.RegistraErro("depois");
    // Only this activity line reaches the pane; the error line before it does not, so the count is
    // 1.
    A.RegistraLog("08/12/2023", "14:05:33", "001", 1, 1, 1, "1", "1", "004");
    EXPECT_EQ(L.LinhasNoPainel(), 1);
}

}  // namespace
