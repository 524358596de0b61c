// Block and release without a screen: what the block screen starts from,
// read from the emulator's status text, and the commands the button sends.
#include "BancadaOperacoes.h"

namespace {

class BloqueiaBicos : public TesteOperacoes {
protected:
    // The emulator's status letter at a position, read back through the driver.
    QChar LetraNaPosicao(int posicao)
    {
        // Positions are counted from 1, so position 7 reads status.at(6); a position past the end
        // of the status text gives a null QChar, which never equals 'B'.
        QString status;
        Driver->GetLeStatus(status);
        return posicao <= status.size() ? status.at(posicao - 1) : QChar();
    }
};

// Rows map by index: row i is nozzle 00(i+1) with concentrator code 004+i, so row 6 is 007 with
// code 010. A letter at a shared position cannot tell 004 from 068, so the first row at that
// position is expected as Bloquear and the other as Manter.
TEST_F(BloqueiaBicos, EstadoInicialPelaLetraDaPosicao)
{
    // Demo rows 0..7 hold codes 004..011 (positions 1..8); rows 8..10 hold
    // 068..070, which share positions 1..3 with 004..006.
    struct Caso {
        const char* nome;
        QString comandos;
        QList<int> bloquear;
        QList<int> manter;
    };
    const Caso casos[] = {
        {"nothing blocked", QString(), {}, {}},
        {"code 004 blocked: position 1 may also be 068", QStringLiteral("bloqueia 04"), {0}, {8}},
        {"code 068 blocked: the letter names 004 first", QStringLiteral("bloqueia 44"), {0}, {8}},
        {"code 010 blocked: position 7 has no other nozzle", QStringLiteral("bloqueia 0A"), {6}, {}},
    };
    const QList<TBico> bicos = Operacoes().BicosDoConcentrador();
    for (const Caso& c : casos) {
        // The emulator takes codes in hexadecimal: 44 is 068 and 0A is 010. Releasing all three
        // first undoes whatever the previous case blocked, so each case starts from the same
        // state.
        ASSERT_TRUE(Emulador->Comanda(QStringLiteral("libera 04\nlibera 44\nlibera 0A\n") + c.comandos)) << c.nome;
        const QList<TBloqueio> estados = Operacoes().LeBloqueios(bicos);
        ASSERT_EQ(estados.size(), bicos.size());
        for (int i = 0; i < estados.size(); ++i) {
            // A row in neither list is expected as Liberar. For "bloqueia 44", row 0 (004) is
            // Bloquear and row 8 (068) is Manter.
            const TBloqueio esperado = c.bloquear.contains(i) ? TBloqueio::Bloquear
                                       : c.manter.contains(i) ? TBloqueio::Manter
                                                              : TBloqueio::Liberar;
            EXPECT_EQ(estados[i], esperado) << c.nome << ", row " << i;
        }
    }
}

// After "bloqueia 04", LeBloqueios gives row 0 Bloquear and row 8 Manter. Changing row 0 and row 6
// leaves row 8 at Manter, which gets no command. With 11 nozzles, that is 10 commands.
TEST_F(BloqueiaBicos, OBotaoBloqueiaOsMarcadosLiberaOsOutrosEDeixaOsIncertos)
{
    ASSERT_TRUE(Emulador->Comanda(QStringLiteral("bloqueia 04")));
    const QList<TBico> bicos = Operacoes().BicosDoConcentrador();
    QList<TBloqueio> estados = Operacoes().LeBloqueios(bicos);
    estados[0] = TBloqueio::Liberar;   // the operator releases 004
    estados[6] = TBloqueio::Bloquear;  // and blocks 010
    Operacoes().AplicaBloqueios(bicos, estados);

    // Block commands reach the driver with the three-digit code, as in "bloqueia 010". Price
    // commands carry the hexadecimal form.
    EXPECT_EQ(Driver->Comandos.size(), bicos.size() - 1) << "068 may be the blocked one: it gets nothing";
    EXPECT_FALSE(Driver->Comandos.contains(QStringLiteral("libera 068")));
    EXPECT_TRUE(Driver->Comandos.contains(QStringLiteral("bloqueia 010")));
    EXPECT_NE(LetraNaPosicao(1), QLatin1Char('B'));
    EXPECT_EQ(LetraNaPosicao(7), QLatin1Char('B'));
    // Block and release only talk to the concentrator, so SuspendePolling is never called.
    EXPECT_TRUE(Suspensoes.isEmpty()) << "nothing goes to the database";
}

// Every row is marked Bloquear and 006 is mute. Anota records the command before it throws, so 006
// is listed even though the base driver never ran it. The exception leaves AplicaBloqueios and
// stops the loop.
TEST_F(BloqueiaBicos, ErroDoDriverParaNaqueleBicoESobe)
{
    const QList<TBico> bicos = Operacoes().BicosDoConcentrador();
    QList<TBloqueio> estados(bicos.size(), TBloqueio::Bloquear);
    Driver->Mudos = {QStringLiteral("006")};
    EXPECT_THROW(Operacoes().AplicaBloqueios(bicos, estados), EErro);
    EXPECT_EQ(Driver->Comandos, (QStringList{"bloqueia 004", "bloqueia 005", "bloqueia 006"}));
    // Position 2 (005) was blocked before the failure. Position 4 (007) comes after 006 and got
    // nothing.
    EXPECT_EQ(LetraNaPosicao(2), QLatin1Char('B'));
    EXPECT_NE(LetraNaPosicao(4), QLatin1Char('B')) << "later nozzles got nothing";
}

// With nothing blocked, no code is converted, so the bad '0A' goes unnoticed. Once a letter is
// blocked, the stored codes are read as decimal integers to match it, and '0A' throws with this
// fixed message.
TEST_F(BloqueiaBicos, CodigoQueNaoEDecimalSoFalhaQuandoHaBloqueioACasar)
{
    Banco->Executa(QStringLiteral("update Bombas set CodConcentrador = '0A' where CodBico = '003'"));
    const QList<TBico> bicos = Operacoes().BicosDoConcentrador();
    EXPECT_NO_THROW(Operacoes().LeBloqueios(bicos));
    ASSERT_TRUE(Emulador->Comanda(QStringLiteral("bloqueia 08")));
    try {
        Operacoes().LeBloqueios(bicos);
        ADD_FAILURE() << "a code that is not decimal was matched";
    } catch (const EErro& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("'0A' is not a valid integer value"));
    }
}

TEST_F(BloqueiaBicos, SemConcentradorNadaELidoNemEnviado)
{
    Contexto.Concentrador = nullptr;
    const QList<TBico> bicos = Operacoes().BicosDoConcentrador();
    EXPECT_THROW(Operacoes().LeBloqueios(bicos), EErro);
    // QList<TBloqueio>(n) holds n default states. The call still throws, because there is no
    // concentrator to send to.
    EXPECT_THROW(Operacoes().AplicaBloqueios(bicos, QList<TBloqueio>(bicos.size())), EErro);
}

}  // namespace
