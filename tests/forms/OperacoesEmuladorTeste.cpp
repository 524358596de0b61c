// The toolbar's manual capture, clock and block commands end to end: the main
// window, the real concentrator library, the emulator and a station database.
#include "BloqueiaBico.h"
#include "CapturaAbastecimento.h"
#include "ConcentradorRoteiro.h"
#include "Concentrador.h"
#include "Erro.h"
#include "Grade.h"
#include "JanelaEmulador.h"
#include "Modal.h"
#include "NumEdit.h"

#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Today's date in dd/MM/yyyy, the form the emulator scenario's `data=` field takes here.
QString Hoje()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}
// Carriage return, the separator between the lines of the multi-line dialog texts checked below.
const QChar Cr(13);

// --- manual capture -----------------------------------------------------------

class Captura : public JanelaComEmulador {
protected:
    // Fueling 17 is kept at the concentrator and still waits in its queue.
    QString CenarioExtra() const override
    {
        // Concentrator address 04 belongs to station nozzle 001 in the demo database, which is why
        // the stored row's CodBico is "001".
        return QStringLiteral("proximo-id 17\nabastece bico=04 litros=10.5 preco=5.890 data=%1 hora=09:30:00\n")
            .arg(Hoje());
    }
    // Records whether polling was on at every dialog, and counts the numeric field's beeps instead
    // of sounding them.
    void SetUp() override
    {
        JanelaComEmulador::SetUp();
        if (HasFatalFailure())
            return;
        Dialogos.AoMostrar = [this](const TDialogoMostrado&) {
            PollingNoDialogo << Janela->Aquisicao().LeConcentrador->isActive();
        };
        // TearDown restores the default beep, so a later test never calls a lambda that captured
        // this destroyed fixture.
        TNumEdit::DefineBipePadrao([this] { ++Bipes; });
    }
    void TearDown() override
    {
        TNumEdit::DefineBipePadrao(nullptr);
        JanelaComEmulador::TearDown();
    }
    // Opens the form from the toolbar, types into the field as the operator
    // does (the "0" it shows is selected, so typing replaces it) and presses
    // OK once per text; `depois` looks at the form before "&Sair" closes it.
    void PelaTela(const QStringList& digitados, const std::function<void(TFCapturaAbast*)>& depois = {})
    {
        // Scheduled before the toolbar click, because that click opens the form modally and does
        // not return until it closes.
        DentroDoModal([this, digitados, depois](QWidget* m) {
            auto* f = qobject_cast<TFCapturaAbast*>(m);
            ASSERT_NE(f, nullptr);
            for (const QString& digitado : digitados) {
                f->edtIDAbast->setFocus();
                EXPECT_TRUE(f->edtIDAbast->hasFocus());
                // The whole text must be selected, so the keys typed next replace the shown "0"
                // instead of appending to it.
                EXPECT_EQ(f->edtIDAbast->selectedText(), f->edtIDAbast->text());
                if (digitado.isEmpty())
                    QTest::keyClick(f->edtIDAbast, Qt::Key_Backspace);
                else
                    QTest::keyClicks(f->edtIDAbast, digitado);
                // Polling runs while the operator types; its next tick is a
                // second away, far beyond the click.
                Janela->Aquisicao().LeConcentrador->start();
                // The capture holds polling off while it works and must restart it before
                // returning.
                QTest::mouseClick(f->BtOk, Qt::LeftButton);
                EXPECT_TRUE(Janela->Aquisicao().LeConcentrador->isActive()) << "polling stayed off after a capture";
                Janela->Aquisicao().LeConcentrador->stop();
                // The form stays open after each capture, so one session can take several IDs.
                EXPECT_TRUE(f->isVisible()) << "a capture closed the form";
            }
            if (depois)
                depois(f);
            // Cancel closes the modal form; if it stayed open, DentroDoModal would fail the test
            // and close it.
            QTest::mouseClick(f->BtCancelar, Qt::LeftButton);
        });
        Botao("btnCapAbast")->click();
    }
    // Number of rows in MvAbast, the table that captured fuelings land in.
    int Gravados() { return Banco->Conta(QStringLiteral("select * from MvAbast")); }

    QList<bool> PollingNoDialogo;
    int Bipes = 0;
};

