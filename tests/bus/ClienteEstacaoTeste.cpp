// The window's side of the bus against a stand-in service: every activity
// line once and in order whatever signal is lost, notices once, operations
// with the service's texts and errors, a reply lost with the service asked
// again under the same ID, and systemd's word on a service about to start.
#include "BarramentoPrivado.h"
#include "ClienteEstacao.h"
#include "Erro.h"
#include "EstacaoFalsa.h"
#include "OperacoesRemotas.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTest>
#include <QTimer>

#include <memory>
#include <thread>
#include <pwd.h>
#include <unistd.h>

namespace {
// Two day keys that the fake service files its lines under. The first test turns over from Dia1 to
// Dia2.
const QString Dia1 = QStringLiteral("13122026");
const QString Dia2 = QStringLiteral("14122026");

// Each test gets a private bus whose policy admits the test user and a fake systemd. The client's
// four signals are collected into linhas, avisos, estado and saidas.
struct Cliente : ::testing::Test {
    void SetUp() override
    {
        RegistraTiposBarramento();
        bus = std::make_unique<TBarramentoPrivado>(TBarramentoPrivado::PoliticaDoUsuarioDoTeste()
                                                   + PoliticaSystemdFalso());
        cliente = std::make_unique<TClienteEstacao>(bus->Conecta(QStringLiteral("cliente")), Ligacoes());
        QObject::connect(cliente.get(), &TClienteEstacao::LinhaNova, [this](const QString& l) { linhas << l; });
        QObject::connect(cliente.get(), &TClienteEstacao::AvisoNovo, [this](const QString& a) { avisos << a; });
        QObject::connect(cliente.get(), &TClienteEstacao::EstadoNovo, [this](const QVariantMap& e) { estado = e; });
        QObject::connect(cliente.get(), &TClienteEstacao::ServicoDesanexado, [this] { ++saidas; });
    }
    void TearDown() override
    {
        // The objects are destroyed first, then the connections they were built on are dropped.
        cliente.reset();
        falsa.reset();
        TBarramentoPrivado::Desconecta(QStringLiteral("cliente"));
        TBarramentoPrivado::Desconecta(servico);
    }
    // Subclasses override this to give the client other settings. By default it gets a default
    // TLigacoesCliente.
    virtual TLigacoesCliente Ligacoes() { return {}; }
    // The service (again), on a connection of its own: a restart is a new one.
    TEstacaoFalsa& Sobe()
    {
        // Each start uses a new connection name (servico1, servico2, ...), so a restarted service
        // is a new peer on the bus.
        servico = QStringLiteral("servico%1").arg(++servicos);
        falsa = std::make_unique<TEstacaoFalsa>(bus->Conecta(servico));
        return *falsa;
    }
    // The service's process ends: its connection drops with the name.
    void Cai()
    {
        falsa.reset();
        TBarramentoPrivado::Desconecta(servico);
        // Later steps begin only once the client itself has seen the service go.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !cliente->Anexado(); }, 10000));
    }
    // Waits up to 10 s with the event loop running, so bus replies and timers go on being handled.
    bool Espera(const std::function<bool()>& condicao) { return QTest::qWaitFor(condicao, 10000); }

