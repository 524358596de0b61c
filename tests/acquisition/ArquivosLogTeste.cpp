// The log files without any screen: the activity line's fixed columns, the
// files' names, and what is announced to whoever shows the lines.
#include "ArquivosLog.h"
#include "Erro.h"
#include "Imutavel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ArquivosLog : public ::testing::Test {
protected:
    QTemporaryDir Pasta;
    TRelogioFixo Relogio{QDateTime(QDate(2023, 12, 8), QTime(14, 5, 33))};
    TArquivosLog A{Pasta.path(), TFormatos::Brasileiros(), Relogio};
};

TEST_F(ArquivosLog, LinhaDeAtividadeTemAsColunasFixasDoExemplo)
{
    const QString linha = A.LinhaLog("08/12/2023", "14:05:33", "001", 12.345, 72.82, 5.899, "12", "345", "010");
    EXPECT_EQ(linha.size(), 81);
    EXPECT_EQ(linha,
              QStringLiteral(" 08/12/2023   14:05:33   001      12,345       5,899      72,82   012  0345   010"));
}

TEST_F(ArquivosLog, ColunasNasBordas)
{
    struct Caso {
        double litros, valor, preco;
        QString seq, id, esperado;
    };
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
        EXPECT_EQ(A.LinhaLog("08/12/2023", "14:05:33", "001", c.litros, c.valor, c.preco, c.seq, c.id, "010"),
                  c.esperado);
    }
}

TEST_F(ArquivosLog, NomesDosArquivosPeloDiaCorrente)
{
    EXPECT_EQ(QFileInfo(A.ArquivoLogDoDia()).fileName(), QStringLiteral("LogZentroq08122023"));
    EXPECT_EQ(QFileInfo(A.ArquivoErro()).fileName(), QStringLiteral("LogErroConcentrador"));
    EXPECT_EQ(QFileInfo(A.ArquivoLogDoDia()).absolutePath(), QDir(Pasta.path()).absolutePath());
}

TEST_F(ArquivosLog, LinhaAnunciadaSoDepoisDeGravadaNoArquivo)
{
    QStringList anunciadas;
    QByteArray noArquivoAoAnunciar;
    QObject::connect(&A, &TArquivosLog::LinhaRegistrada, [&](const QString& linha) {
        anunciadas << linha;
        QFile f(A.ArquivoLogDoDia());
        if (f.open(QIODevice::ReadOnly))
            noArquivoAoAnunciar = f.readAll();
    });
    A.RegistraLog("08/12/2023", "14:05:33", "001", 12.345, 72.82, 5.899, "12", "345", "010");
    const QString linha = A.LinhaLog("08/12/2023", "14:05:33", "001", 12.345, 72.82, 5.899, "12", "345", "010");
    EXPECT_EQ(anunciadas, QStringList{linha});
    EXPECT_EQ(noArquivoAoAnunciar, (linha + QStringLiteral("\r\n")).toUtf8());

    // An error line is never shown with the activity.
    A.RegistraErro(QStringLiteral("falhou"));
    EXPECT_EQ(anunciadas.size(), 1);

    // A line that could not be written is not shown as if it had been.
    TArquivosLog semPasta(QDir(Pasta.path()).filePath("nao-existe"), TFormatos::Brasileiros(), Relogio);
    bool anunciada = false;
    QObject::connect(&semPasta, &TArquivosLog::LinhaRegistrada, [&] { anunciada = true; });
    EXPECT_THROW(semPasta.RegistraLog("08/12/2023", "14:05:33", "001", 1, 1, 1, "1", "1", "004"), EErro);
    EXPECT_FALSE(anunciada);
}

}  // namespace

#include "Acrescimo.h"

#include <sys/stat.h>

namespace {
// The service (UMask=0002) and the tray program (umask 002) each write the
// files the other made: a new log, journal or quarantine file leaves the
// group's write to the umask instead of taking it away whatever it says.
TEST(Acrescimo, ArquivoNovoSegueAMascaraDoProcesso)
{
    struct Caso {
        const char* nome;
        mode_t mascara;
        QFile::Permissions grupo;
    };
    const Caso casos[] = {
        {"grupo_grava", 0002, QFile::ReadGroup | QFile::WriteGroup},
        {"so_o_dono_grava", 0022, QFile::ReadGroup},
    };
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arquivo = QDir(pasta.path()).filePath(QString::fromUtf8(c.nome));
        const mode_t antes = ::umask(c.mascara);
        const TAcrescimo r = AcrescentaAoArquivo(arquivo, "linha\n", false);
        ::umask(antes);
        ASSERT_EQ(r.Erro, 0);
        const QFile::Permissions p = QFileInfo(arquivo).permissions();
        EXPECT_EQ(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup), c.grupo);
        EXPECT_EQ(p & (QFile::WriteOther | QFile::ExeOther | QFile::ExeOwner), QFile::Permissions());
    }
}
}  // namespace

// The service hands every error line to its journal too: a line that the
// error log cannot take (an immutable file) must still reach the copy, and
// the failure is still raised to the caller.
TEST_F(ArquivosLog, LinhaDeErroChegaACopiaMesmoQuandoOArquivoNaoPodeSerGravado)
{
    QStringList copias;
    A.DefineCopiaErro([&copias](const QString& l) { copias << l; });
    A.RegistraErro(QStringLiteral("primeira"));
    EXPECT_EQ(copias, QStringList{QStringLiteral("08/12/23 14:05:33 primeira")});

    TImutavel imutavel(A.ArquivoErro());
    if (!imutavel.Ok())
        GTEST_SKIP() << "this file system or user cannot make a file immutable";
    EXPECT_THROW(A.RegistraErro(QStringLiteral("O diário de abastecimentos não pode ser gravado")), EErro);
    ASSERT_EQ(copias.size(), 2);
    EXPECT_EQ(copias[1], QStringLiteral("08/12/23 14:05:33 O diário de abastecimentos não pode ser gravado"));
}
