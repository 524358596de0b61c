// The number behind the text and the two ways of writing it.
#include "NumEdit.h"

#include <gtest/gtest.h>

namespace {

// A leading minus counts only as the first character, and only the first comma counts as the
// decimal mark. Every other non-digit is skipped, so "1,2,3" reads as 1.23 and "R$ 7a8" reads as
// 78.
TEST(NumEditValor, TextoParaNumero)
{
    struct Caso {
        const char* Texto;
        long double Numero;
    };
    const Caso casos[] = {
        {"1.234,5", 1234.5L},
        {"1,2,3", 1.23L},
        {"12-", 12},
        {"-", 0},
        {"", 0},
        {"-0,5", -0.5L},
        {"-1.234.567,891", -1234567.891L},
        {" -5", 5},  // the minus counts only as the first character
        {"R$ 7a8", 78},
        {",5", 0.5L},
        {"007", 7},
    };
    TNumEdit campo(TSeparadoresNumero::Brasileiros());
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Texto);
        EXPECT_EQ(campo.TextToValue(QString::fromUtf8(caso.Texto)), caso.Numero);
        campo.setText(QString::fromUtf8(caso.Texto));
        // Value() reads the current text with the same rules as TextToValue.
        EXPECT_EQ(campo.Value(), caso.Numero);
    }
    // "-0" is zero, not below it: nothing may be refused in front of it.
    EXPECT_FALSE(campo.TextToValue("-0") < 0);
}

// 6000 nines overflow to infinity and a single 1 after 6000 zeros underflows to 0, both without an
// error.
TEST(NumEditValor, TextoComMilharesDeDigitosNaoFalha)
{
    TNumEdit campo(TSeparadoresNumero::Brasileiros());
    EXPECT_TRUE(std::isinf(campo.TextToValue(QString(6000, QLatin1Char('9')))));
    EXPECT_EQ(campo.TextToValue("0," + QString(6000, QLatin1Char('0')) + "1"), 0);
}

// Fixo is the expected FormatoFixo result, without thousands separators. ComMilhar is the expected
// FormatoNumero result, with them.
struct CasoFormato {
    long double Numero;
    int Decimais;
    const char* Fixo;
    const char* ComMilhar;
};

// One field serves every case; only its decimals change between cases.
void ConfereFormatos(const TSeparadoresNumero& separadores, std::initializer_list<CasoFormato> casos)
{
    TNumEdit campo(separadores);
    for (const CasoFormato& caso : casos) {
        SCOPED_TRACE(std::to_string(double(caso.Numero)) + " / " + std::to_string(caso.Decimais));
        campo.SetDecimals(quint8(caso.Decimais));
        EXPECT_EQ(campo.FormatoFixo(caso.Numero).toStdString(), caso.Fixo);
        EXPECT_EQ(campo.FormatoNumero(caso.Numero).toStdString(), caso.ComMilhar);
    }
}

// Rounding is done on the decimal digits: 1.005 gives "1,01" even though its binary value is just
// below 1.005. 999.5 with no decimals goes away from zero to "1000", and -0.004 rounds to "0,00"
// without a minus sign.
TEST(NumEditValor, FormatosBrasileiros)
{
    ConfereFormatos(TSeparadoresNumero::Brasileiros(),
                    {
                        {1234.5L, 2, "1234,50", "1.234,50"},
                        {-1234567.891L, 2, "-1234567,89", "-1.234.567,89"},
                        {0, 2, "0,00", "0,00"},
                        {0, 0, "0", "0"},
                        {12, 0, "12", "12"},
                        {999.5L, 0, "1000", "1.000"},  // a tie goes away from zero
                        {-2.5L, 0, "-3", "-3"},
                        {999.995L, 2, "1000,00", "1.000,00"},
                        {1.005L, 2, "1,01", "1,01"},  // as typed, not as stored in binary
                        {0.005L, 2, "0,01", "0,01"},
                        {-0.004L, 2, "0,00", "0,00"},  // no minus sign on a rounded zero
                        {-0.0L, 2, "0,00", "0,00"},
                        {0.4L, 0, "0", "0"},
                        {0.6L, 0, "1", "1"},
                        {123456.0L, 3, "123456,000", "123.456,000"},
                        {1e20L, 1, "100000000000000000000,0", "100.000.000.000.000.000.000,0"},
                        {0.000123L, 5, "0,00012", "0,00012"},
                        {9999, 0, "9999", "9.999"},
                    });
}

TEST(NumEditValor, FormatosComOsSeparadoresDados)
{
    // The first separator is the decimal mark and the second is the thousands mark, as "1,234.50"
    // shows.
    ConfereFormatos({QChar('.'), QChar(',')}, {
                                                  {1234.5L, 2, "1234.50", "1,234.50"},
                                                  {-1234567.891L, 1, "-1234567.9", "-1,234,567.9"},
                                              });
    TNumEdit campo(TSeparadoresNumero{QChar('.'), QChar(',')});
    EXPECT_EQ(campo.TextToValue("1,234.5"), 1234.5L);
}

// Each change of decimals rewrites the text from the value. For example, "1234,56" becomes
// "1234,6" with one decimal and then "1235" with none.
TEST(NumEditValor, EscreverValorEDecimaisReescreveOTexto)
{
    TNumEdit campo(TSeparadoresNumero::Brasileiros());
    EXPECT_EQ(campo.text(), "");
    EXPECT_EQ(campo.Value(), 0);

    campo.SetValue(1234.5L);
    EXPECT_EQ(campo.text(), "1234,50");
    EXPECT_EQ(campo.TextoExibido(), "1.234,50");
    campo.SetShowSeparator(false);
    EXPECT_EQ(campo.TextoExibido(), "1234,50");

    campo.setText("1234,56");
    campo.SetDecimals(1);
    EXPECT_EQ(campo.text(), "1234,6");
    campo.SetDecimals(0);
    EXPECT_EQ(campo.text(), "1235");
    // Rewritten also when the number of decimals does not change.
    campo.setText("1.2");
    // "1.2" reads as 12 because the point is the thousands separator, so with no decimals it
    // becomes "12".
    campo.SetDecimals(0);
    EXPECT_EQ(campo.text(), "12");

    // Writing the value neither checks nor clamps it.
    campo.SetMaxValue(10);
    // SetValue writes -50 even though the maximum is 10. Only leaving the field checks the range.
    campo.SetValue(-50);
    EXPECT_EQ(campo.text(), "-50");
}

}  // namespace
