// The real program run as a service on a system bus of the test's own, with
// the real library against the emulator and a real station database: what
// a caller on the bus asks reaches the concentrator and the database, and
// the bus coming and going never stops the station collecting.
#include "BancoTeste.h"
#include "Barramento.h"
#include "BarramentoPrivado.h"
#include "Emulador.h"
#include "SinalProprio.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {
const QChar Cr(13);

QString Hoje()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}
// The day as the activity file's name ends (the regional settings the
// service is given write dd/MM/yyyy).
QString DiaDeHoje()
{
    return QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
}

// Whatever the service announces on the bus.
class TOuvinte : public QObject {
    Q_OBJECT
public slots:
    void Linha(const QString& dia, uint numero, const QString& linha) { Linhas << Recebida{dia, numero, linha}; }
    void NovoAviso(const QString& texto) { Avisos << texto; }
    void Mudou(const QVariantMap& estado) { Estados << estado; }
    void Propriedades(const QString& interface, const QVariantMap& mudadas, const QStringList&)
    {
        if (interface == Barramento::Interface)
            Mudadas << mudadas;
    }

public:
    struct Recebida {
        QString Dia;
        uint Numero;
        QString Linha;
    };
    QList<Recebida> Linhas;
    QStringList Avisos;
    QList<QVariantMap> Estados;
    QList<QVariantMap> Mudadas;
};