TEST_F(Captura, AbastecimentoPassaPelaEntradaComOPollingDesligado)
{
    Dialogos.Respostas = {true};
    PelaTela({QStringLiteral("17")});
    // The confirmation question, then the success message, which ends in a space.
    EXPECT_EQ(Dialogos.Textos(), (QStringList{QStringLiteral("Confirma a captura do Registro 17?"),
                                              QStringLiteral("Abastecimento 17 capturado com sucesso! ")}));
    const auto linhas = Banco->Linhas(QStringLiteral("select Id, CodBico, Hora, Litragem, PrecoUnit from MvAbast"));
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0][0].toInt(), 17);
    EXPECT_EQ(linhas[0][1].toString(), QStringLiteral("001"));
    EXPECT_EQ(linhas[0][2].toString(), QStringLiteral("09:30:00"));
    EXPECT_DOUBLE_EQ(linhas[0][3].toDouble(), 10.5);
    // Two entries, one per dialog above: both came up with polling off.
    EXPECT_EQ(PollingNoDialogo, (QList<bool>{false, false}));
    // Read back by ID: the queue still holds it.
    EXPECT_TRUE(Emulador->Registros(QStringLiteral("entregue")).isEmpty());
    EXPECT_TRUE(ErrosAplicacao.isEmpty());
}

TEST_F(Captura, IdQueOConcentradorNaoTemNaoGravaNada)
{
    Dialogos.Respostas = {true};
    // Four characters at most: the fifth digit is refused.
    PelaTela({QStringLiteral("43210")}, [this](TFCapturaAbast* f) {
        // Enter and Esc in the field neither capture nor close.
        const int antes = Bipes;
        f->edtIDAbast->setFocus();
        QTest::keyClick(f->edtIDAbast, Qt::Key_Return);
        QTest::keyClick(f->edtIDAbast, Qt::Key_Escape);
        // Enter and Escape each beep once, so exactly two beeps are added.
        EXPECT_EQ(Bipes, antes + 2);
        EXPECT_TRUE(f->isVisible());
    });
    // Of "43210" only "4321" is taken, the fifth digit being refused, and the concentrator has no
    // such fueling.
    EXPECT_EQ(Dialogos.Textos(), (QStringList{QStringLiteral("Confirma a captura do Registro 4321?"),
                                              QStringLiteral("Registro de abastecimento nº: 4321 não encontrado.")}));
    EXPECT_EQ(Gravados(), 0);
    EXPECT_EQ(PollingNoDialogo, (QList<bool>{false, false}));
}

// Answering "no" stops the capture at the question: no further dialog, nothing read or written.
TEST_F(Captura, ResponderNaoNaoLeNemGrava)
{
    Dialogos.Respostas = {false};
    PelaTela({QStringLiteral("17")});
    EXPECT_EQ(Dialogos.Textos(), QStringList{QStringLiteral("Confirma a captura do Registro 17?")});
    EXPECT_EQ(Gravados(), 0);
    EXPECT_TRUE(ErrosAplicacao.isEmpty());
}

// An empty field reaches the question as an empty ID; the conversion error then goes to the
// application's error handler, and PollingNoErro shows polling was back on by then.
TEST_F(Captura, CampoVazioEErroDeConversaoMostradoComOPollingReligado)
{
    Dialogos.Respostas = {true};
    PelaTela({QString()});
    EXPECT_EQ(Dialogos.Textos(), QStringList{QStringLiteral("Confirma a captura do Registro ?")});
    EXPECT_EQ(ErrosAplicacao, QStringList{QStringLiteral("'' is not a valid integer value")});
    EXPECT_EQ(PollingNoErro, QList<bool>{true});
    EXPECT_EQ(Gravados(), 0);
}

