// A database server that goes away in the middle of traffic and comes back:
// the failed fueling stays in the journal, nothing more is taken from the
// concentrator while the server is away, and once a tick connects again the
// fueling is stored exactly once.
#include "AmbienteTeste.h"
#include "ConcentradorRoteiro.h"
#include "Conexao.h"
#include "Consulta.h"
#include "DialogosRoteiro.h"
#include "Erro.h"
#include "Formatos.h"
#include "ArquivosLog.h"
#include "FaceTeste.h"
#include "Aquisicao.h"
#include "Diario.h"
#include "Relogio.h"
#include "Servidor.h"
#include "Transacao.h"

#include <QFile>
#include <QHash>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class Queda : public ::testing::Test {
protected:
    void SetUp() override
    {
        try {
            Servidor = std::make_unique<TServidorBanco>();
            Arquivo = Servidor->CriaBancoDemo(QStringLiteral("bralvex.fdb"));
            Servidor->Inicia();
        } catch (const EErro& e) {
            FAIL() << "Servidor de banco de dados indisponível: " << e.what();
        }
        ASSERT_TRUE(Pasta.isValid());
        Conc->PorId.clear();
    }

    void TearDown() override
    {
        FechaJanela();
        Verificacao.reset();
        if (Servidor)
            Servidor->Para();
    }

    void Configura(TConexao& c) const
    {
        c.Params.Define(QStringLiteral("DataBase"), Servidor->Endereco(Arquivo));
        c.Params.Define(QStringLiteral("User_Name"), TServidorBanco::Usuario());
        c.Params.Define(QStringLiteral("Password"), Servidor->Senha());
    }

    // The window as start-up leaves it, on the same program folder every
    // time, so a second call is a restart of the program.
    // The program ends; the concentrator keeps its fuelings.
    void FechaJanela()
    {
        if (Conc != &Inicial) {
            Inicial.PorId = Conc->PorId;
            Inicial.Fila = Conc->Fila;
            Inicial.Status = Conc->Status;
            Conc = &Inicial;
        }
        Aquisicao.reset();
    }

    void CriaJanela()
    {
        FechaJanela();
        TAmbiente a = AmbienteDeTeste(Relogio, Dialogos, Pasta.path(), Pasta.path());
        a.Face = &Face;
        a.SemRespostaBancoMs = SemRespostaMs;
        Aquisicao = std::make_unique<TAquisicao>(a);
        Configura(*Aquisicao->CnBralvex);
        Aquisicao->CnBralvex->Abre();
        Aquisicao->AbreParametros();
        auto c = std::make_unique<TConcentradorRoteiro>();
        c->PorId = Inicial.PorId;
        c->Fila = Inicial.Fila;
        c->Status = Inicial.Status;
        Conc = c.get();
        Aquisicao->Concentrador = std::move(c);
    }

    // Read through a connection of the test's own, opened afresh.
    QList<qint32> Armazenados(const QString& onde = QString())
    {
        Verificacao = std::make_unique<TConexao>();
        Configura(*Verificacao);
        TConsulta q;
        q.DefineConexao(Verificacao.get());
        q.DefineSql(QStringLiteral("select Id from MvAbast %1 order by Sequencia, Id").arg(onde));
        q.Abre();
        QList<qint32> ids;
        for (q.Primeiro(); !q.Eof(); q.Proximo()) ids << q.Campo(QStringLiteral("ID")).toInt();
        return ids;
    }

    QStringList Erros() const
    {
        QFile f(Aquisicao->Logs().ArquivoErro());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const int prefixo = int(Aquisicao->Logs().LinhaErro(QString()).size());
        QStringList mensagens;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            mensagens << l.mid(prefixo);
        return mensagens;
    }

    QString ArquivoPendentes() const { return Pasta.filePath(QStringLiteral("PendentesZentroq")); }

    // A fueling on nozzle 001 (concentrator code 004) that the concentrator
    // also keeps by its ID. Its totalizer follows the one made before, as a
    // pump's does, and stays with its ID when it is handed over again.
    TAbastecimento Abastecimento(qint32 id, const QString& hora)
    {
        if (!Encerrantes.contains(id))
            Encerrantes.insert(id, 1000.0 + 10.0 * (Encerrantes.size() + 1));
        const TAbastecimento r = TConcentradorRoteiro::Abastecimento(QStringLiteral("04"), QStringLiteral("08/12/2023"),
                                                                     hora, 10.0, 5.0, 50.0, id, Encerrantes.value(id));
        Conc->PorId[id] = r;
        return r;
    }
    QHash<qint32, double> Encerrantes;

    std::unique_ptr<TServidorBanco> Servidor;
    int SemRespostaMs = 0;
    QString Arquivo;
    QTemporaryDir Pasta;
    TRelogioFixo Relogio{QDateTime(QDate(2023, 12, 8), QTime(14, 5, 33))};
    TDialogosRoteiro Dialogos;
    QStringList CaixasErro;
    TFaceTeste Face{&Dialogos, [this](const QString& m) { CaixasErro << m; }};
    std::unique_ptr<TAquisicao> Aquisicao;
    std::unique_ptr<TConexao> Verificacao;
    TConcentradorRoteiro Inicial;
    TConcentradorRoteiro* Conc = &Inicial;
};

