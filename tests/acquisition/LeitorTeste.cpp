// Every fueling the concentrator hands over is kept until it is stored or
// quarantined: a crash at any step, a full disk, a refused row, a numbering
// that started again or a gap in the IDs loses none and stores none twice.
#include "BancadaAquisicao.h"

#include "AmbienteTeste.h"
#include "ArquivosLog.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Diario.h"
#include "Imprime.h"
#include "Imutavel.h"
#include "Lacuna.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTime>
#include <gtest/gtest.h>

namespace {

// What a crash leaves: the program stops where it is, nothing runs after.
struct TQueda {};

// Counts lines that contain trecho, not occurrences within a line. Tests use it to assert that a
// message was logged exactly once.
int Contem(const QStringList& linhas, const QString& trecho)
{
    int n = 0;
    for (const QString& l : linhas) n += l.contains(trecho) ? 1 : 0;
    return n;
}

QString Junta(const QStringList& l)
{
    return l.join(QLatin1Char('\n'));
}

// One row in the Id, Sequencia form that Guardados returns.
QVariantList Linha(qint32 id, int sequencia)
{
    return {id, sequencia};
}

class Guarda : public TesteAquisicao {
protected:
    // A fueling on nozzle 001 (concentrator code 04) that the concentrator
    // also keeps by its ID.
    TAbastecimento Guarda_(qint32 id, const QString& hora, double litros = 10.0, double encerrante = 1000.0)
    {
        // Price 5.0 makes the value litres × 5, e.g. 10 litres gives 50.00 as the logs print it.
        // PorId lets a read-back by ID find the record even when it is never queued.
        const TAbastecimento r = TConcentradorRoteiro::Abastecimento(QStringLiteral("04"), QStringLiteral("08/12/2023"),
                                                                     hora, litros, 5.0, litros * 5.0, id, encerrante);
        Conc->PorId[id] = r;
        return r;
    }
    // Entrega also queues the record for the next read. Guarda_ alone leaves it reachable only by
    // ID, which is how the tests build gaps.
    TAbastecimento Entrega(qint32 id, const QString& hora, double litros = 10.0, double encerrante = 1000.0)
    {
        const TAbastecimento r = Guarda_(id, hora, litros, encerrante);
        Conc->Fila << r;
        return r;
    }
    void Ciclos(int n)
    {
        for (int i = 0; i < n; ++i) Aquisicao->LeConcentradorTimer();
    }
    // Rows of MvAbast as Id, Sequencia pairs, in the order Abastecimentos returns them.
    QList<QVariantList> Guardados() { return Abastecimentos(QStringLiteral("Id, Sequencia")); }

    // Makes a file of the program's write as a full disk would: every write
    // fails with "no space left on device".
    void Lota(const QString& arquivo)
    {
        // Removed first because QFile::link fails when the link name already exists.
        QFile::remove(arquivo);
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), arquivo));
    }
    // Removes only the link, never the device.
    void Libera(const QString& arquivo) { QFile::remove(arquivo); }

    QStringList Quarentena() const
    {
        QFile f(Aquisicao->ArquivoQuarentena());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the final CRLF; a missing file reads as no
        // quarantined record.
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    int LinhasAtividade(qint32 id) const
    {
        int n = 0;
        for (const QString& l : Atividade())
            n += l.contains(QStringLiteral("  %1   ").arg(id, 4, 10, QLatin1Char('0'))) ? 1 : 0;
        return n;
    }
};

// ---- A crash at each step ----

class GuardaQueda : public Guarda, public ::testing::WithParamInterface<const char*> {};

// ID 2 is cut off at one named step. After the restart it must be stored once, beside 1 and 3,
// with an empty journal, no dialog and one activity line for 3.
TEST_P(GuardaQueda, CadaAbastecimentoGravadoUmaVezDepoisDoReinicio)
{
    Entrega(1, QStringLiteral("10:00:00"));
    Ciclos(1);
    // ASSERT fixes the state before the crash: ID 1 at sequence 0.
    ASSERT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0)}));

    Entrega(2, QStringLiteral("10:01:00"));
    const QString passo = QString::fromLatin1(GetParam());
    // passo is captured by value because AoPasso outlives this statement until it is reset.
    AoPasso = [passo](const char* p) {
        if (passo == QLatin1String(p))
            throw TQueda{};
    };
    // The throw must reach here; a step never reached would leave the case proving nothing.
    EXPECT_THROW(Ciclos(1), TQueda);
    // Cleared before Reinicia, so the restart and the later cycles run uninterrupted.
    AoPasso = nullptr;

    Reinicia();
    Entrega(3, QStringLiteral("10:02:00"));
    Ciclos(4);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0), Linha(3, 0)}))
        << Junta(Erros()).toStdString();
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
    EXPECT_EQ(LinhasAtividade(3), 1);
}

// One instantiation per step name that AoPasso receives.
INSTANTIATE_TEST_SUITE_P(Passos, GuardaQueda,
                         ::testing::Values("entregue", "diario", "gravado", "confirmado", "concluido"),
                         [](const auto& info) { return std::string(info.param); });

// A torn line with no newline at the journal's end must be skipped on restart: only ID 1 is
// stored, and the journal ends empty.
TEST_F(Guarda, EntradaRasgadaDoDiarioIgnoradaEDemaisGravadas)
{
    Entrega(1, QStringLiteral("10:00:00"));
    AoPasso = [](const char* p) {
        if (QLatin1String(p) == QLatin1String("diario"))
            throw TQueda{};
    };
    EXPECT_THROW(Ciclos(1), TQueda);
    AoPasso = nullptr;
    // A power cut in the middle of the next append.
    QFile f(Aquisicao->Diario().Arquivo());
    ASSERT_TRUE(f.open(QIODevice::Append));
    // No trailing newline, so the entry stops mid-line.
    f.write("A 2 N P 0102");
    f.close();

    Reinicia();
    Ciclos(2);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0)}));
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
}

// ---- Causes that pass ----

TEST_F(Guarda, LogDeAtividadeSemEspacoRetemOAbastecimentoComUmDialogo)
{
    Entrega(1, QStringLiteral("10:00:00"));
    Entrega(2, QStringLiteral("10:01:00"));
    // The day's activity log made full: ID 1 is held in the journal and nothing new is read.
    Lota(Aquisicao->Logs().ArquivoLogDoDia());
    Ciclos(4);

    EXPECT_TRUE(Guardados().isEmpty());
    // Four cycles but one read: nothing new is taken while ID 1 is held.
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 1) << "nothing new while one is kept";
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    const QStringList erros = Erros();
    EXPECT_EQ(Contem(erros, QStringLiteral("Abastecimento ID 1, bico 04, 10.000 litros, valor 50.00 retido no "
                                           "diário (erro ao gravar arquivo: No space left on device)")),
              1)
        << Junta(erros).toStdString();
    // The one open journal entry is the held fueling.
    EXPECT_EQ(Aquisicao->Diario().Abertas().size(), 1);

    Libera(Aquisicao->Logs().ArquivoLogDoDia());
    Ciclos(2);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0)}));
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Gravação de abastecimentos retomada")), 1);
    EXPECT_EQ(LinhasAtividade(1), 1);
    // Still one dialog: the recovery shows none of its own.
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    // No error box is raised by either the hold or the recovery.
    EXPECT_TRUE(CaixasErro.isEmpty());
}

