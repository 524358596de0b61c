// The quarantine replay on a real station database: a station rule (a
// trigger) refuses one nozzle's fuelings for longer than the retries last,
// the integrator drops it, and the replay stores each quarantined fueling
// once, whatever is run again or cut short.
#include "BancadaAquisicao.h"

#include "AmbienteTeste.h"
#include "Quarentena.h"
#include "TravaDados.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct TQueda {};

QVariantList Linha(qint32 id, int sequencia)
{
    return {id, sequencia};
}

class Reprocesso : public TesteAquisicao {
protected:
    // Nozzle 001 (concentrator code 04) taken out of use by the station's own
    // rule, and no fueling of exactly 66.6 litres anywhere.
    QString SqlInicial() const override
    {
        return QStringLiteral(
            "CREATE EXCEPTION E_BICO 'Bico 001 interditado';\n"
            "CREATE EXCEPTION E_LITROS 'Litragem recusada pelo posto';\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER T_BICO FOR MvAbast BEFORE INSERT POSITION 0 AS BEGIN\n"
            "  IF (NEW.CodBico = '001') THEN EXCEPTION E_BICO;\n"
            "END^\n"
            "CREATE TRIGGER T_LITROS FOR MvAbast BEFORE INSERT POSITION 1 AS BEGIN\n"
            "  IF (NEW.Litragem = 66.6) THEN EXCEPTION E_LITROS;\n"
            "END^\n"
            "SET TERM ; ^\n");
    }

    void Entrega(qint32 id, const QString& bico, const QString& hora, double litros = 10.0)
    {
        const TAbastecimento r = Registro(bico, hora, id, litros);
        Conc->PorId[id] = r;
        Conc->Fila << r;
    }
    // Polling until the concentrator has nothing more and the journal is
    // empty: every refusal confirmed and quarantined.
    void Colhe()
    {
        for (int i = 0; i < 20 && (!Conc->Fila.isEmpty() || !Aquisicao->Diario().Vazio()); ++i) {
            Aquisicao->LeConcentradorTimer();
            // A refusal is quarantined once it has outlasted a passing one.
            if (!Aquisicao->Diario().Vazio())
                Relogio.Avanca(TAquisicao::PrazoRecusa);
        }
        ASSERT_TRUE(Aquisicao->Diario().Vazio());
    }
    // The integrator's mend, with the program stopped.
    void TiraRegraDoBico()
    {
        Aquisicao.reset();
        Banco->Executa(QStringLiteral("drop trigger T_BICO"));
        CriaAquisicao();
    }
    QStringList Quarentena() const
    {
        QFile f(Aquisicao->ArquivoQuarentena());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    void AcrescentaAQuarentena(const QByteArray& linha)
    {
        QFile f(Aquisicao->ArquivoQuarentena());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(linha + "\r\n");
    }
    QList<QVariantList> Guardados() { return Abastecimentos(QStringLiteral("Id, Sequencia")); }

    // Nozzle 04 refused: IDs 1 and 3 quarantined, 2 (nozzle 05) stored.
    void Quarentena13()
    {
        Entrega(1, QStringLiteral("04"), QStringLiteral("10:00:00"));
        Entrega(2, QStringLiteral("05"), QStringLiteral("10:01:00"));
        Entrega(3, QStringLiteral("04"), QStringLiteral("10:02:00"), 12.5);
        Colhe();
        ASSERT_EQ(Guardados(), (QList<QVariantList>{Linha(2, 0)}));
        ASSERT_EQ(Quarentena().size(), 2);
        ASSERT_TRUE(Quarentena()[0].contains(QStringLiteral("Bico 001 interditado"))) << Quarentena()[0].toStdString();
    }
};

TEST_F(Reprocesso, RegraRemovidaGravaCadaUmUmaVezESegundaVezNaoGravaNada)
{
    Quarentena13();
    TiraRegraDoBico();

    const TAquisicao::TReprocesso r = Aquisicao->ReprocessaQuarentena();
    EXPECT_EQ(r.Retomados, 2);
    EXPECT_EQ(r.Gravados, 2);
    EXPECT_EQ(r.EmQuarentena, 0);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0), Linha(3, 0)}));
    EXPECT_EQ(Banco->Valor(QStringLiteral("select Litragem from MvAbast where Id = 3")).toDouble(), 12.5);
    EXPECT_TRUE(Quarentena().isEmpty());
    EXPECT_TRUE(
        Erros().last().contains(QStringLiteral("Reprocessamento da quarentena: abastecimento ID 3, bico 04, "
                                               "12.500 litros, valor 62.50 gravado")))
        << Erros().join('\n').toStdString();

    const TAquisicao::TReprocesso segundo = Aquisicao->ReprocessaQuarentena();
    EXPECT_EQ(segundo.Retomados, 0);
    EXPECT_EQ(segundo.Gravados, 0);
    EXPECT_EQ(segundo.EmQuarentena, 0);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0), Linha(3, 0)}));
}

