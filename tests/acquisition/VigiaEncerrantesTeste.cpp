// The totalizer check at intake, through the real reader and storage on a
// real station database: what reaches the error log and today's count, a gap
// read back that closes the break it explains, a manual capture of an old
// ID, a restart that reads each nozzle's last totalizer, a load that fails.
#include "BancadaAquisicao.h"

#include "Imprime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QString Junta(const QStringList& l)
{
    return l.join(QLatin1Char('\n'));
}

class Encerrantes : public TesteAquisicao {
protected:
    // A sale the concentrator keeps by its ID (nozzle 001 is 04, 002 is 05).
    TAbastecimento Venda(qint32 id, const QString& hora, double litros, double encerrante,
                         const QString& bico = QStringLiteral("04"))
    {
        const TAbastecimento r = TConcentradorRoteiro::Abastecimento(bico, QStringLiteral("08/12/2023"), hora, litros,
                                                                     5.0, litros * 5.0, id, encerrante);
        Conc->PorId[id] = r;
        return r;
    }
    void Entrega(qint32 id, const QString& hora, double litros, double encerrante,
                 const QString& bico = QStringLiteral("04"))
    {
        Conc->Fila << Venda(id, hora, litros, encerrante, bico);
    }
    void Ciclos(int n)
    {
        for (int i = 0; i < n; ++i) Aquisicao->LeConcentradorTimer();
    }
    // The error log's lines about totalizers.
    QStringList Quebras() const
    {
        QStringList q;
        for (const QString& l : Erros())
            if (l.contains(QStringLiteral("encerrante")))
                q << l;
        return q;
    }
    int Gravados() { return int(Abastecimentos(QStringLiteral("Id")).size()); }
};

// ---- What goes to the error log, and what counts as a break ----

struct TVendaCaso {
    qint32 Id;
    const char* Bico;
    double Litros, Encerrante;
};

struct TCasoIntake {
    const char* Nome;
    std::vector<TVendaCaso> Vendas;  // handed over in this order
    QStringList Linhas;              // the error log's, about totalizers
    int QuebrasHoje;
};

void PrintTo(const TCasoIntake& c, std::ostream* os)
{
    *os << c.Nome;
}

class EncerrantesIntake : public Encerrantes, public ::testing::WithParamInterface<TCasoIntake> {};

TEST_P(EncerrantesIntake, QuebraNoLogDeErrosEContadaSemMudarAVenda)
{
    const TCasoIntake& c = GetParam();
    int minuto = 0;
    for (const TVendaCaso& v : c.Vendas)
        Entrega(v.Id, QStringLiteral("10:%1:00").arg(minuto++, 2, 10, QLatin1Char('0')), v.Litros, v.Encerrante,
                QString::fromLatin1(v.Bico));
    Ciclos(int(c.Vendas.size()));
    // Every sale stored as before, whatever the check found.
    EXPECT_EQ(Gravados(), int(c.Vendas.size())) << Junta(Erros()).toStdString();
    EXPECT_EQ(Quebras(), c.Linhas) << Junta(Erros()).toStdString();
    EXPECT_EQ(Aquisicao->QuebrasEncerranteHoje(), c.QuebrasHoje);
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, EncerrantesIntake,
    ::testing::Values(
        TCasoIntake{"Continuas", {{1, "04", 10, 1010}, {2, "04", 5, 1015}, {3, "04", 2.5, 1017.5}}, {}, 0},
        TCasoIntake{"VendaFaltando",
                    {{1, "04", 10, 1010}, {3, "04", 10, 1035}},
                    {QStringLiteral("Bico 001: encerrante não confere entre o ID 1 de 08/12/2023 10:00:00 e o ID 3 de "
                                    "08/12/2023 10:01:00: esperado 1010,000, recebido 1025,000; 15,000 litros saíram "
                                    "da bomba sem venda gravada")},
                    1},
        TCasoIntake{"VendaGravadaNaoEntregue",
                    {{1, "04", 10, 1010}, {2, "04", 30, 1020}},
                    {QStringLiteral("Bico 001: encerrante não confere entre o ID 1 de 08/12/2023 10:00:00 e o ID 2 de "
                                    "08/12/2023 10:01:00: esperado 1010,000, recebido 990,000; 20,000 litros gravados "
                                    "que a bomba não entregou")},
                    1},
        // The sequence moves on after 9999; the nozzle's meter does not care.
        TCasoIntake{"ViradaDe9999Para1", {{9998, "04", 10, 1010}, {9999, "04", 5, 1015}, {1, "04", 5, 1020}}, {}, 0},
        TCasoIntake{"ViradaDe9999Para1ComVendaFaltando",
                    {{9999, "04", 5, 1015}, {2, "04", 5, 1030}},
                    {QStringLiteral("Bico 001: encerrante não confere entre o ID 9999 de 08/12/2023 10:00:00 e o ID 2 "
                                    "de 08/12/2023 10:01:00: esperado 1015,000, recebido 1025,000; 10,000 litros "
                                    "saíram da bomba sem venda gravada")},
                    1},
        TCasoIntake{"ArredondamentoDentroDaTolerancia", {{1, "04", 10.001, 1010}, {2, "04", 4.998, 1015.003}}, {}, 0},
        // Named in the error log, but no sale is missing.
        TCasoIntake{"MedidorTrocado",
                    {{1, "04", 10, 1010}, {2, "04", 10, 10}, {3, "04", 5, 15}},
                    {QStringLiteral("Bico 001: o encerrante voltou de 1010,000 para 10,000 (ID 2 de 08/12/2023 "
                                    "10:01:00 após ID 1 de 08/12/2023 10:00:00): medidor zerado ou trocado")},
                    0},
        // Left to the report: every start-up would name it otherwise.
        TCasoIntake{"BicoSemEncerrante", {{1, "04", 10, 0}, {2, "04", 10, 0}}, {}, 0},
        TCasoIntake{"DoisBicosIntercalados",
                    {{1, "04", 10, 1010}, {2, "05", 20, 520}, {3, "04", 5, 1015}, {4, "05", 5, 530}},
                    {QStringLiteral("Bico 002: encerrante não confere entre o ID 2 de 08/12/2023 10:01:00 e o ID 4 de "
                                    "08/12/2023 10:03:00: esperado 520,000, recebido 525,000; 5,000 litros saíram da "
                                    "bomba sem venda gravada")},
                    1}),
    [](const auto& info) { return std::string(info.param.Nome); });