TEST_F(Guarda, DiarioSemEspacoGuardaNaMemoriaENaoLeNovos)
{
    Entrega(1, QStringLiteral("10:00:00"));
    Entrega(2, QStringLiteral("10:01:00"));
    // The same disk holds the journal and the logs.
    Lota(Aquisicao->Diario().Arquivo());
    Lota(Aquisicao->Logs().ArquivoLogDoDia());
    // Both files full, so ID 1 stays in memory and is not stored, because the activity log fails
    // too.
    Ciclos(3);
    EXPECT_TRUE(Aquisicao->RetidoNaMemoria());
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 1);
    EXPECT_TRUE(Guardados().isEmpty());
    EXPECT_EQ(Contem(Erros(), QStringLiteral("fica na memória")), 1) << Junta(Erros()).toStdString();

    Libera(Aquisicao->Diario().Arquivo());
    Libera(Aquisicao->Logs().ArquivoLogDoDia());
    Ciclos(3);
    // Once both files take writes, the in-memory fueling leaves memory, both IDs are stored in
    // order, and one recovery line is written.
    EXPECT_FALSE(Aquisicao->RetidoNaMemoria());
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0)}));
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
    EXPECT_EQ(Contem(Erros(), QStringLiteral("O diário de abastecimentos voltou a ser gravado")), 1);
}

// The one fueling in memory is stored; nothing new is taken until the
// journal takes a line again, so none flows without one.
TEST_F(Guarda, DiarioSemEspacoComBancoBomGravaDaMemoriaENaoLeNovos)
{
    Entrega(1, QStringLiteral("10:00:00"));
    Entrega(2, QStringLiteral("10:01:00"));
    Lota(Aquisicao->Diario().Arquivo());
    // Only the journal is full: ID 1 is stored from memory, but ID 2 is not read.
    Ciclos(3);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0)}));
    EXPECT_FALSE(Aquisicao->RetidoNaMemoria());
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 1);
    EXPECT_EQ(Contem(Erros(), QStringLiteral("fica na memória")), 1) << Junta(Erros()).toStdString();

    // The journal takes the stored one's ID before anything new is taken.
    Libera(Aquisicao->Diario().Arquivo());
    Ciclos(1);
    EXPECT_EQ(Contem(Erros(), QStringLiteral("O diário de abastecimentos voltou a ser gravado")), 1);
    // The read count is still 1 after the recovery cycle: that cycle only wrote ID 1 to the
    // journal.
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 1);
    Reinicia();
    // The restart reads UltimoId 1 from the journal, so the ID written on recovery survives, and
    // ID 2 is then read as the next one rather than as a gap.
    EXPECT_EQ(Aquisicao->Diario().UltimoId(), 1);
    Ciclos(2);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0)}));
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
}

// Fuelings waiting while the journal cannot be written, and a kill as soon
// as the last of them would be held in memory: after the restart each one is
// stored once and none is left to the manual capture.
TEST_F(Guarda, DiarioSemEspacoEQuedaNaoPerdemNenhum)
{
    // Ten seconds per ID after 09:00, so every ID has a distinct, rising hour, e.g. ID 104 is
    // 09:17:20.
    auto hora = [](qint32 id) { return QTime(9, 0).addSecs(id * 10).toString(QStringLiteral("hh:mm:ss")); };
    Entrega(1, hora(1));
    Ciclos(1);
    // IDs 2 to 104 are queued, 103 fuelings waiting behind ID 1.
    for (qint32 id = 2; id <= 104; ++id) Entrega(id, hora(id));
    // Immutable rather than full: the restart reads what it held before.
    TImutavel imutavel(Aquisicao->Diario().Arquivo());
    // The case is skipped where the environment cannot make the file immutable.
    if (!imutavel.Ok())
        GTEST_SKIP() << "sem permissão para tornar o diário imutável";
    // The kill comes at the journal step only once a fueling is in memory and the queue is
    // drained, that is, on the last queued fueling.
    AoPasso = [this](const char* p) {
        if (QLatin1String(p) == QLatin1String("diario") && Aquisicao->RetidoNaMemoria() && Conc->Fila.isEmpty())
            throw TQueda{};
    };
    // The kill's cycle is not fixed, so the throw is caught here rather than expected.
    try {
        Ciclos(110);
    } catch (const TQueda&) {
    }
    AoPasso = nullptr;

    Reinicia();
    imutavel.Desfaz();
    Entrega(105, hora(105));
    // 120 cycles cover ID 105 and every fueling left after the kill.
    Ciclos(120);
    QList<QVariantList> esperados;
    for (qint32 id = 1; id <= 105; ++id) esperados << Linha(id, 0);
    EXPECT_EQ(Guardados(), esperados) << Junta(Erros()).toStdString();
    // No ID was given up to manual capture, and no gap was too large to read back.
    EXPECT_EQ(Contem(Erros(), QStringLiteral("manualmente")), 0) << Junta(Erros()).toStdString();
    EXPECT_EQ(Contem(Erros(), QStringLiteral("não foram relidos")), 0);
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
}

// The restart's gap check when the journal cannot take its entries: the
// fueling that revealed the gap waits in memory, unstored, until they are in
// (a kill meanwhile leaves the same gap, one longer, for the next start).
class GuardaLacunaSemDiario : public Guarda, public ::testing::WithParamInterface<bool> {};

TEST_P(GuardaLacunaSemDiario, IdsQueFaltamSaoRelidosQuandoODiarioVolta)
{
    // queda adds a restart right after the journal is freed, with ID 4 delivered then.
    const bool queda = GetParam();
    Entrega(1, QStringLiteral("09:00:00"));
    Ciclos(1);
    // ID 2 exists only by ID, so ID 3 after the restart reveals the gap 1 to 3.
    Guarda_(2, QStringLiteral("09:01:00"));
    Entrega(3, QStringLiteral("09:02:00"));
    Reinicia();
    // Filled after Reinicia, so the restart itself still reads the journal.
    Lota(Aquisicao->Diario().Arquivo());
    Ciclos(3);
    // ID 3 waits in memory, unstored, because ID 2's entry cannot be written first.
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0)})) << Junta(Erros()).toStdString();
    EXPECT_TRUE(Aquisicao->RetidoNaMemoria());

    QList<QVariantList> esperados{Linha(1, 0), Linha(2, 0), Linha(3, 0)};
    Libera(Aquisicao->Diario().Arquivo());
    if (queda) {
        Reinicia();
        Entrega(4, QStringLiteral("09:03:00"));
        esperados << Linha(4, 0);
    }
    Ciclos(5);
    EXPECT_EQ(Guardados(), esperados) << Junta(Erros()).toStdString();
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
    EXPECT_EQ(Contem(Erros(), QStringLiteral("manualmente")), 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, GuardaLacunaSemDiario, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "ComQueda" : "SemQueda"); });