class ServicoNoBarramento : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegistraTiposBarramento();
        ASSERT_TRUE(Caixa.isValid());
        QDir(Caixa.path()).mkpath(QStringLiteral("programa"));
        QDir(Caixa.path()).mkpath(QStringLiteral("atual"));
        QDir(Caixa.path()).mkpath(QStringLiteral("travas"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZENTROQ_PROGRAMA), Pasta("programa/zentroq")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TORVADANIX_BIBLIOTECA), Pasta("programa/libTorvadanix.so")));
        QFile::setPermissions(Pasta("programa/zentroq"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Grava("programa/BralvexECF.INI", "[POSTO]\r\nUSA_FID=N\r\n");
    }
    void TearDown() override
    {
        if (Programa.state() != QProcess::NotRunning) {
            Programa.kill();
            Programa.waitForFinished(5000);
        }
        Cliente = QDBusConnection(QString());
        TBarramentoPrivado::Desconecta(NomeCliente);
    }

    // The bus, made when a test first needs it (after any user or group
    // the daemon must find in the user database).
    TBarramentoPrivado& Bus()
    {
        if (!Bus_)
            Bus_ = std::make_unique<TBarramentoPrivado>();
        return *Bus_;
    }
    // A fresh connection of the test's own: one made before the bus
    // restarted is dead for good.
    QDBusConnection& Conecta()
    {
        Cliente = QDBusConnection(QString());
        TBarramentoPrivado::Desconecta(NomeCliente);
        NomeCliente = QStringLiteral("cliente-%1").arg(++Conexoes);
        Cliente = Bus().Conecta(NomeCliente);
        Cliente.connect(QString(), Barramento::Caminho, Barramento::Interface, QStringLiteral("LinhaAtividade"),
                        &Ouvinte, SLOT(Linha(QString, uint, QString)));
        Cliente.connect(QString(), Barramento::Caminho, Barramento::Interface, QStringLiteral("Aviso"), &Ouvinte,
                        SLOT(NovoAviso(QString)));
        Cliente.connect(QString(), Barramento::Caminho, Barramento::Interface, QStringLiteral("EstadoMudou"), &Ouvinte,
                        SLOT(Mudou(QVariantMap)));
        Cliente.connect(QString(), Barramento::Caminho, QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("PropertiesChanged"), &Ouvinte,
                        SLOT(Propriedades(QString, QVariantMap, QStringList)));
        return Cliente;
    }

    QString Pasta(const QString& relativo) const { return QDir(Caixa.path()).filePath(relativo); }
    void Grava(const QString& relativo, const QByteArray& conteudo)
    {
        QFile f(Pasta(relativo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    QString Le(const QString& relativo) const
    {
        QFile f(Pasta(relativo));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void CriaBanco(const QString& sql = QString())
    {
        Banco = std::make_unique<TBancoTeste>(TBancoTeste::Conteudo::Demo, sql);
        // The embedded engine keeps a file to the one process that opened it.
        Banco->Conexao().Fecha();
        Grava("atual/caminho.ini", "[DATABASEESTOQUE]\r\nCAMINHO=" + Banco->Caminho().toUtf8()
                                       + "\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n");
    }
    QProcessEnvironment Ambiente(int pollingMs = 50)
    {
        QProcessEnvironment e = Bus().Ambiente();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NOTIFY_SOCKET", "WATCHDOG_USEC",
                              "WATCHDOG_PID", "ZENTROQ_DIALOGOS", "ZENTROQ_TICK_PRESO"})
            e.remove(QString::fromLatin1(v));
        e.insert(QStringLiteral("ZENTROQ_POLLING_MS"), QString::number(pollingMs));
        e.insert(QStringLiteral("ZENTROQ_PASTA_TRAVAS"), Pasta("travas"));
        e.insert(QStringLiteral("ZENTROQ_ALIASES"), Pasta("nenhum-aliases.conf"));
        // A station's regional settings: prices typed with a decimal comma.
        e.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));
        // A sanitizer build's leak check in the program sees whole stacks:
        // Qt's libraries keep no frame pointers, and the D-Bus manager's one
        // thread is told apart only by its frames (scripts/lsan.supp).
        if (e.contains(QStringLiteral("ASAN_OPTIONS")))
            e.insert(QStringLiteral("ASAN_OPTIONS"),
                     e.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":fast_unwind_on_malloc=0"));
        return e;
    }
    void Inicia(const QProcessEnvironment& ambiente)
    {
        Programa.setProcessEnvironment(ambiente);
        Programa.setWorkingDirectory(Pasta("atual"));
        Programa.setProcessChannelMode(QProcess::ForwardedChannels);
        Programa.start(Pasta("programa/zentroq"), {QStringLiteral("--servico")});
        ASSERT_TRUE(Programa.waitForStarted(5000));
    }
    int Termina(int ms)
    {
        // The service may be answering this process: its loop runs meanwhile.
        if (!QTest::qWaitFor([this] { return Programa.state() == QProcess::NotRunning; }, ms))
            return -1;
        return Programa.exitStatus() == QProcess::NormalExit ? Programa.exitCode() : 128 + 99;
    }
    void Sinaliza(int sinal) { ASSERT_TRUE(SinalizaProprio(Programa, sinal)) << "the program is not running"; }
    QString LogErro() const { return Le(QStringLiteral("programa/LogErroConcentrador")); }
    int LinhasNoLogErro(const QString& trecho) const
    {
        return int(LogErro().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).filter(trecho).size());
    }
    int LinhasDeHoje() const { return int(Le(QStringLiteral("programa/LogZentroq") + DiaDeHoje()).count(QChar('\n'))); }

    // One call as any client makes it; the reply, or an error reply.
    QDBusMessage Chama(const QString& metodo, const QVariantList& argumentos = {})
    {
        QDBusMessage m =
            QDBusMessage::createMethodCall(Barramento::Servico, Barramento::Caminho, Barramento::Interface, metodo);
        m.setArguments(argumentos);
        QDBusPendingCall c = Cliente.asyncCall(m, Barramento::TempoLimiteOperacaoMs);
        EXPECT_TRUE(QTest::qWaitFor([&c] { return c.isFinished(); }, 60000)) << qPrintable(metodo);
        return c.reply();
    }
    QVariantMap Estado()
    {
        const QDBusMessage r = Chama(QStringLiteral("Estado"));
        return r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty()
                   ? qdbus_cast<QVariantMap>(r.arguments().constFirst())
                   : QVariantMap();
    }
    bool AteColetando(int ms = 20000)
    {
        return QTest::qWaitFor([this] { return Estado().value(QStringLiteral("Coletando")).toBool(); }, ms);
    }
    static QString Texto(const QDBusMessage& r)
    {
        return r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty()
                   ? r.arguments().constFirst().toString()
                   : r.errorName() + QStringLiteral(": ") + r.errorMessage();
    }
    // `zentroq --estado` as monitoring runs it: its status and what it printed.
    int Estado(const QProcessEnvironment& ambiente, QString* saida)
    {
        QProcess p;
        p.setProcessEnvironment(ambiente);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(Pasta("programa/zentroq"), {QStringLiteral("--estado")});
        EXPECT_TRUE(QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 30000));
        *saida = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // A program run as another user (root only), with what it printed.
    int ComoUsuario(const QStringList& setpriv, const QStringList& comando, QString* saida)
    {
        QProcess p;
        p.setProcessEnvironment(Bus().Ambiente());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("setpriv"), setpriv + comando);
        EXPECT_TRUE(QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 30000));
        *saida = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QStringList Busctl(const QString& metodo, const QStringList& assinaturaEArgumentos = {}) const
    {
        return QStringList{QStringLiteral("busctl"),
                           QStringLiteral("--address=") + Bus_->Endereco(),
                           QStringLiteral("call"),
                           Barramento::Servico,
                           Barramento::Caminho,
                           Barramento::Interface,
                           metodo}
               + assinaturaEArgumentos;
    }

    QTemporaryDir Caixa;
    std::unique_ptr<TBancoTeste> Banco;
    std::unique_ptr<TBarramentoPrivado> Bus_;
    QDBusConnection Cliente{QString()};
    QString NomeCliente;
    int Conexoes = 0;
    TOuvinte Ouvinte;
    QProcess Programa;
};

