// Manual capture without a screen: a fueling read by its ID from the
// emulator and handed to the intake.
#include "BancadaOperacoes.h"

#include "Registros.h"

namespace {

// Adds one stored fueling to the demo scenario and collects every record the capture hands to the
// intake.
class CapturaPorId : public TesteOperacoes {
protected:
    // Fueling 17 is kept at the concentrator.
    QString CenarioExtra() const override
    {
        // Setting proximo-id first gives the stored fueling the ID 17. The date is today's, in the
        // dd/MM/yyyy form.
        return QStringLiteral("proximo-id 17\nabastece bico=04 litros=10.5 preco=5.890 data=%1 hora=09:30:00\n")
            .arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    }
    void SetUp() override
    {
        TesteOperacoes::SetUp();
        // Each record is kept before the optional throw, so a failing intake still counts as
        // delivered.
        Contexto.ProcessaAbastecimento = [this](const TAbastecimento& r) {
            Entregues << r;
            if (!ErroDaEntrada.isEmpty())
                throw EErro(ErroDaEntrada);
        };
    }
    QList<TAbastecimento> Entregues;
    QString ErroDaEntrada;
};

TEST_F(CapturaPorId, LeOAbastecimentoPeloIdEEntregaAEntrada)
{
    struct Caso {
        const char* nome;
        QString id;
        QString erroDaEntrada;
        QString mensagem;
        int entregues;
    };
    // An intake error is not thrown out of CapturaAbastecimento. It comes back after "\r" inside
    // the returned message.
    const Caso casos[] = {
        {"a stored fueling", "17", "", "Abastecimento 17 capturado com sucesso! ", 1},
        {"an ID the concentrator does not have", "18", "", "Registro de abastecimento nº: 18 não encontrado.", 0},
        {"the intake fails", "17", "banco fora", "Erro ao capturar o abastecimento: 17\rbanco fora", 1},
    };
    for (const Caso& c : casos) {
        // Both are reset on each pass so one case's delivery or error does not leak into the next.
        Entregues.clear();
        ErroDaEntrada = c.erroDaEntrada;
        EXPECT_EQ(Operacoes().CapturaAbastecimento(c.id), c.mensagem) << c.nome;
        ASSERT_EQ(Entregues.size(), c.entregues) << c.nome;
        if (c.entregues)
            EXPECT_EQ(Entregues[0].Id, 17) << c.nome;
    }
    EXPECT_TRUE(Suspensoes.isEmpty()) << "the caller holds polling off, around its own question too";
}

TEST_F(CapturaPorId, TextoQueNaoENumeroSobeSemLerNada)
{
    // Empty, spaced and alphabetic texts all throw before anything is read, so nothing is
    // delivered.
    for (const QString& texto : {QString(), QStringLiteral("1 7"), QStringLiteral("abc")}) {
        EXPECT_THROW(Operacoes().CapturaAbastecimento(texto), EErro) << texto.toStdString();
    }
    EXPECT_TRUE(Entregues.isEmpty());
}

TEST_F(CapturaPorId, SemConcentradorOuSemEntradaACapturaFalhaComSeuAviso)
{
    // Both failures come back as messages, not exceptions. With both missing in the second call,
    // the concentrator message is returned.
    Contexto.ProcessaAbastecimento = nullptr;
    EXPECT_EQ(Operacoes().CapturaAbastecimento(QStringLiteral("17")),
              QStringLiteral("Erro ao capturar o abastecimento: 17\rNenhuma entrada de abastecimentos"));
    Contexto.Concentrador = nullptr;
    EXPECT_EQ(Operacoes().CapturaAbastecimento(QStringLiteral("17")),
              QStringLiteral("Erro ao capturar o abastecimento: 17\rO concentrador não foi iniciado"));
}

}  // namespace