TEST_F(Reprocesso, AindaRecusadoFicaComONovoMotivoEOsDemaisCampos)
{
    Entrega(1, QStringLiteral("04"), QStringLiteral("10:00:00"));
    Entrega(5, QStringLiteral("04"), QStringLiteral("10:05:00"), 66.6);
    Colhe();
    const QStringList antes = Quarentena();
    ASSERT_EQ(antes.size(), 2);
    TiraRegraDoBico();

    const TAquisicao::TReprocesso r = Aquisicao->ReprocessaQuarentena();
    EXPECT_EQ(r.Retomados, 1);
    EXPECT_EQ(r.Gravados, 1);
    EXPECT_EQ(r.EmQuarentena, 1);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0)}));
    const QStringList depois = Quarentena();
    ASSERT_EQ(depois.size(), 1);
    const QString motivo = QStringLiteral(" | Motivo: ");
    // When it was quarantined, every field and the bytes: all as they were.
    EXPECT_EQ(depois[0].section(motivo, 0, 0), antes[1].section(motivo, 0, 0));
    EXPECT_EQ(depois[0].section(QStringLiteral(" | Registro "), 1),
              antes[1].section(QStringLiteral(" | Registro "), 1));
    EXPECT_TRUE(depois[0].contains(QStringLiteral("Motivo: recusado pelo banco de dados: ")));
    EXPECT_TRUE(depois[0].contains(QStringLiteral("Litragem recusada pelo posto"))) << depois[0].toStdString();
    EXPECT_FALSE(depois[0].contains(QStringLiteral("interditado"))) << depois[0].toStdString();
    ASSERT_EQ(r.Avisos.size(), 1);
    EXPECT_TRUE(
        r.Avisos[0].startsWith(QStringLiteral("abastecimento ID 5, bico 04, 66.600 litros, valor 333.00 "
                                              "continua em quarentena. Motivo: recusado pelo banco")))
        << r.Avisos[0].toStdString();

    // Nothing mended since: the same again, nothing stored.
    const TAquisicao::TReprocesso segundo = Aquisicao->ReprocessaQuarentena();
    EXPECT_EQ(segundo.Gravados, 0);
    EXPECT_EQ(segundo.EmQuarentena, 1);
    EXPECT_EQ(Quarentena(), depois);
}

TEST_F(Reprocesso, LinhaIlegivelFicaComoEstaEEhRelatada)
{
    Quarentena13();
    QString alterada = Quarentena()[1];
    // The record says 12.5 litres; a line that says otherwise is not stored
    // on the strength of its bytes.
    alterada.replace(QStringLiteral("Litros 12.500"), QStringLiteral("Litros 21.500"));
    AcrescentaAQuarentena(alterada.toUtf8());
    AcrescentaAQuarentena(QByteArray("08/12/2023 14:07:00 | ID 9 | Bico 0\xff | cortada"));
    TiraRegraDoBico();

    const TAquisicao::TReprocesso r = Aquisicao->ReprocessaQuarentena();
    EXPECT_EQ(r.Retomados, 2);
    EXPECT_EQ(r.Gravados, 2);
    EXPECT_EQ(r.EmQuarentena, 2);
    QFile f(Aquisicao->ArquivoQuarentena());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              alterada.toUtf8() + "\r\n" + QByteArray("08/12/2023 14:07:00 | ID 9 | Bico 0\xff | cortada\r\n"));
    ASSERT_EQ(r.Avisos.size(), 2);
    EXPECT_TRUE(r.Avisos[0].startsWith(QStringLiteral("linha 3 ilegível (o campo \"Litros 21.500\" não confere")))
        << r.Avisos[0].toStdString();
    EXPECT_TRUE(r.Avisos[1].startsWith(QStringLiteral("linha 4 ilegível (a linha tem 4 campos em vez de 12)")))
        << r.Avisos[1].toStdString();
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0), Linha(3, 0)}));
}

// A kill at each step of the replay: run again, each fueling is stored once.
class ReprocessoQueda : public Reprocesso, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReprocessoQueda, NovaExecucaoGravaCadaUmUmaVez)
{
    Quarentena13();
    TiraRegraDoBico();
    const QString passo = QString::fromLatin1(GetParam());
    AoPasso = [passo](const char* p) {
        if (passo == QLatin1String(p))
            throw TQueda{};
    };
    EXPECT_THROW(Aquisicao->ReprocessaQuarentena(), TQueda);
    AoPasso = nullptr;
    Reinicia();