QVariantMap Bico(const QList<TBico>& bicos, const QString& codBico)
{
    for (const TBico& b : bicos)
        if (b.CodBico == codBico)
            return ParaMapa(b);
    return {};
}

// With a polling interval of an hour no tick takes a fueling from the
// concentrator: the capture by ID is the only way in, as in the forms' own
// tests of it.
TEST_F(ServicoNoBarramento, PrecoBloqueioECapturaPeloBarramentoChegamAoConcentradorEAoBanco)
{
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando());
    CriaBanco();
    Inicia(Ambiente(3600 * 1000));
    Conecta();
    ASSERT_TRUE(AteColetando()) << LogErro().toStdString();

    const QDBusMessage rb = Chama(QStringLiteral("BicosDoConcentrador"), {QStringLiteral("bicos-1")});
    ASSERT_EQ(rb.type(), QDBusMessage::ReplyMessage) << Texto(rb).toStdString();
    const QList<TBico> bicos = DosMapas<TBico>(qdbus_cast<TListaMapas>(rb.arguments().constFirst()), BicoDoMapa);
    const QVariantMap bico007 = Bico(bicos, QStringLiteral("007"));
    ASSERT_EQ(bico007.value(QStringLiteral("CodConcentrador")).toString(), QStringLiteral("010"));

    // The price as the operator typed it, in the station's regional settings.
    TPrecoNovo preco{QStringLiteral("007"), QStringLiteral("010"), QStringLiteral("6,555")};
    const QDBusMessage rp =
        Chama(QStringLiteral("AlteraPrecos"),
              {QStringLiteral("preco-1"), QVariant::fromValue(TListaMapas{ParaMapa(preco)}), false});
    ASSERT_EQ(rp.type(), QDBusMessage::ReplyMessage) << Texto(rp).toStdString();
    const TResultadoPrecos precos = ResultadoPrecosDoMapa(qdbus_cast<QVariantMap>(rp.arguments().constFirst()));
    EXPECT_EQ(precos.Processadas, 1);
    EXPECT_TRUE(precos.Avisos.isEmpty()) << precos.Avisos.join(';').toStdString();
    EXPECT_TRUE(precos.Erro.isEmpty()) << precos.Erro.toStdString();

    // Block and release, read back from the concentrator's status.
    const QVariant lista = QVariant::fromValue(TListaMapas{bico007});
    auto leBloqueio = [&](const QString& operacao) {
        const QDBusMessage r = Chama(QStringLiteral("LeBloqueios"), {operacao, lista});
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << Texto(r).toStdString();
        return r.arguments().isEmpty() ? QList<int>() : qdbus_cast<QList<int>>(r.arguments().constFirst());
    };
    EXPECT_EQ(leBloqueio(QStringLiteral("le-1")), QList<int>{0});
    EXPECT_EQ(Chama(QStringLiteral("AplicaBloqueios"),
                    {QStringLiteral("bloqueia-1"), lista, QVariant::fromValue(QList<int>{1})})
                  .type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(leBloqueio(QStringLiteral("le-2")), QList<int>{1});
    EXPECT_EQ(Chama(QStringLiteral("AplicaBloqueios"),
                    {QStringLiteral("libera-1"), lista, QVariant::fromValue(QList<int>{0})})
                  .type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(leBloqueio(QStringLiteral("le-3")), QList<int>{0});
    // A list of states that does not pair with the nozzles blocks nothing.
    const QDBusMessage desigual = Chama(QStringLiteral("AplicaBloqueios"),
                                        {QStringLiteral("bloqueia-2"), lista, QVariant::fromValue(QList<int>{1, 1})});
    EXPECT_EQ(desigual.errorName(), Barramento::ErroOperacao);
    EXPECT_EQ(leBloqueio(QStringLiteral("le-4")), QList<int>{0});

    // Fueling 17 waits at the concentrator, priced by the concentrator itself.
    ASSERT_TRUE(emulador.Comanda(
        QStringLiteral("proximo-id 17\nabastece bico=0A litros=10 data=%1 hora=09:30:00").arg(Hoje())));

    // The same capture sent twice at once, and again once it is done: one
    // capture, the same answer each time.
    auto captura = [&](const QString& operacao, const QString& id) {
        QDBusMessage m = QDBusMessage::createMethodCall(Barramento::Servico, Barramento::Caminho, Barramento::Interface,
                                                        QStringLiteral("CapturaAbastecimento"));
        m << operacao << id;
        return Cliente.asyncCall(m, Barramento::TempoLimiteOperacaoMs);
    };
    QDBusPendingCall primeira = captura(QStringLiteral("captura-1"), QStringLiteral("17"));
    QDBusPendingCall repetida = captura(QStringLiteral("captura-1"), QStringLiteral("17"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return primeira.isFinished() && repetida.isFinished(); }, 60000));
    const QString sucesso = QStringLiteral("Abastecimento 17 capturado com sucesso! ");
    EXPECT_EQ(Texto(primeira.reply()), sucesso);
    EXPECT_EQ(Texto(repetida.reply()), sucesso);
    EXPECT_EQ(Texto(Chama(QStringLiteral("CapturaAbastecimento"), {QStringLiteral("captura-1"), QStringLiteral("17")})),
              sucesso);
    // One activity line: the first of the day, announced with its number.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Ouvinte.Linhas.isEmpty(); }, 5000));
    QTest::qWait(200);
    ASSERT_EQ(Ouvinte.Linhas.size(), 1);
    EXPECT_EQ(Ouvinte.Linhas[0].Dia, DiaDeHoje());
    EXPECT_EQ(Ouvinte.Linhas[0].Numero, 1u);
    EXPECT_TRUE(Ouvinte.Linhas[0].Linha.contains(QStringLiteral("0017"))) << Ouvinte.Linhas[0].Linha.toStdString();
    // A new operation for the same fueling is applied, and the intake says
    // it is stored already: what a second application would have said.
    const QString outra =
        Texto(Chama(QStringLiteral("CapturaAbastecimento"), {QStringLiteral("captura-2"), QStringLiteral("17")}));
    EXPECT_TRUE(outra.startsWith(QStringLiteral("Erro ao capturar o abastecimento: 17") + Cr)) << outra.toStdString();
    EXPECT_EQ(
        Texto(Chama(QStringLiteral("CapturaAbastecimento"), {QStringLiteral("captura-3"), QStringLiteral("4321")})),
        QStringLiteral("Registro de abastecimento nº: 4321 não encontrado."));
    const QDBusMessage invalido =
        Chama(QStringLiteral("CapturaAbastecimento"), {QStringLiteral("captura-4"), QStringLiteral("abc")});
    EXPECT_EQ(invalido.errorName(), Barramento::ErroOperacao);
    EXPECT_EQ(invalido.errorMessage(), QStringLiteral("'abc' is not a valid integer value"));
    // An operation without an ID is refused before it runs.
    EXPECT_EQ(Chama(QStringLiteral("CapturaAbastecimento"), {QString(), QStringLiteral("17")}).errorName(),
              Barramento::ErroOperacao);

    // The intake's message on the second capture reached the bus as a notice.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Ouvinte.Avisos.isEmpty(); }, 5000));
    EXPECT_TRUE(Ouvinte.Avisos[0].startsWith(QStringLiteral("Ocorreu um erro ao realizar a leitura do abastecimento:")))
        << Ouvinte.Avisos[0].toStdString();

    Sinaliza(SIGTERM);
    ASSERT_EQ(Termina(10000), 0);
    const auto gravados = Banco->Linhas(QStringLiteral("select Id, CodBico, PrecoUnit from MvAbast"));
    ASSERT_EQ(gravados.size(), 1);
    EXPECT_EQ(gravados[0][0].toInt(), 17);
    EXPECT_EQ(gravados[0][1].toString(), QStringLiteral("007"));
    // The concentrator priced it at the price the bus sent it.
    EXPECT_DOUBLE_EQ(gravados[0][2].toDouble(), 6.555);
    EXPECT_DOUBLE_EQ(
        Banco->Linhas(QStringLiteral("select PrecoVenda from Bombas where CodBico = '007'"))[0][0].toDouble(), 6.555);
}