// The day's activity log made unwritable in ways other than a full disk.
struct TCasoArquivo {
    const char* Nome;
    const char* Erro;  // strerror's text
    bool Diretorio;    // a directory in the file's place; otherwise the file's folder vanished
};

void PrintTo(const TCasoArquivo& c, std::ostream* os)
{
    *os << c.Nome;
}

class GuardaArquivo : public Guarda, public ::testing::WithParamInterface<TCasoArquivo> {};

TEST_P(GuardaArquivo, ErroNoArquivoDoProgramaRetemComUmDialogo)
{
    const QString log = Aquisicao->Logs().ArquivoLogDoDia();
    if (GetParam().Diretorio)
        ASSERT_TRUE(QDir().mkdir(log));
    else
        ASSERT_TRUE(QFile::link(QDir(Pasta.path()).filePath(QStringLiteral("sumiu/LogZentroq")), log));
    Entrega(1, QStringLiteral("10:00:00"));
    Entrega(2, QStringLiteral("10:01:00"));
    Ciclos(4);

    EXPECT_TRUE(Guardados().isEmpty());
    // The hold neither stores nor quarantines: both IDs stay pending.
    EXPECT_TRUE(Quarentena().isEmpty());
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 1) << "nothing new while one is kept";
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_EQ(
        Contem(
            Erros(),
            QStringLiteral("retido no diário (erro ao gravar arquivo: %1)").arg(QString::fromLatin1(GetParam().Erro))),
        1)
        << Junta(Erros()).toStdString();

    // Each setup is undone its own way: the directory recursively, the link by removal.
    if (GetParam().Diretorio)
        ASSERT_TRUE(QDir(log).removeRecursively());
    else
        ASSERT_TRUE(QFile::remove(log));
    Ciclos(2);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0)}));
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Gravação de abastecimentos retomada")), 1);
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
}

INSTANTIATE_TEST_SUITE_P(Casos, GuardaArquivo,
                         ::testing::Values(TCasoArquivo{"DiretorioNoLugar", "Is a directory", true},
                                           TCasoArquivo{"PastaSumiu", "No such file or directory", false}),
                         [](const auto& info) { return std::string(info.param.Nome); });

// Another program's connection holding a row the intake needs.
class GuardaBloqueio : public Guarda {
protected:
    void SetUp() override
    {
        Guarda::SetUp();
        // Stops if the base setup failed fatally, so nothing runs on a half-built fixture.
        if (HasFatalFailure())
            return;
        // EsperaBloqueio is set on the intake's connection before any cycle runs.
        Aquisicao->CnBralvex->Params.Define(QStringLiteral("EsperaBloqueio"), QStringLiteral("1"));
        Outro = std::make_unique<TConexao>();
        Banco->ConfiguraConexao(*Outro);
    }
    void TearDown() override
    {
        // Outro is closed before the base teardown, in reverse order of setup.
        Outro.reset();
        Guarda::TearDown();
    }
    std::unique_ptr<TConexao> Outro;
};

TEST_F(GuardaBloqueio, RegistroPresoPorOutroProgramaRetemAteSerSolto)
{
    Outro->Inicia();
    {
        TConsulta q;
        q.DefineConexao(Outro.get());
        // The self-assignment changes no value but holds the ParaPosto row under Outro's open
        // transaction.
        q.DefineSql(QStringLiteral("update ParaPosto set PortaConc = PortaConc"));
        ASSERT_EQ(q.Executa(), 1);
    }
    // Storing ID 9999 advances ParaPosto's SequenciaAbast, as the 9999 test below shows, so it
    // needs the held row.
    Entrega(9999, QStringLiteral("10:00:00"));
    Entrega(1, QStringLiteral("10:01:00"));
    Ciclos(3);
    EXPECT_TRUE(Guardados().isEmpty());
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 1);
    EXPECT_EQ(Contem(Erros(), QStringLiteral("retido no diário (registro bloqueado por outro programa)")), 1)
        << Junta(Erros()).toStdString();
    // Three blocked cycles give one read-error line, not one per cycle.
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Erro ao ler abastecimento: ")), 1);

    // Cancela rolls back Outro's transaction and releases the row.
    Outro->Cancela();
    Ciclos(2);
    // ID 1 after 9999 takes sequence 1, so the sequence moved once the row was free.
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(9999, 0), Linha(1, 1)}));
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Gravação de abastecimentos retomada (registro bloqueado por outro "
                                             "programa)")),
              1);
    EXPECT_EQ(LinhasAtividade(9999), 1);
    EXPECT_TRUE(CaixasErro.isEmpty());
}

// ---- A status pass that keeps failing ----

class GuardaStatus : public Guarda {
protected:
    // A rule of another program: nozzle 003 may not show "L".
    QString SqlInicial() const override
    {
        return QStringLiteral(
            "CREATE EXCEPTION E_STATUS 'Status recusado';\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER T_STATUS FOR Bombas BEFORE UPDATE AS BEGIN\n"
            "  IF (NEW.CodBico = '003' AND NEW.StatusBico = 'L') THEN EXCEPTION E_STATUS;\n"
            "END^\n"
            "SET TERM ; ^\n");
    }
};

TEST_F(GuardaStatus, FalhaRepetidaDoStatusContadaUmaVez)
{
    // Every nozzle starts at 'X', so the concentrator's 'L' differs from what is stored.
    Banco->Executa(QStringLiteral("update Bombas set statusbico = 'X'"));
    // The third position is refused by the trigger: the error names nozzle 03.
    Conc->Status = QStringLiteral("LLLL");
    Ciclos(5);
    // Five failing cycles give one error box and one error line.
    EXPECT_EQ(CaixasErro.size(), 1);
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Erro ao tentar gravar status do bico 03")), 1)
        << Junta(Erros()).toStdString();

    // 'B' in the third position passes: one recovery line, no new box, and 'B' stored.
    Conc->Status = QStringLiteral("LLBL");
    Ciclos(2);
    EXPECT_EQ(CaixasErro.size(), 1);
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Status dos bicos voltou a ser gravado")), 1);
    EXPECT_EQ(Banco->Valor(QStringLiteral("select statusbico from Bombas where CodBico = '003'")).toString(), "B");
}

// ---- What can never be stored ----

