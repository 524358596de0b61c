#include "Texto.h"
#include "Erro.h"
#include "Imprime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const TFormatos Br = TFormatos::Brasileiros();

// Point as decimal separator, comma as thousands separator.
TFormatos Ponto()
{
    TFormatos f;
    f.SeparadorDecimal = u'.';
    f.SeparadorMilhar = u',';
    return f;
}

TEST(Preenchimento, EspacosEAlinhaDireita)
{
    EXPECT_EQ(Espacos(4), "    ");
    EXPECT_EQ(Espacos(0), "");
    EXPECT_EQ(Espacos(-3), "");

    struct Caso {
        const char* s;
        int n;
        const char* esperado;
    };
    const Caso casos[] = {
        {"7", 3, "  7"},    {"12345", 3, "345"},  // only the rightmost characters survive
        {"abc", 3, "abc"},  {"abc", 0, "abc"},    // no width: unchanged
        {"abc", -1, "abc"}, {"", 2, "  "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.s) + " / " + std::to_string(c.n));
        EXPECT_EQ(AlinhaDireita(c.s, c.n), c.esperado);
    }
}

TEST(Preenchimento, ZerosEsquerda)
{
    struct Caso {
        const char* s;
        int w;
        const char* esperado;
    };
    const Caso casos[] = {
        {"7", 3, "007"},    {" 12 ", 4, "0012"},    {"12345", 4, "2345"},
        {"", 3, "000"},     {"\t12\r\n", 3, "012"},                        // control characters go with the blanks
        {"1234", 3, "234"},                                                // a sequence past 999 shows its last digits
        {"345", 4, "0345"}, {"010", 3, "010"},      {" 1 2 ", 4, "01 2"},  // only the ends are trimmed
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("'") + c.s + "' / " + std::to_string(c.w));
        EXPECT_EQ(ZerosEsquerda(c.s, c.w), c.esperado);
    }
}

TEST(Preenchimento, PreencheTexto)
{
    struct Caso {
        const char* s;
        const char* enchimento;
        int largura;
        bool esquerda;
        const char* esperado;
    };
    const Caso casos[] = {
        {"1,5", " ", 5, true, "  1,5"},     {"ab", "*", 4, false, "ab**"},
        {"ab", "xy", 5, true, "xyxyxyab"},   // a long filler is added whole each time
        {"abcdef", " ", 3, true, "abcdef"},  // never cut
        {"abc", " ", 3, true, "abc"},       {"", "0", 3, true, "000"},
        {"ab", "", 5, true, "ab"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.s) + " / " + c.enchimento + " / " + std::to_string(c.largura));
        EXPECT_EQ(PreencheTexto(c.s, c.enchimento, c.largura, c.esquerda), c.esperado);
    }
}

TEST(Mascaras, ComOsSeparadoresDoSistema)
{
    struct Caso {
        const char* mascara;
        double valor;
        const char* brasileiro;
        const char* ponto;
    };
    const Caso casos[] = {
        {"0.000", 123.4567, "123,457", "123.457"},
        {"0.000", 0, "0,000", "0.000"},
        {"##0.000", 1.5, "1,500", "1.500"},
        {"##0.000", 5.899, "5,899", "5.899"},
        {"#,##0.000", 12.345, "12,345", "12.345"},
        {"#,##0.000", 12345.678, "12.345,678", "12,345.678"},
        {"#,##0.000", 1234567.891, "1.234.567,891", "1,234,567.891"},
        {"#,##0.000", 999.9996, "1.000,000", "1,000.000"},  // carry into a new group
        {"##,##0.00", 72.82, "72,82", "72.82"},
        {"##,##0.00", 1234.5, "1.234,50", "1,234.50"},
        {"##,##0.00", 123456789.5, "123.456.789,50", "123,456,789.50"},
        {"000", 7, "007", "007"},
        {"000", 1234, "1234", "1234"},  // extra digits still shown
        {"0", 2.5, "3", "3"},
        {"0", 0.4, "0", "0"},
        {"########0.", 12.5, "13", "13"},  // no decimals: no separator
        // Ties on the decimal value, although the doubles lie a hair below.
        {"########0.00", 12.345, "12,35", "12.35"},
        {"########0.00", 0.005, "0,01", "0.01"},
        {"########0.00", 1.005, "1,01", "1.01"},
        {"########0.00", 2.675, "2,68", "2.68"},
        {"########0.00", 0.004, "0,00", "0.00"},
        {"0.00", 9.995, "10,00", "10.00"},
        {"0.00", 0.0049999, "0,00", "0.00"},
        // Negative values: leading minus, none when the shown value is zero.
        {"########0.00", -12.345, "-12,35", "-12.35"},
        {"########0.00", -0.005, "-0,01", "-0.01"},
        {"########0.00", -0.004, "0,00", "0.00"},
        {"0.000", -0.0, "0,000", "0.000"},
        {"#,##0.00", -1234.5, "-1.234,50", "-1,234.50"},
        {"0", -2.5, "-3", "-3"},
        // "#" positions show only what is significant.
        {"#,##0", 0, "0", "0"},
        {"#.00", 0.5, ",50", ".50"},
        {"0.0#", 1.5, "1,5", "1.5"},
        {"0.0#", 1.25, "1,25", "1.25"},
        {"0.##", 2, "2", "2"},
        {"0,000", 5, "0.005", "0,005"},
        // Rounding works on 15 significant digits, as the general format shows them.
        {"0", 123456789012345678.0, "123456789012346000", "123456789012346000"},
        {"0.000000000000000000", 0.1 + 0.2, "0,300000000000000000", "0.300000000000000000"},
        {"#,##0.00", 1e20, "100.000.000.000.000.000.000,00", "100,000,000,000,000,000,000.00"},
        // Text around the positions stays where it is.
        {"R$ #,##0.00", 1234.5, "R$ 1.234,50", "R$ 1,234.50"},
        {"0.0 L", 3.25, "3,3 L", "3.3 L"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.mascara) + " / " + QString::number(c.valor, 'g', 17).toStdString());
        EXPECT_EQ(FormataMascara(c.mascara, c.valor, Br), c.brasileiro);
        EXPECT_EQ(FormataMascara(c.mascara, c.valor, Ponto()), c.ponto);
    }
}