// A window that missed a signal sees the number skip and reads the lines
// again from the file; the clock set through the bus leaves the service
// collecting on a link started anew.
TEST_F(ServicoNoBarramento, LinhasDoDiaPorNumeroERelogioAcertadoSemParar)
{
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando());
    CriaBanco();
    // Today's file already has two lines (the window polled until the
    // service came): the service's count goes on from them.
    Grava(QStringLiteral("programa/LogZentroq") + DiaDeHoje(), "antiga 1\r\nantiga 2\r\n");
    Inicia(Ambiente());
    Conecta();
    ASSERT_TRUE(AteColetando()) << LogErro().toStdString();

    ASSERT_TRUE(
        emulador.Comanda(QStringLiteral("abastece bico=0A litros=20\nabastece bico=04 litros=5\n"
                                        "abastece bico=0A litros=7")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Ouvinte.Linhas.size() == 3; }, 15000)) << LogErro().toStdString();
    QList<uint> numeros;
    for (const auto& l : Ouvinte.Linhas) numeros << l.Numero;
    EXPECT_EQ(numeros, (QList<uint>{3, 4, 5}));

    auto linhas = [this](const QString& dia, uint desde, uint* primeira = nullptr) {
        const QDBusMessage r = Chama(QStringLiteral("LinhasAtividade"), {dia, desde});
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << Texto(r).toStdString();
        if (r.arguments().size() != 3)
            return QStringList{};
        EXPECT_EQ(r.arguments()[0].toString(), dia.isEmpty() ? DiaDeHoje() : dia);
        if (primeira)
            *primeira = r.arguments()[1].toUInt();
        return r.arguments()[2].toStringList();
    };
    const QStringList todas = linhas(QString(), 1);
    ASSERT_EQ(todas.size(), 5);
    EXPECT_EQ(todas.mid(0, 2), (QStringList{QStringLiteral("antiga 1"), QStringLiteral("antiga 2")}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(todas[2 + i], Ouvinte.Linhas[i].Linha);
    // A window that saw line 3 and then 5 asks from 4.
    uint primeira = 0;
    EXPECT_EQ(linhas(DiaDeHoje(), 4, &primeira), (QStringList{Ouvinte.Linhas[1].Linha, Ouvinte.Linhas[2].Linha}));
    EXPECT_EQ(primeira, 4u);
    EXPECT_TRUE(linhas(QStringLiteral("01011999"), 1).isEmpty());
    // The day names a file of the logs folder, nothing else.
    for (const QString& dia : {QStringLiteral("../atual/caminho.ini"), QStringLiteral("/etc/passwd")}) {
        const QDBusMessage r = Chama(QStringLiteral("LinhasAtividade"), {dia, 1u});
        EXPECT_EQ(r.errorName(), Barramento::ErroOperacao) << qPrintable(dia);
    }

    const QVariantMap estado = Estado();
    EXPECT_EQ(estado.value(QStringLiteral("UltimoAbastecimento")).toString(), Ouvinte.Linhas[2].Linha);
    // A window that only follows the announcements ends with the same state,
    // by either signal (each is a message of its own: they arrive one after
    // the other).
    QVariantMap acumulado;
    auto acumula = [&] {
        acumulado.clear();
        for (const QVariantMap& m : Ouvinte.Mudadas) acumulado.insert(m);
        return acumulado;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !Ouvinte.Estados.isEmpty()
                   && Ouvinte.Estados.last().value(QStringLiteral("UltimoAbastecimento")) == Ouvinte.Linhas[2].Linha
                   && acumula().value(QStringLiteral("UltimoAbastecimento")) == Ouvinte.Linhas[2].Linha;
        },
        5000));
    ASSERT_FALSE(Ouvinte.Estados.isEmpty());
    EXPECT_EQ(Ouvinte.Estados.last().keys(), estado.keys());
    EXPECT_EQ(acumula().value(QStringLiteral("UltimoAbastecimento")).toString(), Ouvinte.Linhas[2].Linha);
    EXPECT_EQ(estado.value(QStringLiteral("Retidos")).toUInt(), 0u);
    EXPECT_EQ(estado.value(QStringLiteral("EmQuarentena")).toUInt(), 0u);
    EXPECT_TRUE(estado.value(QStringLiteral("Versao")).toString().startsWith(QStringLiteral("zentroq v")));

    EXPECT_TRUE(Texto(Chama(QStringLiteral("PerguntaDataHora"), {QStringLiteral("pergunta-1")}))
                    .startsWith(QStringLiteral("Deseja sincronizar a Data/Hora do Concentrador com a Data/Hora do "
                                               "Sistema?")));
    EXPECT_EQ(Texto(Chama(QStringLiteral("AcertaDataHora"), {QStringLiteral("relogio-1")})),
              QStringLiteral("Data/Hora sincronizada com sucesso!"));
    EXPECT_EQ(LinhasNoLogErro(QStringLiteral("a ligação com o concentrador foi reiniciada")), 1)
        << LogErro().toStdString();
    EXPECT_TRUE(AteColetando());
    // The link opened anew takes the next fueling as before.
    ASSERT_TRUE(emulador.Comanda(QStringLiteral("abastece bico=0A litros=3")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Ouvinte.Linhas.size() == 4; }, 15000)) << LogErro().toStdString();
    EXPECT_EQ(Ouvinte.Linhas[3].Numero, 6u);

    QString saida;
    EXPECT_EQ(Estado(Ambiente(), &saida), 0) << saida.toStdString();
    EXPECT_TRUE(saida.startsWith(QStringLiteral("Zentroq: coletando\n"))) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("Último abastecimento: ") + Ouvinte.Linhas[3].Linha.trimmed()))
        << saida.toStdString();

    Sinaliza(SIGTERM);
    ASSERT_EQ(Termina(10000), 0);
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 4);
}

