// The window and the real service end to end: the real program run as a
// service on a private system bus, with the real library against the
// emulator and a real station database, and the real main window (offscreen,
// in this process) attached to it. What the operator sees in the pane is the
// day's file, line for line, whatever the service does in between; the forms
// reach the concentrator and the database through the service and show
// today's texts; a polling window hands the station over to the starting
// service with every fueling stored once.
#include "AmbienteTeste.h"
#include "AlteraPreco.h"
#include "BancoTeste.h"
#include "Barramento.h"
#include "BarramentoPrivado.h"
#include "BloqueiaBico.h"
#include "CapturaAbastecimento.h"
#include "ClienteEstacao.h"
#include "DialogosRoteiro.h"
#include "Emulador.h"
#include "Grade.h"
#include "MenuPrin.h"
#include "NumEdit.h"
#include "PainelLog.h"
#include "SinalProprio.h"
#include "Torvadanix.h"
#include "TravaDados.h"

#include "../forms/Modal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <linux/close_range.h>
#include <unistd.h>
#include <memory>

#ifndef ZENTROQ_PROGRAMA
#error "ZENTROQ_PROGRAMA must name the program"
#endif

namespace {

QString Hoje()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

class JanelaComServico : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegistraTiposBarramento();
        ASSERT_TRUE(Caixa.isValid());
        for (const char* d : {"programa", "atual", "travas"}) QDir(Caixa.path()).mkpath(QString::fromLatin1(d));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZENTROQ_PROGRAMA), Pasta("programa/zentroq")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TORVADANIX_BIBLIOTECA), Pasta("programa/libTorvadanix.so")));
        QFile::setPermissions(Pasta("programa/zentroq"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Grava("programa/BralvexECF.INI", "[POSTO]\r\nUSA_FID=N\r\n");
        Bus = std::make_unique<TBarramentoPrivado>();
    }
    void TearDown() override
    {
        Janela.reset();
        Cliente.reset();
        if (Servico.state() != QProcess::NotRunning) {
            Servico.kill();
            Servico.waitForFinished(5000);
        }
        TBarramentoPrivado::Desconecta(QStringLiteral("janela"));
        TBarramentoPrivado::Desconecta(QStringLiteral("teste"));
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
    // The station: the emulator (with lines of the test's after the demo
    // concentrator's) and a demo database the service finds through caminho.ini.
    void MontaPosto(const QString& cenarioExtra = QString())
    {
        Emulador = std::make_unique<TEmulador>(TEmulador::CenarioDemo() + QStringLiteral("\n") + cenarioExtra);
        ASSERT_TRUE(Emulador->Rodando()) << Emulador->Erro().toStdString();
        Banco = std::make_unique<TBancoTeste>(TBancoTeste::Conteudo::Demo);
        // The embedded engine keeps a file to the one process that opened it.
        Banco->Conexao().Fecha();
        Grava("atual/caminho.ini", "[DATABASEESTOQUE]\r\nCAMINHO=" + Banco->Caminho().toUtf8()
                                       + "\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n");
    }
    // The service as systemd starts it, on the private bus.
    void IniciaServico(int pollingMs = 50)
    {
        QProcessEnvironment e = Bus->Ambiente();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NOTIFY_SOCKET", "WATCHDOG_USEC",
                              "WATCHDOG_PID", "ZENTROQ_DIALOGOS", "ZENTROQ_TICK_PRESO"})
            e.remove(QString::fromLatin1(v));
        e.insert(QStringLiteral("ZENTROQ_POLLING_MS"), QString::number(pollingMs));
        e.insert(QStringLiteral("ZENTROQ_PASTA_TRAVAS"), Pasta("travas"));
        e.insert(QStringLiteral("ZENTROQ_ALIASES"), Pasta("nenhum-aliases.conf"));
        // A station's regional settings: prices typed with a decimal comma.
        e.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));
        if (e.contains(QStringLiteral("ASAN_OPTIONS")))
            e.insert(QStringLiteral("ASAN_OPTIONS"),
                     e.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":fast_unwind_on_malloc=0"));
        Servico.setProcessEnvironment(e);
        Servico.setWorkingDirectory(Pasta("atual"));
        Servico.setProcessChannelMode(QProcess::ForwardedChannels);
        // As systemd starts it: with none of this process's open files. The
        // database engine opens the station's file without close-on-exec,
        // and a copy of that descriptor in the service would hold the
        // file's lock for the window in this process after it let go.
        Servico.setChildProcessModifier([] { ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC); });
        Servico.start(Pasta("programa/zentroq"), {QStringLiteral("--servico")});
        ASSERT_TRUE(Servico.waitForStarted(5000));
    }
    // SIGTERM to the service this test started (checked to be still its
    // child), and its exit status.
    int ParaServico()
    {
        EXPECT_TRUE(SinalizaProprio(Servico, SIGTERM)) << "the service is not running";
        // The window follows the bus meanwhile: the loop runs.
        if (!QTest::qWaitFor([this] { return Servico.state() == QProcess::NotRunning; }, 20000))
            return -1;
        return Servico.exitStatus() == QProcess::NormalExit ? Servico.exitCode() : -1;
    }
    // Whether the service says it collects, asked as any client would.
    bool Coletando()
    {
        if (!Teste.isConnected())
            Teste = Bus->Conecta(QStringLiteral("teste"));
        QDBusMessage m = QDBusMessage::createMethodCall(Barramento::Servico, Barramento::Caminho, Barramento::Interface,
                                                        QStringLiteral("Estado"));
        QDBusPendingCall c = Teste.asyncCall(m, 5000);
        if (!QTest::qWaitFor([&c] { return c.isFinished(); }, 6000))
            return false;
        const QDBusMessage r = c.reply();
        return r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty()
               && qdbus_cast<QVariantMap>(r.arguments().constFirst()).value(QStringLiteral("Coletando")).toBool();
    }
    bool AteColetando()
    {
        return QTest::qWaitFor([this] { return Coletando(); }, 30000);
    }

    // The window, as the program makes it: attached without a core of its
    // own when `semNucleo`, else polling the station with a core that hands
    // it over when the service takes the name.
    void AbreJanela(TAmbiente a, bool semNucleo)
    {
        a.MostraErroAplicacao = [this](const QString& m) { ErrosAplicacao << m; };
        Cliente = std::make_unique<TClienteEstacao>(Bus->Conecta(QStringLiteral("janela")));
        Janela = std::make_unique<TMenuPrin>(a, nullptr, TLigacaoServico{Cliente.get(), semNucleo});
        Janela->FormCreate();
    }
    // Attached, with nothing of the station: folders of its own that must stay empty.
    void AbreJanelaAnexada()
    {
        TAmbiente a = AmbienteDeTeste(Relogio, Dialogos, DaJanela[0].path(), DaJanela[1].path());
        a.PastaDados = DaJanela[2].path();
        a.CriaConcentrador = []() -> std::unique_ptr<TConcentrador> {
            ADD_FAILURE() << "the attached window made a driver";
            return nullptr;
        };
        AbreJanela(a, true);
        ASSERT_TRUE(Janela->Anexada());
    }
    void JanelaNaoEscreveuNada()
    {
        for (const QTemporaryDir& d : DaJanela)
            EXPECT_TRUE(QDir(d.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                << "the attached window wrote into " << d.path().toStdString();
    }

    template <class T>
    T* Filho(const char* nome)
    {
        T* f = Janela->findChild<T*>(QString::fromLatin1(nome));
        if (!f)
            ADD_FAILURE() << "no " << nome;
        return f;
    }
    QStringList Painel() { return Filho<TPainelLog>("VisualizaLog")->Texto().split(QChar('\n'), Qt::SkipEmptyParts); }
    QString Status() { return Filho<QLabel>("StatusPainel0")->text(); }
    QString Saude() { return Filho<QLabel>("StatusPainel2")->toolTip(); }
    // Today's activity file, as the service (or a window before it) wrote it.
    QStringList LinhasDoDia() const
    {
        QStringList l =
            Le(QStringLiteral("programa/LogZentroq") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")))
                .split(QChar('\n'), Qt::SkipEmptyParts);
        for (QString& s : l)
            if (s.endsWith(QChar('\r')))
                s.chop(1);
        return l;
    }
    // The pane shows the day's file, and it has `n` lines.
    bool PainelMostraODia(int n)
    {
        return QTest::qWaitFor([&] { return LinhasDoDia().size() == n && Painel() == LinhasDoDia(); }, 30000);
    }
    QString LogErro() const { return Le(QStringLiteral("programa/LogErroConcentrador")); }
    QList<int> Entregues() const
    {
        QList<int> ids;
        for (const QStringList& r : Emulador->Registros(QStringLiteral("entregue"))) ids << r.value(2).toInt();
        return ids;
    }

    QTemporaryDir Caixa;
    std::unique_ptr<TBarramentoPrivado> Bus;
    std::unique_ptr<TEmulador> Emulador;
    std::unique_ptr<TBancoTeste> Banco;
    QProcess Servico;
    QDBusConnection Teste{QString()};
    std::unique_ptr<TClienteEstacao> Cliente;
    std::unique_ptr<TMenuPrin> Janela;
    QTemporaryDir DaJanela[3];
    TRelogioFixo Relogio{QDateTime::currentDateTime()};
    TRelogio RelogioReal;
    TDialogosRoteiro Dialogos;
    QStringList ErrosAplicacao;
};

// The pane is the day's file: each fueling the service takes from the
// emulator appears once, in order. The service stopped leaves the window
// saying so, holding nothing of the station while the concentrator keeps
// its fuelings; started again, the window attaches by itself and goes on
// from the line where it was.
TEST_F(JanelaComServico, PainelMostraOsAbastecimentosEAcompanhaOServicoQueReinicia)
{
    MontaPosto();
    IniciaServico();
    ASSERT_TRUE(AteColetando()) << LogErro().toStdString();
    AbreJanelaAnexada();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Cliente->Anexado(); }, 10000));

    ASSERT_TRUE(Emulador->Comanda(QStringLiteral("abastece bico=0A litros=20\nabastece bico=04 litros=5")));
    ASSERT_TRUE(PainelMostraODia(2)) << Painel().join('|').toStdString() << "\n" << LogErro().toStdString();
    EXPECT_TRUE(Painel()[0].contains(QStringLiteral("20,000")) || Painel()[0].contains(QStringLiteral("20.000")))
        << Painel()[0].toStdString();
    EXPECT_EQ(Filho<QLabel>("StatusPainel1")->text(), QStringLiteral("Total de Abastecimentos: 2"));
    EXPECT_TRUE(Filho<QToolButton>("SpAlteraPreco")->isEnabled());
    EXPECT_NE(Status(), TMenuPrin::TextoServicoParado);

    ASSERT_EQ(ParaServico(), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Status() == TMenuPrin::TextoServicoParado; }, 10000))
        << Status().toStdString();
    EXPECT_EQ(Saude(), TMenuPrin::TextoSaudeServicoParado);
    EXPECT_FALSE(Filho<QToolButton>("SpAlteraPreco")->isEnabled());
    // Fuelings made while nobody collects wait at the concentrator: the
    // window neither polls nor takes the port or the data folder.
    ASSERT_TRUE(Emulador->Comanda(
        QStringLiteral("abastece bico=05 litros=1\nabastece bico=0A litros=2\nabastece bico=04 litros=3")));
    QTest::qWait(1500);
    EXPECT_EQ(Entregues().size(), 2);
    EXPECT_FALSE(Janela->TemNucleo());
    EXPECT_EQ(Janela->findChild<TAquisicao*>(), nullptr);
    EXPECT_FALSE(ProcessoTemAberto(Emulador->Dispositivo())) << "the window opened the serial port";
    {
        TTravaDados trava;
        EXPECT_EQ(trava.Obtem(Pasta("programa")), TTravaDados::TResultado::Obtida) << trava.Mensagem().toStdString();
    }
    EXPECT_EQ(Painel().size(), 2);

    IniciaServico();
    // Attached again with what the service took meanwhile, from the line
    // after the last one shown; and on with the next fueling.
    ASSERT_TRUE(PainelMostraODia(5)) << Painel().join('|').toStdString() << "\n" << LogErro().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Filho<QToolButton>("SpAlteraPreco")->isEnabled(); }, 10000));
    EXPECT_NE(Status(), TMenuPrin::TextoServicoParado);
    ASSERT_TRUE(Emulador->Comanda(QStringLiteral("abastece bico=44 litros=4")));
    ASSERT_TRUE(PainelMostraODia(6)) << Painel().join('|').toStdString() << "\n" << LogErro().toStdString();
    EXPECT_EQ(Filho<QLabel>("StatusPainel1")->text(), QStringLiteral("Total de Abastecimentos: 6"));

    ASSERT_EQ(ParaServico(), 0);
    EXPECT_EQ(Entregues().size(), 6);
    EXPECT_EQ(Banco->Conta(QStringLiteral("select distinct Id from MvAbast")), 6);
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 6);
    EXPECT_TRUE(ErrosAplicacao.isEmpty()) << ErrosAplicacao.join('|').toStdString();
    EXPECT_TRUE(Dialogos.Textos().isEmpty()) << Dialogos.Textos().join('|').toStdString();
    JanelaNaoEscreveuNada();
}