class GuardaRecusa : public Guarda {
protected:
    // A rule of the station's own: no fueling of exactly 66.6 litres.
    QString SqlInicial() const override
    {
        return QStringLiteral(
            "CREATE EXCEPTION E_LITROS 'Litragem recusada pelo posto';\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER T_LITROS FOR MvAbast BEFORE INSERT AS BEGIN\n"
            "  IF (NEW.Litragem = 66.6) THEN EXCEPTION E_LITROS;\n"
            "END^\n"
            "SET TERM ; ^\n");
    }
};

TEST_F(GuardaRecusa, RecusaPermanenteVaiParaQuarentenaSemSegurarOProximo)
{
    // ID 5 is refused on every try, while ID 6 waits behind it.
    Entrega(5, QStringLiteral("10:00:00"), 66.6);
    Entrega(6, QStringLiteral("10:01:00"));
    Ciclos(1);
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    // Tried again every cycle for as long as a passing refusal may last,
    // with the ones behind it waiting.
    Relogio.Avanca(TAquisicao::PrazoRecusa - 1);
    // At PrazoRecusa - 1 it is still retried, nothing is quarantined, and nothing new is read.
    Ciclos(1);
    EXPECT_TRUE(Quarentena().isEmpty());
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 1);
    // The full PrazoRecusa reached: the next cycle quarantines ID 5 without a second dialog.
    Relogio.Avanca(1);
    Ciclos(1);  // quarantined
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    // The cycle after the quarantine stores ID 6 at sequence 0.
    Ciclos(1);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(6, 0)}));
    EXPECT_TRUE(Aquisicao->Diario().Vazio());

    const QStringList q = Quarentena();
    ASSERT_EQ(q.size(), 1);
    // The line carries ID, nozzle, date, hour, litres with three decimals, value with two (66.6 ×
    // 5 = 333.00), price, totalizer, "-" for no FID, the database's message and a Registro part.
    for (const QString& campo :
         {QStringLiteral(" | ID 5 | Bico 04 | Data 08/12/2023 | Hora 10:00:00 | Litros 66.600 | Valor 333.00 | "
                         "Preco 5.000 | Encerrante 1000.000 | FID - | Motivo: recusado pelo banco de dados: "),
          QStringLiteral("Litragem recusada pelo posto"), QStringLiteral(" | Registro N ")})
        EXPECT_TRUE(q[0].contains(campo)) << q[0].toStdString();
    const QStringList erros = Erros();
    EXPECT_EQ(Contem(erros, QStringLiteral("Abastecimento em quarentena: ID 5, bico 04, 66.600 litros, valor 333.00. "
                                           "Motivo: recusado pelo banco de dados")),
              1)
        << Junta(erros).toStdString();
    // One activity line for ID 5 despite every retry.
    EXPECT_EQ(LinhasAtividade(5), 1);
}

// A rule of another station program: no fueling is stored while a shift is
// being closed.
class GuardaTurno : public Guarda {
protected:
    QString SqlInicial() const override
    {
        return QStringLiteral(
            "CREATE TABLE FechamentoTurno (Caixa INTEGER);\n"
            "CREATE EXCEPTION E_TURNO 'Turno em fechamento';\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER T_TURNO FOR MvAbast BEFORE INSERT AS BEGIN\n"
            "  IF (EXISTS(SELECT 1 FROM FechamentoTurno)) THEN EXCEPTION E_TURNO;\n"
            "END^\n"
            "SET TERM ; ^\n");
    }
};

TEST_F(GuardaTurno, RecusaDeUmMinutoEsperaEGravaNaOrdem)
{
    Banco->Executa(QStringLiteral("insert into FechamentoTurno values (1)"));
    Entrega(5, QStringLiteral("10:00:00"));
    Entrega(6, QStringLiteral("10:01:00"));
    // Cycles at 0, 20, 40 and 60 seconds: a minute of refusals neither stores, quarantines nor
    // reads anything new.
    for (int i = 0; i < 4; ++i) {
        Ciclos(1);
        Relogio.Avanca(20);
    }
    EXPECT_TRUE(Guardados().isEmpty());
    EXPECT_TRUE(Quarentena().isEmpty());
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 1);

    Banco->Executa(QStringLiteral("delete from FechamentoTurno"));
    Ciclos(2);
    // Ordered by Hora, so ID 5 must have been stored before 6.
    EXPECT_EQ(Banco->Linhas(QStringLiteral("select Id, Sequencia from MvAbast order by Hora")),
              (QList<QVariantList>{Linha(5, 0), Linha(6, 0)}));
    EXPECT_TRUE(Quarentena().isEmpty());
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    const QStringList erros = Erros();
    // The database's message appears in exactly two error lines.
    EXPECT_EQ(Contem(erros, QStringLiteral("Turno em fechamento")), 2) << Junta(erros).toStdString();
    EXPECT_EQ(Contem(erros, QStringLiteral("ID 5, bico 04, 10.000 litros, valor 50.00 retido no diário (recusado "
                                           "pelo banco de dados)")),
              1);
    // One line tells that ID 5 was stored after being refused.
    EXPECT_EQ(Contem(erros, QStringLiteral("ID 5, bico 04, 10.000 litros, valor 50.00 gravado depois de recusado")), 1);
    EXPECT_EQ(LinhasAtividade(5), 1);
}

TEST_F(Guarda, DataIlegivelVaiParaQuarentenaNoPrimeiroCiclo)
{
    // Queued directly with no PorId copy; an unreadable date and hour are quarantined in the first
    // cycle, without waiting for PrazoRecusa.
    Conc->Fila << TConcentradorRoteiro::Abastecimento(QStringLiteral("04"), QStringLiteral("99/99/9999"),
                                                      QStringLiteral("25:61:00"), 10.0, 5.0, 50.0, 150);
    Entrega(151, QStringLiteral("10:01:00"));
    Ciclos(2);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(151, 0)}));
    const QStringList q = Quarentena();
    ASSERT_EQ(q.size(), 1);
    EXPECT_TRUE(q[0].contains(QStringLiteral("| ID 150 | Bico 04 | Data 99/99/9999 | Hora 25:61:00 | Litros 10.000")))
        << q[0].toStdString();
    EXPECT_TRUE(q[0].contains(QStringLiteral("Motivo: dados do abastecimento ilegíveis: "))) << q[0].toStdString();
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Abastecimento em quarentena: ID 150, bico 04, 10.000 litros, valor "
                                             "50.00. Motivo: dados do abastecimento ilegíveis")),
              1);
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
}

// ---- Numbering ----

struct TCasoReinicio {
    const char* Nome;
    double Litros[2];   // of IDs 1 and 2 after the restart; before it 10 litres each
    double Encerrante;  // 0: a concentrator that reports no totalizer
    const char* Horas[2];
};

void PrintTo(const TCasoReinicio& c, std::ostream* os)
{
    *os << c.Nome;
}

class GuardaReinicio : public Guarda, public ::testing::WithParamInterface<TCasoReinicio> {};

