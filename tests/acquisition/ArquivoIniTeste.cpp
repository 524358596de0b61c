/*
 * Tests the settings-file reader: values read from text by section and key without regard to
 * letter case, a file found in a folder by a name that ignores case, the same value decoded from
 * Windows-1252, UTF-8 and UTF-16 files with or without a byte-order mark, and an EErro for a
 * binary, truncated, missing or folder path. Each case builds its input in memory or in a
 * temporary folder, so nothing outside the test is read.
 */
#include "ArquivoIni.h"
#include "Erro.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ArquivoIni, LeituraSemDistinguirMaiusculas)
{
    struct Caso {
        const char* texto;
        const char* secao;
        const char* chave;
        const char* esperado;
    };
    // Values lose surrounding blanks and double quotes; lines before any section, lines without an
    // equals sign and lines with an empty key are skipped, so those lookups fall back to the
    // default.
    const Caso casos[] = {
        {"[DATABASEESTOQUE]\r\nCAMINHO=C:\\Bralvex\\Dados.gdb\r\n", "DATABASEESTOQUE", "CAMINHO",
         "C:\\Bralvex\\Dados.gdb"},
        {"[databaseEstoque]\ncaminho = /srv/posto.fdb \n", "DATABASEESTOQUE", "CAMINHO", "/srv/posto.fdb"},
        // Commas and semicolons in a value are plain text.
        {"[POSTO]\nUSA_FID=S,N;x\n", "posto", "usa_fid", "S,N;x"},
        {"[POSTO]\nUSA_FID=\"S\"\n", "POSTO", "USA_FID", "S"},
        {"[POSTO]\nUSA_FID=\n", "POSTO", "USA_FID", ""},
        {"; comentário\n[A]\nK=1\n[B]\nK=2\n", "B", "K", "2"},
        {"K=antes de qualquer seção\n[A]\n", "A", "K", "(padrão)"},
        {"[A]\nsem igual\n=sem chave\n", "A", "SEM IGUAL", "(padrão)"},
        {"", "A", "K", "(padrão)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // DoTexto parses the text directly, with no file involved.
        const TArquivoIni ini = TArquivoIni::DoTexto(QString::fromUtf8(c.texto));
        EXPECT_EQ(ini.LeTexto(c.secao, c.chave, "(padrão)"), QString::fromUtf8(c.esperado));
    }
}

class ArquivoIniEmDisco : public ::testing::Test {
protected:
    QTemporaryDir Pasta;
    // Writes the bytes into the temporary folder and returns the full path; the QFile closes when
    // it leaves scope, so the bytes are on disk before they are read.
    QString Grava(const QString& nome, const QByteArray& bytes)
    {
        QFile f(QDir(Pasta.path()).filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
};

TEST_F(ArquivoIniEmDisco, NomeDoArquivoSemDistinguirMaiusculas)
{
    Grava("Caminho.INI", "[x]\n");
    // Localiza returns the name as stored on disk, and an empty result when nothing matches.
    EXPECT_EQ(QFileInfo(TArquivoIni::Localiza(QDir(Pasta.path()), "caminho.ini")).fileName(), "Caminho.INI");
    EXPECT_TRUE(TArquivoIni::Localiza(QDir(Pasta.path()), "BralvexECF.INI").isEmpty());
}

// The same settings as each editor of a Windows-era station saves them.
TEST_F(ArquivoIniEmDisco, ArquivoDoWindowsEmCadaCodificacao)
{
    const QString esperado = QStringLiteral("C:\\Gerência\\posto–1.gdb");
    const QString texto = QStringLiteral("[DATABASEESTOQUE]\r\nCAMINHO=") + esperado + QStringLiteral("\r\n");
    // Builds UTF-16 with a byte-order mark, two bytes per QChar, low byte first when le is true.
    auto utf16 = [&](bool le) {
        QByteArray b = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : texto) {
            const char alto = char(c.unicode() >> 8), baixo = char(c.unicode() & 0xFF);
            b.append(le ? baixo : alto).append(le ? alto : baixo);
        }
        return b;
    };
    const struct {
        const char* nome;
        QByteArray bytes;
    } casos[] = {
        // 0x96 is the en dash in Windows-1252 and a control character in Latin-1.
        {"windows_1252", QByteArray("[DATABASEESTOQUE]\r\nCAMINHO=C:\\Ger\xEAncia\\posto\x96"
                                    "1.gdb\r\n")},
        {"utf8", texto.toUtf8()},
        {"utf8_com_marca", "\xEF\xBB\xBF" + texto.toUtf8()},
        {"utf16_le_com_marca", utf16(true)},
        {"utf16_be_com_marca", utf16(false)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case overwrites the same file, since opening for writing truncates it.
        const QString arquivo = Grava("caminho.ini", c.bytes);
        EXPECT_EQ(TArquivoIni(arquivo).LeTexto("DATABASEESTOQUE", "CAMINHO"), esperado);
    }
    // A byte-order mark followed by half a character is no text.
    EXPECT_THROW(TArquivoIni(Grava("caminho.ini", QByteArray("\xFF\xFE[\x00X", 5))), EErro);
}

TEST_F(ArquivoIniEmDisco, ArquivoCorrompidoOuIlegivelDaErroClaro)
{
    // The length is passed explicitly because the bytes contain zeros that would otherwise end the
    // array early.
    const QString lixo = Grava("caminho.ini", QByteArray("\x7f"
                                                         "ELF\x02\x01\x00\x00\x00garbage",
                                                         16));
    try {
        TArquivoIni ini(lixo);
        FAIL() << "a binary file was read as settings";
    } catch (const EErro& e) {
        // The message must name the file and call it corrupt.
        EXPECT_TRUE(e.Mensagem().contains("caminho.ini")) << e.Mensagem().toStdString();
        EXPECT_TRUE(e.Mensagem().contains("corrompido")) << e.Mensagem().toStdString();
    }
    EXPECT_THROW(TArquivoIni(QDir(Pasta.path()).filePath("nao-existe.ini")), EErro);
    // A folder where a file is expected cannot be read either.
    QDir(Pasta.path()).mkdir("pasta.ini");
    EXPECT_THROW(TArquivoIni(QDir(Pasta.path()).filePath("pasta.ini")), EErro);
}

}  // namespace