// The operator's forms in the attached window, through the service, on the
// concentrator and the database, with the texts the forms show when the
// window polls by itself. Polling every hour: the capture by ID is the only
// way a fueling comes in.
TEST_F(JanelaComServico, FormulariosDaJanelaAnexadaChegamAoConcentradorEAoBancoPeloServico)
{
    MontaPosto();
    IniciaServico(3600 * 1000);
    ASSERT_TRUE(AteColetando()) << LogErro().toStdString();
    AbreJanelaAnexada();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Filho<QToolButton>("SpAlteraPreco")->isEnabled(); }, 10000));

    // A price: the grid lists the service's nozzles as the form does on the
    // station's own database; OK sends what was typed and says nothing.
    DentroDoModalQuandoAbrir([](QWidget* m) {
        auto* form = qobject_cast<TFAlteraPreco*>(m);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->GridBombas->rowCount(), 11);
        EXPECT_EQ(form->GridBombas->Texto(0, 0), QStringLiteral("001"));
        EXPECT_EQ(form->GridBombas->Texto(1, 0), QStringLiteral("Bico 01 Gasolina Comum"));
        EXPECT_EQ(form->GridBombas->Texto(2, 0), QStringLiteral("5,890"));
        ASSERT_EQ(form->CodConcentrador(6), QStringLiteral("010"));
        form->GridBombas->setFocus();
        form->GridBombas->setCurrentCell(6, 2);
        // A key at a time to whatever has the focus: the first starts the cell's editor.
        for (QChar c : QStringLiteral("6,1")) QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(form->GridBombas->Texto(2, 6), QStringLiteral("6,100"));
        QTest::mouseClick(form->BtOk, Qt::LeftButton);
        form->close();
    });
    Filho<QToolButton>("SpAlteraPreco")->click();
    EXPECT_TRUE(Dialogos.Textos().isEmpty()) << Dialogos.Textos().join('|').toStdString();

    // A block of nozzle 010 (address 0A), read back from the concentrator
    // when the form opens again, and released.
    auto bloqueio = [this](bool bloqueadoAntes, bool bloqueia) {
        DentroDoModalQuandoAbrir([=](QWidget* m) {
            auto* form = qobject_cast<TFBloqDesbBico*>(m);
            ASSERT_NE(form, nullptr);
            ASSERT_EQ(form->GridBombas->Texto(2, 6), QStringLiteral("010"));
            EXPECT_EQ(form->Marcada(6), bloqueadoAntes);
            EXPECT_FALSE(form->Marcada(0));
            if (bloqueia != bloqueadoAntes) {
                form->GridBombas->setFocus();
                form->GridBombas->setCurrentCell(6, 0);
                QTest::keyClick(form->GridBombas, Qt::Key_Space);
            }
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        });
        Filho<QToolButton>("SpeedButton3")->click();
    };
    bloqueio(false, true);
    bloqueio(true, false);
    bloqueio(false, false);
    EXPECT_TRUE(Dialogos.Textos().isEmpty()) << Dialogos.Textos().join('|').toStdString();

    // Fueling 17 waits at the concentrator, at nozzle 0A, priced by the
    // concentrator itself: captured by ID through the form, it comes with
    // the price the form sent, and its line comes to the pane.
    ASSERT_TRUE(Emulador->Comanda(
        QStringLiteral("proximo-id 17\nabastece bico=0A litros=10 data=%1 hora=09:30:00").arg(Hoje())));
    Dialogos.Respostas = {true, true, true};
    DentroDoModalQuandoAbrir([](QWidget* m) {
        auto* form = qobject_cast<TFCapturaAbast*>(m);
        ASSERT_NE(form, nullptr);
        for (const char* id : {"17", "4321"}) {
            form->edtIDAbast->setFocus();
            form->edtIDAbast->selectAll();
            QTest::keyClicks(form->edtIDAbast, QString::fromLatin1(id));
            QTest::mouseClick(form->BtOk, Qt::LeftButton);
            EXPECT_TRUE(form->isVisible()) << "a capture closed the form";
        }
        QTest::mouseClick(form->BtCancelar, Qt::LeftButton);
    });
    Filho<QToolButton>("btnCapAbast")->click();
    EXPECT_EQ(Dialogos.Textos(), (QStringList{QStringLiteral("Confirma a captura do Registro 17?"),
                                              QStringLiteral("Abastecimento 17 capturado com sucesso! "),
                                              QStringLiteral("Confirma a captura do Registro 4321?"),
                                              QStringLiteral("Registro de abastecimento nº: 4321 não encontrado.")}));
    ASSERT_TRUE(PainelMostraODia(1)) << Painel().join('|').toStdString() << "\n" << LogErro().toStdString();
    EXPECT_TRUE(Painel()[0].contains(QStringLiteral("0017"))) << Painel()[0].toStdString();
    EXPECT_TRUE(ErrosAplicacao.isEmpty()) << ErrosAplicacao.join('|').toStdString();

    ASSERT_EQ(ParaServico(), 0);
    const auto gravados = Banco->Linhas(QStringLiteral("select Id, CodBico, PrecoUnit, Litragem from MvAbast"));
    ASSERT_EQ(gravados.size(), 1);
    EXPECT_EQ(gravados[0][0].toInt(), 17);
    EXPECT_EQ(gravados[0][1].toString(), QStringLiteral("007"));
    EXPECT_DOUBLE_EQ(gravados[0][2].toDouble(), 6.1);
    EXPECT_DOUBLE_EQ(gravados[0][3].toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(
        Banco->Linhas(QStringLiteral("select PrecoVenda from Bombas where CodBico = '007'"))[0][0].toDouble(), 6.1);
    // Read back by ID: the concentrator's queue still holds it.
    EXPECT_TRUE(Entregues().isEmpty());
    JanelaNaoEscreveuNada();
}

