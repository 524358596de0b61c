/*
 * Checks TParametros, which reads and edits a list of "name=value" lines. Valor finds a name
 * without regard to letter case. Define replaces a line in place, appends a new one, or removes
 * the line when given an empty value. IndiceDe gives -1 for a name that no line holds.
 */
#include "Parametros.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Holds a line with no "=" and a value that itself contains "=", so the lookups below cover both
// shapes.
const QStringList Base{
    QStringLiteral("DataBase=/dados/bralvex.fdb"),
    QStringLiteral("User_Name=SYSDBA"),
    QStringLiteral("linha sem igual"),
    QStringLiteral("Password=a=b"),
};

struct CasoValor {
    const char* Nome;
    const char* Esperado;
};
// Lets gtest name each instance by Nome in its output instead of dumping the struct's bytes.
void PrintTo(const CasoValor& c, std::ostream* os)
{
    *os << c.Nome;
}

class ParametrosValor : public ::testing::TestWithParam<CasoValor> {};

TEST_P(ParametrosValor, LeONomeSemDistinguirMaiusculas)
{
    const TParametros p(Base);
    EXPECT_EQ(p.Valor(QString::fromUtf8(GetParam().Nome)), QString::fromUtf8(GetParam().Esperado));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ParametrosValor,
    ::testing::Values(CasoValor{"DataBase", "/dados/bralvex.fdb"}, CasoValor{"DATABASE", "/dados/bralvex.fdb"},
                      CasoValor{"user_name", "SYSDBA"}, CasoValor{"Password", "a=b"},  // only the first "=" separates
                      CasoValor{"Ausente", ""}, CasoValor{"linha sem igual", ""},  // a line without "=" names nothing
                      CasoValor{"User", ""}));                                     // no prefix matching

TEST(Parametros, DefinirSubstituiNoLugarOuAcrescentaNoFim)
{
    TParametros p(Base);
    p.Define(QStringLiteral("USER_NAME"), QStringLiteral("OPERADOR"));
    p.Define(QStringLiteral("Role"), QStringLiteral("CAIXA"));
    // The replaced line keeps its second position and takes the spelling passed to Define, so
    // "User_Name" becomes "USER_NAME". The unknown "Role" goes after the last line, the one
    // without "=" included.
    EXPECT_EQ(p.Linhas, (QStringList{QStringLiteral("DataBase=/dados/bralvex.fdb"),
                                     QStringLiteral("USER_NAME=OPERADOR"), QStringLiteral("linha sem igual"),
                                     QStringLiteral("Password=a=b"), QStringLiteral("Role=CAIXA")}));
}

TEST(Parametros, ValorVazioRemoveALinhaEnaoDeixaPadrao)
{
    TParametros p(Base);
    p.Define(QStringLiteral("user_name"), QString());
    EXPECT_EQ(p.IndiceDe(QStringLiteral("User_Name")), -1);
    // The four base lines less the removed one leave 3.
    EXPECT_EQ(p.Linhas.size(), 3);
    p.Define(QStringLiteral("Inexistente"), QString());  // nothing to remove: nothing happens
    EXPECT_EQ(p.Linhas.size(), 3);
}

}  // namespace
