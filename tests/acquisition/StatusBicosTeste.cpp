// Status publishing: each position's letter lands on its four nozzle
// addresses, and on nothing else.
#include "BancadaAquisicao.h"

#include "Erro.h"

#include <QMap>

namespace {
struct TCasoCanal {
    QString Codigo;
    QStringList Esperado;
};
}  // namespace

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
        EXPECT_EQ(QStringList(std::begin(canal.Codigos), std::end(canal.Codigos)), c.Esperado)
            << c.Codigo.toStdString();
    }
}

class StatusBicos : public TesteAquisicao {
protected:
    void SetUp() override
    {
        TesteAquisicao::SetUp();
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
        Banco->Executa(QStringLiteral("update Bombas set statusbico = 'X'"));
        Conc->Status = c.Status;
        Aquisicao->PublicaStatusBicos();
        QMap<QString, QString> esperado;
        for (const QString& b : Letras().keys()) esperado.insert(b, c.Mudados.value(b, QStringLiteral("X")));
        EXPECT_EQ(Letras(), esperado) << c.Status.toStdString();
    }
    // The last read, where no position answered, is one lost answer, not
    // a silent concentrator.
    EXPECT_EQ(Erros(), QStringList());
}

namespace {
// Reads in a row, the same answer each, the clock moving on after each one
// and, while the library waits for an answer, during it.
struct TLeituras {
    bool Respondem;
    int Quantas;
    qint64 IntervaloMs;
    qint64 DuracaoMs = 0;
};
struct TCasoSilencio {
    const char* Nome;
    QList<TLeituras> Leituras;
    QStringList Erros;
    QString Saude;  // after the last read
};

void PrintTo(const TCasoSilencio& c, std::ostream* os)
{
    *os << c.Nome;
}

const QString Calou = QStringLiteral("O concentrador não responde: nenhuma posição respondeu à leitura de status");

QList<TLeituras> Repete(const QList<TLeituras>& bloco, int vezes)
{
    QList<TLeituras> l;
    for (int i = 0; i < vezes; ++i) l += bloco;
    return l;
}
}  // namespace

class SilencioConcentrador : public TesteAquisicao, public ::testing::WithParamInterface<TCasoSilencio> {};

TEST_P(SilencioConcentrador, SoUmSilencioSustentadoDaUmaLinhaEVoltaDaOutra)
{
    qint64 duracaoMs = 0;
    Conc->AoLerStatus = [&] { Relogio.Momento = Relogio.Momento.addMSecs(duracaoMs); };
    for (const TLeituras& l : GetParam().Leituras)
        for (int i = 0; i < l.Quantas; ++i) {
            duracaoMs = l.DuracaoMs;
            Conc->Status = l.Respondem ? QStringLiteral("LL") : QString();
            Aquisicao->PublicaStatusBicos();
            Relogio.Momento = Relogio.Momento.addMSecs(l.IntervaloMs);
        }
    EXPECT_EQ(Erros(), GetParam().Erros);
    EXPECT_EQ(Aquisicao->TextoSaude(), GetParam().Saude);
}

// The first read is at 14:05:33.
INSTANTIATE_TEST_SUITE_P(
    Casos, SilencioConcentrador,
    ::testing::Values(
        // A noisy line: one answer in a hundred lost.
        TCasoSilencio{"UmaRespostaPerdidaEmCem", Repete({{true, 99, 1000}, {false, 1, 1000}}, 3), {}, {}},
        // A test polling interval: two hundred reads, all lost, in four
        // seconds are still no silence.
        TCasoSilencio{"MuitasPerdidasEmPoucosSegundos", {{true, 1, 20}, {false, 200, 20}, {true, 1, 20}}, {}, {}},
        // A loaded machine: two lost reads ten seconds apart.
        TCasoSilencio{"DuasPerdidasEmTicksLentos", {{false, 2, 10000}, {true, 1, 1000}}, {}, {}},
        // Five reads over four seconds: just short of it.
        TCasoSilencio{"SilencioMaisCurtoQueOLimite", {{false, 5, 1000}, {true, 1, 1000}}, {}, {}},
        // Since the first unanswered read, not since it was declared.
        TCasoSilencio{"SilencioSustentado",
                      {{true, 1, 1000}, {false, 30, 1000}},
                      {Calou},
                      QStringLiteral("Concentrador sem resposta desde 14:05:34")},
        TCasoSilencio{"SilencioQueAcabaNoLimite",
                      {{false, 6, 1000}},
                      {Calou},
                      QStringLiteral("Concentrador sem resposta desde 14:05:33")},
        // Unanswered reads that return only when the library gives up, two
        // seconds each: the silence began when the first was asked.
        TCasoSilencio{"LeiturasQueEsperamAte2s",
                      {{false, 3, 0, 2000}},
                      {Calou},
                      QStringLiteral("Concentrador sem resposta desde 14:05:33")},
        TCasoSilencio{"LeiturasQueEsperamAte2sEVolta",
                      {{false, 3, 0, 2000}, {true, 1, 0}},
                      {Calou, QStringLiteral("O concentrador voltou a responder depois de 6 s sem resposta")},
                      {}},
        // Back, with how long it said nothing; a lost answer after that is
        // again only a lost answer.
        TCasoSilencio{"SilencioEVolta",
                      {{false, 42, 1000}, {true, 10, 1000}, {false, 1, 1000}, {true, 10, 1000}, {false, 10, 1000}},
                      {Calou, QStringLiteral("O concentrador voltou a responder depois de 42 s sem resposta"), Calou},
                      QStringLiteral("Concentrador sem resposta desde 14:06:36")}),
    [](const ::testing::TestParamInfo<TCasoSilencio>& i) { return std::string(i.param.Nome); });

TEST_F(StatusBicos, PosicoesAlemDaTabelaNaoTocamNenhumBico)
{
    // Nozzle 012 is not on the concentrator: its address is an empty text.
    Banco->Executa(QStringLiteral("update Bombas set CodConcentrador = '' where CodBico = '012'"));
    Conc->Status = QString(48, QLatin1Char('B'));
    Aquisicao->PublicaStatusBicos();
    const QMap<QString, QString> letras = Letras();
    EXPECT_EQ(letras.value(QStringLiteral("012")), QStringLiteral("X"));
    EXPECT_EQ(letras.value(QStringLiteral("001")), QStringLiteral("B"));
    EXPECT_EQ(letras.value(QStringLiteral("011")), QStringLiteral("B"));
}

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
    Conc->Status = QStringLiteral("LLLLLLEL");
    QString levantado;
    try {
        Aquisicao->PublicaStatusBicos();
    } catch (const EErro& e) {
        levantado = e.Mensagem();
    }
    EXPECT_TRUE(levantado.startsWith(QStringLiteral("Erro ao tentar gravar o status do bico")));
    EXPECT_GT(levantado.size(), QStringLiteral("Erro ao tentar gravar o status do bico").size());
    EXPECT_EQ(Erros(), QStringList{QStringLiteral("Erro ao tentar gravar status do bico 07")});

    const QMap<QString, QString> letras = Letras();
    for (const char* b : {"001", "002", "003", "004", "005", "006", "009", "010", "011"})
        EXPECT_EQ(letras.value(QString::fromLatin1(b)), QStringLiteral("L")) << b;
    EXPECT_EQ(letras.value(QStringLiteral("007")), QStringLiteral("X"));
    EXPECT_EQ(letras.value(QStringLiteral("008")), QStringLiteral("X"));
}