// Before the restart, IDs 1 and 2 are stored at sequence 0. The new IDs 1 and 2 differ by volume
// or only by hour, so they count as new fuelings: the sequence rises to 1 once, and both are
// stored there with one log line.
TEST_P(GuardaReinicio, NumeracaoReiniciadaAvancaASequencia)
{
    const TCasoReinicio& c = GetParam();
    Entrega(1, QStringLiteral("10:00:00"), 10.0, c.Encerrante);
    Entrega(2, QStringLiteral("10:01:00"), 10.0, c.Encerrante);
    Ciclos(2);
    // The concentrator's memory was reset: its IDs start at 1 again.
    Entrega(1, QString::fromLatin1(c.Horas[0]), c.Litros[0], c.Encerrante);
    Entrega(2, QString::fromLatin1(c.Horas[1]), c.Litros[1], c.Encerrante);
    Ciclos(2);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0), Linha(1, 1), Linha(2, 1)}))
        << Junta(Erros()).toStdString();
    EXPECT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), 1);
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Numeração do concentrador reiniciada: o ID 1 já está gravado na "
                                             "Sequencia 0 com outro abastecimento; a sequência passa a 1")),
              1)
        << Junta(Erros()).toStdString();
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
    EXPECT_TRUE(Quarentena().isEmpty());
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, GuardaReinicio,
    ::testing::Values(TCasoReinicio{"OutroVolume", {12.0, 13.0}, 1000.0, {"11:00:00", "11:01:00"}},
                      // The same preset sale hours later: only the time tells it from the stored one.
                      TCasoReinicio{"MesmoVolumeSemEncerrante", {10.0, 10.0}, 0.0, {"14:00:00", "14:01:00"}}),
    [](const auto& info) { return std::string(info.param.Nome); });

struct TCasoRepetido {
    const char* Nome;
    bool HoraMovida;  // another fueling took the second first, so the storage moved this one on
    bool SemChave;    // a station database with no key on Id and Sequencia
    bool HoraLivre;   // that other fueling is gone again, so the first second is free
};

void PrintTo(const TCasoRepetido& c, std::ostream* os)
{
    *os << c.Nome;
}

class GuardaRepetido : public Guarda, public ::testing::WithParamInterface<TCasoRepetido> {
protected:
    QString SqlInicial() const override
    {
        // With SemChave the unique constraint on Id and Sequencia is dropped, so only the intake's
        // own check can spot the repeat.
        return GetParam().SemChave ? QStringLiteral("ALTER TABLE MvAbast DROP CONSTRAINT UQ_MvAbast_IdSequencia;\n")
                                   : QString();
    }
};

// The identical ID 1 delivered again is neither a reset nor stored twice. It gives one dialog and
// one error line, leaves the journal without quarantine, and the sequence stays 0.
TEST_P(GuardaRepetido, MesmoAbastecimentoDuasVezesContinuaRecusado)
{
    if (GetParam().HoraMovida) {
        Entrega(40, QStringLiteral("10:00:00"));
        Ciclos(1);
    }
    Entrega(1, QStringLiteral("10:00:00"));
    Ciclos(1);
    // With ID 40 gone, the repeat could take 10:00:00 itself; it must still be recognised.
    if (GetParam().HoraLivre)
        Banco->Executa(QStringLiteral("delete from MvAbast where Id = 40"));
    Entrega(1, QStringLiteral("10:00:00"));
    Entrega(2, QStringLiteral("10:05:00"));
    Ciclos(3);
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast where Id = 1")), 1);
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast where Id = 2")), 1);
    EXPECT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), 0);
    // Refused as the station always saw it, then out of the journal.
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Erro ao ler abastecimento: Erro ao tentar gravar o abastecimento")), 1)
        << Junta(Erros()).toStdString();
    EXPECT_TRUE(Quarentena().isEmpty());
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
}

INSTANTIATE_TEST_SUITE_P(Casos, GuardaRepetido,
                         ::testing::Values(TCasoRepetido{"MesmaHora", false, false, false},
                                           TCasoRepetido{"HoraMovida", true, false, false},
                                           TCasoRepetido{"SemChaveHoraLivre", true, true, true}),
                         [](const auto& info) { return std::string(info.param.Nome); });

TEST_F(Guarda, Id9999EntregueDeNovoDepoisDoReinicioNaoEGravadoDuasVezes)
{
    Entrega(9999, QStringLiteral("10:00:00"));
    Ciclos(1);
    // A stored 9999 moves SequenciaAbast to 1 in the same cycle.
    ASSERT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), 1);
    // The library's memory of what it delivered ends with the program: the
    // head it had not yet acknowledged comes again.
    Reinicia();
    Entrega(9999, QStringLiteral("10:00:00"));
    Entrega(1, QStringLiteral("10:01:00"));
    Ciclos(3);
    // The repeated 9999 is not stored again, and ID 1 lands at sequence 1, with SequenciaAbast
    // still 1 rather than 2.
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(9999, 0), Linha(1, 1)})) << Junta(Erros()).toStdString();
    EXPECT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), 1);
    EXPECT_TRUE(Quarentena().isEmpty());
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
}

// ---- A stored row changed before its entry is looked at again ----

struct TCasoAlterado {
    const char* Nome;
    qint32 Id;                      // the fueling stored just before the crash; the next one is Id % 9999 + 1
    QStringList Sql;                // what another station program changed meanwhile
    const char* Diferenca;          // as the error log names it
    QList<QVariantList> Esperados;  // Id, Sequencia
};

void PrintTo(const TCasoAlterado& c, std::ostream* os)
{
    *os << c.Nome;
}

class GuardaAlterado : public Guarda, public ::testing::WithParamInterface<TCasoAlterado> {};

// The row is committed but its journal entry stays open. After the restart the entry is matched
// with the changed row: the difference is logged once, with no second row, no reset, no quarantine
// and no dialog.
TEST_P(GuardaAlterado, LinhaAlteradaPorOutroProgramaNaoEGravadaDeNovo)
{
    const TCasoAlterado& c = GetParam();
    Entrega(c.Id, QStringLiteral("10:00:00"));
    // Committed, and the program dies before the journal hears of it.
    AoPasso = [](const char* p) {
        if (QLatin1String(p) == QLatin1String("confirmado"))
            throw TQueda{};
    };
    EXPECT_THROW(Ciclos(1), TQueda);
    AoPasso = nullptr;
    // Applied while the program is stopped, as another program would.
    for (const QString& sql : c.Sql) Banco->Executa(sql);

    Reinicia();
    // The next ID, wrapping 9999 to 1, gives the cycles something to read.
    Entrega(c.Id % 9999 + 1, QStringLiteral("10:01:00"));
    Ciclos(3);
    EXPECT_EQ(Guardados(), c.Esperados) << Junta(Erros()).toStdString();
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Abastecimento ID %1 gravado na Sequencia 0 foi alterado depois da "
                                             "gravação: %2")
                                  .arg(c.Id)
                                  .arg(QString::fromUtf8(c.Diferenca))),
              1)
        << Junta(Erros()).toStdString();
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Numeração do concentrador reiniciada")), 0);
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
    EXPECT_TRUE(Quarentena().isEmpty());
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
}

