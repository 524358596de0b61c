// The polling tick: one fueling at most, the timer off for the whole tick and
// on again however it ends, status publishing on request, and no pile-up of
// error boxes.
#include "BancadaAquisicao.h"

#include <QTimer>

using Polling = TesteAquisicao;

// Each tick appends one dot to TextoProcurando. passo % 14 gives 1 dot at step 1 and 13 dots at
// step 13. At step 14 the count is 0, so the text is back to the bare base. Publishing is set to
// "N", so the ticks do nothing else that changes the text.
TEST_F(Polling, AnimacaoPercorreQuatorzeTextosEParaNumEstranho)
{
    DefineParametro(QStringLiteral("visualizastatusbomba"), QStringLiteral("N"));
    const QString base = TAquisicao::TextoProcurando;
    // Clears what earlier steps announced, so the count of 14 covers this loop only. anunciados is
    // a reference and sees later additions.
    Face.Limpa();
    const QStringList& anunciados = Face.Status;
    ASSERT_EQ(Aquisicao->TextoStatus(), base);
    for (int passo = 1; passo <= 14; ++passo) {
        Aquisicao->LeConcentradorTimer();
        EXPECT_EQ(Aquisicao->TextoStatus(), base + QString(passo % 14, QLatin1Char('.'))) << passo;
    }
    // Whoever shows the text hears of every step.
    ASSERT_EQ(anunciados.size(), 14);
    EXPECT_EQ(anunciados.last(), base);
    // Three texts the animation never produces: an unrelated word, 14 dots (one past the largest
    // step), and a non-dot suffix. AnimaStatus must leave each one as it is.
    for (const QString& alheio :
         {QStringLiteral("Parado"), base + QStringLiteral(".............."), base + QStringLiteral(".x")}) {
        Aquisicao->DefineTextoStatus(alheio);
        Aquisicao->AnimaStatus();
        EXPECT_EQ(Aquisicao->TextoStatus(), alheio);
    }
}

TEST_F(Polling, TimerDesligadoDuranteOCicloELigadoDepoisComoQuerQueTermine)
{
    DefineParametro(QStringLiteral("visualizastatusbomba"), QStringLiteral("N"));
    Aquisicao->LeConcentrador->start();
    QList<bool> ativoDurante;
    // Runs inside the concentrator read, so it samples the timer during the tick, not after it.
    Conc->AoLer = [&] { ativoDurante << Aquisicao->LeConcentrador->isActive(); };

    Conc->Fila << Registro(QStringLiteral("04"), QStringLiteral("10:00:00"), 1);
    Aquisicao->LeConcentradorTimer();  // stores
    Conc->ErroLeitura = QStringLiteral("Falha na porta");
    Aquisicao->LeConcentradorTimer();  // driver error
    // Three endings, one per tick: a stored fueling, a driver error and an empty queue. The timer
    // must be off during each and on again afterwards.
    Aquisicao->LeConcentradorTimer();  // nothing waiting

    EXPECT_EQ(ativoDurante, (QList<bool>{false, false, false}));
    EXPECT_TRUE(Aquisicao->LeConcentrador->isActive());
    EXPECT_EQ(Aquisicao->LeConcentrador->interval(), 1000);
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 1);
    EXPECT_EQ(Erros(), QStringList{QStringLiteral("Erro ao ler abastecimento: Falha na porta")});
    EXPECT_TRUE(CaixasErro.isEmpty());
}

TEST_F(Polling, EntradaQueFalhaVaiAoLogEOPollingSegue)
{
    DefineParametro(QStringLiteral("visualizastatusbomba"), QStringLiteral("N"));
    const TAbastecimento r = Registro(QStringLiteral("04"), QStringLiteral("10:00:00"), 1);
    Conc->Fila << r << r
               << TConcentradorRoteiro::Abastecimento(QStringLiteral("FF"), QStringLiteral("08/12/2023"),
                                                      QStringLiteral("10:00:00"), 2, 5, 10, 2)
               << Registro(QStringLiteral("05"), QStringLiteral("10:00:00"), 3);
    // While the intake's dialog is open no tick gets in.
    Dialogos.AoMostrar = [&](const TDialogoMostrado&) { EXPECT_FALSE(Aquisicao->LeConcentrador->isActive()); };
    // One tick per queued fueling, because a tick takes at most one.
    for (int i = 0; i < 4; ++i) Aquisicao->LeConcentradorTimer();

    const QList<QVariantList> esperado = {{1, 0, QStringLiteral("10:00:00"), QStringLiteral("001")},
                                          {3, 0, QStringLiteral("10:00:00"), QStringLiteral("002")}};
    EXPECT_EQ(Abastecimentos(), esperado);
    const QStringList erros = Erros();
    // The repeated r makes two log lines and the only dialog. The "FF" record has no nozzle for
    // concentrator 255 and gets its own line. Only the first and fourth records reach the table.
    ASSERT_EQ(erros.size(), 3);
    EXPECT_TRUE(erros[0].startsWith(QStringLiteral("Erro ao tentar gravar o abastecimento:  Sequencia: 0 ")));
    EXPECT_TRUE(
        erros[1].startsWith(QStringLiteral("Erro ao ler abastecimento: Erro ao tentar gravar o abastecimento Erro ao "
                                           "Gravar o AbastecimentoErro ao tentar gravar o abastecimento ")))
        << erros[1].toStdString();
    EXPECT_EQ(
        erros[2],
        QStringLiteral(
            "O sistema não encontrou nenhum bico relacionado com o concentrador 255 ID: 0002 Dinheiro: 10 Litros: 2"));
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_TRUE(CaixasErro.isEmpty());
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 4);
}

