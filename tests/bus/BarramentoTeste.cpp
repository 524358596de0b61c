// The records travel whole over a real bus, and the packaged policy keeps the
// operations to operators while anyone reads the state.
#include "Barramento.h"
#include "BarramentoPrivado.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QObject>
#include <QProcess>
#include <QTest>
#include <QDBusPendingCall>

namespace {
// Stands in for the service's object: answers with what it was given.
class TEco : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zentroq.Estacao")
public slots:
    // Whatever operation ID is passed, it returns the stored Bicos, so the test sees exactly what
    // a TBico list turns into after crossing the bus.
    TListaMapas BicosDoConcentrador(const QString&) { return ParaMapas(Bicos); }
    QVariantMap Estado() { return {{QStringLiteral("Status"), QStringLiteral("ok")}}; }
    // Sends each price text back as a warning and counts the entries, which shows what arrived
    // inside the price list.
    QVariantMap AlteraPrecos(const QString&, const TListaMapas& precos, bool)
    {
        TResultadoPrecos r;
        for (const QVariantMap& m : precos) r.Avisos << PrecoDoMapa(m).Preco;
        r.Processadas = int(precos.size());
        return ParaMapa(r);
    }

public:
    QList<TBico> Bicos;
};

// Each test gets a private bus: the "servico" connection owns Barramento::Servico and exports eco
// at Barramento::Caminho.
struct NoBarramento : ::testing::Test {
    void SetUp() override
    {
        // The types are registered before any connection has to marshal TListaMapas or the other
        // records.
        RegistraTiposBarramento();
        bus = std::make_unique<TBarramentoPrivado>();
        servico = bus->Conecta(QStringLiteral("servico"));
        ASSERT_TRUE(servico.isConnected()) << qPrintable(servico.lastError().message());
        ASSERT_TRUE(servico.registerService(Barramento::Servico)) << qPrintable(servico.lastError().message());
        // ExportAllSlots makes each public slot of TEco a method of the interface named in its
        // Q_CLASSINFO.
        ASSERT_TRUE(servico.registerObject(Barramento::Caminho, &eco, QDBusConnection::ExportAllSlots));
    }
    void TearDown() override
    {
        // Both named connections are dropped, so each test starts without them.
        TBarramentoPrivado::Desconecta(QStringLiteral("servico"));
        TBarramentoPrivado::Desconecta(QStringLiteral("cliente"));
    }
    // dbus-send as another user, who is in no group of ours.
    int ChamaComoNinguem(const QString& metodo, const QStringList& argumentos = {})
    {
        QProcess p;
        p.setProcessEnvironment(bus->Ambiente());
        p.setProcessChannelMode(QProcess::MergedChannels);
        // setpriv runs dbus-send as uid and gid 65534 with no supplementary groups, using the
        // environment the private bus hands out.
        p.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), QStringLiteral("dbus-send"), QStringLiteral("--system"),
                            QStringLiteral("--print-reply"), QStringLiteral("--dest=") + Barramento::Servico,
                            Barramento::Caminho, Barramento::Interface + QChar('.') + metodo}
                    + argumentos);
        // This process answers the call: its event loop must run meanwhile.
        EXPECT_TRUE(QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 20000));
        // Stdout and stderr are merged, so a refused call leaves its error name in saida.
        saida = QString::fromUtf8(p.readAll());
        // 0 when dbus-send printed a reply, non-zero when the call failed.
        return p.exitCode();
    }
    std::unique_ptr<TBarramentoPrivado> bus;
    QDBusConnection servico{QString()};
    TEco eco;
    QString saida;
};

// The records carry non-ASCII text, an empty code and empty text, and fractional values, and each
// field must come back equal after BicoDoMapa.
TEST_F(NoBarramento, OsRegistrosChegamInteirosComAcentosEValoresFracionados)
{
    eco.Bicos = {{QStringLiteral("001"), QStringLiteral("GASOLINA ADITIVADA ÇÃ"), QStringLiteral("10"), 5.899, 0},
                 {QStringLiteral("002"), QString(), QString(), 0, 123456.789}};
    QDBusConnection cliente = bus->Conecta(QStringLiteral("cliente"));
    QDBusMessage m = QDBusMessage::createMethodCall(Barramento::Servico, Barramento::Caminho, Barramento::Interface,
                                                    QStringLiteral("BicosDoConcentrador"));
    m << QStringLiteral("op-1");
    // The service lives in this same process, so the call is asynchronous and qWaitFor keeps the
    // event loop running until the slot has answered.
    QDBusPendingCall chamada = cliente.asyncCall(m);
    ASSERT_TRUE(QTest::qWaitFor([&chamada] { return chamada.isFinished(); }, 20000));
    QDBusReply<TListaMapas> r = chamada.reply();
    ASSERT_TRUE(r.isValid()) << qPrintable(r.error().message());
    const QList<TBico> bicos = DosMapas<TBico>(r.value(), BicoDoMapa);
    ASSERT_EQ(bicos.size(), 2);
    EXPECT_EQ(bicos[0].Descricao, eco.Bicos[0].Descricao);
    EXPECT_DOUBLE_EQ(bicos[0].Preco, 5.899);
    EXPECT_EQ(bicos[1].CodConcentrador, QString());
    EXPECT_DOUBLE_EQ(bicos[1].EncerranteIni, 123456.789);
}

TEST_F(NoBarramento, QuemNaoEOperadorLeOEstadoMasNaoAlteraPrecos)
{
    // The operator may: the refusal below is the policy's, not a method missing.
    QDBusConnection cliente = bus->Conecta(QStringLiteral("cliente"));
    QDBusMessage m = QDBusMessage::createMethodCall(Barramento::Servico, Barramento::Caminho, Barramento::Interface,
                                                    QStringLiteral("AlteraPrecos"));
    // "5,990" is a price text that eco sends back as a warning. The final false is the method's
    // bool argument.
    m << QStringLiteral("op-2") << QVariant::fromValue(TListaMapas{ParaMapa(TPrecoNovo{"001", "10", "5,990"})})
      << false;
    QDBusPendingCall chamada = cliente.asyncCall(m);
    ASSERT_TRUE(QTest::qWaitFor([&chamada] { return chamada.isFinished(); }, 20000));
    QDBusReply<QVariantMap> r = chamada.reply();
    ASSERT_TRUE(r.isValid()) << qPrintable(r.error().message());
    // The price coming back shows the call reached the slot for the test's own user.
    EXPECT_EQ(ResultadoPrecosDoMapa(r.value()).Avisos, QStringList{QStringLiteral("5,990")});

    // Reading Estado as the unprivileged user must succeed.
    EXPECT_EQ(ChamaComoNinguem(QStringLiteral("Estado")), 0) << qPrintable(saida);
    // The arguments match the method's signature (string, string array, boolean), so the failure,
    // expected to name AccessDenied, comes from the policy.
    EXPECT_NE(
        ChamaComoNinguem(QStringLiteral("AlteraPrecos"), {QStringLiteral("string:op"), QStringLiteral("array:string:"),
                                                          QStringLiteral("boolean:false")}),
        0);
    EXPECT_TRUE(saida.contains(QStringLiteral("AccessDenied"))) << qPrintable(saida);
}
}  // namespace

#include "BarramentoTeste.moc"
