// A nozzle's code in its spellings: the station's decimal text, the
// concentrator's hexadecimal, and the status position that reports it.
#include "CodigoBico.h"
#include "Erro.h"

#include <gtest/gtest.h>

namespace {

// One code as the station writes it, with its expected hexadecimal, three-digit text and two
// status positions.
struct TCasoCodigo {
    const char* Nome;
    QString Texto;
    QString Hexa;
    QString Tres;
    int Principal;
    int NoCanal;
};

TEST(CodigoBico, GrafiasEPosicoes)
{
    // In every row the main position is the code minus 3 (227 gives 224). The channel position is
    // 1 to 32 only inside the four groups 4–35, 68–99, 132–163 and 196–227, and 0 elsewhere, as
    // 036 and 260 show.
    const TCasoCodigo casos[] = {
        {"first code of position 1", "004", "04", "004", 1, 1},
        {"ten is 0A", "010", "0A", "010", 7, 7},
        {"second code of position 1", "068", "44", "068", 65, 1},
        {"last code of position 32", "227", "E3", "227", 224, 32},
        {"between the groups", "036", "24", "036", 33, 0},
        {"below the first", "3", "03", "003", 0, 0},
        {"after the fourth group", "260", "104", "260", 257, 0},
        {"a sign is allowed", "+10", "0A", "010", 7, 7},
        {"negative as its 32-bit pattern", "-1", "FFFFFFFF", "-001", -4, 0},
    };
    for (const auto& c : casos) {
        const TCodigoBico b = TCodigoBico::DoTexto(c.Texto);
        EXPECT_EQ(b.Hexa(), c.Hexa) << c.Nome;
        EXPECT_EQ(b.Texto(), c.Tres) << c.Nome;
        EXPECT_EQ(b.PosicaoPrincipal(), c.Principal) << c.Nome;
        EXPECT_EQ(b.PosicaoNoCanal(), c.NoCanal) << c.Nome;
    }
}

TEST(CodigoBico, TextoQueNaoEDecimalOuHexaQueNaoEHexaFalham)
{
    // Null text, a leading blank, hex digits and a value too large for 32 bits all fail with the
    // same message.
    for (const QString& t : {QString(), QStringLiteral(" 10"), QStringLiteral("0A"), QStringLiteral("99999999999")}) {
        try {
            TCodigoBico::DoTexto(t);
            ADD_FAILURE() << t.toStdString();
        } catch (const EErro& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("'%1' is not a valid integer value").arg(t));
        }
    }
    // DoHexa takes either case, but refuses a sign, a non-hex digit, a blank and empty text.
    EXPECT_EQ(TCodigoBico::DoHexa(QStringLiteral("0a")).Texto(), "010");
    EXPECT_EQ(TCodigoBico::DoHexa(QStringLiteral("E3")).Texto(), "227");
    for (const QString& t : {QString(), QStringLiteral("-1"), QStringLiteral("G1"), QStringLiteral(" 4")})
        EXPECT_THROW(TCodigoBico::DoHexa(t), EErro) << t.toStdString();
}

TEST(CodigoBico, CodigosDaPosicao)
{
    EXPECT_EQ(TCodigoBico::CodigosDaPosicao(1), (std::array<QString, 4>{"004", "068", "132", "196"}));
    EXPECT_EQ(TCodigoBico::CodigosDaPosicao(32), (std::array<QString, 4>{"035", "099", "163", "227"}));
    // 0, 33 and 48 lie outside the channel positions.
    for (int p : {0, 33, 48}) {
        const auto codigos = TCodigoBico::CodigosDaPosicao(p);
        for (const QString& c : codigos) {
            EXPECT_TRUE(c.isEmpty()) << p;
            EXPECT_FALSE(c.isNull()) << p << ": bound as an empty code, not a null one";
        }
    }
    // Each listed code maps back to its own position, for every position.
    for (int p = 1; p <= TCodigoBico::PosicoesComCanal; ++p)
        for (const QString& c : TCodigoBico::CodigosDaPosicao(p))
            EXPECT_EQ(TCodigoBico::DoTexto(c).PosicaoNoCanal(), p) << c.toStdString();
    // Leading zeros are dropped for reading; empty text stays empty.
    EXPECT_EQ(TCodigoBico::ParaLeitura(QStringLiteral("012")), "12");
    EXPECT_EQ(TCodigoBico::ParaLeitura(QString()), "");
}

}  // namespace
