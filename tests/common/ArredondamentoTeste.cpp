// Rounding on significant digits, shared by the data helpers (a double, 15
// digits) and the numeric field (extended precision, 18 digits).
#include "Arredondamento.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct TCaso {
    const char* Nome;
    long double Valor;
    bool Duplo;  // as a double on 15 digits; otherwise extended on 18
    int Decimais;
    const char* Digitos;
};

void PrintTo(const TCaso& c, std::ostream* os)
{
    *os << c.Nome;
}

class Arredondamento : public ::testing::TestWithParam<TCaso> {};

TEST_P(Arredondamento, DigitosDoValorEscalado)
{
    const TCaso& c = GetParam();
    const std::string r =
        c.Duplo ? DigitosArredondados(double(c.Valor), 15, c.Decimais) : DigitosArredondados(c.Valor, 18, c.Decimais);
    EXPECT_EQ(r, c.Digitos);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Arredondamento,
    ::testing::Values(
        // 12.345 is stored a hair below; on its significant digits it is a tie.
        TCaso{"DuploAbaixoDoEmpateSobe", 12.345L, true, 2, "1235"},
        TCaso{"ExtendidoAbaixoDoEmpateSobe", 1.005L, false, 2, "101"}, TCaso{"QuaseZeroFicaZero", 0.004L, true, 2, "0"},
        TCaso{"MeioSobe", 0.5L, true, 0, "1"}, TCaso{"AbaixoDoMeioDesce", 0.49L, true, 0, "0"},
        TCaso{"MuitoAbaixoDasDecimais", 0.0004L, true, 2, "0"},
        // Exactly representable, a tie at the fifteenth digit: away from zero.
        TCaso{"EmpateExatoNoCorteDosSignificativos", 100000000000000.5L, true, 0, "100000000000001"},
        TCaso{"VaiUmAtravessaTodosOsNoves", 9.999L, true, 2, "1000"},
        TCaso{"VaiUmNosSignificativos", 9.9999999999999995L, true, 3, "10000"},
        TCaso{"InteiroGrandeGanhaZeros", 1e20L, true, 2, "10000000000000000000000"},
        TCaso{"Zero", 0.0L, false, 2, "0"}),
    [](const ::testing::TestParamInfo<TCaso>& i) { return std::string(i.param.Nome); });

}  // namespace
