// The totalizer check, sale by sale: which sequences of stored sales break
// a nozzle's continuity, in which direction, and what is only rounding, a
// pump without a meter or a replaced meter.
#include "Encerrantes.h"
#include "Formatos.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct TVenda {
    const char* Bico;
    qint32 Sequencia;
    qint32 Id;
    double Litragem;
    double Encerrante;
};

struct TEsperada {
    TTipoQuebra Tipo;
    qint32 Id;      // the sale where it shows
    double Litros;  // Recebido - Esperado
};

struct TCasoContinuidade {
    const char* Nome;
    std::vector<TVenda> Vendas;  // in the order they are fed
    std::vector<TEsperada> Quebras;
};

void PrintTo(const TCasoContinuidade& c, std::ostream* os)
{
    *os << c.Nome;
}

class Continuidade : public ::testing::TestWithParam<TCasoContinuidade> {};

TEST_P(Continuidade, NomeiaSoAsQuebras)
{
    // A fresh checker for each case, so no nozzle has a reference reading until its first sale is
    // fed.
    TContinuidadeEncerrantes c;
    std::vector<TEsperada> vistas;
    for (const TVenda& v : GetParam().Vendas) {
        TVendaEncerrante venda;
        // Date and hour are the same for every sale, so the expected breaks below are decided only
        // by nozzle, sequence, ID, litres and totalizer.
        venda.Data = QDate(2026, 12, 13);
        venda.Hora = QStringLiteral("10:00:00");
        venda.CodBico = QString::fromLatin1(v.Bico);
        venda.Sequencia = v.Sequencia;
        venda.Id = v.Id;
        venda.Litragem = v.Litragem;
        venda.EncerranteFinal = v.Encerrante;
        // Segue yields a break only when this sale does not follow the nozzle's previous reading;
        // Atual is the sale that revealed it, and only type, ID and litres are kept for
        // comparison.
        if (const auto q = c.Segue(venda))
            vistas.push_back({q->Tipo, q->Atual.Id, q->Litros});
    }
    // ASSERT rather than EXPECT, so the index loop never reads past the expected list when the
    // counts differ.
    ASSERT_EQ(vistas.size(), GetParam().Quebras.size());
    for (size_t i = 0; i < vistas.size(); ++i) {
        EXPECT_EQ(vistas[i].Tipo, GetParam().Quebras[i].Tipo) << i;
        EXPECT_EQ(vistas[i].Id, GetParam().Quebras[i].Id) << i;
        // Litres are differences of doubles such as 1015.01 - 1015, so they are compared with a
        // tolerance rather than exactly.
        EXPECT_NEAR(vistas[i].Litros, GetParam().Quebras[i].Litros, 1e-9) << i;
    }
}