// BicoRemapeado moves concentrator code 004 from nozzle 001 to 002, so the journal's fueling now
// maps to 002. Valor 55 differs from 10 litres × 5 = 50.00.
INSTANTIATE_TEST_SUITE_P(
    Casos, GuardaAlterado,
    ::testing::Values(TCasoAlterado{"ValorCorrigido",
                                    1,
                                    {QStringLiteral("update MvAbast set Valor = 55 where Id = 1")},
                                    "Valor (gravado 55.00, do concentrador 50.00)",
                                    {Linha(1, 0), Linha(2, 0)}},
                      TCasoAlterado{"BicoRemapeado",
                                    1,
                                    {QStringLiteral("update Bombas set CodConcentrador = '099' where CodBico = '001'"),
                                     QStringLiteral("update Bombas set CodConcentrador = '004' where CodBico = '002'")},
                                    "CodBico (gravado 001, do concentrador 002)",
                                    {Linha(1, 0), Linha(2, 0)}},
                      // The sequence moved on in the same transaction as the row.
                      TCasoAlterado{"Id9999ComEncerranteCorrigido",
                                    9999,
                                    {QStringLiteral("update MvAbast set EncerranteFinal = 1000.5 where Id = 9999")},
                                    "EncerranteFinal (gravado 1000.500, do concentrador 1000.000)",
                                    {Linha(9999, 0), Linha(1, 1)}}),
    [](const auto& info) { return std::string(info.param.Nome); });

// The open entry's ID 1 is held by an earlier fueling at another hour and volume, so whether it
// was stored cannot be told. It is quarantined, naming the occupant's nozzle and hour, and the
// sequence stays 0.
TEST_F(Guarda, ConferidoComOIdOcupadoPorOutroVaiParaQuarentenaSemAvancarASequencia)
{
    // Stored before the concentrator's memory was reset.
    Entrega(1, QStringLiteral("08:00:00"), 20.0);
    Ciclos(1);
    // The first fueling after the reset; the program dies before its
    // transaction ends, so that nothing tells whether it was stored.
    Entrega(1, QStringLiteral("10:00:00"));
    AoPasso = [](const char* p) {
        if (QLatin1String(p) == QLatin1String("gravado"))
            throw TQueda{};
    };
    EXPECT_THROW(Ciclos(1), TQueda);
    AoPasso = nullptr;

    Reinicia();
    Ciclos(2);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0)})) << Junta(Erros()).toStdString();
    EXPECT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), 0);
    const QStringList q = Quarentena();
    ASSERT_EQ(q.size(), 1) << Junta(Erros()).toStdString();
    EXPECT_TRUE(q[0].contains(QStringLiteral("| ID 1 | Bico 04 | Data 08/12/2023 | Hora 10:00:00 | Litros 10.000")))
        << q[0].toStdString();
    EXPECT_TRUE(q[0].contains(QStringLiteral("Motivo: ID já gravado com outro abastecimento: "))) << q[0].toStdString();
    EXPECT_TRUE(q[0].contains(QStringLiteral("Sequencia 0 com outro abastecimento (bico 001, 08/12/2023 08:00:00)")))
        << q[0].toStdString();
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
}

// ---- Reconciliation by ID ----

struct TCasoLacuna {
    const char* Nome;
    // Ultimo is the last ID stored before the kill, Novo the first delivered after it; the IDs
    // between exist only by ID.
    qint32 Ultimo, Novo;
    QList<QVariantList> Esperados;  // Id, Sequencia in storage order
};

void PrintTo(const TCasoLacuna& c, std::ostream* os)
{
    *os << c.Nome;
}

class GuardaLacuna : public Guarda, public ::testing::WithParamInterface<TCasoLacuna> {};

TEST_P(GuardaLacuna, IdsQueFaltamSaoRelidosAntesDoQueRevelouALacuna)
{
    const TCasoLacuna& c = GetParam();
    Entrega(c.Ultimo, QStringLiteral("09:00:00"));
    Ciclos(1);
    // A kill between the driver's hand-over and the journal: the IDs after
    // the last one are at the concentrator only.
    int minuto = 1;
    // Walks with the wrap, since 9999 % 9999 + 1 is 1. For Atravessa9999 it visits 9998, 9999 and
    // 1 at minutes 01 to 03, then stops at 2.
    for (qint32 id = c.Ultimo % 9999 + 1; id != c.Novo; id = id % 9999 + 1)
        Guarda_(id, QStringLiteral("09:%1:00").arg(minuto++, 2, 10, QLatin1Char('0')));
    Entrega(c.Novo, QStringLiteral("09:30:00"));
    Reinicia();
    // One cycle per expected row plus one.
    Ciclos(int(c.Esperados.size()) + 1);
    EXPECT_EQ(Abastecimentos(QStringLiteral("Id, Sequencia")).size(), c.Esperados.size());
    // Ordered by Hora: the read-backs, at 09:01 onward, must be stored before Novo at 09:30.
    EXPECT_EQ(Banco->Linhas(QStringLiteral("select Id, Sequencia from MvAbast order by Hora")), c.Esperados)
        << Junta(Erros()).toStdString();
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
    // The gap is logged once.
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Lacuna na numeração do concentrador")), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, GuardaLacuna,
    ::testing::Values(TCasoLacuna{"NoMeio", 5, 8, {Linha(5, 0), Linha(6, 0), Linha(7, 0), Linha(8, 0)}},
                      TCasoLacuna{"Atravessa9999",
                                  9997,
                                  2,
                                  {Linha(9997, 0), Linha(9998, 0), Linha(9999, 0), Linha(1, 1), Linha(2, 1)}}),
    [](const auto& info) { return std::string(info.param.Nome); });

TEST_F(Guarda, LacunaMaiorQueOLimiteNomeiaOsIdsNaoRelidos)
{
    Entrega(1, QStringLiteral("09:00:00"));
    Ciclos(1);
    // With M = MaiorLacunaRelida, IDs 2 to M + 3 are missing. The journal opens M of them, 2 to M
    // + 1, and IDs M + 2 to M + 3 are named as not read back.
    const qint32 novo = 1 + TAquisicao::MaiorLacunaRelida + 3;
    Entrega(novo, QStringLiteral("09:30:00"));
    Reinicia();
    Ciclos(1);
    EXPECT_EQ(
        Contem(Erros(),
               QStringLiteral("IDs %1 a %2 não foram relidos").arg(TAquisicao::MaiorLacunaRelida + 2).arg(novo - 1)),
        1)
        << Junta(Erros()).toStdString();
    EXPECT_EQ(Aquisicao->Diario().Abertas().size(), TAquisicao::MaiorLacunaRelida);
}

