/*
 * Tests TLogs in a temporary folder, with the clock fixed at 08/12/2023 14:05:33 and real Qt
 * widgets for header, pane and total label. They cover the fixed-column activity line, file names
 * taken from the clock's day, appending with CR LF, moving to a new file after midnight, the error
 * line format, building the header from today's file, and failures on a missing folder.
 */
#include "Erro.h"
#include "Logs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Le(const QString& caminho)
{
    QFile f(caminho);
    // A missing file reads as empty, so the assertion fails rather than this helper.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Logs : public ::testing::Test {
protected:
    QTemporaryDir Pasta;
    // A fixed clock makes file names and timestamps predictable; tests move it with Momento or
    // Avanca.
    TRelogioFixo Relogio{QDateTime(QDate(2023, 12, 8), QTime(14, 5, 33))};
    QPlainTextEdit Cabecalho;
    QPlainTextEdit Visualiza;
    QLabel Total;
    // Members are built in declaration order, so Pasta, Relogio and the widgets exist before L
    // uses them.
    TLogs L{Pasta.path(), TFormatos::Brasileiros(), Relogio, &Cabecalho, &Visualiza, &Total};
};

TEST_F(Logs, LinhaDeAtividadeTemAsColunasFixasDoExemplo)
{
    const QString linha = L.LinhaLog("08/12/2023", "14:05:33", "001", 12.345, 72.82, 5.899, "12", "345", "010");
    EXPECT_EQ(linha.size(), 81);
    // Arguments come as litros, valor, preco, but the line shows litros, preco, valor. Sequence
    // "12" becomes "012" and ID "345" becomes "0345", with decimal commas.
    EXPECT_EQ(linha, QStringLiteral(" 08/12/2023   14:05:33   001      12,345       5,899      72,82   012  0345   010"));
}

TEST_F(Logs, ColunasNasBordas)
{
    struct Caso { double litros, valor, preco; QString seq, id, esperado; };
    const Caso casos[] = {
        // Ten thousand litres pushes the rest of the line to the right.
        {10000.0, 58990.0, 5.899, "1", "1",
         " 08/12/2023   14:05:33   001   10.000,000       5,899  58.990,00   001  0001   010"},
        // The sequence keeps its last three digits; the ID is padded to four.
        {1.0, 5.9, 5.899, "1234", "7",
         " 08/12/2023   14:05:33   001       1,000       5,899       5,90   234  0007   010"},
        // Millions in the total are not cut either.
        {0.5, 1234567.891, 999.999, "0", "9999",
         " 08/12/2023   14:05:33   001       0,500     999,999  1.234.567,89   000  9999   010"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado.toStdString());
        // Each failure is tagged with the expected line so the failing case can be told apart.
        EXPECT_EQ(L.LinhaLog("08/12/2023", "14:05:33", "001", c.litros, c.valor, c.preco, c.seq, c.id, "010"), c.esperado);
    }
}

TEST_F(Logs, NomesDosArquivosPeloDiaCorrente)
{
    EXPECT_EQ(QFileInfo(L.ArquivoLogDoDia()).fileName(), QStringLiteral("LogZentroq08122023"));
    EXPECT_EQ(QFileInfo(L.ArquivoErro()).fileName(), QStringLiteral("LogErroConcentrador"));
    EXPECT_EQ(QFileInfo(L.ArquivoLogDoDia()).absolutePath(), QDir(Pasta.path()).absolutePath());
}

TEST_F(Logs, PrimeiraLinhaDoDiaCriaOArquivoEAsSeguintesAcrescentam)
{
    L.RegistraLog("08/12/2023", "14:05:33", "001", 12.345, 72.82, 5.899, "12", "345", "010");
    L.RegistraLog("08/12/2023", "14:06:00", "002", 1, 5.9, 5.899, "12", "346", "011");
    const QByteArray conteudo = Le(L.ArquivoLogDoDia());
    // Two lines ending in CR LF split on '\n' give three pieces, the last one empty.
    const QList<QByteArray> linhas = conteudo.split('\n');
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_TRUE(conteudo.endsWith("011\r\n")) << "every line ends with CR LF";
    EXPECT_TRUE(linhas[0].startsWith(" 08/12/2023   14:05:33   001"));
    EXPECT_TRUE(linhas[1].startsWith(" 08/12/2023   14:06:00   002"));
    // The pane holds one block per logged line.
    EXPECT_EQ(Visualiza.document()->blockCount(), 2);
    EXPECT_EQ(Total.text(), QStringLiteral("Total de Abastecimentos: 2"));
}