TEST_F(Polling, FalhaDaEntradaFidNaoVaiAoLogPeloCiclo)
{
    DefineParametro(QStringLiteral("visualizastatusbomba"), QStringLiteral("N"));
    // Switches ticks to GetLeAbastecimentoFID. The second, repeated record fails to store. Unlike
    // the plain path, no "Erro ao ler abastecimento" line wraps that failure.
    Aquisicao->UsaFid = true;
    const TAbastecimentoFid r = TConcentradorRoteiro::AbastecimentoFid(
        QStringLiteral("04"), QStringLiteral("08/12/2023"), QStringLiteral("10:00:00"), 10, 5, 50, 1,
        QStringLiteral("0000000000000000"));
    Conc->FilaFid << r << r;
    Aquisicao->LeConcentradorTimer();
    Aquisicao->LeConcentradorTimer();
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimentoFID")), 2);
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 0);
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 1);
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    const QStringList erros = Erros();
    ASSERT_EQ(erros.size(), 1);  // the storage's own line only
    EXPECT_TRUE(erros[0].startsWith(QStringLiteral("Erro ao tentar gravar o abastecimento:  ")));
}

// Only an exact "S" publishes. Lowercase "s" and a null value do not. Each round resets every row
// to 'X' and clears the call list first. A publish with status "B" moves two of the twelve rows
// off 'X'.
TEST_F(Polling, StatusSoEPublicadoComAConfiguracaoExatamenteS)
{
    const struct {
        QString Valor;
        bool Publica;
    } casos[] = {
        {QStringLiteral("S"), true},
        {QStringLiteral("N"), false},
        {QStringLiteral("s"), false},
        {QString(), false},
    };
    for (const auto& c : casos) {
        Banco->Executa(QStringLiteral("update Bombas set statusbico = 'X'"));
        // A null QString becomes a null QVariant, the parameter without a value.
        DefineParametro(QStringLiteral("visualizastatusbomba"), c.Valor.isNull() ? QVariant() : QVariant(c.Valor));
        Conc->Status = QStringLiteral("B");
        Conc->Chamadas.clear();
        Aquisicao->LeConcentradorTimer();
        EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeStatus")), c.Publica ? 1 : 0) << c.Valor.toStdString();
        EXPECT_EQ(Banco->Conta(QStringLiteral("select * from Bombas where statusbico = 'X'")), c.Publica ? 10 : 12)
            << c.Valor.toStdString();
    }
}

TEST_F(Polling, StatusQueFalhaMostraUmaCaixaEPulaCiclosEnquantoEstaAberta)
{
    Conc->ErroStatus = QStringLiteral("sem resposta");
    // Starts at -1, so a callback that never ran fails the check for 0.
    int chamadasDurante = -1;
    AoMostrarCaixa = [&] {
        // The box's own loop delivers ticks; they must not read the
        // concentrator nor open another box.
        EXPECT_TRUE(Aquisicao->LeConcentrador->isActive());
        const int antes = Conc->Chamadas.size();
        Aquisicao->LeConcentradorTimer();
        Aquisicao->LeConcentradorTimer();
        chamadasDurante = Conc->Chamadas.size() - antes;
    };
    Aquisicao->LeConcentradorTimer();
    EXPECT_EQ(CaixasErro, QStringList{QStringLiteral("sem resposta")});
    EXPECT_EQ(chamadasDurante, 0);

    // Once closed, polling goes on as before.
    Conc->Fila << Registro(QStringLiteral("04"), QStringLiteral("10:00:00"), 1);
    Aquisicao->LeConcentradorTimer();
    // The box count stays at one even though ErroStatus is still set.
    EXPECT_EQ(CaixasErro.size(), 1);
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 1);
    EXPECT_TRUE(Aquisicao->LeConcentrador->isActive());
}

TEST_F(Polling, OPendenteELidoAntesDoStatus)
{
    Conc->Status = QStringLiteral("L");
    Aquisicao->LeConcentradorTimer();
    // Within one tick, the pending fueling is read before the status.
    EXPECT_EQ(Conc->Chamadas, (QStringList{QStringLiteral("GetLeAbastecimento"), QStringLiteral("GetLeStatus")}));
}