// Worked cases: in UmaVendaFaltando 1010 + 5 = 1015 is expected and 1035 is received, so Falta 20.
// Within tolerance, 1014.998 against 1015.001 and 1016.001 against 1015.997 pass, but 1015 against
// 1015.01 breaks. A zero reading mid-run still counts its litres: 1010 + 5 + 5 = 1020 matches ID
// 3, then 1025 against 1030 gives Falta 5. MedidorTrocado is 5 - 1015 = -1010 and continues from
// 5. The sequence 5 to 6 wrap stays continuous. Interleaved nozzles keep separate references: 520
// + 7 against 530 gives 3.
INSTANTIATE_TEST_SUITE_P(
    Casos, Continuidade,
    ::testing::Values(
        TCasoContinuidade{"Continuas", {{"001", 1, 1, 10, 1010}, {"001", 1, 2, 5, 1015}, {"001", 1, 3, 2.5, 1017.5}}, {}},
        TCasoContinuidade{"UmaVendaFaltando",
                          {{"001", 1, 1, 10, 1010}, {"001", 1, 3, 5, 1035}},
                          {{TTipoQuebra::Falta, 3, 20}}},
        TCasoContinuidade{"VendaGravadaNaoEntregue",
                          {{"001", 1, 1, 10, 1010}, {"001", 1, 2, 30, 1020}},
                          {{TTipoQuebra::Sobra, 2, -20}}},
        TCasoContinuidade{"ArredondamentoDentroDaTolerancia",
                          {{"001", 1, 1, 10.001, 1010.000}, {"001", 1, 2, 4.998, 1015.001}, {"001", 1, 3, 1, 1015.997}},
                          {}},
        TCasoContinuidade{"PoucoAlemDaTolerancia",
                          {{"001", 1, 1, 10, 1010}, {"001", 1, 2, 5, 1015.01}},
                          {{TTipoQuebra::Falta, 2, 0.01}}},
        TCasoContinuidade{"BicoSemEncerranteNomeadoUmaVez",
                          {{"002", 1, 1, 10, 0}, {"002", 1, 2, 5, 0}, {"002", 1, 3, 7, 0}},
                          {{TTipoQuebra::SemEncerrante, 1, 0}}},
        TCasoContinuidade{"UmRegistroSemEncerranteNoMeioContaSeusLitros",
                          {{"001", 1, 1, 10, 1010}, {"001", 1, 2, 5, 0}, {"001", 1, 3, 5, 1020}, {"001", 1, 5, 5, 1030}},
                          {{TTipoQuebra::Falta, 5, 5}}},
        TCasoContinuidade{"MedidorTrocadoNomeadoESegue",
                          {{"001", 1, 1, 10, 1010}, {"001", 1, 2, 5, 5}, {"001", 1, 3, 5, 10}},
                          {{TTipoQuebra::MedidorTrocado, 2, -1010}}},
        TCasoContinuidade{"Virada9999Para1",
                          {{"001", 5, 9998, 10, 1010}, {"001", 5, 9999, 5, 1015}, {"001", 6, 1, 5, 1020}},
                          {}},
        TCasoContinuidade{"DoisBicosIntercalados",
                          {{"001", 1, 1, 10, 1010},
                           {"002", 1, 2, 20, 520},
                           {"001", 1, 3, 5, 1015},
                           {"002", 1, 5, 7, 530}},
                          {{TTipoQuebra::Falta, 5, 3}}}),
    [](const auto& info) { return std::string(info.param.Nome); });

// DefineUltima seeds the reference, so the first Segue is already checked: 1000 + 5 is expected
// and 1012 is received, so 7 litres against ID 40. Ultima then returns ID 42, so each Segue moves
// the reference on.
TEST(Continuidade, UltimaLidaNoInicioEAReferenciaDaPrimeiraVenda)
{
    TContinuidadeEncerrantes c;
    TVendaEncerrante antes;
    antes.CodBico = QStringLiteral("001");
    antes.Id = 40;
    antes.EncerranteFinal = 1000;
    c.DefineUltima(antes);
    // The copy keeps nozzle 001, so the sale is compared with the seeded reading and not treated
    // as a first sale.
    TVendaEncerrante depois = antes;
    depois.Id = 42;
    depois.Litragem = 5;
    depois.EncerranteFinal = 1012;
    const auto q = c.Segue(depois);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Anterior.Id, 40);
    EXPECT_DOUBLE_EQ(q->Litros, 7);
    EXPECT_EQ(c.Ultima(QStringLiteral("001"))->Id, 42);
}

// The text compares readings before the sale: esperado is the previous final 1010, recebido is
// 1035.5 - 5 = 1030.5, and the gap is 20.5 litres, all with comma decimals and three places.
TEST(Continuidade, TextosNomeiamBicoIdsEsperadoRecebidoELitros)
{
    TVendaEncerrante a;
    a.Data = QDate(2026, 12, 13);
    a.Hora = QStringLiteral("10:00:00");
    a.CodBico = QStringLiteral("003");
    a.Id = 41;
    a.Litragem = 10;
    a.EncerranteFinal = 1010;
    TVendaEncerrante b = a;
    b.Hora = QStringLiteral("10:05:00");
    b.Id = 43;
    b.Litragem = 5;
    b.EncerranteFinal = 1035.5;
    TContinuidadeEncerrantes c;
    // The first sale of a nozzle only sets the reference, so its result is not looked at.
    c.Segue(a);
    const auto q = c.Segue(b);
    ASSERT_TRUE(q);
    EXPECT_EQ(TextoQuebra(*q, TFormatos::Brasileiros()),
              QStringLiteral("Bico 003: encerrante não confere entre o ID 41 de 13/12/2026 10:00:00 e o ID 43 de "
                             "13/12/2026 10:05:00: esperado 1010,000, recebido 1030,500; 20,500 litros saíram da "
                             "bomba sem venda gravada"));
}

}  // namespace