TEST(Mascaras, SemPosicoesDaOFormatoGeral)
{
    EXPECT_EQ(FormataMascara("", 1.5, Br), "1,5");
    EXPECT_EQ(FormataMascara("", 1.5, Ponto()), "1.5");
}

TEST(Mascaras, ValoresExtremosNaoDerrubam)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(FormataMascara("#,##0.000", inf, Br), "INF");
    EXPECT_EQ(FormataMascara("#,##0.000", -inf, Br), "-INF");
    EXPECT_EQ(FormataMascara("#,##0.000", nan, Br), "NAN");

    const QString max = FormataMascara("########0.00", std::numeric_limits<double>::max(), Br);
    EXPECT_EQ(max.size(), 309 + 3);
    EXPECT_TRUE(max.startsWith("179769313486232")) << max.toStdString();
    EXPECT_TRUE(max.endsWith("000,00"));
    EXPECT_EQ(FormataMascara("0.00", std::numeric_limits<double>::denorm_min(), Br), "0,00");
    EXPECT_EQ(FormataMascara("0.00", -std::numeric_limits<double>::denorm_min(), Br), "0,00");
}

TEST(FormataValor, AlinhaPeloTamanhoDaMascara)
{
    struct Caso {
        const char* mascara;
        double valor;
        const char* esperado;
    };
    const Caso casos[] = {
        {"##0.000", 1.5, "  1,500"},        {"0.000", 123.4567, "123,457"},  // longer than the mask, not cut
        {"0.000", 1234.5, "1234,500"},      {"#,##0.000", 12.345, "   12,345"},
        {"#,##0.000", 10000, "10.000,000"},  // ten thousand litres push the line right
        {"##0.000", 5.899, "  5,899"},      {"##,##0.00", 72.82, "    72,82"},
        {"##,##0.00", -3.5, "    -3,50"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.mascara) + " / " + std::to_string(c.valor));
        EXPECT_EQ(FormataValor(c.mascara, c.valor, Br), c.esperado);
    }
    EXPECT_EQ(FormataValor("##0.000", 1.5, Ponto()), "  1.500");
}

// The numeric pieces of an activity log line, put together the way the log
// does: the widths of the columns come only from the masks' lengths.
TEST(FormataValor, ColunasDaLinhaDeLog)
{
    const QString linha = QStringLiteral(" ") + "08/12/2023" + "   " + "14:05:33" + "   " + "001" + "   "
                          + FormataValor("#,##0.000", 12.345, Br) + "     " + FormataValor("##0.000", 5.899, Br) + "  "
                          + FormataValor("##,##0.00", 72.82, Br) + "   " + ZerosEsquerda("12", 3) + "  "
                          + ZerosEsquerda("345", 4) + "   " + "010";
    EXPECT_EQ(linha, " 08/12/2023   14:05:33   001      12,345       5,899      72,82   012  0345   010");
    EXPECT_EQ(linha.size(), 81);
}

