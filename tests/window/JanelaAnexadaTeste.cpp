// The window attached to the service (a stand-in for its object on a
// private system bus): it shows the service's lines, state and notices,
// sends the operator's operations through the real forms and shows the
// answers with the texts of today, says so when the service goes and comes
// back, and never opens a file of the station nor polls on its own.
#include "AmbienteTeste.h"
#include "BarramentoPrivado.h"
#include "BloqueiaBico.h"
#include "CapturaAbastecimento.h"
#include "Concentrador.h"
#include "ClienteEstacao.h"
#include "DialogosRoteiro.h"
#include "EstacaoFalsa.h"
#include "Grade.h"
#include "MenuPrin.h"
#include "NumEdit.h"
#include "PainelLog.h"
#include "AlteraPreco.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {
const QString Hoje = QStringLiteral("08122023");

// Builds an inclusive numbered list, so Linhas("linha ", 1, 2) gives "linha 1" and "linha 2"; when
// de is above ate the loop never runs and the list is empty.
QStringList Linhas(const char* prefixo, int de, int ate)
{
    QStringList l;
    for (int i = de; i <= ate; ++i) l << QStringLiteral("%1%2").arg(QString::fromLatin1(prefixo)).arg(i);
    return l;
}

// Runs `acao` once a modal display is up. Unlike a form on this program's
// own database, a form attached to the service lets events run while it
// loads (its call waits for the reply), so the display comes up later.
void DentroDoModal(std::function<void(QWidget*)> acao)
{
    // The timer is parented to qApp so it keeps polling after this function returns, every 20 ms
    // once started; the elapsed clock is on the heap because the lambda holds only its pointer.
    auto* t = new QTimer(qApp);
    auto* limite = new QElapsedTimer;
    limite->start();
    QObject::connect(t, &QTimer::timeout, qApp, [t, acao, limite] {
        QWidget* modal = QApplication::activeModalWidget();
        // No modal yet and under 10 s gone: keep polling; past 10 s with still none, fall through
        // and fail.
        if (!modal && limite->elapsed() < 10000)
            return;
        // Stopped before acao runs, so the action fires once even if acao opens its own nested
        // loops; deleteLater is needed because this is the timer's own timeout slot.
        t->stop();
        t->deleteLater();
        delete limite;
        if (!modal) {
            ADD_FAILURE() << "no modal display came up";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
        acao(modal);
        // A modal still open after acao would keep the caller's click from returning, so it is
        // closed here after the failure is recorded.
        if (QApplication::activeModalWidget() == modal) {
            ADD_FAILURE() << "the test left the modal display open";
            modal->close();
        }
    });
    t->start(20);
}

class JanelaAnexada : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Order matters: the service is up with two lines for today before the client connects, so
        // the window's first attachment finds those two lines already there.
        RegistraTiposBarramento();
        Bus = std::make_unique<TBarramentoPrivado>();
        Sobe().Linhas[Hoje] = Linhas("linha ", 1, 2);
        TLigacoesCliente l;
        l.EsperaVoltaMs = 2000;
        Cliente = std::make_unique<TClienteEstacao>(Bus->Conecta(QStringLiteral("cliente")), l);
        TAmbiente a = AmbienteDeTeste(Relogio, Dialogos, Programa.path(), Atual.path());
        a.PastaDados = Dados.path();
        a.MostraErroAplicacao = [this](const QString& m) { ErrosAplicacao << m; };
        // A core made by mistake would fail the test rather than poll anything.
        a.CriaConcentrador = []() -> std::unique_ptr<TConcentrador> {
            ADD_FAILURE() << "the attached window made a driver";
            return nullptr;
        };
        Janela = std::make_unique<TMenuPrin>(a, nullptr, TLigacaoServico{Cliente.get(), true});
        Janela->FormCreate();
    }
    void TearDown() override
    {
        // Teardown runs from window to client to fake service, then drops both bus names; the
        // temporary folders must end empty, which shows the window wrote no file into the program,
        // current or data folders.
        Janela.reset();
        Cliente.reset();
        Falsa.reset();
        TBarramentoPrivado::Desconecta(QStringLiteral("cliente"));
        TBarramentoPrivado::Desconecta(Servico);
        for (const QTemporaryDir* d : {&Programa, &Atual, &Dados})
            EXPECT_TRUE(QDir(d->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                << "the attached window wrote into " << d->path().toStdString() << ": "
                << QDir(d->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    }
    // Each call registers under a fresh name (servico1, servico2, ...), and replacing Falsa
    // destroys the previous fake service.
    TEstacaoFalsa& Sobe()
    {
        Servico = QStringLiteral("servico%1").arg(++Servicos);
        Falsa = std::make_unique<TEstacaoFalsa>(Bus->Conecta(Servico));
        Falsa->Hoje = Hoje;
        return *Falsa;
    }
    // Takes the service down and waits up to 10 s for the client itself to notice it is no longer
    // attached.
    void Cai()
    {
        Falsa.reset();
        TBarramentoPrivado::Desconecta(Servico);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Cliente->Anexado(); }, 10000));
    }
    template <class T>
    T* Filho(const char* nome)
    {
        T* f = Janela->findChild<T*>(QString::fromLatin1(nome));
        if (!f)
            ADD_FAILURE() << "no " << nome;
        return f;
    }
    // Empty pieces are dropped, so a trailing newline does not count as a line.
    QStringList Painel() { return Filho<TPainelLog>("VisualizaLog")->Texto().split(QChar('\n'), Qt::SkipEmptyParts); }
    bool Espera(const std::function<bool()>& c) { return QTest::qWaitFor(c, 10000); }
    QString Status() { return Filho<QLabel>("StatusPainel0")->text(); }
    // Health is read from the third status panel's tooltip, not its text.
    QString Saude() { return Filho<QLabel>("StatusPainel2")->toolTip(); }

    std::unique_ptr<TBarramentoPrivado> Bus;
    std::unique_ptr<TEstacaoFalsa> Falsa;
    std::unique_ptr<TClienteEstacao> Cliente;
    std::unique_ptr<TMenuPrin> Janela;
    QString Servico;
    int Servicos = 0;
    QTemporaryDir Programa, Atual, Dados;
    // The fixed clock shares its date with Hoje, and its time is the one quoted in the clock
    // question of the last test.
    TRelogioFixo Relogio{QDateTime(QDate(2023, 12, 8), QTime(14, 5, 33))};
    TDialogosRoteiro Dialogos;
    QStringList ErrosAplicacao;
};