// No bus at the start, and a bus that goes away while the service
// collects: fuelings go on being stored, each loss is one line, and the
// service is on the bus again once it is back.
TEST_F(ServicoNoBarramento, SemBarramentoColetaEVoltaQuandoEleVolta)
{
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando());
    CriaBanco();
    const QProcessEnvironment ambiente = Ambiente();
    Bus().Para();
    Inicia(ambiente);
    ASSERT_TRUE(emulador.Comanda(QStringLiteral("abastece bico=0A litros=20\nabastece bico=04 litros=5")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return LinhasDeHoje() == 2; }, 20000)) << LogErro().toStdString();
    const QString semBarramento = QStringLiteral("[serviço] Sem o barramento do sistema");
    const QString deVolta = QStringLiteral("[serviço] De volta ao barramento do sistema como org.zentroq.Estacao");
    EXPECT_EQ(LinhasNoLogErro(semBarramento), 1) << LogErro().toStdString();
    QString saida;
    EXPECT_EQ(Estado(ambiente, &saida), 3);
    EXPECT_TRUE(saida.startsWith(QStringLiteral("Zentroq: sem o barramento do sistema"))) << saida.toStdString();

    for (int volta = 1; volta <= 2; ++volta) {
        SCOPED_TRACE(volta);
        Bus().Inicia();
        Conecta();
        ASSERT_TRUE(AteColetando(20000)) << LogErro().toStdString();
        EXPECT_EQ(LinhasNoLogErro(deVolta), volta) << LogErro().toStdString();
        // The bus restarts while the service collects.
        Bus().Para();
        ASSERT_TRUE(emulador.Comanda(QStringLiteral("abastece bico=0A litros=1")));
        ASSERT_TRUE(QTest::qWaitFor([this, volta] { return LinhasDeHoje() == 2 + volta; }, 20000))
            << LogErro().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return LinhasNoLogErro(semBarramento) == 1 + volta; }, 20000))
            << LogErro().toStdString();
    }
    Bus().Inicia();
    Conecta();
    ASSERT_TRUE(AteColetando(20000)) << LogErro().toStdString();

    Sinaliza(SIGTERM);
    ASSERT_EQ(Termina(10000), 0);
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 4);
    EXPECT_EQ(LinhasNoLogErro(semBarramento), 3) << LogErro().toStdString();
    EXPECT_EQ(LinhasNoLogErro(deVolta), 3) << LogErro().toStdString();
}

