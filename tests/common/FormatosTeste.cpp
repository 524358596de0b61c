/*
 * Checks how TFormatos reads and writes dates, times and numbers. It tests the Brazilian formats
 * and Ponto, a variant whose decimal and date separator is a dot. Each reader throws EErro on text
 * it rejects. Date and time readers also accept the concentrator's "/" and ":" besides the local
 * separator, but not both in one text. Good dates are also read back from their own formatted
 * form.
 */
#include "Formatos.h"
#include "Erro.h"
#include "Imprime.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const TFormatos Br = TFormatos::Brasileiros();

// The time separator is left at TFormatos' default.
TFormatos Ponto()
{
    TFormatos f;
    f.SeparadorDecimal = u'.';
    f.SeparadorMilhar = u',';
    f.SeparadorData = u'.';
    return f;
}

TEST(Formatos, BrasileirosVemDoLocal)
{
    EXPECT_EQ(Br.SeparadorDecimal, u',');
    EXPECT_EQ(Br.SeparadorMilhar, u'.');
    EXPECT_EQ(Br.SeparadorData, u'/');
    EXPECT_EQ(Br.SeparadorHora, u':');
}

TEST(Formatos, Datas)
{
    EXPECT_EQ(Br.FormataData(QDate(2023, 12, 8)), "08/12/2023");
    EXPECT_EQ(Br.FormataData(QDate(987, 1, 2)), "02/01/0987");
    EXPECT_EQ(Ponto().FormataData(QDate(2023, 12, 8)), "08.12.2023");

    struct Caso {
        const char* texto;
        QDate esperada;
    };
    // Two-digit years: 23 reads as 2023 and 87 as 1987. Blanks around the text and a one-digit day
    // are accepted.
    const Caso boas[] = {
        {"08/12/2023", QDate(2023, 12, 8)}, {" 8/12/2023 ", QDate(2023, 12, 8)}, {"29/02/2024", QDate(2024, 2, 29)},
        {"08/12/23", QDate(2023, 12, 8)},   {"08/12/87", QDate(1987, 12, 8)},
    };
    for (const Caso& c : boas) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Br.LeData(c.texto), c.esperada);
        EXPECT_EQ(Br.LeData(Br.FormataData(c.esperada)), c.esperada);
    }
    // Rejected: impossible dates such as 29/02/2023, other separators, signs, blanks inside a
    // field, a missing or extra field and a five-digit year.
    for (const char* ruim :
         {"29/02/2023", "31/04/2023", "00/12/2023", "08/13/2023", "08-12-2023", "08.12.2023", "08/12", "08/12/2023/1",
          "", "aa/bb/cccc", "08//2023", "-8/12/2023", "08/+12/2023", "08/12/-5", "08/12/20231", "8 /1 2/2023"}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(Br.LeData(ruim), EErro);
    }
    EXPECT_EQ(Ponto().LeData("08.12.2023"), QDate(2023, 12, 8));
    // The concentrator's own dates carry "/" whatever this PC's separator is.
    EXPECT_EQ(Ponto().LeData("08/12/2023"), QDate(2023, 12, 8));
    // Mixing the local separator with "/" in one date is rejected.
    EXPECT_THROW(Ponto().LeData("08.12/2023"), EErro);
}

TEST(Formatos, SeparadoresDeLocaisSemDataNumerica)
{
    // A service started without LANG runs in the C locale, whose short date
    // is "d MMM yyyy": the date separator must not become a blank.
    struct Caso {
        QLocale local;
        QChar data, hora, decimal;
    };
    const Caso casos[] = {
        {QLocale::c(), u'/', u':', u'.'},
        {QLocale(QLocale::German, QLocale::Germany), u'.', u':', u','},
        {QLocale(QLocale::English, QLocale::UnitedStates), u'/', u':', u'.'},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), u'/', u':', u','},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.local.name().toStdString());
        const TFormatos f = TFormatos::DoLocal(c.local);
        EXPECT_EQ(f.SeparadorData, c.data);
        EXPECT_EQ(f.SeparadorHora, c.hora);
        EXPECT_EQ(f.SeparadorDecimal, c.decimal);
        // Whatever the locale, "/" dates still read.
        EXPECT_EQ(f.LeData("08/12/2023"), QDate(2023, 12, 8));
    }
}