TEST(Arredonda, DuasCasasComEmpateParaLongeDoZero)
{
    struct Caso {
        int n;
        double valor;
        double esperado;
    };
    const Caso casos[] = {
        {2, 0.004, 0.0},    {2, 12.3456, 12.35},  {2, 12.345, 12.35}, {2, 0.005, 0.01}, {2, 1.005, 1.01},
        {2, -0.005, -0.01}, {2, -12.345, -12.35}, {2, 589.9, 589.9},  {2, 1e20, 1e20},  {2, 123456.785, 123456.79},
        {0, 2.5, 3.0},      {0, -2.5, -3.0},      {3, 5.8995, 5.9},
    };
    for (const TFormatos& f : {Br, Ponto()}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::to_string(c.n) + " / " + std::to_string(c.valor) + " / "
                         + QString(f.SeparadorDecimal).toStdString());
            EXPECT_EQ(Arredonda(c.n, c.valor, f), c.esperado);
        }
    }
}

TEST(Arredonda, ZeroSemSinalENaoFinitos)
{
    // A negative zero would later show as "-0" in the general format.
    EXPECT_FALSE(std::signbit(Arredonda(2, -0.004, Br)));
    EXPECT_TRUE(std::isnan(Arredonda(2, std::numeric_limits<double>::quiet_NaN(), Br)));
    EXPECT_EQ(Arredonda(2, std::numeric_limits<double>::infinity(), Br), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Arredonda(2, std::numeric_limits<double>::max(), Br), std::numeric_limits<double>::max());
}

TEST(ContemTexto, PosicoesETextosVazios)
{
    struct Caso {
        const char* procurado;
        const char* onde;
        bool esperado;
    };
    const Caso casos[] = {
        {"b", "abc", true},     {"bc", "abc", true}, {"abc", "abc", true},
        {"abcd", "abc", false},  // a match cut by the end does not count
        {"B", "abc", false},     // letter case counts
        {"", "abc", true},      {"", "", false},     {"a", "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("'") + c.procurado + "' in '" + c.onde + "'");
        EXPECT_EQ(ContemTexto(c.procurado, c.onde), c.esperado);
    }
}

TEST(SubstituiTexto, DaDireitaParaAEsquerdaAteSumir)
{
    struct Caso {
        const char* s;
        const char* velho;
        const char* novo;
        const char* esperado;
    };
    const Caso casos[] = {
        {"08/12/2023", "/", "", "08122023"},
        {"08/12/2023", "/", ".", "08.12.2023"},
        {"T/01/A", "/", "", "T01A"},
        {"abc", "x", "y", "abc"},
        {"", "/", "", ""},
        {"aaa", "aa", "a", "a"},  // a replace-all would give "aa"
        {"aaaa", "aa", "a", "a"},
        {"ababa", "aba", "b", "abb"},  // rightmost first; leftmost first would give "bba"
        {"aab", "ab", "ba", "baa"},
        {"Aaa", "aa", "a", "Aa"},  // letter case counts
        {"x--y", "--", "-", "x-y"},
        // Cases that would never end: left as they are, or one ordinary pass.
        {"a/b", "", "x", "a/b"},
        {"a/b/c", "/", "//", "a//b//c"},
        {"ab", "ab", "ab", "ab"},
        {"xax", "a", "aa", "xaax"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.s) + " : " + c.velho + " -> " + c.novo);
        EXPECT_EQ(SubstituiTexto(c.s, c.velho, c.novo), c.esperado);
    }
}

TEST(SubstituiTexto, TextosLongosEmTempoRazoavel)
{
    EXPECT_EQ(SubstituiTexto(QString(1000000, u'a'), "aa", "a"), "a");
    EXPECT_EQ(SubstituiTexto(QString("12/").repeated(300000), "/", ""), QString("12").repeated(300000));
    // Every "b" travels left past every "a": quadratic by nature, still quick here.
    EXPECT_EQ(SubstituiTexto(QString(2000, u'a') + QString(2000, u'b'), "ab", "ba"),
              QString(2000, u'b') + QString(2000, u'a'));
}

TEST(SubstituiTexto, ReposicaoQueSeAlimentaFalha)
{
    // Each "a" in front doubles the "b"s: 2^60 characters if left alone.
    try {
        SubstituiTexto(QString(60, u'a') + "b", "ab", "bba");
        FAIL() << "no error raised";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.Mensagem().contains("\"ab\"")) << e.what();
    }
}

}  // namespace