// Never both, never neither: a window polling the station (its own core on
// the same folders, port locks and database) lets go of it once the real
// service starts and takes the name, and attaches; the service, waiting for
// the port and the data folder meanwhile, takes over from the journal. The
// emulator keeps handing fuelings over throughout: each is stored once, and
// the pane ends showing the whole day's file, the window's lines and the
// service's.
TEST_F(JanelaComServico, JanelaQuePollaEntregaOPostoAoServicoQueIniciaSemPerderNemDobrar)
{
    MontaPosto();
    TAmbiente a = AmbienteDeTeste(RelogioReal, Dialogos, Pasta("programa"), Pasta("atual"));
    a.PastaTravas = Pasta("travas");
    a.IntervaloPolling = 20;
    a.CriaConcentrador = [] {
        return std::make_unique<TTorvadanix>(TFormatos::Brasileiros(), QStringLiteral(TORVADANIX_BIBLIOTECA));
    };
    AbreJanela(a, false);
    ASSERT_FALSE(Janela->FimSolicitado()) << Dialogos.Textos().join('|').toStdString();
    ASSERT_FALSE(Janela->Anexada());
    ASSERT_TRUE(Janela->Aquisicao().LeConcentrador->isActive());

    auto abastece = [this](int de, int ate) {
        QStringList l;
        for (int id = de; id <= ate; ++id)
            l << QStringLiteral("abastece bico=%1 litros=%2 data=%3 hora=10:%4:00 id=%5")
                     .arg(QString::fromLatin1(id % 2 ? "04" : "0A"))
                     .arg(10 + id % 7)
                     .arg(Hoje())
                     .arg(id % 60, 2, 10, QChar('0'))
                     .arg(id);
        return Emulador->Comanda(l.join(QChar('\n')));
    };
    ASSERT_TRUE(abastece(101, 103));
    ASSERT_TRUE(PainelMostraODia(3)) << Painel().join('|').toStdString() << "\n" << LogErro().toStdString();

    // The service starts while the concentrator hands more over.
    IniciaServico();
    ASSERT_TRUE(abastece(104, 106));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Janela->Anexada(); }, 30000)) << LogErro().toStdString();
    EXPECT_FALSE(Janela->TemNucleo() && Janela->Aquisicao().LeConcentrador->isActive());
    ASSERT_TRUE(abastece(107, 109));
    ASSERT_TRUE(AteColetando()) << LogErro().toStdString();
    EXPECT_FALSE(ProcessoTemAberto(Emulador->Dispositivo())) << "the window still holds the serial port";
    ASSERT_TRUE(abastece(110, 112));
    ASSERT_TRUE(PainelMostraODia(12)) << Painel().join('|').toStdString() << "\n" << LogErro().toStdString();
    EXPECT_NE(Status(), TMenuPrin::TextoServicoParado);

    ASSERT_EQ(ParaServico(), 0) << LogErro().toStdString();
    QList<int> esperados;
    for (int id = 101; id <= 112; ++id) esperados << id;
    QList<int> entregues = Entregues();
    std::sort(entregues.begin(), entregues.end());
    EXPECT_EQ(entregues, esperados);
    QList<int> gravados;
    for (const QVariantList& l : Banco->Linhas(QStringLiteral("select Id from MvAbast order by Id")))
        gravados << l[0].toInt();
    EXPECT_EQ(gravados, esperados);
    EXPECT_TRUE(ErrosAplicacao.isEmpty()) << ErrosAplicacao.join('|').toStdString();
    EXPECT_TRUE(Dialogos.Textos().isEmpty()) << Dialogos.Textos().join('|').toStdString();
}

}  // namespace