int Contem(const QStringList& linhas, const QString& trecho)
{
    int n = 0;
    for (const QString& l : linhas) n += l.contains(trecho) ? 1 : 0;
    return n;
}

TEST_F(Queda, AbastecimentoQueFalhouComServidorForaFicaNoDiarioEEGravadoUmaVez)
{
    Conc->Fila << Abastecimento(1, QStringLiteral("10:00:00")) << Abastecimento(2, QStringLiteral("10:01:00"))
               << Abastecimento(3, QStringLiteral("10:02:00"));
    CriaJanela();
    Aquisicao->LeConcentradorTimer();
    ASSERT_EQ(Armazenados(), QList<qint32>{1});

    Servidor->Para();
    Aquisicao->LeConcentradorTimer();  // takes ID 2, which cannot be stored

    // The intake's own error path, as before.
    ASSERT_EQ(Dialogos.Mostrados.size(), 1);
    const QChar cr(13);
    const QString dialogo = Dialogos.Mostrados[0].Texto;
    EXPECT_TRUE(dialogo.startsWith(QStringLiteral("Ocorreu um erro ao realizar a leitura do abastecimento:") + cr))
        << dialogo.toStdString();
    EXPECT_TRUE(
        dialogo.endsWith(cr + QStringLiteral("Feche o sistema de conexão com o concentrador e o reinicie novamente!")));
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Erro ao ler abastecimento: Erro ao tentar gravar o abastecimento ")), 1);
    // And on top of it: kept, on disk.
    ASSERT_EQ(Aquisicao->Diario().Abertas().size(), 1);
    EXPECT_EQ(Aquisicao->Diario().Abertas()[0].Id, 2);
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Abastecimento ID 2, bico 04, 10.000 litros, valor 50.00 retido no diário "
                                             "(banco de dados inacessível)")),
              1)
        << Erros().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Aquisicao->TextoSaude(), QStringLiteral("1 abastecimento(s) retido(s): banco de dados inacessível"))
        << Aquisicao->TextoSaude().toStdString();

    // While the server is away no tick takes a fueling, shows a dialog or
    // opens an error box (status publishing is on in the demo station).
    for (int i = 0; i < 3; ++i) Aquisicao->LeConcentradorTimer();
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 2);
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_TRUE(CaixasErro.isEmpty()) << CaixasErro.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Tentativa de reconexão ao banco de dados falhou")), 1);
    EXPECT_TRUE(Aquisicao->LeConcentrador->isActive());

    Relogio.Avanca(10);
    Servidor->Inicia();
    Aquisicao->LeConcentradorTimer();  // reconnects and stores ID 2 from the journal
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 2);
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
    EXPECT_EQ(Armazenados(), (QList<qint32>{1, 2}));
    const QStringList erros = Erros();
    EXPECT_EQ(Contem(erros, QStringLiteral("Conexão com o banco de dados restabelecida após 4 tentativa(s)")), 1)
        << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Contem(erros, QStringLiteral("Gravação de abastecimentos retomada (banco de dados inacessível)")), 1);

    Aquisicao->LeConcentradorTimer();  // normal polling again
    Aquisicao->LeConcentradorTimer();
    // The scripted concentrator reports no status position: a silence that
    // began before the retention and shows once the retention is over.
    EXPECT_EQ(Aquisicao->TextoSaude(), QStringLiteral("Concentrador sem resposta desde 14:05:33"))
        << Aquisicao->TextoSaude().toStdString();
    EXPECT_EQ(Armazenados(), (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 4);
    EXPECT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_TRUE(CaixasErro.isEmpty());
}