TEST_F(JanelaAnexada, MostraAsLinhasOEstadoEOsAvisosDoServicoSemAbrirNadaDoPosto)
{
    ASSERT_TRUE(Janela->Anexada());
    EXPECT_FALSE(Janela->TemNucleo());
    // Only the two lines seeded in SetUp should be shown before the service sends anything new.
    ASSERT_TRUE(Espera([this] { return Painel().size() == 2; })) << Painel().join('|').toStdString();
    EXPECT_TRUE(Filho<QPlainTextEdit>("CabecalhoLog")->toPlainText().contains(QStringLiteral("08/12/2023")));
    EXPECT_EQ(Status(), QStringLiteral("Procurando..."));

    Falsa->Linha(Hoje, QStringLiteral("linha 3"));
    Falsa->Linha(Hoje, QStringLiteral("linha 4"), true);  // its signal is lost
    Falsa->Linha(Hoje, QStringLiteral("linha 5"));
    ASSERT_TRUE(Espera([this] { return Painel().size() == 5; })) << Painel().join('|').toStdString();
    EXPECT_EQ(Painel(), Linhas("linha ", 1, 5));
    EXPECT_EQ(Filho<QLabel>("StatusPainel1")->text(), QStringLiteral("Total de Abastecimentos: 5"));

    Falsa->MudaEstado({{QStringLiteral("Status"), QStringLiteral("Procurando.")},
                       {QStringLiteral("Saude"), QStringLiteral("2 abastecimentos retidos no diário")}});
    ASSERT_TRUE(Espera([this] { return Saude() == QStringLiteral("2 abastecimentos retidos no diário"); }));
    // After the state change the first status panel is no longer shown while the window is.
    EXPECT_FALSE(Filho<QLabel>("StatusPainel0")->isVisible() && Janela->isVisible());

    // A notice nobody must answer, shown once however often it comes.
    Falsa->Avisa(QStringLiteral("O banco não respondeu; o serviço tentou de novo (Sim)"));
    Falsa->Avisa(QStringLiteral("O banco não respondeu; o serviço tentou de novo (Sim)"));
    ASSERT_TRUE(
        Espera([this] { return !Janela->findChildren<QMessageBox*>(QStringLiteral("AvisoServico")).isEmpty(); }));
    // Waits past the first box so that a second box from the repeated notice, if the window made
    // one, would also be there to count.
    QTest::qWait(200);
    const auto avisos = Janela->findChildren<QMessageBox*>(QStringLiteral("AvisoServico"));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0]->text(), QStringLiteral("O banco não respondeu; o serviço tentou de novo (Sim)"));
    EXPECT_FALSE(avisos[0]->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The notice went to no scripted dialog, so no answer was asked of the operator.
    EXPECT_TRUE(Dialogos.Textos().isEmpty());
}