// `zentroq --estado` ends with a monitoring plugin's status.
TEST_F(ServicoNoBarramento, EstadoPelaLinhaDeComandoTemStatusDeMonitoramento)
{
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando());
    struct Caso {
        const char* nome;
        int status;
        QString inicio;  // how the output starts
        // Prepares the station and starts the service (or not); returns
        // the environment --estado runs in.
        std::function<QProcessEnvironment()> prepara;
        QStringList trechos;
    };
    const Caso casos[] = {
        {"sem_barramento",
         3,
         QStringLiteral("Zentroq: sem o barramento do sistema"),
         [this] {
             QProcessEnvironment e = Ambiente();
             e.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + Pasta("nenhum-bus"));
             return e;
         },
         {}},
        {"sem_servico",
         3,
         QStringLiteral("Zentroq: o serviço não está em execução"),
         [this] { return Ambiente(); },
         {}},
        {"aguardando_o_banco",
         2,
         QStringLiteral("Zentroq: não está coletando\n"),
         [this] {
             // A server that refuses the connection: the start-up waits for it.
             Grava("atual/caminho.ini",
                   "[DATABASEESTOQUE]\r\nCAMINHO=127.0.0.1/1:/nada.fdb\r\nUSUARIO=SYSDBA\r\nSENHA=x\r\n");
             Inicia(Ambiente());
             Conecta();
             EXPECT_TRUE(QTest::qWaitFor(
                 [this] {
                     return Estado()
                         .value(QStringLiteral("Situacao"))
                         .toString()
                         .startsWith(QStringLiteral("Aguardando o banco de dados (tentativa 1): "));
                 },
                 20000));
             // Operations are refused meanwhile, at once: nothing waits for the start-up.
             for (int i = 0; i < 2; ++i) {
                 const QDBusMessage r =
                     Chama(QStringLiteral("CapturaAbastecimento"), {QStringLiteral("cedo-1"), QStringLiteral("17")});
                 EXPECT_EQ(r.errorName(), Barramento::ErroOperacao);
                 EXPECT_EQ(r.errorMessage(),
                           QStringLiteral("O serviço ainda não está coletando: tente novamente em instantes"));
             }
             return Ambiente();
         },
         {QStringLiteral("Retidos: 0")}},
        {"coletando",
         0,
         QStringLiteral("Zentroq: coletando\n"),
         [this] {
             CriaBanco();
             Inicia(Ambiente());
             Conecta();
             EXPECT_TRUE(AteColetando());
             return Ambiente();
         },
         {QStringLiteral("Retidos: 0\n"), QStringLiteral("Em quarentena: 0\n"),
          QStringLiteral("Quebras de encerrante hoje: 0\n")}},
        {"abastecimento_retido",
         1,
         QStringLiteral("Zentroq: coletando, 1 abastecimento(s) retido(s)\n"),
         [this, &emulador] {
             // A rule of the station's own refuses the fueling for now.
             CriaBanco(
                 QStringLiteral("CREATE EXCEPTION E_LITROS 'Litragem recusada pelo posto';\n"
                                "SET TERM ^ ;\n"
                                "CREATE TRIGGER T_LITROS FOR MvAbast BEFORE INSERT AS BEGIN\n"
                                "  IF (NEW.Litragem = 66.6) THEN EXCEPTION E_LITROS;\n"
                                "END^\n"
                                "SET TERM ; ^\n"));
             Grava("programa/QuarentenaZentroq", "uma\r\nduas\r\n");
             Inicia(Ambiente());
             Conecta();
             EXPECT_TRUE(AteColetando());
             EXPECT_TRUE(emulador.Comanda(QStringLiteral("abastece bico=0A litros=66.6")));
             EXPECT_TRUE(
                 QTest::qWaitFor([this] { return Estado().value(QStringLiteral("Retidos")).toUInt() == 1; }, 20000));
             return Ambiente();
         },
         {QStringLiteral("Retidos: 1\n"), QStringLiteral("Em quarentena: 2\n")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QProcessEnvironment e = c.prepara();
        QString saida;
        EXPECT_EQ(Estado(e, &saida), c.status) << saida.toStdString();
        EXPECT_TRUE(saida.startsWith(c.inicio)) << saida.toStdString();
        for (const QString& t : c.trechos) EXPECT_TRUE(saida.contains(t)) << saida.toStdString();
        if (Programa.state() != QProcess::NotRunning) {
            Sinaliza(SIGTERM);
            EXPECT_EQ(Termina(20000), 0);
        }
        Banco.reset();
    }
}