    const TAquisicao::TReprocesso r = Aquisicao->ReprocessaQuarentena();
    EXPECT_EQ(r.EmQuarentena, 0);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0), Linha(3, 0)}));
    EXPECT_TRUE(Quarentena().isEmpty());
    EXPECT_EQ(Aquisicao->ReprocessaQuarentena().Gravados, 0);
    EXPECT_EQ(Guardados().size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Passos, ReprocessoQueda, ::testing::Values("gravado", "confirmado", "concluido"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(Reprocesso, FuelingGuardadoDuasVezesNaQuarentenaGravadoUmaVez)
{
    Quarentena13();
    // A crash between the quarantine's line and the journal's mark writes
    // the same fueling twice.
    AcrescentaAQuarentena(Quarentena()[0].toUtf8());
    TiraRegraDoBico();

    const TAquisicao::TReprocesso r = Aquisicao->ReprocessaQuarentena();
    EXPECT_EQ(r.Retomados, 3);
    EXPECT_EQ(r.Gravados, 2);
    EXPECT_EQ(r.EmQuarentena, 0);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0), Linha(3, 0)}));
}

// A stop request (SIGTERM, Ctrl+C) between two fuelings: what was stored
// leaves the quarantine, the rest stays for the next run.
TEST_F(Reprocesso, ParadaEntreDoisAbastecimentosDeixaORestoParaAProxima)
{
    Quarentena13();
    TiraRegraDoBico();
    int perguntas = 0;
    const TAquisicao::TReprocesso r = Aquisicao->ReprocessaQuarentena([&perguntas] { return ++perguntas > 1; });
    EXPECT_EQ(r.Gravados, 1);
    EXPECT_EQ(r.EmQuarentena, 1);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0)}));
    ASSERT_EQ(Quarentena().size(), 1);
    EXPECT_TRUE(Quarentena()[0].contains(QStringLiteral("| ID 3 |")));

    EXPECT_EQ(Aquisicao->ReprocessaQuarentena().Gravados, 1);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(2, 0), Linha(3, 0)}));
}

// Replayed long after, its ID may be taken by a newer fueling under the
// current sequence: storing it would look like a numbering restart and move
// the sequence of every fueling after it.
TEST_F(Reprocesso, IdJaUsadoPorOutroNaSequenciaFicaSemMudarASequencia)
{
    Entrega(1, QStringLiteral("04"), QStringLiteral("10:00:00"));
    Colhe();
    Entrega(1, QStringLiteral("05"), QStringLiteral("11:00:00"), 30.0);
    Colhe();
    ASSERT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0)}));
    TiraRegraDoBico();

    const TAquisicao::TReprocesso r = Aquisicao->ReprocessaQuarentena();
    EXPECT_EQ(r.Gravados, 0);
    EXPECT_EQ(r.EmQuarentena, 1);
    EXPECT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0)}));
    EXPECT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), 0);
    ASSERT_EQ(Quarentena().size(), 1);
    EXPECT_TRUE(Quarentena()[0].contains(QStringLiteral("Motivo: o ID 1 já está gravado na Sequencia 0 com outro")))
        << Quarentena()[0].toStdString();
}

// A 9999 out of the quarantine was handed over before the numbering wrapped:
// storing it now must not move the sequence on a second time.
TEST_F(Reprocesso, Id9999DaQuarentenaNaoAvancaASequencia)
{
    Entrega(1, QStringLiteral("05"), QStringLiteral("08:00:00"));
    Colhe();
    Entrega(9999, QStringLiteral("04"), QStringLiteral("10:00:00"));
    Entrega(1, QStringLiteral("05"), QStringLiteral("10:01:00"), 20.0);
    Colhe();
    ASSERT_EQ(Guardados(), (QList<QVariantList>{Linha(1, 0), Linha(1, 1)}));
    ASSERT_EQ(Quarentena().size(), 1);
    TiraRegraDoBico();

    const TAquisicao::TReprocesso r = Aquisicao->ReprocessaQuarentena();
    EXPECT_EQ(r.Gravados, 1);
    EXPECT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), 1);
    Entrega(2, QStringLiteral("05"), QStringLiteral("10:02:00"));
    Colhe();
    EXPECT_TRUE(Guardados().contains(Linha(2, 1))) << Erros().join(QLatin1Char('\n')).toStdString();
}

TEST_F(Reprocesso, PastaDeDadosEmUsoRecusaNomeandoQuemUsa)
{
    Quarentena13();
    // A second program on the same data folder while this one runs.
    TAquisicao outro(AmbienteDeTeste(Relogio, Dialogos, Pasta.path(), Pasta.path()));
    QString erro;
    EXPECT_EQ(outro.IniciaReprocesso(erro), TSaida::OutraInstancia);
    EXPECT_TRUE(erro.contains(QStringLiteral("processo %1 (").arg(::getpid()))) << erro.toStdString();
    EXPECT_TRUE(erro.contains(TTravaDados::Arquivo(Pasta.path()))) << erro.toStdString();
    EXPECT_EQ(Quarentena().size(), 2);
}

}  // namespace
