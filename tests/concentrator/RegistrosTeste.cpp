// The fueling records are read in place from the library's bytes, so the
// tests build records byte by byte and read them back through the accessors.
#include "Registros.h"
#include "Win1252.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstring>
#include <ostream>

namespace {

// A little-endian byte image written at explicit offsets, independent of the
// struct declarations under test.
class TImagem {
public:
    // The image starts filled with the given byte, so bytes not written later stay recognizable,
    // such as the 'Z' after each text.
    explicit TImagem(int tamanho, char preenchimento = '\0') : Bytes(tamanho, preenchimento) {}
    template <class T>
    TImagem& Valor(int offset, T v)
    {
        // Writes the raw bytes of v at offset; the caller keeps offset + sizeof v within the
        // image.
        std::memcpy(Bytes.data() + offset, &v, sizeof v);
        return *this;
    }
    TImagem& TextoCurto(int offset, quint8 tamanho, const QByteArray& caracteres)
    {
        // The length byte is written independently of the characters, so the two may disagree,
        // which is how the tests simulate corrupted lengths.
        Bytes[offset] = static_cast<char>(tamanho);
        std::memcpy(Bytes.data() + offset + 1, caracteres.constData(), caracteres.size());
        return *this;
    }
    QByteArray Bytes;
};

// The filler 0x5A ("Z") stands for the undefined bytes after each text.
TImagem CabecalhoComum(int tamanho)
{
    // The 'Z' filler also lands in the gaps between fields, such as bytes 1 to 7 and 32 to 40.
    TImagem img(tamanho, 'Z');
    // Flag at 0; amount at 8 and unit price at 24 as 64-bit integers in ten-thousandths; volume at
    // 16 as a double; then nozzle, date and time as length-prefixed texts at 41, 44 and 55.
    img.Valor<quint8>(0, 1)
        .Valor<qint64>(8, 1234567)  // 123,4567
        .Valor<double>(16, 27.345)
        .Valor<qint64>(24, 45150)  // 4,515
        .TextoCurto(41, 2, "0A")
        .TextoCurto(44, 10, "08/12/2023")
        .TextoCurto(55, 8, "13:45:07");
    return img;
}

TEST(Registros, NormalLidoDosBytes)
{
    TImagem img = CabecalhoComum(144);
    // The normal 144-byte record keeps its id as a 32-bit integer at 120 and its totalizer as a
    // double at 128.
    img.Valor<qint32>(120, 9998).Valor<double>(128, 1034567.25);
    const TAbastecimento reg = TAbastecimento::DosBytes(img.Bytes.constData());

    EXPECT_TRUE(reg.Presente());
    EXPECT_EQ(reg.ValorBruto, 1234567);
    EXPECT_DOUBLE_EQ(reg.Valor(), 123.4567);
    EXPECT_DOUBLE_EQ(reg.Litragem, 27.345);
    EXPECT_EQ(reg.PrecoUnitBruto, 45150);
    EXPECT_DOUBLE_EQ(reg.PrecoUnit(), 4.515);
    EXPECT_EQ(reg.TextoBico(), "0A");
    EXPECT_EQ(reg.TextoData(), "08/12/2023");
    EXPECT_EQ(reg.TextoHora(), "13:45:07");
    EXPECT_EQ(reg.Id, 9998);
    EXPECT_DOUBLE_EQ(reg.Encerrante, 1034567.25);
    // Bytes() exposes the record's own 144 bytes, which must equal the image exactly, filler
    // included.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(reg.Bytes()), 144), img.Bytes);
}

TEST(Registros, FidLidoDosBytes)
{
    TImagem img = CabecalhoComum(176);
    // Where the normal record keeps its ID and totalizer, the FID record has
    // unread bytes: they must not be taken for the fields.
    img.Valor<qint32>(120, 1).Valor<double>(128, 2.0);
    // In the 176-byte FID record the id sits at 140, the totalizer at 144 and the 16-character FID
    // text at 154.
    img.Valor<qint32>(140, 77).Valor<double>(144, 5000.5).TextoCurto(154, 16, "ABCDEF0123456789");
    const TAbastecimentoFid reg = TAbastecimentoFid::DosBytes(img.Bytes.constData());

    EXPECT_TRUE(reg.Presente());
    EXPECT_DOUBLE_EQ(reg.Valor(), 123.4567);
    EXPECT_DOUBLE_EQ(reg.Litragem, 27.345);
    EXPECT_DOUBLE_EQ(reg.PrecoUnit(), 4.515);
    EXPECT_EQ(reg.TextoBico(), "0A");
    EXPECT_EQ(reg.TextoData(), "08/12/2023");
    EXPECT_EQ(reg.TextoHora(), "13:45:07");
    EXPECT_EQ(reg.Id, 77);
    EXPECT_DOUBLE_EQ(reg.Encerrante, 5000.5);
    EXPECT_EQ(reg.TextoFid(), "ABCDEF0123456789");
}

TEST(Registros, FlagQualquerNaoZeroEPresente)
{
    // Any nonzero flag byte counts as present, not just 1; only 0 means absent.
    for (quint8 flag : {0, 1, 0x80, 0xFF}) {
        TImagem img = CabecalhoComum(144);
        img.Valor<quint8>(0, flag);
        EXPECT_EQ(TAbastecimento::DosBytes(img.Bytes.constData()).Presente(), flag != 0) << int(flag);
    }
}

TEST(Registros, DinheiroNegativoEGrande)
{
    TImagem img(144);
    // TImagem(144) is zero-filled; -25000 ten-thousandths is -2.5, and 900000000000000 is
    // 90000000000, beyond any 32-bit field.
    img.Valor<qint64>(8, -25000).Valor<qint64>(24, Q_INT64_C(900000000000000));
    const TAbastecimento reg = TAbastecimento::DosBytes(img.Bytes.constData());
    EXPECT_DOUBLE_EQ(reg.Valor(), -2.5);
    EXPECT_DOUBLE_EQ(reg.PrecoUnit(), 90000000000.0);
}

// A length byte is read only up to its area: a corrupted one must not pull
// in the next field's bytes (nor, at the end of a record, run off it).
struct CasoTextoCurto {
    const char* nome;
    int offset;
    quint8 tamanho;
    QByteArray bytes;  // written from offset + 1
    QString esperado;
};
void PrintTo(const CasoTextoCurto& c, std::ostream* os)
{
    *os << c.nome;
}

class TextoCurtoNormal : public ::testing::TestWithParam<CasoTextoCurto> {};

TEST_P(TextoCurtoNormal, LidoPeloTamanhoLimitadoAArea)
{
    const CasoTextoCurto& c = GetParam();
    TImagem img = CabecalhoComum(144);
    img.TextoCurto(c.offset, c.tamanho, c.bytes);
    const TAbastecimento reg = TAbastecimento::DosBytes(img.Bytes.constData());
    // Picks the accessor by offset: 41 is the nozzle, 44 the date, anything else the time.
    const QString lido = c.offset == 41 ? reg.TextoBico() : c.offset == 44 ? reg.TextoData() : reg.TextoHora();
    EXPECT_EQ(lido, c.esperado);
}

// The areas hold 2 characters for the nozzle, 10 for the date and 8 for the time, so a nozzle
// length of 200 still reads "FF" while length 1 over "4Z" reads "4"; a zero byte within the length
// is kept, and the bytes decode as Windows-1252, so 0xE7 0x80 gives "ç€".
INSTANTIATE_TEST_SUITE_P(
    Registros, TextoCurtoNormal,
    ::testing::Values(CasoTextoCurto{"bico_vazio", 41, 0, "", ""},
                      CasoTextoCurto{"bico_um_caractere", 41, 1, "4Z", "4"},
                      CasoTextoCurto{"bico_tamanho_alem_da_area", 41, 200, "FF", "FF"},
                      CasoTextoCurto{"bico_tamanho_3", 41, 3, "0A", "0A"},
                      CasoTextoCurto{"data_curta", 44, 8, "08/12/23", "08/12/23"},
                      CasoTextoCurto{"data_tamanho_alem_da_area", 44, 11, "08/12/2023", "08/12/2023"},
                      CasoTextoCurto{"hora_tamanho_255", 55, 255, "13:45:07", "13:45:07"},
                      CasoTextoCurto{"hora_com_byte_zero", 55, 3, QByteArray("1\0002", 3),
                                     QString::fromLatin1("1\0002", 3)},
                      CasoTextoCurto{"hora_acentuada", 55, 2, "\xE7\x80", QString::fromUtf8("ç€")}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(Registros, FidCortadoEm16MesmoComTamanhoMaior)
{
    // Lengths from 16 to 255 all read 16 characters; the "VWXYZ" placed in bytes 171 to 175 would
    // show if the reading ran past the area.
    for (quint8 tamanho : {16, 17, 20, 255}) {
        TImagem img = CabecalhoComum(176);
        img.TextoCurto(154, tamanho, "1234567890ABCDEF");
        img.Bytes.replace(171, 5, "VWXYZ");
        EXPECT_EQ(TAbastecimentoFid::DosBytes(img.Bytes.constData()).TextoFid(), "1234567890ABCDEF") << int(tamanho);
    }
    TImagem img = CabecalhoComum(176);
    // A FID made only of '0' characters keeps all 16 of them.
    img.TextoCurto(154, 16, "0000000000000000");
    EXPECT_EQ(TAbastecimentoFid::DosBytes(img.Bytes.constData()).TextoFid(), "0000000000000000");
}

TEST(Registros, LeituraEncerranteDosBytes)
{
    TImagem img(16, 'Z');
    img.TextoCurto(0, 2, "12").Valor<double>(8, 123456.789);
    TLeituraEncerrante leitura;
    // The 16-byte reading is filled by a plain byte copy: the nozzle text at 0 with room for 7
    // characters, and the totalizer double at 8.
    std::memcpy(&leitura, img.Bytes.constData(), 16);
    EXPECT_EQ(leitura.TextoBico(), "12");
    EXPECT_DOUBLE_EQ(leitura.Encerrante, 123456.789);

    // Only the length byte changes, to 9; the reading stops at 7 characters, so the old "12" and
    // five filler 'Z' come back.
    img.TextoCurto(0, 9, "");  // only 7 characters fit before the value
    std::memcpy(&leitura, img.Bytes.constData(), 16);
    EXPECT_EQ(leitura.TextoBico(), "12ZZZZZ");
}

TEST(Registros, SetoresEscrevemOsBytesDoContrato)
{
    // Zero-initialized, so the expected image below can leave every field not set here as zero.
    TAbastecimentoFid reg{};
    reg.DefinePresente(true);
    // Amounts are stored in ten-thousandths: 50.0 becomes 500000 and 5.499 becomes 54990.
    reg.DefineValor(50.0);
    reg.DefinePrecoUnit(5.499);
    reg.DefineBico("44");
    reg.DefineData("31/01/2024");
    reg.DefineHora("23:59:59");
    // Cut to its first 16 characters to fit the area at 154.
    reg.DefineFid("0123456789ABCDEFGHIJ");  // longer than the area holds
    reg.Id = 4321;

    TImagem esperado(176);
    esperado.Valor<quint8>(0, 1)
        .Valor<qint64>(8, 500000)
        .Valor<qint64>(24, 54990)
        .TextoCurto(41, 2, "44")
        .TextoCurto(44, 10, "31/01/2024")
        .TextoCurto(55, 8, "23:59:59")
        .Valor<qint32>(140, 4321)
        .TextoCurto(154, 16, "0123456789ABCDEF");
    // Each setter writes only its own bytes; the volume, the totalizer and the gaps stay zero.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(reg.Bytes()), 176), esperado.Bytes);
}

TEST(Registros, TextoLongoDemaisNaoInvadeOCampoSeguinte)
{
    TAbastecimento reg{};
    reg.DefineData("08/12/2023");
    // Truncated to the 2-character area, so the date's length byte at 44 stays intact.
    reg.DefineBico("ABCDE");
    EXPECT_EQ(reg.TextoBico(), "AB");
    EXPECT_EQ(reg.TextoData(), "08/12/2023");

    TLeituraEncerrante leitura{};
    leitura.Encerrante = 7.5;
    // Cut to the 7 characters before the double at offset 8, which keeps its 7.5.
    leitura.DefineBico("123456789");
    EXPECT_EQ(leitura.TextoBico(), "1234567");
    EXPECT_DOUBLE_EQ(leitura.Encerrante, 7.5);
}

// Converting to ten-thousandths rounds to the nearest unit instead of truncating: 0.00006 gives
// 0.6 and becomes 1, 0.00004 becomes 0, and 0.1 + 0.2, slightly above 0.3, still gives 3000.
TEST(Registros, DinheiroArredondadoAoDecimoDeMilesimo)
{
    struct {
        double valor;
        qint64 bruto;
    } casos[] = {
        {0.0, 0},
        {4.515, 45150},
        {0.00006, 1},
        {0.00004, 0},
        {-2.5, -25000},
        {0.1 + 0.2, 3000},
        {1234567.8912, Q_INT64_C(12345678912)},
    };
    for (const auto& c : casos) {
        TAbastecimento reg{};
        reg.DefineValor(c.valor);
        EXPECT_EQ(reg.ValorBruto, c.bruto) << c.valor;
    }
}

// ---- Windows-1252 ----

TEST(Win1252, TabelaDe0x80a0x9F)
{
    struct {
        unsigned char byte;
        char16_t caractere;
    } casos[] = {
        {0x80, u'€'},
        {0x82, u'‚'},
        {0x83, u'ƒ'},
        {0x8A, u'Š'},
        {0x8C, u'Œ'},
        {0x8E, u'Ž'},
        {0x91, u'‘'},
        {0x93, u'“'},
        {0x96, u'–'},
        {0x99, u'™'},
        {0x9C, u'œ'},
        {0x9F, u'Ÿ'},
        // Latin-1 around the table
        {0x7F, 0x7F},
        {0xA0, 0xA0},
        {0xC7, u'Ç'},
        {0xE3, u'ã'},
        {0xFF, u'ÿ'},
        {0x00, 0x00},
    };
    // Each case checks both directions: decoding the byte gives the character, and encoding the
    // character gives the byte back.
    for (const auto& c : casos) {
        const char b = static_cast<char>(c.byte);
        EXPECT_EQ(Win1252::Decodifica(&b, 1), QString(QChar(c.caractere))) << int(c.byte);
        EXPECT_EQ(Win1252::Codifica(QString(QChar(c.caractere))), QByteArray(1, b)) << int(c.byte);
    }
}

TEST(Win1252, BytesIndefinidosViramInterrogacao)
{
    // These five bytes have no character in Windows-1252, so each decodes to '?'.
    for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(Win1252::Decodifica(&c, 1), "?") << int(b);
    }
}

TEST(Win1252, IdaEVoltaDeTodosOsBytesDefinidos)
{
    QByteArray todos;
    // Collects the 251 defined byte values, 0x00 through 0xFF without the five undefined ones.
    for (int b = 0; b < 256; ++b) {
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D)
            todos.append(static_cast<char>(b));
    }
    const QString texto = Win1252::Decodifica(todos);
    // Decoding gives one character per byte, and encoding must then reproduce the original bytes
    // exactly.
    EXPECT_EQ(texto.size(), todos.size());
    EXPECT_EQ(Win1252::Codifica(texto), todos);
}

TEST(Win1252, CaracteresSemByteViramUmaInterrogacaoCada)
{
    struct {
        QString texto;
        QByteArray bytes;
    } casos[] = {
        {QString::fromUtf8("Łódź"),
         "?\xF3"
         "d?"},
        {QString::fromUtf8("a😀b"), "a?b"},  // one '?' for a pair of surrogates
        {QString(QChar(0x81)), "?"},        // the C1 control Latin-1 would pass on
        {QString::fromUtf8("Preço €"), "Pre\xE7o \x80"},
        {QString(), QByteArray()},
    };
    // Characters outside Windows-1252 become one '?' each: in "Łódź" the 'ó' maps to 0xF3 while
    // 'Ł' and 'ź' turn to '?', and an empty string encodes to empty bytes.
    for (const auto& c : casos) EXPECT_EQ(Win1252::Codifica(c.texto), c.bytes) << c.texto.toStdString();
}

}  // namespace