// ---- The count of the day, in the health and the status line ----

TEST_F(Encerrantes, QuebrasDeHojeNaSaudeENaSituacaoAteAViradaDoDia)
{
    Entrega(1, QStringLiteral("10:00:00"), 10, 1010);
    Ciclos(1);
    EXPECT_EQ(Aquisicao->TextoSaude(), QString());
    const QString lendo = Aquisicao->TextoSituacao();
    EXPECT_EQ(lendo, QStringLiteral("Lendo abastecimentos do concentrador; último: ID 1 às 10:00:00"));

    Entrega(3, QStringLiteral("10:02:00"), 10, 1035);
    Entrega(5, QStringLiteral("10:04:00"), 10, 1050);
    Ciclos(2);
    EXPECT_EQ(Aquisicao->QuebrasEncerranteHoje(), 2);
    EXPECT_EQ(Aquisicao->TextoSaude(), QStringLiteral("2 quebra(s) de encerrante hoje"));
    EXPECT_EQ(Aquisicao->TextoSituacao(), QStringLiteral("Lendo abastecimentos do concentrador; último: ID 5 às "
                                                         "10:04:00; 2 quebra(s) de encerrante hoje"));
    EXPECT_EQ(Face.Saudes.value(Face.Saudes.size() - 1), QStringLiteral("2 quebra(s) de encerrante hoje"));

    // The next day starts from none, before any sale of it.
    Relogio.Momento = QDateTime(QDate(2023, 12, 9), QTime(0, 0, 1));
    EXPECT_EQ(Aquisicao->QuebrasEncerranteHoje(), 0);
    Aquisicao->AtualizaSaude();
    EXPECT_EQ(Aquisicao->TextoSaude(), QString());
    EXPECT_EQ(Aquisicao->TextoSituacao(), QStringLiteral("Lendo abastecimentos do concentrador; último: ID 5 às "
                                                         "10:04:00"));
}

// ---- The hand-over's gap check ----

// ID 2 left the concentrator without reaching us. After a restart the gap
// check reads it back and stores it before ID 3: no break. Without a gap
// check (another program took it off while this one ran) it is one.
struct TCasoLacuna {
    const char* Nome;
    bool Reinicia;
    int Gravados;
    int QuebrasHoje;
};

void PrintTo(const TCasoLacuna& c, std::ostream* os)
{
    *os << c.Nome;
}

class EncerrantesLacuna : public Encerrantes, public ::testing::WithParamInterface<TCasoLacuna> {};