TEST_F(Queda, ServidorPerdidoEmRepousoParaDeTirarAbastecimentosSemCaixaDeErro)
{
    Conc->Status = QStringLiteral("LLLLLLLL");
    CriaJanela();
    Servidor->Para();
    Aquisicao->LeConcentradorTimer();  // nothing waiting; status publishing finds the server gone
    Conc->Fila << Abastecimento(4, QStringLiteral("11:00:00"));
    Aquisicao->LeConcentradorTimer();
    Aquisicao->LeConcentradorTimer();
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 1);
    EXPECT_TRUE(CaixasErro.isEmpty()) << CaixasErro.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
    EXPECT_TRUE(Aquisicao->Diario().Vazio());

    Servidor->Inicia();
    Aquisicao->LeConcentradorTimer();
    EXPECT_EQ(Armazenados(), QList<qint32>{4});
    EXPECT_TRUE(CaixasErro.isEmpty());
}

TEST_F(Queda, RetidoSobreviveAoReinicioEOJaGravadoNaoEGravadoDeNovo)
{
    Conc->Fila << Abastecimento(9999, QStringLiteral("09:00:00"));
    CriaJanela();
    Aquisicao->LeConcentradorTimer();  // ID 9999 stored with sequence 0; the sequence becomes 1
    ASSERT_EQ(Armazenados(QStringLiteral("where Sequencia = 0")), QList<qint32>{9999});

    Servidor->Para();
    Conc->Fila << Abastecimento(7, QStringLiteral("09:05:00"));
    Aquisicao->LeConcentradorTimer();  // ID 7 kept; it never reached the insert
    ASSERT_EQ(Aquisicao->Diario().Abertas().size(), 1);

    // The list of an earlier version, naming a fueling that was stored after
    // all, is taken over at the restart.
    FechaJanela();
    QFile f(ArquivoPendentes());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("9999;0\n");
    f.close();

    Servidor->Inicia();
    CriaJanela();
    EXPECT_FALSE(QFile::exists(ArquivoPendentes()));
    ASSERT_EQ(Aquisicao->Diario().Abertas().size(), 2);

    for (int i = 0; i < 3; ++i) Aquisicao->LeConcentradorTimer();
    EXPECT_EQ(Conc->Conta(QStringLiteral("FLeRegistro 7")), 0);
    EXPECT_EQ(Armazenados(QStringLiteral("where Sequencia = 0")), QList<qint32>{9999});
    EXPECT_EQ(Armazenados(QStringLiteral("where Sequencia = 1")), QList<qint32>{7});
    EXPECT_EQ(Contem(Erros(), QStringLiteral("ID 9999, bico 04, 10.000 litros, valor 50.00 já estava gravado")), 1)
        << Erros().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
    EXPECT_EQ(Conc->Conta(QStringLiteral("GetLeAbastecimento")), 1);  // the third tick polls again
}

