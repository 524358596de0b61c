// Status publishing: each position's letter lands on its four nozzle
// addresses, and on nothing else.
#include "BancadaAquisicao.h"

#include "Erro.h"

#include <QMap>

namespace {
// Each case pairs one code handed to CodigosDoCanal with the four codes expected back, or with
// four empty strings when the code is not on the table.
struct TCasoCanal {
    QString Codigo;
    QStringList Esperado;
};
}  // namespace

// The cases show the four codes of a line lie 64 apart (004, 068, 132, 196), and any one of them
// gives the same whole line, so "004" and "196" agree. 003, 036 and 228 fall outside the spans the
// cases cover (004..035 and its offsets), and the unpadded "4" and the empty code give empties
// too.
TEST(CodigosDoCanal, DaALinhaDoCodigo)
{
    const QStringList vazio{QString(), QString(), QString(), QString()};
    const TCasoCanal casos[] = {
        {QStringLiteral("004"), {"004", "068", "132", "196"}},
        {QStringLiteral("196"), {"004", "068", "132", "196"}},
        {QStringLiteral("010"), {"010", "074", "138", "202"}},
        {QStringLiteral("035"), {"035", "099", "163", "227"}},
        {QStringLiteral("227"), {"035", "099", "163", "227"}},
        {QStringLiteral("003"), vazio},
        {QStringLiteral("036"), vazio},
        {QStringLiteral("228"), vazio},
        {QStringLiteral("4"), vazio},
        {QString(), vazio},
    };
    for (const auto& c : casos) {
        const TCanal canal = TAquisicao::CodigosDoCanal(c.Codigo);
        // Codigos is turned into a list through its begin and end, so its length and its order
        // both count in the comparison.
        EXPECT_EQ(QStringList(std::begin(canal.Codigos), std::end(canal.Codigos)), c.Esperado)
            << c.Codigo.toStdString();
    }
}

// Every nozzle is set to 'X' before a test, so any nozzle still at X after a publish is one that
// the publish did not write.
class StatusBicos : public TesteAquisicao {
protected:
    void SetUp() override
    {
        TesteAquisicao::SetUp();
        // A fatal failure in the base SetUp leaves Banco unfit for use, so the update is skipped.
        if (HasFatalFailure())
            return;
        Banco->Executa(QStringLiteral("update Bombas set statusbico = 'X'"));
    }
    // Status letter by nozzle code.
    QMap<QString, QString> Letras()
    {
        QMap<QString, QString> m;
        for (const QVariantList& l : Banco->Linhas(QStringLiteral("select CodBico, statusbico from Bombas")))
            m.insert(l[0].toString(), l[1].toString());
        return m;
    }
};

// One character per position, the first being position 1. With these nozzles position 1 is
// addresses 004 and 068 (nozzles 001 and 009), and position 2 is 005 and 069 (002 and 010), so
// "LP" changes four nozzles.
TEST_F(StatusBicos, CadaPosicaoGravaSeusQuatroEnderecos)
{
    // Demo nozzles: 001..008 at 004..011, 009..011 at 068..070.
    const struct {
        QString Status;
        QMap<QString, QString> Mudados;
    } casos[] = {
        {QStringLiteral("LP"), {{"001", "L"}, {"009", "L"}, {"002", "P"}, {"010", "P"}}},
        // An unknown character leaves its position alone; the next keeps its number.
        {QStringLiteral("?P"), {{"002", "P"}, {"010", "P"}}},
        {QStringLiteral("ABCEFLPB"),
         {{"001", "A"},
          {"009", "A"},
          {"002", "B"},
          {"010", "B"},
          {"003", "C"},
          {"011", "C"},
          {"004", "E"},
          {"005", "F"},
          {"006", "L"},
          {"007", "P"},
          {"008", "B"}}},
        {QString(), {}},
    };
    for (const auto& c : casos) {
        // The reset keeps one case's letters from showing up as the next case's result.
        Banco->Executa(QStringLiteral("update Bombas set statusbico = 'X'"));
        Conc->Status = c.Status;
        Aquisicao->PublicaStatusBicos();
        QMap<QString, QString> esperado;
        // The expected map takes its keys from the table itself, so every nozzle the case does not
        // name must still read X.
        for (const QString& b : Letras().keys()) esperado.insert(b, c.Mudados.value(b, QStringLiteral("X")));
        EXPECT_EQ(Letras(), esperado) << c.Status.toStdString();
    }
    // Only the last read, where no position answered, is worth a line.
    EXPECT_EQ(
        Erros(),
        QStringList{QStringLiteral("O concentrador não responde: nenhuma posição respondeu à leitura de status")});
}