TEST_P(EncerrantesLacuna, VendaRelidaPelaLacunaFechaAQuebra)
{
    Entrega(1, QStringLiteral("10:00:00"), 10, 1010);
    Ciclos(1);
    Venda(2, QStringLiteral("10:01:00"), 15, 1025);  // at the concentrator only
    Entrega(3, QStringLiteral("10:02:00"), 10, 1035);
    if (GetParam().Reinicia)
        Reinicia();
    Ciclos(3);
    EXPECT_EQ(Gravados(), GetParam().Gravados);
    EXPECT_EQ(Aquisicao->QuebrasEncerranteHoje(), GetParam().QuebrasHoje) << Junta(Erros()).toStdString();
    EXPECT_EQ(Quebras().size(), GetParam().QuebrasHoje) << Junta(Erros()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Casos, EncerrantesLacuna,
                         ::testing::Values(TCasoLacuna{"RelidaDepoisDoReinicio", true, 3, 0},
                                           TCasoLacuna{"TiradaPorOutroProgramaDuranteAColeta", false, 2, 1}),
                         [](const auto& info) { return std::string(info.param.Nome); });

// ---- The manual capture ----

TEST_F(Encerrantes, CapturaManualDeIdAntigoNaoEhQuebraNemDesviaAProxima)
{
    Entrega(1, QStringLiteral("10:00:00"), 10, 1010);
    Venda(2, QStringLiteral("10:01:00"), 15, 1025);
    Entrega(3, QStringLiteral("10:02:00"), 10, 1035);
    Ciclos(2);
    ASSERT_EQ(Quebras().size(), 1) << Junta(Erros()).toStdString();

    // The operator captures the missing sale by its ID, as the form does.
    Aquisicao->ProcessaAbastecimento(Conc->PorId[2]);
    EXPECT_EQ(Gravados(), 3);
    // The next sale follows ID 3, not the old one captured.
    Entrega(4, QStringLiteral("10:03:00"), 5, 1040);
    Ciclos(1);
    EXPECT_EQ(Gravados(), 4);
    EXPECT_EQ(Quebras().size(), 1) << Junta(Erros()).toStdString();
    EXPECT_EQ(Aquisicao->QuebrasEncerranteHoje(), 1);
}

TEST_F(Encerrantes, CapturaManualAdianteNoMedidorPassaASerAReferencia)
{
    Entrega(1, QStringLiteral("10:00:00"), 10, 1010);
    Ciclos(1);
    // A sale the polling never handed over, captured by its ID: the next
    // polled sale follows it.
    Aquisicao->ProcessaAbastecimento(Venda(2, QStringLiteral("10:01:00"), 15, 1025));
    Entrega(3, QStringLiteral("10:02:00"), 10, 1035);
    Ciclos(1);
    EXPECT_EQ(Gravados(), 3);
    EXPECT_TRUE(Quebras().isEmpty()) << Junta(Erros()).toStdString();
}

// ---- The start-up's load ----

TEST_F(Encerrantes, ReinicioLeOUltimoEncerranteEConfereAPrimeiraVenda)
{
    Entrega(1, QStringLiteral("10:00:00"), 10, 1010);
    Entrega(2, QStringLiteral("10:01:00"), 20, 520, QStringLiteral("05"));
    Ciclos(2);
    Reinicia();
    Entrega(4, QStringLiteral("10:03:00"), 10, 1035);
    Entrega(5, QStringLiteral("10:04:00"), 10, 530, QStringLiteral("05"));
    Ciclos(2);
    EXPECT_EQ(Quebras(), QStringList{QStringLiteral(
                             "Bico 001: encerrante não confere entre o ID 1 de 08/12/2023 10:00:00 e o ID 4 "
                             "de 08/12/2023 10:03:00: esperado 1010,000, recebido 1025,000; 15,000 litros "
                             "saíram da bomba sem venda gravada")})
        << Junta(Erros()).toStdString();
    EXPECT_EQ(Aquisicao->QuebrasEncerranteHoje(), 1);
}

TEST_F(Encerrantes, CargaQueFalhaDitaUmaVezEAColetaSegueSemHistorico)
{
    Entrega(1, QStringLiteral("10:00:00"), 10, 1010);
    Ciclos(1);
    // A station whose table the load cannot read (a column another program
    // renamed for a moment): refused by the database itself.
    Aquisicao.reset();
    Banco->Executa(QStringLiteral("alter table MvAbast alter column EncerranteFinal to EncerranteFim"));
    CriaAquisicao();
    Aquisicao->CarregaEncerrantes();
    Banco->Executa(QStringLiteral("alter table MvAbast alter column EncerranteFim to EncerranteFinal"));
    EXPECT_EQ(Erros().filter(QStringLiteral("Os últimos encerrantes dos bicos não puderam ser lidos")).size(), 1)
        << Junta(Erros()).toStdString();

    // The first sale has nothing to be checked against; the second one is.
    Entrega(2, QStringLiteral("10:02:00"), 10, 1035);
    Entrega(3, QStringLiteral("10:04:00"), 10, 1060);
    Ciclos(2);
    EXPECT_EQ(Gravados(), 3);
    EXPECT_EQ(Quebras().filter(QStringLiteral("não confere")).size(), 1) << Junta(Erros()).toStdString();
    EXPECT_TRUE(Quebras().filter(QStringLiteral("não confere")).value(0).contains(QStringLiteral("e o ID 3 de")));

    // The next load (a reconnection) reads them again.
    Aquisicao->CarregaEncerrantes();
    Entrega(4, QStringLiteral("10:05:00"), 10, 1070);
    Ciclos(1);
    EXPECT_EQ(Quebras().filter(QStringLiteral("não confere")).size(), 1) << Junta(Erros()).toStdString();
}

}  // namespace