TEST(Formatos, Horas)
{
    EXPECT_EQ(Br.FormataHora(QTime(14, 5, 33)), "14:05:33");
    EXPECT_EQ(Br.FormataHora(QTime(7, 8, 9)), "07:08:09");

    struct Caso {
        const char* texto;
        QTime esperada;
    };
    const Caso boas[] = {
        {"14:05:33", QTime(14, 5, 33)}, {"14:05", QTime(14, 5, 0)},      {" 7:08:09 ", QTime(7, 8, 9)},
        {"00:00:00", QTime(0, 0, 0)},   {"23:59:59", QTime(23, 59, 59)},
    };
    for (const Caso& c : boas) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Br.LeHora(c.texto), c.esperada);
    }
    // Hours stop at 23, and minutes and seconds at 59. A lone hour, a fourth field and signs are
    // refused.
    for (const char* ruim : {"24:00:00", "14:60:00", "14:05:60", "14:05:33:00", "14", "", "14.05.33", "14::33",
                             "-1:05:00", "+1:05:00", "14:05:3a"}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(Br.LeHora(ruim), EErro);
    }

    // A PC whose time separator is "." still reads the concentrator's ":".
    TFormatos ponto = Br;
    ponto.SeparadorHora = QChar('.');
    EXPECT_EQ(ponto.LeHora("14:05:33"), QTime(14, 5, 33));
    EXPECT_EQ(ponto.LeHora("14.05.33"), QTime(14, 5, 33));
    EXPECT_EQ(ponto.FormataHora(QTime(14, 5, 33)), "14.05.33");
    EXPECT_THROW(ponto.LeHora("14:05.33"), EErro);
}

TEST(Formatos, Numeros)
{
    struct Caso {
        const char* texto;
        double esperado;
    };
    // A bare leading or trailing comma, an exponent and a plus sign are accepted.
    const Caso boasBr[] = {
        {"1,5", 1.5}, {" -2,25 ", -2.25}, {"12", 12}, {",5", 0.5}, {"5,", 5}, {"1e3", 1000}, {"+7", 7},
    };
    for (const Caso& c : boasBr) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Br.LeNumero(c.texto), c.esperado);
    }
    // With "." as thousands separator, grouped input is still refused. So are a value overflowing
    // a double (1e400), hex, nan and inf.
    for (const char* ruim : {"1.5", "1.234,5", "1,2,3", "", " ", "abc", "1e400", "1 5", "--1", "0x10", "nan", "inf"}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(Br.LeNumero(ruim), EErro);
    }
    EXPECT_EQ(Ponto().LeNumero("1.5"), 1.5);
    EXPECT_THROW(Ponto().LeNumero("1,5"), EErro);
}

TEST(Formatos, FormatoGeral)
{
    struct Caso {
        double valor;
        const char* esperado;
        bool voltaIgual;
    };
    // voltaIgual is false where the printed text reads back as another double: "0,3" gives 0.3,
    // not the stored 0.1 + 0.2. Negative zero prints as "0", and 1e20 switches to exponent form.
    const Caso casos[] = {
        {1.5, "1,5", true},        {72.82, "72,82", true}, {12, "12", true},
        {0.1 + 0.2, "0,3", false},  // 15 significant digits hide the binary tail
        {-0.5, "-0,5", true},      {-0.0, "0", true},      {123456.789, "123456,789", true},  // never grouped
        {1e20, "1E+20", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(Br.FormatoGeral(c.valor), c.esperado);
        if (c.voltaIgual)
            EXPECT_EQ(Br.LeNumero(Br.FormatoGeral(c.valor)), c.valor);
    }
    EXPECT_EQ(Ponto().FormatoGeral(1.5), "1.5");
}

}  // namespace