// A read-back that keeps failing is given up, naming the ID, and the rest go
// on; once one was given up, the next failing one gets a single try.
struct TCasoReleitura {
    const char* Nome;
    // IDs whose read-back by ID returns an error.
    QList<qint32> Falham;
    QList<QVariantList> Esperados;
    int Tentativas;  // FLeRegistro calls in all
};

void PrintTo(const TCasoReleitura& c, std::ostream* os)
{
    *os << c.Nome;
}

class GuardaReleitura : public Guarda, public ::testing::WithParamInterface<TCasoReleitura> {};

// ID 2's failures are tried MaximoReleituras times and then given up, and the rest go on. In UmId,
// ID 3 then reads on its first try; in SemLeituraPorId, ID 3 is given up after one try. Both total
// MaximoReleituras + 1 calls.
TEST_P(GuardaReleitura, ReleituraQueSempreFalhaNaoSeguraOsDemais)
{
    const TCasoReleitura& c = GetParam();
    Entrega(1, QStringLiteral("09:00:00"));
    Ciclos(1);
    Guarda_(2, QStringLiteral("09:01:00"));
    Guarda_(3, QStringLiteral("09:02:00"));
    Entrega(4, QStringLiteral("09:03:00"));
    Reinicia();
    for (const qint32 id : c.Falham) Conc->ErroPorId[id] = QStringLiteral("Função LeRegistro não encontrada");
    // Enough cycles for every try plus storing.
    Ciclos(TAquisicao::MaximoReleituras + 5);
    EXPECT_EQ(Guardados(), c.Esperados) << Junta(Erros()).toStdString();
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
    EXPECT_EQ(Conc->Chamadas.filter(QStringLiteral("FLeRegistro")).size(), c.Tentativas);
    for (const qint32 id : c.Falham)
        EXPECT_EQ(Contem(Erros(), QStringLiteral("O abastecimento ID %1 não pôde ser relido do concentrador depois "
                                                 "de %2 tentativa(s); ele deve ser capturado manualmente")
                                      .arg(id)
                                      .arg(id == c.Falham.first() ? TAquisicao::MaximoReleituras : 1)),
                  1)
            << Junta(Erros()).toStdString();
    // The read-back error is logged once, however many tries fail.
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Erro ao reler do concentrador")), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, GuardaReleitura,
    ::testing::Values(
        TCasoReleitura{"UmId", {2}, {Linha(1, 0), Linha(3, 0), Linha(4, 0)}, TAquisicao::MaximoReleituras + 1},
        TCasoReleitura{"SemLeituraPorId", {2, 3}, {Linha(1, 0), Linha(4, 0)}, TAquisicao::MaximoReleituras + 1}),
    [](const auto& info) { return std::string(info.param.Nome); });

// Across 9999 a gap and a concentrator whose memory was reset while the
// program was stopped look alike: only IDs the numbering produced are read
// back or named for the manual capture.
struct TCasoVirada {
    const char* Nome;
    qint32 Ultimo;
    bool Zerada;             // the concentrator's memory was reset: it has none of the IDs after Ultimo
    qint32 Novo;             // the first one handed over after the restart; those before it are missing
    qsizetype Guardados;     // rows in all
    const char* NaoRelidos;  // the IDs named for the manual capture, or nullptr
};

void PrintTo(const TCasoVirada& c, std::ostream* os)
{
    *os << c.Nome;
}

class GuardaVirada : public Guarda, public ::testing::WithParamInterface<TCasoVirada> {};

TEST_P(GuardaVirada, SoIdsQueExistiramSaoRelidosOuNomeados)
{
    const TCasoVirada& c = GetParam();
    Entrega(c.Ultimo, QStringLiteral("08:00:00"));
    Ciclos(1);
    // Zerada empties PorId. Otherwise every ID from Ultimo + 1 through 9999 exists by ID, since
    // Seguinte wraps to 1 and the loop stops there.
    if (c.Zerada)
        Conc->PorId.clear();
    else
        for (qint32 id = Lacuna::Seguinte(c.Ultimo); id != 1; id = Lacuna::Seguinte(id))
            Guarda_(id, QTime(8, 1).addSecs(id - c.Ultimo).toString(QStringLiteral("hh:mm:ss")));
    // IDs 1 to Novo - 1 exist by ID, at hours after 10:00.
    for (qint32 id = 1; id < c.Novo; ++id)
        Guarda_(id, QTime(10, 0).addSecs(id * 10).toString(QStringLiteral("hh:mm:ss")));
    Entrega(c.Novo, QStringLiteral("11:00:00"));
    Reinicia();
    // Two cycles more than the expected rows.
    Ciclos(int(c.Guardados) + 2);
    EXPECT_EQ(Guardados().size(), c.Guardados) << Junta(Erros()).toStdString();
    EXPECT_EQ(Contem(Erros(), QStringLiteral("deve ser capturado manualmente")), 0) << Junta(Erros()).toStdString();
    EXPECT_EQ(Contem(Erros(), QStringLiteral("não foram relidos")), c.NaoRelidos ? 1 : 0);
    if (c.NaoRelidos)
        EXPECT_EQ(Contem(Erros(), QString::fromUtf8(c.NaoRelidos)), 1) << Junta(Erros()).toStdString();
}

// LacunaGrandeAtravessa9999: 9951 to 9999 and 1 to 64 are missing, 113 IDs. 102 rows less 9950 and
// 65 leaves 100 read back, and 52 to 64 are named. In the reset cases nothing after Ultimo is
// named, and only IDs 1 and 2 of the second case are read back.
INSTANTIATE_TEST_SUITE_P(Casos, GuardaVirada,
                         ::testing::Values(TCasoVirada{"ZeradaPertoDe9999", 9900, true, 1, 2, nullptr},
                                           TCasoVirada{"ZeradaComIdsNovosPerdidos", 9800, true, 3, 4, nullptr},
                                           TCasoVirada{"LacunaGrandeAtravessa9999", 9950, false, 65, 102,
                                                       "IDs 52 a 64 não foram relidos"}),
                         [](const auto& info) { return std::string(info.param.Nome); });

// A 9999 that was never stored is still the wrap, not a numbering that
// started again.
class GuardaNoveMil : public GuardaRecusa, public ::testing::WithParamInterface<double> {};