TEST_F(Captura, IdJaGravadoFalhaNaEntradaEDizPorque)
{
    // Polling delivers and stores fueling 17 first.
    Janela->LeConcentradorTimer();
    // Stopped again, so no tick runs during the capture that follows.
    Janela->Aquisicao().LeConcentrador->stop();
    ASSERT_EQ(Gravados(), 1);
    // Drops the dialogs the polling intake showed, so only the capture's are counted.
    Dialogos.Mostrados.clear();

    Dialogos.Respostas = {true};
    PelaTela({QStringLiteral("17")});
    const QStringList textos = Dialogos.Textos();
    ASSERT_EQ(textos.size(), 3) << textos.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(textos[0], QStringLiteral("Confirma a captura do Registro 17?"));
    // The intake's own error dialog, then the capture's.
    EXPECT_TRUE(textos[1].startsWith(QStringLiteral("Ocorreu um erro ao realizar a leitura do abastecimento:") + Cr));
    EXPECT_TRUE(textos[2].startsWith(QStringLiteral("Erro ao capturar o abastecimento: 17") + Cr
                                     + QStringLiteral("Erro ao tentar gravar o abastecimento ")))
        << textos[2].toStdString();
    // Still the single row from polling: the failed second intake added nothing.
    EXPECT_EQ(Gravados(), 1);
    EXPECT_EQ(PollingNoDialogo, (QList<bool>{false, false, false}));
    EXPECT_TRUE(ErrosAplicacao.isEmpty());
}

// --- clock -----------------------------------------------------------------

class AcertoRelogio : public JanelaComEmulador {
protected:
    // Starts the emulator's clock at a known past moment, far from both the real time and the
    // fixture's fixed clock.
    QString CenarioExtra() const override { return QStringLiteral("relogio 01/02/2003 10:00:00\n"); }
    // The emulator's clock, as it stamps a new fueling.
    QDateTime RelogioDoEmulador()
    {
        EXPECT_TRUE(Emulador->Comanda(QStringLiteral("abastece bico=05 litros=1")));
        const auto produzidos = Emulador->Registros(QStringLiteral("produzido"));
        if (produzidos.isEmpty())
            return {};
        const QStringList& c = produzidos.last();
        return QDateTime(QDate::fromString(c.value(7), QStringLiteral("dd/MM/yyyy")),
                         QTime::fromString(c.value(8), QStringLiteral("HH:mm:ss")));
    }
    // The question shows the fixture's fixed clock, 08/12/2023 14:05:33, as the system's date and
    // time.
    QString PerguntaEsperada() const
    {
        return QStringLiteral("Deseja sincronizar a Data/Hora do Concentrador com a Data/Hora do Sistema?") + Cr
               + QStringLiteral("Data: 08/12/2023") + Cr + QStringLiteral("Hora: 14:05:33");
    }
    void SetUp() override
    {
        JanelaComEmulador::SetUp();
        if (HasFatalFailure())
            return;
        Janela->Aquisicao().LeConcentrador->start();
        // The operator takes a minute and a half to answer.
        Dialogos.AoMostrar = [this](const TDialogoMostrado&) { Relogio.Avanca(90); };
    }
};

// Answering "no" leaves the concentrator's clock running from 2003, polling active and the serial
// port open.
TEST_F(AcertoRelogio, NaoDeixaOConcentradorEOProgramaComoEstavam)
{
    Dialogos.Respostas = {false};
    Botao("SpeedButton2")->click();
    EXPECT_EQ(Dialogos.Textos(), QStringList{PerguntaEsperada()});
    EXPECT_EQ(Dialogos.Mostrados[0].Botoes, TBotoesDialogo::SimNao);
    // Its own clock goes on in real time from where the fixture set it; a
    // loaded machine may have let a second or two pass.
    const QDateTime inicio(QDate(2003, 2, 1), QTime(10, 0));
    const QDateTime relogio = RelogioDoEmulador();
    EXPECT_GE(relogio, inicio) << relogio.toString().toStdString();
    // A 30-second upper bound leaves slack for a slow machine.
    EXPECT_LE(relogio, inicio.addSecs(30)) << relogio.toString().toStdString();
    EXPECT_TRUE(Janela->Aquisicao().LeConcentrador->isActive());
    EXPECT_TRUE(ProcessoTemAberto(Emulador->Dispositivo()));
}