TEST_F(Logs, DepoisDaMeiaNoiteAsLinhasVaoParaOArquivoDoNovoDia)
{
    Relogio.Momento = QDateTime(QDate(2023, 12, 8), QTime(23, 59, 59));
    L.RegistraLog("08/12/2023", "23:59:59", "001", 1, 5, 5, "1", "1", "004");
    // Two seconds past 23:59:59 is 00:00:01 on 09/12. Both calls pass "08/12/2023", so the file is
    // picked by the clock, not by the date argument.
    Relogio.Avanca(2);
    L.RegistraLog("08/12/2023", "23:59:59", "001", 1, 5, 5, "1", "2", "004");
    EXPECT_EQ(Le(QDir(Pasta.path()).filePath("LogZentroq08122023")).count('\n'), 1);
    EXPECT_EQ(Le(QDir(Pasta.path()).filePath("LogZentroq09122023")).count('\n'), 1);
    // The pane keeps both: it is not renewed at midnight.
    EXPECT_EQ(L.LinhasNoPainel(), 2);
}

TEST_F(Logs, LinhaDeErroComDataCurtaEHoraLonga)
{
    L.RegistraErro(QStringLiteral("Erro na inicialização: falhou"));
    L.RegistraErro(QStringLiteral("segunda"));
    const QString conteudo = QString::fromUtf8(Le(L.ArquivoErro()));
    // Error lines use a two-digit year and a time with seconds, with no fixed columns.
    EXPECT_EQ(conteudo, QStringLiteral("08/12/23 14:05:33 Erro na inicialização: falhou\r\n08/12/23 14:05:33 segunda\r\n"));
    EXPECT_EQ(L.LinhasNoPainel(), 0) << "error lines are not shown on screen";
}

TEST_F(Logs, CabecalhoEPainelDeHoje)
{
    {
        QFile f(L.ArquivoLogDoDia());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is written directly, so MontaCabecalho loads existing lines; the pane shows
        // them without CR.
        f.write(" linha 1\r\n linha 2\r\n linha 3\r\n");
    }
    L.MontaCabecalho();
    const QStringList cab = Cabecalho.toPlainText().split('\n');
    ASSERT_EQ(cab.size(), 4);
    // Thirteen leading spaces bring the title line to 69 characters, while the ruler and column
    // lines are 83.
    EXPECT_EQ(cab[0], QStringLiteral("             ARQUIVO DE LOG DO CONCENTRADOR TORVADANIX  -  08/12/2023"));
    EXPECT_EQ(cab[0].size(), 69);
    EXPECT_EQ(cab[1], QString(83, '='));
    EXPECT_EQ(cab[2].size(), 83);
    EXPECT_EQ(cab[3].size(), 83);
    EXPECT_TRUE(cab[2].startsWith(" DATA         HORA       BICO"));
    EXPECT_EQ(Visualiza.toPlainText(), QStringLiteral(" linha 1\n linha 2\n linha 3"));
    EXPECT_EQ(Total.text(), QStringLiteral("Total de Abastecimentos: 3"));
}

TEST_F(Logs, SemLogDeHojeOPainelComecaVazio)
{
    L.MontaCabecalho();
    EXPECT_TRUE(Visualiza.toPlainText().isEmpty());
    EXPECT_EQ(Total.text(), QStringLiteral("Total de Abastecimentos: 0"));
}

TEST_F(Logs, PastaSemPermissaoDeEscritaLevantaErroENaoTravaOsLogs)
{
    // The folder is two levels under one that does not exist, and no widgets are given.
    TLogs semPasta(QDir(Pasta.path()).filePath("nao-existe/nem-esta"), TFormatos::Brasileiros(), Relogio, nullptr,
                   nullptr, nullptr);
    EXPECT_THROW(semPasta.RegistraLog("08/12/2023", "14:05:33", "001", 1, 1, 1, "1", "1", "004"), EErro);
    EXPECT_THROW(semPasta.RegistraErro("x"), EErro);
    // The busy flags were cleared: the next writes go through (and would hang otherwise).
    L.RegistraErro("depois");
    L.RegistraLog("08/12/2023", "14:05:33", "001", 1, 1, 1, "1", "1", "004");
    // Only the activity line reaches the pane; the error line does not.
    EXPECT_EQ(L.LinhasNoPainel(), 1);
}

}  // namespace