// A server stopped with SIGSTOP (a hung machine) leaves a client call
// blocked with no time-out. The tick waits for it in bounded steps: after
// the bound the error log and the health say so, and a stop request gives
// the call up; the fueling stays in the journal.
TEST_F(Queda, ServidorCongeladoEDitoEUmPedidoDeParadaAbandonaAChamada)
{
    Conc->Fila << Abastecimento(1, QStringLiteral("10:00:00")) << Abastecimento(2, QStringLiteral("10:01:00"));
    SemRespostaMs = 300;
    CriaJanela();
    Aquisicao->LeConcentradorTimer();
    ASSERT_EQ(Armazenados(), QList<qint32>{1});
    Verificacao.reset();  // its own attachment must not wait for the frozen server

    Face.Limpa();
    const QStringList& saudes = Face.Saudes;
    int passos = 0;
    QObject::connect(Aquisicao.get(), &TAquisicao::AguardandoServidor, [&] {
        // The stop comes a while after the server was told not to answer.
        if (!saudes.isEmpty() && ++passos == 4)
            Aquisicao->Encerra();
    });
    Servidor->Congela();
    Aquisicao->LeConcentradorTimer();  // waits in the intake until the stop
    ASSERT_EQ(passos, 4);
    ASSERT_FALSE(saudes.isEmpty());
    EXPECT_EQ(saudes[0], QStringLiteral("O servidor do banco de dados não responde desde 14:05:32"));
    const QStringList erros = Erros();
    EXPECT_EQ(Contem(erros, QStringLiteral("Sem resposta há 0 s: o servidor do banco de dados não responde (desde "
                                           "14:05:32); o programa segue à espera e atende a um pedido de parada")),
              1)
        << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Contem(erros, QStringLiteral("Pedido de parada com uma chamada ao banco de dados à espera há ")), 1);
    EXPECT_TRUE(Aquisicao->CnBralvex->Perdida());
    EXPECT_FALSE(Aquisicao->CnBralvex->Ocupada());
    // The fueling handed over is kept, and the given-up call says why.
    ASSERT_EQ(Aquisicao->Diario().Abertas().size(), 1);
    EXPECT_EQ(Aquisicao->Diario().Abertas()[0].Id, 2);
    EXPECT_GE(Contem(erros, QStringLiteral("o servidor do banco de dados não responde (a chamada foi abandonada "
                                           "porque o programa está terminando)")),
              1)
        << erros.join(QLatin1Char('\n')).toStdString();

    // A restart with the server back stores it, once.
    FechaJanela();
    Servidor->Descongela();
    CriaJanela();
    Aquisicao->LeConcentradorTimer();
    Aquisicao->LeConcentradorTimer();
    EXPECT_EQ(Armazenados(), (QList<qint32>{1, 2}));
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
}

// A server that answers again after the bound: the call ends as usual, the
// error log says so and the health is clear again. Meanwhile a tick that
// comes (as a form's wait would let it) returns at once.
TEST_F(Queda, ServidorQueVoltaAResponderDepoisDoLimiteTerminaAChamada)
{
    Conc->Fila << Abastecimento(1, QStringLiteral("10:00:00")) << Abastecimento(2, QStringLiteral("10:01:00"));
    Conc->Status = QStringLiteral("LLLLLLLL");
    SemRespostaMs = 300;
    CriaJanela();
    Aquisicao->LeConcentradorTimer();
    Verificacao.reset();

    Face.Limpa();
    const QStringList& saudes = Face.Saudes;
    int passos = 0;
    int leiturasDentro = -1;
    QObject::connect(Aquisicao.get(), &TAquisicao::AguardandoServidor, [&] {
        if (++passos == 1) {
            const int antes = Conc->Conta(QStringLiteral("GetLeAbastecimento"));
            Aquisicao->LeConcentradorTimer();
            leiturasDentro = Conc->Conta(QStringLiteral("GetLeAbastecimento")) - antes;
        }
        if (!saudes.isEmpty() && saudes.size() == 1)
            Servidor->Descongela();
    });
    Servidor->Congela();
    Aquisicao->LeConcentradorTimer();
    EXPECT_EQ(leiturasDentro, 0);
    EXPECT_EQ(saudes,
              (QStringList{QStringLiteral("O servidor do banco de dados não responde desde 14:05:32"), QString()}));
    EXPECT_EQ(Aquisicao->TextoSaude(), QString());
    EXPECT_EQ(Contem(Erros(), QStringLiteral("O servidor do banco de dados voltou a responder depois de ")), 1)
        << Erros().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Aquisicao->CnBralvex->Perdida());
    EXPECT_TRUE(Aquisicao->Diario().Vazio());
    EXPECT_EQ(Armazenados(), (QList<qint32>{1, 2}));
    EXPECT_TRUE(CaixasErro.isEmpty()) << CaixasErro.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
}

}  // namespace