    std::unique_ptr<TBarramentoPrivado> bus;
    std::unique_ptr<TEstacaoFalsa> falsa;
    std::unique_ptr<TClienteEstacao> cliente;
    QString servico;
    int servicos = 0;
    QStringList linhas;
    QStringList avisos;
    QVariantMap estado;
    int saidas = 0;
};

TEST_F(Cliente, CadaLinhaUmaVezEmOrdemMesmoComSinalPerdidoReinicioEViradaDoDia)
{
    TEstacaoFalsa& f = Sobe();
    f.Hoje = Dia1;
    f.Linhas[Dia1] = {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")};
    cliente->Acompanha();
    ASSERT_TRUE(cliente->Anexado());
    // The three lines already written arrive when the client first attaches, before any signal is
    // sent.
    ASSERT_TRUE(Espera([this] { return linhas.size() == 3; }));
    EXPECT_EQ(estado.value(QStringLiteral("Status")).toString(), QStringLiteral("Procurando..."));

    f.Linha(Dia1, QStringLiteral("a4"));
    // a6's signal comes, but a5's does not; six lines in order are still required.
    f.Linha(Dia1, QStringLiteral("a5"), true);  // its signal never arrives
    f.Linha(Dia1, QStringLiteral("a6"));
    ASSERT_TRUE(Espera([this] { return linhas.size() == 6; })) << qPrintable(linhas.join(' '));

    // The service restarts: lines written meanwhile come from where it was.
    Cai();
    TEstacaoFalsa& g = Sobe();
    g.Hoje = Dia1;
    // The restarted service holds the six lines already seen plus a7. Seven in total means none of
    // the six is delivered twice.
    g.Linhas[Dia1] = linhas + QStringList{QStringLiteral("a7")};
    ASSERT_TRUE(Espera([this] { return linhas.size() == 7; })) << qPrintable(linhas.join(' '));

    // Midnight: the old day's last line was never signalled, the new day's first is.
    g.Linha(Dia1, QStringLiteral("a8"), true);
    g.Hoje = Dia2;
    g.Linha(Dia2, QStringLiteral("b1"));
    g.Linha(Dia2, QStringLiteral("b2"));
    // a8 was written on Dia1 with no signal before the day turned, yet it must still come ahead of
    // b1.
    ASSERT_TRUE(Espera([this] { return linhas.size() == 10; })) << qPrintable(linhas.join(' '));
    // A short extra wait, so a late duplicate would still show up in the exact comparison below.
    QTest::qWait(100);
    EXPECT_EQ(linhas, QStringList({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "b1", "b2"}));
    EXPECT_EQ(cliente->Dia(), Dia2);
    // One Cai, so exactly one ServicoDesanexado.
    EXPECT_EQ(saidas, 1);
}

TEST_F(Cliente, AvisoRepetidoPassaUmaVezAteOServicoVoltar)
{
    TEstacaoFalsa& f = Sobe();
    cliente->Acompanha();
    f.Avisa(QStringLiteral("O banco não respondeu: tentando de novo (resposta: Sim)"));
    f.Avisa(QStringLiteral("O banco não respondeu: tentando de novo (resposta: Sim)"));
    f.Avisa(QStringLiteral("outro"));
    ASSERT_TRUE(Espera([this] { return avisos.size() == 2; }));
    // An extra wait, so a late repeat of the first notice would make the count 3.
    QTest::qWait(100);
    EXPECT_EQ(avisos.size(), 2);
    Cai();
    // After the restart the same "outro" passes again, so the memory of notices already seen is
    // cleared when the service returns.
    Sobe().Avisa(QStringLiteral("outro"));
    ASSERT_TRUE(Espera([this] { return avisos.size() == 3; }));
}

TEST_F(Cliente, OperacoesLevamRegistrosETrazemOsTextosDoServico)
{
    TEstacaoFalsa& f = Sobe();
    cliente->Acompanha();
    f.Bicos = {{QStringLiteral("01"), QStringLiteral("GASOLINA"), QStringLiteral("1"), 5.899, 0}};
    f.ResultadoPrecos.Avisos = {QStringLiteral("Erro ao atualizar o preco na Bomba: 1")};
    f.ResultadoPrecos.Processadas = 1;
    f.ResultadoEncerrantes.ControleTurno = QStringLiteral("77");
    f.ResultadoEncerrantes.Mensagens = {QStringLiteral("Encerrantes gravados")};
    f.ProgressoEncerrantes = {QStringLiteral("Gravando bico 01"), QStringLiteral("Gravando bico 02")};
    f.Bloqueios = {TBloqueio::Bloquear};
    // Each operation becomes one call to the fake, which records its ID and arguments in Chamadas.
    const TOperacoesRemotas op(*cliente);

    EXPECT_EQ(op.BicosDoConcentrador().value(0).Descricao, QStringLiteral("GASOLINA"));
    QList<TResultadoPrecos> antes;
    const TResultadoPrecos r = op.AlteraPrecos({{QStringLiteral("01"), QStringLiteral("1"), QStringLiteral("6,099")}},
                                               true, [&antes](const TResultadoPrecos& x) { antes << x; });
    EXPECT_EQ(r.Avisos, f.ResultadoPrecos.Avisos);
    ASSERT_EQ(antes.size(), 1);
    // The two calls are BicosDoConcentrador and then AlteraPrecos. Index 1 holds the price list
    // and the bool that was passed as true.
    ASSERT_EQ(f.Chamadas.size(), 2);
    const TListaMapas precos = qvariant_cast<TListaMapas>(f.Chamadas[1].Argumentos[0]);
    EXPECT_EQ(PrecoDoMapa(precos.value(0)).Preco, QStringLiteral("6,099"));
    EXPECT_TRUE(f.Chamadas[1].Argumentos[1].toBool());

    EXPECT_EQ(op.LeBloqueios(f.Bicos), f.Bloqueios);
    op.AplicaBloqueios(f.Bicos, {TBloqueio::Liberar});
    // Liberar reaches the service as the integer 0.
    EXPECT_EQ(f.Chamadas.last().Argumentos[1].value<QList<int>>(), QList<int>{0});

    QStringList progresso;
    const TResultadoEncerrantes e = op.GravaEncerrantes(
        {{QStringLiteral("01"), QStringLiteral("1,000"), QStringLiteral("2,000"), QStringLiteral("1,000")}},
        [&progresso](const QString& t) { progresso << t; });
    EXPECT_EQ(e.ControleTurno, QStringLiteral("77"));
    // The progress texts reach the callback in the fake's order.
    EXPECT_EQ(progresso, f.ProgressoEncerrantes);

    EXPECT_EQ(op.CapturaAbastecimento(QStringLiteral("123")), f.RespostaCaptura);
    EXPECT_EQ(f.Chamadas.last().Argumentos[0].toString(), QStringLiteral("123"));

    // Every call its own operation ID.
    QStringList ids;
    for (const auto& c : f.Chamadas) ids << c.Operacao;
    ids.removeDuplicates();
    // If no IDs were removed as duplicates, then each call had an ID of its own.
    EXPECT_EQ(ids.size(), f.Chamadas.size());

    // The fake fails its next call with this text, and the client must raise EErro carrying it
    // unchanged.
    f.ErroProximo = QStringLiteral("Erro ao gravar as informações no banco: recusado");
    try {
        op.CapturaAbastecimento(QStringLiteral("5"));
        ADD_FAILURE() << "sem erro";
    } catch (const EErro& erro) {
        EXPECT_EQ(erro.Mensagem(), QStringLiteral("Erro ao gravar as informações no banco: recusado"));
    }
}

TEST_F(Cliente, RespostaPerdidaComOServicoVaiDeNovoComOMesmoIdQuandoEleVolta)
{
    TEstacaoFalsa& f = Sobe();
    cliente->Acompanha();
    // The next call gets no reply. 300 ms into the wait the timer kills the service and starts a
    // new one.
    f.SemRespostaProxima = true;
    // The service dies under the call and comes back a moment later.
    QTimer::singleShot(300, [this] {
        Cai();
        Sobe();
    });
    // The call waits with the event loop running, so the timer fires during it. The answer comes
    // from the new fake, which received the operation once.
    const QString r = TOperacoesRemotas(*cliente).CapturaAbastecimento(QStringLiteral("42"));
    EXPECT_EQ(r, falsa->RespostaCaptura);
    ASSERT_EQ(falsa->OperacoesRecebidas.size(), 1);
    ASSERT_EQ(falsa->Chamadas.size(), 1);
    EXPECT_EQ(falsa->Chamadas[0].Argumentos[0].toString(), QStringLiteral("42"));
}

// EsperaVoltaMs bounds the wait for a vanished service to return. FimPedido tells the client that
// a stop was asked for.
struct ClienteSemVolta : Cliente {
    TLigacoesCliente Ligacoes() override
    {
        TLigacoesCliente l;
        l.EsperaVoltaMs = 500;
        l.FimPedido = [this] { return fim; };
        return l;
    }
    bool fim = false;
};

TEST_F(ClienteSemVolta, ServicoQueNaoVoltaOuPedidoDeFimEncerramAEsperaComErroClaro)
{
    TEstacaoFalsa& f = Sobe();
    cliente->Acompanha();
    f.SemRespostaProxima = true;
    // No new service appears within 500 ms, so the wait ends with TextoServicoSumiu.
    QTimer::singleShot(300, [this] { Cai(); });
    try {
        TOperacoesRemotas(*cliente).AcertaDataHora();
        ADD_FAILURE() << "sem erro";
    } catch (const EErro& e) {
        EXPECT_EQ(e.Mensagem(), TClienteEstacao::TextoServicoSumiu);
    }

    Sobe().SemRespostaProxima = true;
    // The client must be attached to the new service before the second call, so that call ends by
    // Interrompe rather than by the service vanishing.
    ASSERT_TRUE(Espera([this] { return cliente->Anexado(); }));
    QTimer::singleShot(300, [this] {
        fim = true;
        cliente->Interrompe();
    });
    try {
        TOperacoesRemotas(*cliente).AcertaDataHora();
        ADD_FAILURE() << "sem erro";
    } catch (const EErro& e) {
        EXPECT_EQ(e.Mensagem(), TClienteEstacao::TextoInterrompida);
    }
}

// The ActiveState and SubState that the fake systemd reports, and what Iniciando must return for
// them.
struct CasoUnidade {
    const char* nome;
    const char* ativo;
    const char* sub;
    bool iniciando;
};
std::ostream& operator<<(std::ostream& o, const CasoUnidade& c)
{
    return o << c.nome;
}

// Uses the Cliente fixture, whose bus policy already admits the fake systemd.
struct UnidadeSystemd : Cliente, ::testing::WithParamInterface<CasoUnidade> {};

// Iniciando is true only for activating with start or auto-restart. active, inactive, and a bus
// with no systemd, where ActiveState comes back empty, all give false.
TEST_P(UnidadeSystemd, EsperaSoPeloServicoQueEstaParaComecar)
{
    const CasoUnidade c = GetParam();
    std::unique_ptr<TSystemdFalso> systemd;
    // The "sem_systemd" case puts no fake systemd on the bus.
    if (std::string(c.nome) != "sem_systemd") {
        systemd = std::make_unique<TSystemdFalso>(bus->Conecta(QStringLiteral("systemd")));
        systemd->Unidade.ActiveState = QString::fromLatin1(c.ativo);
        systemd->Unidade.SubState = QString::fromLatin1(c.sub);
    }
    // Answered by this process: asked from another thread's view, the loop must run.
    TEstadoUnidade e;
    bool pronto = false;
    // EstadoUnidadeSystemd blocks while it waits for its answer, so it runs on another thread
    // while this thread's loop lets the fake reply.
    std::thread t([&] {
        e = EstadoUnidadeSystemd(bus->Conecta(QStringLiteral("pergunta")), QStringLiteral("zentroq.service"));
        pronto = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&pronto] { return pronto; }, 10000));
    t.join();
    // The connections are dropped after the join, so none is left for the next case.
    TBarramentoPrivado::Desconecta(QStringLiteral("pergunta"));
    systemd.reset();
    TBarramentoPrivado::Desconecta(QStringLiteral("systemd"));
    EXPECT_EQ(e.ActiveState, QString::fromLatin1(c.ativo));
    EXPECT_EQ(e.Iniciando(), c.iniciando);
}

INSTANTIATE_TEST_SUITE_P(, UnidadeSystemd,
                         ::testing::Values(CasoUnidade{"iniciando", "activating", "start", true},
                                           CasoUnidade{"no_intervalo_de_reinicio", "activating", "auto-restart", true},
                                           CasoUnidade{"ativa", "active", "running", false},
                                           CasoUnidade{"parada", "inactive", "dead", false},
                                           CasoUnidade{"sem_systemd", "", "", false}),
                         [](const auto& info) { return std::string(info.param.nome); });
}  // namespace

#include "ClienteEstacaoTeste.moc"