// Trace: LL at t=0, then empty reads at t=1, 2 and 3; the clock then jumps 40, so LP arrives at
// t=43. The silence is counted from its first empty read at t=1, hence 42 s. The empty read at
// t=45 logs silence again.
TEST_F(StatusBicos, ConcentradorQueSilenciaEVoltaDaUmaLinhaDeCada)
{
    const struct {
        QString Status;
        qint64 Avanca;
    } leituras[] = {
        {QStringLiteral("LL"), 1}, {QString(), 1}, {QString(), 1}, {QString(), 40}, {QStringLiteral("LP"), 1},
        {QStringLiteral("LP"), 1}, {QString(), 1},
    };
    for (const auto& l : leituras) {
        Conc->Status = l.Status;
        Aquisicao->PublicaStatusBicos();
        // Each read sees the clock moved on by the previous entry's Avanca.
        Relogio.Avanca(l.Avanca);
    }
    EXPECT_EQ(Erros(), (QStringList{
                           QStringLiteral("O concentrador não responde: nenhuma posição respondeu à leitura de status"),
                           QStringLiteral("O concentrador voltou a responder depois de 42 s sem resposta"),
                           QStringLiteral("O concentrador não responde: nenhuma posição respondeu à leitura de status"),
                       }));
}

TEST_F(StatusBicos, PosicoesAlemDaTabelaNaoTocamNenhumBico)
{
    // Nozzle 012 is not on the concentrator: its address is an empty text.
    Banco->Executa(QStringLiteral("update Bombas set CodConcentrador = '' where CodBico = '012'"));
    // 48 positions, more than the 004..035 span that CodigosDoCanal maps in the cases above.
    Conc->Status = QString(48, QLatin1Char('B'));
    Aquisicao->PublicaStatusBicos();
    const QMap<QString, QString> letras = Letras();
    // 012 stays X: its empty address is written by no position, not even by the positions past the
    // table whose codes come out empty as well.
    EXPECT_EQ(letras.value(QStringLiteral("012")), QStringLiteral("X"));
    EXPECT_EQ(letras.value(QStringLiteral("001")), QStringLiteral("B"));
    EXPECT_EQ(letras.value(QStringLiteral("011")), QStringLiteral("B"));
}

// The same fixture with a check constraint added through SqlInicial, so the database refuses
// exactly one write.
class StatusBicosRecusados : public StatusBicos {
protected:
    // The database refuses "E" on address 010, which is position 7.
    QString SqlInicial() const override
    {
        return QStringLiteral(
            "ALTER TABLE Bombas ADD CONSTRAINT CK_STATUS_TESTE CHECK (statusbico <> 'E' OR codconcentrador <> '010');");
    }
};

TEST_F(StatusBicosRecusados, PrimeiraAtualizacaoQueFalhaRegistraSuaPosicaoEParaAPassada)
{
    // Position 7 is address 010, which is nozzle 007, and it gets E, which the constraint refuses.
    Conc->Status = QStringLiteral("LLLLLLEL");
    QString levantado;
    try {
        Aquisicao->PublicaStatusBicos();
    } catch (const EErro& e) {
        levantado = e.Mensagem();
    }
    EXPECT_TRUE(levantado.startsWith(QStringLiteral("Erro ao tentar gravar o status do bico")));
    EXPECT_GT(levantado.size(), QStringLiteral("Erro ao tentar gravar o status do bico").size());
    // The logged line gives the position with two digits, not the nozzle code.
    EXPECT_EQ(Erros(), QStringList{QStringLiteral("Erro ao tentar gravar status do bico 07")});

    const QMap<QString, QString> letras = Letras();
    for (const char* b : {"001", "002", "003", "004", "005", "006", "009", "010", "011"})
        EXPECT_EQ(letras.value(QString::fromLatin1(b)), QStringLiteral("L")) << b;
    // Nozzle 007 keeps X because its write was refused. Nozzle 008, position 8, keeps X because
    // publishing stopped at the first failure.
    EXPECT_EQ(letras.value(QStringLiteral("007")), QStringLiteral("X"));
    EXPECT_EQ(letras.value(QStringLiteral("008")), QStringLiteral("X"));
}