TEST_F(JanelaAnexada, ServicoQueParaDizQueParouNaoConsultaEAnexaDeNovoDeOndeEstava)
{
    ASSERT_TRUE(Espera([this] { return Painel().size() == 2; }));
    // A copy of the lines served before the drop, to be served again by the new service.
    QStringList ate = Falsa->Linhas[Hoje];
    Cai();
    EXPECT_EQ(Status(), TMenuPrin::TextoServicoParado);
    EXPECT_EQ(Saude(), TMenuPrin::TextoSaudeServicoParado);
    EXPECT_FALSE(Filho<QToolButton>("SpAlteraPreco")->isEnabled());
    EXPECT_FALSE(Janela->TemNucleo());
    EXPECT_EQ(Janela->findChild<TAquisicao*>(), nullptr);

    TEstacaoFalsa& f = Sobe();
    // The new service holds the old lines plus one, and the panel must end with exactly three, so
    // already shown lines are not added twice.
    f.Linhas[Hoje] = ate + QStringList{QStringLiteral("linha 3")};
    ASSERT_TRUE(Espera([this] { return Painel().size() == 3; })) << Painel().join('|').toStdString();
    EXPECT_EQ(Painel(), Linhas("linha ", 1, 3));
    EXPECT_TRUE(Filho<QToolButton>("SpAlteraPreco")->isEnabled());
    EXPECT_EQ(Status(), QStringLiteral("Procurando..."));
    EXPECT_TRUE(Saude().isEmpty());
}