// Operators are a group of the user database: the bus reads it when it
// loads its rules. Who is not in it reads the state and nothing more.
TEST_F(ServicoNoBarramento, SoOGrupoDeOperadoresChamaAsOperacoes)
{
    const bool root = ::geteuid() == 0;
    const QString grupo = QStringLiteral("zentroq-operador");
    const QString operador = QStringLiteral("zentroq-teste-op");
    if (root) {
        // Made once on this machine, the way the package makes the group.
        if (!::getgrnam("zentroq-operador"))
            ASSERT_EQ(QProcess::execute(QStringLiteral("groupadd"), {QStringLiteral("--system"), grupo}), 0);
        if (!::getpwnam("zentroq-teste-op"))
            ASSERT_EQ(QProcess::execute(
                          QStringLiteral("useradd"),
                          {QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                           QStringLiteral("/usr/sbin/nologin"), QStringLiteral("--groups"), grupo, operador}),
                      0);
    }
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando());
    CriaBanco();
    Inicia(Ambiente());
    Conecta();
    ASSERT_TRUE(AteColetando()) << LogErro().toStdString();

    const QStringList ninguem{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups")};
    QString saida;
    EXPECT_EQ(ComoUsuario(ninguem, Busctl(QStringLiteral("Estado")), &saida), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("Coletando"))) << saida.toStdString();
    EXPECT_EQ(
        ComoUsuario(ninguem,
                    Busctl(QStringLiteral("LinhasAtividade"), {QStringLiteral("su"), QString(), QStringLiteral("1")}),
                    &saida),
        0)
        << saida.toStdString();
    EXPECT_NE(
        ComoUsuario(ninguem,
                    Busctl(QStringLiteral("BicosDoConcentrador"), {QStringLiteral("s"), QStringLiteral("op-ninguem")}),
                    &saida),
        0);
    EXPECT_TRUE(saida.contains(QStringLiteral("Access denied"), Qt::CaseInsensitive)) << saida.toStdString();

    if (!root)
        GTEST_SKIP() << "an accepted operator needs a user in group zentroq-operador, made only as root";
    const passwd* op = ::getpwnam("zentroq-teste-op");
    ASSERT_NE(op, nullptr);
    const QStringList comoOperador{QStringLiteral("--reuid=%1").arg(op->pw_uid),
                                   QStringLiteral("--regid=%1").arg(op->pw_gid), QStringLiteral("--init-groups")};
    EXPECT_EQ(
        ComoUsuario(comoOperador,
                    Busctl(QStringLiteral("BicosDoConcentrador"), {QStringLiteral("s"), QStringLiteral("op-operador")}),
                    &saida),
        0)
        << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("\"007\""))) << saida.toStdString();
    // The README's own lines, as an operator runs them.
    EXPECT_EQ(ComoUsuario(comoOperador,
                          Busctl(QStringLiteral("AlteraPrecos"),
                                 QStringLiteral("saa{sv}b op-readme-1 1 3 CodBico s 007 CodConcentrador s 010 Preco s "
                                                "6,559 false")
                                     .split(QChar(' '))),
                          &saida),
              0)
        << saida.toStdString();
    EXPECT_EQ(saida.trimmed(), QStringLiteral("a{sv} 3 \"Avisos\" as 0 \"Erro\" s \"\" \"Processadas\" i 1"));
    EXPECT_EQ(ComoUsuario(comoOperador,
                          Busctl(QStringLiteral("GravaEncerrantes"),
                                 QStringLiteral("saa{sv} op-readme-2 1 4 CodBico s 007 Inicial s 210550,000 Final s "
                                                "210600,000 Saida s 50,000")
                                     .split(QChar(' '))),
                          &saida),
              0)
        << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("\"Mensagens\" as 1 \"Encerrantes gravados com sucesso!\"")))
        << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("\"Progresso\" as 1 \"Aguarde, gravando Encerrante do Bico: 007\"")))
        << saida.toStdString();
    // The daemon needs the group in the user database when it reads its
    // rules (without it the rule is dropped: "Unknown group"), but takes a
    // caller's groups from the connection's credentials: a process given
    // the group's number is an operator even where the database does not
    // list its user in it. Only root can hand out a group that way.
    const group* g = ::getgrnam("zentroq-operador");
    ASSERT_NE(g, nullptr);
    const QStringList soNoProcesso{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--groups=%1").arg(g->gr_gid)};
    EXPECT_EQ(
        ComoUsuario(soNoProcesso,
                    Busctl(QStringLiteral("BicosDoConcentrador"), {QStringLiteral("s"), QStringLiteral("op-processo")}),
                    &saida),
        0)
        << saida.toStdString();

    Sinaliza(SIGTERM);
    EXPECT_EQ(Termina(10000), 0);
    EXPECT_DOUBLE_EQ(
        Banco->Linhas(QStringLiteral("select PrecoVenda from Bombas where CodBico = '007'"))[0][0].toDouble(), 6.559);
    const auto encerrante =
        Banco->Linhas(QStringLiteral("select EncerranteFim from MvEncerrantes where CodBico = '007'"));
    ASSERT_EQ(encerrante.size(), 1);
    EXPECT_DOUBLE_EQ(encerrante[0][0].toDouble(), 210600.0);
}
}  // namespace

#include "EstacaoNoBarramentoTeste.moc"