TEST_P(GuardaNoveMil, IdDepoisDe9999NaoGravadoAvancaASequenciaSemFalarEmReinicio)
{
    // ID 1 stored at sequence 0 makes a later ID 1 look like a reset unless the wrap is
    // recognised.
    Entrega(1, QStringLiteral("08:00:00"));
    Ciclos(1);
    Entrega(9998, QStringLiteral("10:00:00"));
    // 9999 with 0.0 litres is dropped at intake; with 66.6 the inherited trigger refuses it until
    // quarantine.
    Entrega(9999, QStringLiteral("10:01:00"), GetParam());
    Entrega(1, QStringLiteral("10:02:00"), 12.0);
    Ciclos(3);
    // The full PrazoRecusa passes, so the 66.6 case is quarantined in the cycles that follow.
    Relogio.Avanca(TAquisicao::PrazoRecusa);
    Ciclos(5);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(9998, 0), Linha(1, 1)}))
        << Junta(Erros()).toStdString();
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Numeração do concentrador reiniciada")), 0)
        << Junta(Erros()).toStdString();
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
}

INSTANTIATE_TEST_SUITE_P(Casos, GuardaNoveMil, ::testing::Values(0.0, 66.6), [](const auto& info) {
    return std::string(info.param == 0.0 ? "Descartado" : "EmQuarentena");
});

// A second program on the same data folder (the desktop launcher beside the
// service) neither reads nor rewrites the journal, and does not start.
TEST_F(Guarda, SegundoProgramaNaMesmaPastaNaoTocaODiarioENaoInicia)
{
    Entrega(1, QStringLiteral("10:00:00"));
    Ciclos(1);
    // The journal's bytes are kept to prove the second instance leaves them untouched.
    QFile diario(Aquisicao->Diario().Arquivo());
    ASSERT_TRUE(diario.open(QIODevice::ReadOnly));
    const QByteArray antes = diario.readAll();
    diario.close();

    TAmbiente a = AmbienteDeTeste(Relogio, Dialogos, Pasta.path(), Pasta.path());
    a.SemOperador = true;
    {
        // Constructing it alone must not change the journal; Inicia then refuses with
        // OutraInstancia and asks to end.
        TAquisicao segundo(a);
        ASSERT_TRUE(diario.open(QIODevice::ReadOnly));
        EXPECT_EQ(diario.readAll(), antes);
        diario.close();
        segundo.Inicia();
        EXPECT_EQ(segundo.Saida(), TSaida::OutraInstancia);
        EXPECT_TRUE(segundo.FimSolicitado());
    }
    // The folder and this process's ID are named because the first instance runs in this same
    // process.
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Erro na inicialização: Outro programa Zentroq já está usando a pasta "
                                             "de dados %1, processo %2 (")
                                  .arg(QDir::toNativeSeparators(Pasta.path()))
                                  .arg(QCoreApplication::applicationPid())),
              1)
        << Junta(Erros()).toStdString();

    // The first one goes on; once it ends, the folder is free again.
    Entrega(2, QStringLiteral("10:01:00"));
    Ciclos(1);
    Reinicia();
    Entrega(3, QStringLiteral("10:02:00"));
    Ciclos(1);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0), Linha(3, 0)}));
    // Still one such line after Reinicia: the restarted instance was not refused.
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Outro programa Zentroq já está usando a pasta")), 1);
}

TEST_F(Guarda, SemGapCheckQuandoNadaFoiGravado)
{
    // The first fueling ever stored has no earlier ID, so no read-back by ID is made even for ID
    // 500.
    Entrega(500, QStringLiteral("09:00:00"));
    Ciclos(1);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(500, 0)}));
    EXPECT_EQ(Conc->Chamadas.filter(QStringLiteral("FLeRegistro")).size(), 0);
}

// ---- Tag-identified fuelings ----

TEST_F(Guarda, AbastecimentoFidRetidoMantemOFid)
{
    Aquisicao->UsaFid = true;
    Conc->FilaFid << TConcentradorRoteiro::AbastecimentoFid(QStringLiteral("04"), QStringLiteral("08/12/2023"),
                                                            QStringLiteral("10:00:00"), 10.0, 5.0, 50.0, 7,
                                                            QStringLiteral("ABCDEF0123456789"));
    // The log is full, so the tag-identified fueling is held; the restart proves the tag is kept
    // in the journal.
    Lota(Aquisicao->Logs().ArquivoLogDoDia());
    Ciclos(2);
    ASSERT_TRUE(Guardados().isEmpty());
    Reinicia();  // the tag is in the journal, not only in memory
    Libera(Aquisicao->Logs().ArquivoLogDoDia());
    Ciclos(1);
    EXPECT_EQ(Abastecimentos(QStringLiteral("Id, CodFid")),
              (QList<QVariantList>{{7, QStringLiteral("ABCDEF0123456789")}}));
}

TEST_F(Guarda, AbastecimentoFidRelidoPeloIdAvisaQueOFidSePerdeu)
{
    Aquisicao->UsaFid = true;
    Conc->FilaFid << TConcentradorRoteiro::AbastecimentoFid(QStringLiteral("04"), QStringLiteral("08/12/2023"),
                                                            QStringLiteral("10:00:00"), 10.0, 5.0, 50.0, 1,
                                                            QStringLiteral("ABCDEF0123456789"));
    Ciclos(1);
    Guarda_(2, QStringLiteral("10:01:00"));
    Conc->FilaFid << TConcentradorRoteiro::AbastecimentoFid(QStringLiteral("04"), QStringLiteral("08/12/2023"),
                                                            QStringLiteral("10:02:00"), 10.0, 5.0, 50.0, 3,
                                                            QStringLiteral("1111222233334444"));
    Reinicia();
    Ciclos(3);
    // ID 2, read back by ID, is stored with an empty CodFid, while 1 and 3 keep their tags.
    EXPECT_EQ(Abastecimentos(QStringLiteral("Id, CodFid")),
              (QList<QVariantList>{{1, QStringLiteral("ABCDEF0123456789")},
                                   {2, QStringLiteral("")},
                                   {3, QStringLiteral("1111222233334444")}}));
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Abastecimento ID 2 relido do concentrador pelo ID: a identificação "
                                             "(FID) não pôde ser recuperada")),
              1)
        << Junta(Erros()).toStdString();
}

// ---- The list of earlier versions ----

TEST_F(Guarda, ListaDePendentesAntigaPassaParaODiario)
{
    Entrega(1, QStringLiteral("10:00:00"));
    Ciclos(1);
    Guarda_(2, QStringLiteral("10:01:00"));
    QFile f(QDir(Pasta.path()).filePath(QStringLiteral("PendentesZentroq")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# lista\n1;0\n2;-1\n");  // 1 was stored after all
    f.close();
    Reinicia();
    EXPECT_FALSE(f.exists());
    // The restart moves the old list into the journal as two open entries and deletes the file.
    EXPECT_EQ(Aquisicao->Diario().Abertas().size(), 2);
    Ciclos(3);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0)}));
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
    // ID 1 is found already stored and logged as such; ID 2 is read back and stored.
    EXPECT_EQ(Contem(Erros(), QStringLiteral("ID 1, bico 04, 10.000 litros, valor 50.00 já estava gravado")), 1)
        << Junta(Erros()).toStdString();
}

}  // namespace