TEST_F(JanelaAnexada, OperacoesDosFormulariosChegamAoServicoEMostramSuasRespostas)
{
    TEstacaoFalsa& f = *Falsa;
    // Two nozzles; the second's price 4.5 shows in the grid as "4,500".
    f.Bicos = {{QStringLiteral("001"), QStringLiteral("GASOLINA"), QStringLiteral("4"), 5.89, 0},
               {QStringLiteral("010"), QStringLiteral("DIESEL"), QStringLiteral("10"), 4.5, 0}};
    f.ResultadoPrecos.Avisos = {QStringLiteral("Erro ao atualizar o preco na Bomba: 010")};
    f.ResultadoPrecos.Processadas = 2;

    // A price change: the grid shows the service's nozzles, OK sends what was typed.
    DentroDoModal([](QWidget* m) {
        auto* form = qobject_cast<TFAlteraPreco*>(m);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->GridBombas->rowCount(), 2);
        EXPECT_EQ(form->GridBombas->Texto(2, 1), QStringLiteral("4,500"));
        form->GridBombas->setFocus();
        form->GridBombas->setCurrentCell(0, 2);
        // A key at a time to whatever has the focus: the first starts the cell's editor.
        for (QChar c : QStringLiteral("6,1")) QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::mouseClick(form->BtOk, Qt::LeftButton);
        form->close();
    });
    // The click opens the form's modal loop, and the timer set up above acts inside it; when click
    // returns, one call precedes AlteraPrecos.
    Filho<QToolButton>("SpAlteraPreco")->click();
    ASSERT_EQ(f.Chamadas.size(), 2);
    EXPECT_EQ(f.Chamadas[1].Metodo, QStringLiteral("AlteraPrecos"));
    const QList<TPrecoNovo> precos =
        DosMapas<TPrecoNovo>(qvariant_cast<TListaMapas>(f.Chamadas[1].Argumentos[0]), PrecoDoMapa);
    ASSERT_EQ(precos.size(), 2);
    // Typed "6,1" is sent as "6,100", and the untouched nozzle keeps "4,500".
    EXPECT_EQ(precos[0].Preco, QStringLiteral("6,100"));
    EXPECT_EQ(precos[0].CodConcentrador, QStringLiteral("4"));
    EXPECT_EQ(precos[1].Preco, QStringLiteral("4,500"));
    // The service's warning reaches the operator through the scripted dialogs.
    EXPECT_EQ(Dialogos.Textos(), f.ResultadoPrecos.Avisos);

    // A block: the states the service read, the one the operator changed sent back.
    f.Bloqueios = {TBloqueio::Bloquear, TBloqueio::Liberar};
    DentroDoModal([](QWidget* m) {
        auto* form = qobject_cast<TFBloqDesbBico*>(m);
        ASSERT_NE(form, nullptr);
        // Row 0 starts marked because the service read it as Bloquear; Space on row 1 marks it
        // too, so both entries are sent as 1.
        EXPECT_TRUE(form->Marcada(0));
        form->GridBombas->setFocus();
        form->GridBombas->setCurrentCell(1, 0);
        QTest::keyClick(form->GridBombas, Qt::Key_Space);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    Filho<QToolButton>("SpeedButton3")->click();
    ASSERT_EQ(f.Chamadas.last().Metodo, QStringLiteral("AplicaBloqueios"));
    EXPECT_EQ(f.Chamadas.last().Argumentos[1].value<QList<int>>(), (QList<int>{1, 1}));

    // A capture by ID, then one the service refuses: the operator's texts.
    Dialogos.Respostas = {true, true};
    f.RespostaCaptura = QStringLiteral("Abastecimento 17 capturado");
    DentroDoModal([&f](QWidget* m) {
        auto* form = qobject_cast<TFCapturaAbast*>(m);
        ASSERT_NE(form, nullptr);
        for (const char* id : {"17", "18"}) {
            form->edtIDAbast->setFocus();
            form->edtIDAbast->selectAll();
            QTest::keyClicks(form->edtIDAbast, QString::fromLatin1(id));
            // The refusal is armed just before the second OK, so only the call for 18 fails.
            if (QByteArray(id) == "18")
                f.ErroProximo = QStringLiteral("Abastecimento 18 já foi gravado");
            QTest::mouseClick(form->BtOk, Qt::LeftButton);
        }
        QTest::mouseClick(form->BtCancelar, Qt::LeftButton);
    });
    Filho<QToolButton>("btnCapAbast")->click();
    EXPECT_EQ(f.Chamadas.last().Argumentos[0].toString(), QStringLiteral("18"));
    EXPECT_EQ(f.Chamadas[f.Chamadas.size() - 2].Argumentos[0].toString(), QStringLiteral("17"));
    // mid(1) skips the price warning that opened the list; the block added no text, and the
    // refused capture shows no success text.
    EXPECT_EQ(Dialogos.Textos().mid(1), (QStringList{QStringLiteral("Confirma a captura do Registro 17?"),
                                                     QStringLiteral("Abastecimento 17 capturado"),
                                                     QStringLiteral("Confirma a captura do Registro 18?")}));
    // The refusal goes to the application error hook, not to a dialog.
    EXPECT_EQ(ErrosAplicacao, QStringList{QStringLiteral("Abastecimento 18 já foi gravado")});
}

TEST_F(JanelaAnexada, AcertoDoRelogioPeloServicoFechaAJanela)
{
    Dialogos.Respostas = {true};
    Falsa->RespostaPergunta =
        QStringLiteral("Confirma a alteração da Data/Hora do concentrador para 08/12/2023 14:05:33?");
    Falsa->RespostaRelogio = QStringLiteral("Data/Hora sincronizada com sucesso!");
    // The click is deferred so it runs inside the event loop started below.
    QTimer::singleShot(0, qApp, [this] { Filho<QToolButton>("SpeedButton2")->click(); });
    QTimer limite;
    limite.setSingleShot(true);
    // Exit code 99 marks the 20 s limit; a 0 from exec means the window itself ended the loop.
    QObject::connect(&limite, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    limite.start(20000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the window did not close";
    // The question shown is the one the service worded, answered yes, and then the service's
    // success text.
    EXPECT_EQ(Dialogos.Textos(), (QStringList{Falsa->RespostaPergunta, Falsa->RespostaRelogio}));
    EXPECT_EQ(Falsa->Chamadas.last().Metodo, QStringLiteral("AcertaDataHora"));
}
}  // namespace