TEST_F(AcertoRelogio, SimAcertaORelogioDoConcentradorEEncerraOPrograma)
{
    Dialogos.Respostas = {true};
    ASSERT_TRUE(ProcessoTemAberto(Emulador->Dispositivo()));
    // The click runs inside the application's own loop; true means the program quit by itself
    // before the launcher's time limit.
    EXPECT_TRUE(ProgramaTermina([this] { Botao("SpeedButton2")->click(); }))
        << lancador::LimiteFim.Estouro("the program ending after the clock was set");
    // The program already ended, so TearDown must not close the window a second time.
    Fechada = true;
    EXPECT_EQ(Dialogos.Textos(),
              (QStringList{PerguntaEsperada(), QStringLiteral("Data/Hora sincronizada com sucesso!")}));
    EXPECT_FALSE(Janela->Aquisicao().LeConcentrador->isActive());
    EXPECT_FALSE(ProcessoTemAberto(Emulador->Dispositivo())) << "the serial port is still open";
    // After "yes" the concentrator's clock is within a minute of the real time, not the 2023
    // moment the question showed.
    EXPECT_LE(qAbs(RelogioDoEmulador().secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_TRUE(ErrosAplicacao.isEmpty());
}

// A driver whose clock call fails: the program keeps running.
class AcertoRelogioComFalha : public AcertoRelogio {
protected:
    // Every clock call fails with the error the driver would raise on no answer.
    struct TDriverSemRelogio : TConcentradorRoteiro {
        void AcertaDataHora() override { throw EErro(QStringLiteral("Sem resposta do concentrador")); }
    };
    std::unique_ptr<TConcentrador> CriaDriver() override { return std::make_unique<TDriverSemRelogio>(); }
};

TEST_F(AcertoRelogioComFalha, ErroEMostradoEOProgramaContinua)
{
    Dialogos.Respostas = {true};
    Botao("SpeedButton2")->click();
    EXPECT_EQ(Dialogos.Textos(), QStringList{PerguntaEsperada()});
    // The error reaches the application's error handler, while polling stays on and no end is
    // requested.
    EXPECT_EQ(ErrosAplicacao, QStringList{QStringLiteral("Sem resposta do concentrador")});
    EXPECT_TRUE(Janela->Aquisicao().LeConcentrador->isActive());
    EXPECT_FALSE(Janela->FimSolicitado());
}

// --- block and release --------------------------------------------------------

class Bloqueio : public JanelaComEmulador {
protected:
    // The scenario blocks address 04 before the window starts.
    QString CenarioExtra() const override { return QStringLiteral("bloqueia 04\n"); }
    // The concentrator's status text as the window's driver reports it, one character per address
    // position.
    QString Status()
    {
        QString s;
        Janela->Aquisicao().Concentrador->GetLeStatus(s);
        return s;
    }
};

// The station's decimal codes reach the concentrator as its hexadecimal
// addresses: 010 blocks address 0A, reported at status position 7.
TEST_F(Bloqueio, OFormularioDaBarraBloqueiaELiberaNoConcentrador)
{
    // The scenario's block shows at position 0, the one that address 04 (nozzle 001) is reported
    // at.
    ASSERT_EQ(Status().left(1), QStringLiteral("B"));
    DentroDoModal([](QWidget* m) {
        auto* f = qobject_cast<TFBloqDesbBico*>(m);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->Marcada(0)) << "nozzle 001 (004) is blocked at the concentrator";
        f->GridBombas->setFocus();
        f->GridBombas->setCurrentCell(0, 0);
        // Space on row 0 clears its mark, asking for nozzle 001 to be released.
        QTest::keyClick(f->GridBombas, Qt::Key_Space);
        f->GridBombas->setCurrentCell(6, 0);
        ASSERT_EQ(f->GridBombas->Texto(2, 6), QStringLiteral("010"));
        // Space on row 6, code 010, marks it for blocking.
        QTest::keyClick(f->GridBombas, Qt::Key_Space);
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    });
    Botao("SpeedButton3")->click();
    const QString status = Status();
    // Address 04 released, 0A blocked at 0-based index 6, and no other address blocked.
    EXPECT_EQ(status.mid(0, 1), QStringLiteral("L")) << status.toStdString();
    EXPECT_EQ(status.mid(6, 1), QStringLiteral("B")) << status.toStdString();
    EXPECT_EQ(status.count(QLatin1Char('B')), 1) << status.toStdString();
    EXPECT_TRUE(ErrosAplicacao.isEmpty());
}

}  // namespace
