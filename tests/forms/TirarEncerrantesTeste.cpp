// Totalizer capture: marks, reading through the driver, the open-shift
// lookup and recording into MvEncerrantes in one held transaction.
#include "AmbienteFormularios.h"
#include "Consulta.h"
#include "Grade.h"
#include "TirarEncerrantes.h"

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

using C = TFTirarEncerrantes;

// Opens the totalizer form, shown and active, before each test; TearDown deletes it if it still
// exists and flushes pending deletions before the base fixture's teardown.
class TesteEncerrantes : public TesteFormulario {
protected:
    void SetUp() override
    {
        TesteFormulario::SetUp();
        if (HasFatalFailure())
            return;
        Abre();
    }
    void TearDown() override
    {
        // Form is a QPointer, so it is null when the form already destroyed itself, and deleting
        // null does nothing.
        delete Form.data();
        LiberaFechados();
        TesteFormulario::TearDown();
    }
    void Abre()
    {
        // Also used to reopen the form within a test, after the previous one is freed.
        Form = CriaTirarEncerrantes(Contexto);
        MostraAtiva(Form);
    }
    TGrade* Grade() { return Form->GridBombas; }
    QString Celula(int coluna, int linha) { return Grade()->Texto(coluna, linha); }
    // Gives the grid the focus, selects the row's first column and presses Space there, toggling
    // that row's mark as the operator would.
    void MarcaComEspaco(int linha)
    {
        Grade()->setFocus();
        Grade()->setCurrentCell(linha, 0);
        Tecla(Qt::Key_Space);
    }
    // Clicks the centre of the row's column-1 cell, then double-clicks it.
    void MarcaComDuploClique(int linha)
    {
        const QRect r = Grade()->visualRect(Grade()->model()->index(linha, 1));
        // A double click starts with a press: the first click of the pair.
        QTest::mouseClick(Grade()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(Grade()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    // Indices of the marked rows, in ascending order.
    QList<int> Marcadas()
    {
        QList<int> m;
        for (int l = 0; l < Grade()->rowCount(); ++l)
            if (Form->Marcada(l))
                m.append(l);
        return m;
    }
    int LinhasGravadas() { return Banco->Conta(QStringLiteral("select * from MvEncerrantes")); }
    QPointer<TFTirarEncerrantes> Form;
};

TEST_F(TesteEncerrantes, ListaCadaBicoComFinalIgualAoInicial)
{
    // Twelve rows: the demo nozzles, including the one without a concentrator code (row 11).
    ASSERT_EQ(Grade()->rowCount(), 12) << "nozzles without a concentrator code are listed too";
    EXPECT_EQ(Celula(C::ColBico, 0), "001");
    EXPECT_EQ(Celula(C::ColInicial, 0), "152340,125");
    // Before any reading the final equals the initial, so the outflow is zero.
    EXPECT_EQ(Celula(C::ColFinal, 0), "152340,125");
    EXPECT_EQ(Celula(C::ColSaida, 0), "0,000");
    EXPECT_EQ(Celula(C::ColConcentrador, 0), "004");
    EXPECT_EQ(Celula(C::ColConcentrador, 11), "");
    // The concentrator-code and mark columns are kept in the grid but hidden from the operator.
    EXPECT_TRUE(Grade()->isColumnHidden(C::ColConcentrador));
    EXPECT_TRUE(Grade()->isColumnHidden(C::ColMarca));
    EXPECT_TRUE(Marcadas().isEmpty());
}

TEST_F(TesteEncerrantes, LeituraPreencheFinalESaidaPeloDriver)
{
    // 152400.5 − 152340.125 gives row 0's outflow of 60.375, checked below.
    Concentrador.Encerrantes[QStringLiteral("04")] = {QStringLiteral("04"), 152400.5};
    // Another nozzle's answer, and no reading at all, both count as zero.
    Concentrador.Encerrantes[QStringLiteral("07")] = {QStringLiteral("08"), 38100.0};
    Concentrador.Encerrantes[QStringLiteral("10")] = {QStringLiteral("10"), 0.0};
    // Rows 0, 3, 6 and 11 have codes 004, 007, 010 and none.
    for (int linha : {0, 3, 6, 11}) MarcaComEspaco(linha);
    QTest::mouseClick(Form->BtEncerrantes, Qt::LeftButton);

    // The code's last two decimal digits, no hexadecimal: 007 is 07, 010 is
    // 10; a nozzle without a code is asked with an empty text.
    EXPECT_EQ(Concentrador.Lidos, (QList<QString>{"04", "07", "10", ""}));
    EXPECT_EQ(Concentrador.Modos, (QList<qint32>{76, 76, 76, 76}));
    EXPECT_EQ(Celula(C::ColFinal, 0), "152400,500");
    EXPECT_EQ(Celula(C::ColSaida, 0), "60,375");
    EXPECT_EQ(Celula(C::ColFinal, 3), "0,000");
    // With its final at zero, row 3's outflow is 0 minus its initial 38004.010.
    EXPECT_EQ(Celula(C::ColSaida, 3), "-38004,010");
    EXPECT_EQ(Celula(C::ColFinal, 6), "0,000");
    EXPECT_EQ(Celula(C::ColSaida, 6), "-210550,000");
    // 98712,500 is row 1's initial: an unmarked row keeps final equal to initial.
    EXPECT_EQ(Celula(C::ColFinal, 1), "98712,500") << "rows not marked are not read";
    EXPECT_EQ(Form->TextoStatus(), "Ok, encerrantes lidos com sucesso...");
    EXPECT_TRUE(Dialogos.Textos().isEmpty());
    // After a successful reading every button is enabled again.
    for (QPushButton* b : {Form->BtEncerrantes, Form->BtMarcar, Form->BtOk, Form->BtCancelar})
        EXPECT_TRUE(b->isEnabled());
}

TEST_F(TesteEncerrantes, LeituraAusenteEZeroComQualquerSeparadorDecimal)
{
    // The number formats are taken when the form is created, so it is freed and reopened with US
    // formats.
    delete Form.data();
    LiberaFechados();
    Contexto.Formatos = TFormatos::DoLocal(QLocale(QLocale::English, QLocale::UnitedStates));
    Abre();
    MarcaComEspaco(0);
    QTest::mouseClick(Form->BtEncerrantes, Qt::LeftButton);
    // The same absent reading as zero, written with a point instead of a comma.
    EXPECT_EQ(Celula(C::ColFinal, 0), "0.000");
    EXPECT_EQ(Celula(C::ColSaida, 0), "-152340.125");
    EXPECT_TRUE(Dialogos.Textos().isEmpty());
}

TEST_F(TesteEncerrantes, LeituraInverteAsMarcasConformeForamFeitas)
{
    // One by one: the button still offers to mark all, so reading marks all.
    MarcaComEspaco(1);
    // The double click toggles row 4 just as Space does.
    MarcaComDuploClique(4);
    MarcaComEspaco(7);
    // A second Space on row 7 clears the mark it just set.
    MarcaComEspaco(7);
    EXPECT_EQ(Marcadas(), (QList<int>{1, 4}));
    EXPECT_EQ(Form->BtMarcar->text(), "Marcar Todos");
    QTest::mouseClick(Form->BtEncerrantes, Qt::LeftButton);
    // Only the two marked rows are read: rows 1 and 4 carry codes 005 and 008.
    EXPECT_EQ(Concentrador.Lidos, (QList<QString>{"05", "08"}));
    EXPECT_EQ(Marcadas().size(), 12);
    EXPECT_EQ(Form->BtMarcar->text(), "Desmarcar Todos");

    // With the button: reading clears them all.
    QTest::mouseClick(Form->BtMarcar, Qt::LeftButton);
    // The first click clears every mark, the second marks all 12 again, so the button now offers
    // to unmark.
    QTest::mouseClick(Form->BtMarcar, Qt::LeftButton);
    EXPECT_EQ(Marcadas().size(), 12);
    Concentrador.Lidos.clear();
    QTest::mouseClick(Form->BtEncerrantes, Qt::LeftButton);
    EXPECT_EQ(Concentrador.Lidos.size(), 12);
    EXPECT_TRUE(Marcadas().isEmpty());
    EXPECT_EQ(Form->BtMarcar->text(), "Marcar Todos");
}

TEST_F(TesteEncerrantes, ErroDoDriverEncerraALeituraComBotoesDesabilitados)
{
    Concentrador.Encerrantes[QStringLiteral("04")] = {QStringLiteral("04"), 152400.5};
    // With all rows marked, reading goes in order 04, 05, 06 and stops at the failing 06.
    Concentrador.BicosComFalha = {QStringLiteral("06")};
    QTest::mouseClick(Form->BtMarcar, Qt::LeftButton);
    QTest::mouseClick(Form->BtEncerrantes, Qt::LeftButton);

    EXPECT_EQ(Dialogos.Textos(), QStringList{"Erro ao consultar o encerrante do Bico: 006"});
    EXPECT_EQ(Concentrador.Lidos, (QList<QString>{"04", "05", "06"}));
    // The failure does not undo readings already written to earlier rows.
    EXPECT_EQ(Celula(C::ColFinal, 0), "152400,500") << "rows read before keep their values";
    EXPECT_EQ(Form->TextoStatus(), "Aguarde, Pesquisando Encerrante do Bico: 002");
    // After a driver error every button stays disabled; only Escape is left to the operator.
    for (QPushButton* b : {Form->BtEncerrantes, Form->BtMarcar, Form->BtOk, Form->BtCancelar})
        EXPECT_FALSE(b->isEnabled());
    Grade()->setFocus();
    Tecla(Qt::Key_Escape);
    EXPECT_FALSE(Form->isVisible()) << "the operator can still close the form";
}

// The reading button's caption is navy only while it can be pressed; a
// disabled one that kept its colour looked pressable.
TEST_F(TesteEncerrantes, LegendaAzulMarinhoSoComOBotaoHabilitado)
{
    // True when any pixel of the button's rendering has red and green below 40 and blue above 90.
    const auto temAzulMarinho = [this] {
        const QImage imagem = Form->BtEncerrantes->grab().toImage();
        for (int y = 0; y < imagem.height(); ++y)
            for (int x = 0; x < imagem.width(); ++x) {
                const QColor c = imagem.pixelColor(x, y);
                if (c.red() < 40 && c.green() < 40 && c.blue() > 90)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(temAzulMarinho());
    Form->BtEncerrantes->setEnabled(false);
    EXPECT_FALSE(temAzulMarinho());
}

TEST_F(TesteEncerrantes, EscDuranteALeituraSoFechaDepoisDoUltimoBico)
{
    MarcaComEspaco(0);
    MarcaComEspaco(1);
    MarcaComEspaco(2);
    bool pedido = false;
    // Runs on every driver call: the first call presses Escape, and each call checks the form is
    // still open.
    Concentrador.AoChamar = [&] {
        if (!pedido) {
            pedido = true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        EXPECT_TRUE(Form->isVisible());
    };
    QTest::mouseClick(Form->BtEncerrantes, Qt::LeftButton);
    // The Escape does not cut the reading short: all three marked rows are read.
    EXPECT_EQ(Concentrador.Lidos.size(), 3);
    EXPECT_FALSE(Form->isVisible());
    // Once closed, the form's global pointer is cleared too.
    EXPECT_EQ(FTirarEncerrantes, nullptr);
}

TEST_F(TesteEncerrantes, OkGravaCadaLinhaNoTurnoAbertoEAtualizaNaSegundaVez)
{
    Concentrador.Encerrantes[QStringLiteral("04")] = {QStringLiteral("04"), 152400.5};
    MarcaComEspaco(0);
    QTest::mouseClick(Form->BtEncerrantes, Qt::LeftButton);
    // Whatever runs while the writing loop lets events through (a polling
    // tick would) finds the transaction open and polling held off.
    bool seguraDuranteAGravacao = false;
    // Posted before the OK click, so it runs only when the writing loop processes events; it
    // checks polling is suspended and exactly one transaction is open.
    QTimer::singleShot(0, Form, [&] { seguraDuranteAGravacao = Suspenso && Banco->Conexao().TransacoesAtivas() == 1; });
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);

    EXPECT_TRUE(seguraDuranteAGravacao);
    EXPECT_EQ(Dialogos.Textos(), QStringList{"Encerrantes gravados com sucesso!"});
    // "000002" is the demo database's open shift.
    EXPECT_EQ(Form->ControleTurno, "000002");
    EXPECT_EQ(LinhasGravadas(), 12) << "rows not marked are recorded too";
    auto linha =
        Banco->Linhas(QStringLiteral("select CodEmpresa, CodTurno, EncerranteIni, EncerranteFim, Saida, HoraLeitura "
                                     "from MvEncerrantes where CodBico = '001'"));
    ASSERT_EQ(linha.size(), 1);
    EXPECT_EQ(linha[0][0].toString(), "00");
    EXPECT_EQ(linha[0][1].toString(), "000002");
    EXPECT_DOUBLE_EQ(linha[0][2].toDouble(), 152340.125);
    EXPECT_DOUBLE_EQ(linha[0][3].toDouble(), 152400.5);
    // The outflow stored is 152400.5 − 152340.125 = 60.375.
    EXPECT_DOUBLE_EQ(linha[0][4].toDouble(), 60.375);
    // The reading time comes from the fixture's fixed clock.
    EXPECT_EQ(linha[0][5].toString(), "10:00:00");
    // Polling was suspended once for the write and resumed once after it.
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
    EXPECT_FALSE(Form->isVisible());
    // Frees the closed form before Abre points Form at a new one.
    LiberaFechados();

    Dialogos.Mostrados.clear();
    // One hour later, so the second write's HoraLeitura becomes 11:00:00.
    Relogio.Avanca(3600);
    Concentrador.Encerrantes[QStringLiteral("04")] = {QStringLiteral("04"), 152500.0};
    Abre();
    MarcaComEspaco(0);
    QTest::mouseClick(Form->BtEncerrantes, Qt::LeftButton);
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    EXPECT_EQ(Dialogos.Textos(), QStringList{"Encerrantes gravados com sucesso!"});
    // The second OK in the same shift updates the existing 12 rows instead of inserting new ones.
    EXPECT_EQ(LinhasGravadas(), 12) << "the same shift's rows are updated, not added";
    EXPECT_DOUBLE_EQ(
        Banco->Valor(QStringLiteral("select EncerranteFim from MvEncerrantes where CodBico = '001'")).toDouble(),
        152500.0);
    EXPECT_EQ(Banco->Valor(QStringLiteral("select HoraLeitura from MvEncerrantes where CodBico = '001'")).toString(),
              "11:00:00");
}

class TesteEncerrantesSemTurno : public TesteEncerrantes {
protected:
    // Marks every shift as not open, so the lookup finds none.
    QString SqlInicial() const override { return QStringLiteral("UPDATE MvTurno SET STATUS = 'S';"); }
};

TEST_F(TesteEncerrantesSemTurno, SemTurnoAbertoNadaEGravadoEOFormularioFica)
{
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    // The shift lookup's own message comes first, then the form's.
    EXPECT_EQ(Dialogos.Textos(), (QStringList{"Não há turno aberto para este usuário!",
                                              "Não há turno aberto. Os encerrantes não serão gravados!"}));
    EXPECT_EQ(LinhasGravadas(), 0);
    // Without a shift nothing is written, so polling is never suspended.
    EXPECT_TRUE(Suspensoes.isEmpty());
    EXPECT_TRUE(Form->isVisible());
}

class TesteEncerrantesDoisTurnos : public TesteEncerrantes {
protected:
    // An earlier open shift that does not cover the present moment.
    QString SqlInicial() const override
    {
        // An open shift (STATUS 'N') that ran from three days ago to two days ago, with Controle
        // "000000".
        return QStringLiteral(
            "INSERT INTO MvTurno (Controle, CODEMPRESA, CodTurno, CODVENDEDOR, DtMovimento, HrAbertura, DtTermino,"
            " HrTermino, STATUS) VALUES ('000000', '00', '3', '002', CAST('TODAY' AS DATE) - 3,"
            " CAST('TODAY' AS DATE) - 3, CAST('TODAY' AS DATE) - 2, CAST('TODAY' AS DATE) - 2, 'N');");
    }
};

TEST_F(TesteEncerrantesDoisTurnos, OTurnoAbertoMaisAntigoRecebeAsLeituras)
{
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    EXPECT_EQ(Dialogos.Textos(), QStringList{"Encerrantes gravados com sucesso!"});
    // The readings go to "000000" although that shift ended two days before.
    EXPECT_EQ(Form->ControleTurno, "000000");
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvEncerrantes where CodTurno = '000000'")), 12);
}

class TesteEncerrantesFalhaConfirmacao : public TesteEncerrantes {
protected:
    QString SqlInicial() const override
    {
        // A commit trigger that raises whenever MvEncerrantes has rows, so the failure comes only
        // after every insert succeeded.
        return QStringLiteral(
            "CREATE EXCEPTION EConfirmacaoRecusada 'confirmacao recusada';\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER RecusaConfirmacao ON TRANSACTION COMMIT AS BEGIN\n"
            "  IF (EXISTS (SELECT 1 FROM MvEncerrantes)) THEN EXCEPTION EConfirmacaoRecusada;\n"
            "END^\n"
            "SET TERM ; ^\n");
    }
};

TEST_F(TesteEncerrantesFalhaConfirmacao, ConfirmacaoQueFalhaDesfazAvisaEFecha)
{
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    ASSERT_EQ(Dialogos.Textos().size(), 1);
    EXPECT_TRUE(Dialogos.Textos()[0].startsWith("Erro ao gravar as informações no banco "));
    EXPECT_TRUE(Dialogos.Textos()[0].contains("confirmacao recusada")) << Dialogos.Textos()[0].toStdString();
    // The refused commit leaves no rows and no open transaction; polling is still resumed and the
    // form closes.
    EXPECT_EQ(LinhasGravadas(), 0);
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
    EXPECT_FALSE(Form->isVisible());
}

class TesteEncerrantesFalhaGravacao : public TesteEncerrantes {
protected:
    QString SqlInicial() const override
    {
        // A before-insert trigger that refuses nozzle 005, so the write fails partway through its
        // loop.
        return QStringLiteral(
            "CREATE EXCEPTION ELeituraRecusada 'leitura recusada';\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER RecusaLeitura FOR MvEncerrantes BEFORE INSERT AS BEGIN\n"
            "  IF (NEW.CodBico = '005') THEN EXCEPTION ELeituraRecusada;\n"
            "END^\n"
            "SET TERM ; ^\n");
    }
};

TEST_F(TesteEncerrantesFalhaGravacao, ErroDoBancoNumaLinhaNaoDeixaNadaPelaMetade)
{
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    ASSERT_EQ(Dialogos.Textos().size(), 1);
    EXPECT_TRUE(Dialogos.Textos()[0].startsWith("Erro ao gravar as informações no banco "));
    EXPECT_TRUE(Dialogos.Textos()[0].contains("leitura recusada")) << Dialogos.Textos()[0].toStdString();
    // Rows inserted before nozzle 005 are undone with the rest.
    EXPECT_EQ(LinhasGravadas(), 0);
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
    // The database error reaches the operator as a dialog, not through the application's error
    // handler.
    EXPECT_TRUE(ErrosAplicacao.isEmpty());
}

class TesteEncerrantesSemBicos : public TesteEncerrantes {
protected:
    // With no pumps, the grid keeps a single empty row.
    QString SqlInicial() const override { return QStringLiteral("DELETE FROM Bombas;"); }
};

TEST_F(TesteEncerrantesSemBicos, ALinhaVaziaNaoELidaNemGravada)
{
    ASSERT_EQ(Grade()->rowCount(), 1);
    EXPECT_EQ(Celula(C::ColBico, 0), "");
    QTest::mouseClick(Form->BtMarcar, Qt::LeftButton);
    QTest::mouseClick(Form->BtEncerrantes, Qt::LeftButton);
    // The empty row has no nozzle, so it is never sent to the driver.
    EXPECT_TRUE(Concentrador.Lidos.isEmpty());
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    EXPECT_EQ(Dialogos.Textos(), QStringList{"Encerrantes gravados com sucesso!"});
    // The write still reports success, though it recorded nothing.
    EXPECT_EQ(LinhasGravadas(), 0);
}

class TesteEncerranteInicialNulo : public TesteEncerrantes {
protected:
    QString SqlInicial() const override
    {
        return QStringLiteral("UPDATE Bombas SET EncerranteIni = NULL WHERE CodBico = '002';");
    }
};

TEST_F(TesteEncerranteInicialNulo, InicialNuloMostraZero)
{
    // A null initial reading shows as zero, and the outflow, final minus initial, is zero too.
    EXPECT_EQ(Celula(C::ColInicial, 1), "0,000");
    EXPECT_EQ(Celula(C::ColSaida, 1), "0,000");
}

// Which open shift covers a moment: one table over a database of shifts of
// its own.
struct TTurno {
    const char* Controle;
    QDateTime Inicio;  // DtMovimento and HrAbertura
    QDateTime Fim;     // DtTermino and HrTermino; invalid: left empty
    // True when the end date is written but HrTermino is left null.
    bool SemHoraFim;
};

struct TCasoTurno {
    const char* Nome;
    QList<TTurno> Turnos;
    const char* Data;
    const char* Hora;
    const char* Esperado;  // empty: none covers it
};

class TesteTurnoAberto : public TesteComBanco {};

TEST_F(TesteTurnoAberto, TurnoAbertoCobreOMomentoComLimitesInclusivos)
{
    const QDate d1(2024, 3, 1), d2(2024, 3, 2), d3(2024, 3, 3);
    // An overnight shift from the 1st at 22:00 to the 3rd at 06:00; the cases probe it one second
    // past each end.
    const TTurno noturno{"N1", QDateTime(d1, QTime(22, 0)), QDateTime(d3, QTime(6, 0)), false};
    const TTurno diurno{"D1", QDateTime(d2, QTime(8, 0)), QDateTime(d2, QTime(14, 0)), false};
    const TTurno semFim{"S1", QDateTime(d1, QTime(0, 0)), QDateTime(), false};
    const TTurno semHoraFim{"S2", QDateTime(d1, QTime(0, 0)), QDateTime(d3, QTime(23, 0)), true};
    const TCasoTurno casos[] = {
        {"overnight, first day", {noturno}, "01/03/2024", "23:30:00", "N1"},
        {"overnight, first day, before opening", {noturno}, "01/03/2024", "21:59:59", ""},
        {"overnight, a day inside", {noturno}, "02/03/2024", "03:00:00", "N1"},
        {"overnight, last day", {noturno}, "03/03/2024", "05:59:59", "N1"},
        {"overnight, last day, after the end", {noturno}, "03/03/2024", "06:00:01", ""},
        {"overnight, the day after", {noturno}, "04/03/2024", "01:00:00", ""},
        {"one day, opening itself", {diurno}, "02/03/2024", "08:00:00", "D1"},
        {"one day, end itself", {diurno}, "02/03/2024", "14:00:00", "D1"},
        {"one day, after the end", {diurno}, "02/03/2024", "14:00:01", ""},
        {"no end date", {semFim}, "01/03/2024", "10:00:00", ""},
        {"no end time", {semHoraFim}, "02/03/2024", "10:00:00", ""},
        {"two open, the later one covers", {noturno, diurno}, "02/03/2024", "09:00:00", "N1"},
        {"two open, only the second covers",
         {diurno, {"N2", QDateTime(d3, QTime(22, 0)), QDateTime(d3.addDays(1), QTime(6, 0)), false}},
         "03/03/2024",
         "23:00:00",
         "N2"},
    };
    const TFormatos f = TFormatos::Brasileiros();
    for (const TCasoTurno& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // Each case starts from an empty MvTurno, holding only its own shifts.
        Banco->Executa(QStringLiteral("delete from MvTurno"));
        for (const TTurno& t : caso.Turnos) {
            QVariantMap p{
                {"C", QString::fromUtf8(t.Controle)},
                {"DM", t.Inicio.date()},
                {"HA", t.Inicio},
                {"DT", t.Fim.isValid() ? QVariant(t.Fim.date()) : QVariant(QMetaType(QMetaType::QDate))},
                {"HT", t.Fim.isValid() && !t.SemHoraFim ? QVariant(t.Fim) : QVariant(QMetaType(QMetaType::QDateTime))}};
            Banco->Executa(
                QStringLiteral("insert into MvTurno (Controle, CODEMPRESA, CodTurno, DtMovimento, HrAbertura,"
                               " DtTermino, HrTermino, STATUS) values (:C, '00', '1', :DM, :HA, :DT, :HT, 'N')"),
                p);
        }
        TConsulta turnos;
        turnos.DefineConexao(&Banco->Conexao());
        TDialogosRoteiro dialogos;
        // Starts non-empty, so a case expecting no shift shows that the lookup clears it.
        QString controle = QStringLiteral("de antes");
        const bool achou = VerificaTurnoAberto(turnos, QString::fromUtf8(caso.Data), QString::fromUtf8(caso.Hora), f,
                                               &dialogos, controle);
        const QString esperado = QString::fromUtf8(caso.Esperado);
        EXPECT_EQ(achou, !esperado.isEmpty());
        EXPECT_EQ(controle, esperado);
        // The "no open shift" message appears only when no shift is found.
        EXPECT_EQ(dialogos.Textos(),
                  esperado.isEmpty() ? QStringList{"Não há turno aberto para este usuário!"} : QStringList{});
    }
}

TEST_F(TesteTurnoAberto, ConsultaDeTurnoMontaSuasCondicoesPelosArgumentos)
{
    Banco->Executa(
        QStringLiteral("insert into MvTurno (Controle, CODEMPRESA, CodTurno, CODVENDEDOR, DtMovimento, STATUS)"
                       " values ('7', '00', '1', '001', :D, 'S')"),
        {{"D", QDate(2024, 3, 1)}});
    Banco->Executa(QStringLiteral("insert into Turnos (CodTurno, Descricao) values ('1', 'Manhã')"));
    const TFormatos f = TFormatos::Brasileiros();
    TConsulta turnos;
    turnos.DefineConexao(&Banco->Conexao());
    // Each non-empty argument adds a condition on its column, as the SQL text checked next shows;
    // the last one is the ORDER BY column.
    EXPECT_TRUE(AbreMvTurno(turnos, "00", "01/03/2024", "1", "001", "S", "", "", "7", "CONTROLE", f));
    EXPECT_EQ(turnos.Campo("DESCRICAO").toString(), "Manhã");
    // Note that the Controle condition is written as "AND(CONTROLE" with no space, and the SQL
    // ends with two spaces before ORDER BY.
    EXPECT_EQ(turnos.Sql().join(QString()),
              "SELECT MVTURNO.*, TURNOS.DESCRICAO, VENDEND.NOME FROM MVTURNO"
              " LEFT JOIN TURNOS  ON (MVTURNO.CODTURNO    = TURNOS.CODTURNO) "
              " LEFT JOIN VENDEND ON (MVTURNO.CODVENDEDOR = VENDEND.CODVENDEDOR) "
              "WHERE (CODEMPRESA = :PCODEMPRESA) AND (DTMOVIMENTO = :PDTMOVIMENTO) AND (MVTURNO.CODTURNO = :PCODTURNO) "
              "AND (MVTURNO.CODVENDEDOR = :PCODVENDEDOR) AND (STATUS = :PSTATUS) AND(CONTROLE = :PCONTROLE)  ORDER BY "
              "CONTROLE");
    // No shift on 02/03, so nothing is found.
    EXPECT_FALSE(AbreMvTurno(turnos, "", "02/03/2024", "", "", "", "", "", "", "", f));
    // The only shift has STATUS 'S', so filtering on 'N' finds nothing.
    EXPECT_FALSE(AbreMvTurno(turnos, "", "", "", "", "N", "", "", "", "", f));
}

}  // namespace

namespace {

// The open shift's Controle and nozzle 001's description as a Windows
// program writes them ("Ã00002", "Bico 01 Óleo"), in a database whose text
// columns are WIN1252 and in one whose columns have no character set.
struct TCasoCharsetEncerrantes {
    const char* Nome;
    TBancoTeste::Conteudo Conteudo;
};
// Lets googletest print a case by its name instead of its bytes.
void PrintTo(const TCasoCharsetEncerrantes& c, std::ostream* os)
{
    *os << c.Nome;
}

// The whole totalizer fixture, run once per database content in the parameter.
class TesteEncerrantesAcentos : public TesteEncerrantes, public ::testing::WithParamInterface<TCasoCharsetEncerrantes> {
protected:
    TBancoTeste::Conteudo ConteudoInicial() const override { return GetParam().Conteudo; }
    QString SqlInicial() const override
    {
        // Written as hexadecimal byte literals, so the database receives those exact bytes.
        return QStringLiteral(
            "UPDATE MvTurno SET Controle = x'C33030303032' WHERE Controle = '000002';\n"
            "UPDATE Bombas SET Descricao = x'4269636F20303120D36C656F' WHERE CodBico = '001';\n");
    }
};

TEST_P(TesteEncerrantesAcentos, TextoAcentuadoLidoEGravadoSemMudar)
{
    EXPECT_EQ(Celula(1, 0), QStringLiteral("Bico 01 Óleo"));
    QString controle;
    // The first pass inserts the rows and the second must find them again by the same Controle
    // bytes.
    for (int vez = 0; vez < 2; ++vez) {
        Dialogos.Mostrados.clear();
        if (vez)
            Abre();
        // The second pass reads one more litre, 152401.5, which shows the row was updated.
        Concentrador.Encerrantes[QStringLiteral("04")] = {QStringLiteral("04"), 152400.5 + vez};
        MarcaComEspaco(0);
        QTest::mouseClick(Form->BtEncerrantes, Qt::LeftButton);
        QTest::mouseClick(Form->BtOk, Qt::LeftButton);
        EXPECT_EQ(Dialogos.Textos(), QStringList{"Encerrantes gravados com sucesso!"}) << vez;
        // The closed form is released only now: what it recorded against.
        ASSERT_FALSE(Form.isNull());
        controle = Form->ControleTurno;
        LiberaFechados();
    }
    EXPECT_EQ(controle, QStringLiteral("Ã00002"));
    // The second time finds the first time's rows by the same bytes and updates them.
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvEncerrantes where cast(CodTurno as varchar(10) character "
                                          "set octets) = x'C33030303032'")),
              12);
    EXPECT_DOUBLE_EQ(
        Banco->Valor(QStringLiteral("select EncerranteFim from MvEncerrantes where CodBico = '001'")).toDouble(),
        152401.5);
}

// Each instance is named after its case's Nome.
INSTANTIATE_TEST_SUITE_P(Charsets, TesteEncerrantesAcentos,
                         ::testing::Values(TCasoCharsetEncerrantes{"Win1252", TBancoTeste::Conteudo::Demo},
                                           TCasoCharsetEncerrantes{"SemCharset",
                                                                   TBancoTeste::Conteudo::DemoSemCharset}),
                         [](const auto& i) { return std::string(i.param.Nome); });

}  // namespace