// The service's status line through the states a station goes through,
// step by step on one program: what each step leaves it saying.
// While the connection was away another station program stored a sale of
// the nozzle (typed in by hand): after the reconnection the totalizers are
// read again, so the next sale follows that one and is no break.
TEST_F(Queda, ReconexaoLeDeNovoOsUltimosEncerrantes)
{
    Conc->Status = QStringLiteral("LLLLLLLL");
    CriaJanela();
    Conc->Fila << Abastecimento(1, QStringLiteral("10:00:00"));  // totalizer 1010
    Aquisicao->LeConcentradorTimer();
    ASSERT_EQ(Armazenados(), QList<qint32>{1});
    Servidor->Para();
    Aquisicao->LeConcentradorTimer();
    Servidor->Inicia();
    Verificacao = std::make_unique<TConexao>();
    Configura(*Verificacao);
    TConsulta outro;
    outro.DefineConexao(Verificacao.get());
    outro.DefineSql(
        QStringLiteral("insert into MvAbast (Data, Hora, CodBico, Id, Sequencia, Litragem, EncerranteFinal) "
                       "values ('2023-12-08', '10:01:00', '001', 2, 0, 10, 1020)"));
    outro.Executa();
    Verificacao.reset();

    Abastecimento(2, QStringLiteral("10:01:00"));
    Conc->Fila << Abastecimento(3, QStringLiteral("10:02:00"));  // totalizer 1030
    for (int i = 0; i < 3; ++i) Aquisicao->LeConcentradorTimer();
    EXPECT_EQ(Armazenados(), (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(Contem(Erros(), QStringLiteral("Conexão com o banco de dados restabelecida")), 1);
    EXPECT_EQ(Contem(Erros(), QStringLiteral("encerrante")), 0) << Erros().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Aquisicao->QuebrasEncerranteHoje(), 0);
}

TEST_F(Queda, SituacaoDizOUltimoGravadoEDesdeQuandoEPorqueFaltaOBanco)
{
    Conc->Status = QStringLiteral("LLLLLLLL");
    CriaJanela();
    Face.Limpa();
    QStringList& avisadas = Face.Situacoes;
    struct Passo {
        const char* Nome;
        std::function<void()> Faz;
        QString Esperado;  // a trailing "…" : only the start is fixed
    };
    const QString lendo = QStringLiteral("Lendo abastecimentos do concentrador");
    const Passo passos[] = {
        {"nada gravado ainda", [] {}, lendo},
        {"abastecimento gravado", [this] { Conc->Fila << Abastecimento(1, QStringLiteral("10:00:00")); },
         lendo + QStringLiteral("; último: ID 1 às 10:00:00")},
        {"outro abastecimento", [this] { Conc->Fila << Abastecimento(2, QStringLiteral("10:01:07")); },
         lendo + QStringLiteral("; último: ID 2 às 10:01:07")},
        {"servidor parado",
         [this] {
             Relogio.Avanca(60);
             Servidor->Para();
         },
         QStringLiteral("Sem conexão com o banco de dados desde 14:06:33: …")},
        {"ainda parado, mais tarde", [this] { Relogio.Avanca(60); },
         QStringLiteral("Sem conexão com o banco de dados desde 14:06:33: …")},
        {"servidor de volta", [this] { Servidor->Inicia(); }, lendo + QStringLiteral("; último: ID 2 às 10:01:07")},
        // Silent only once its reads have gone unanswered for a while and
        // several times in a row; since the first of them.
        {"concentrador mudo",
         [this] {
             Conc->Status.clear();
             Aquisicao->LeConcentradorTimer();
             Relogio.Avanca(5);
         },
         QStringLiteral("Concentrador sem resposta desde 14:07:33")},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.Nome);
        p.Faz();
        Aquisicao->LeConcentradorTimer();
        Aquisicao->LeConcentradorTimer();
        const QString s = Aquisicao->TextoSituacao();
        if (p.Esperado.endsWith(QChar(0x2026))) {
            const QString inicio = p.Esperado.chopped(1);
            EXPECT_TRUE(s.startsWith(inicio) && s.size() > inicio.size() + 3) << s.toStdString();
            // One line: the server's multi-line message is joined.
            EXPECT_FALSE(s.contains(QChar('\n')) || s.contains(QChar('\r'))) << s.toStdString();
        } else {
            EXPECT_EQ(s, p.Esperado) << s.toStdString();
        }
        ASSERT_FALSE(avisadas.isEmpty());
        EXPECT_EQ(avisadas.last(), s);
    }
    // Told once per change, not once per tick.
    for (qsizetype i = 1; i < avisadas.size(); ++i)
        EXPECT_NE(avisadas[i], avisadas[i - 1]) << avisadas.join(QChar('|')).toStdString();
    EXPECT_TRUE(CaixasErro.isEmpty()) << CaixasErro.join(QLatin1Char('|')).toStdString();
}
