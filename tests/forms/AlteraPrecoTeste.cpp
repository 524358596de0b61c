// Price change: the grid and its checks, and OK writing database and
// concentrator nozzle by nozzle in one transaction.
#include "AlteraPreco.h"
#include "AmbienteFormularios.h"
#include "Grade.h"

#include "Consulta.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>

namespace {

// Fixture that creates the price form after the shared environment is set up and deletes it before
// that environment is torn down, so each test starts from a newly built grid.
class TesteAlteraPreco : public TesteFormulario {
protected:
    void SetUp() override
    {
        TesteFormulario::SetUp();
        // With a fatal failure in the base setup there is no environment to build the form on, so
        // nothing is created.
        if (HasFatalFailure())
            return;
        Form = CriaAlteraPreco(Contexto);
        MostraAtiva(Form);
    }
    void TearDown() override
    {
        // Form is a QPointer, so data() is null if the form already freed itself, and deleting
        // null does nothing. LiberaFechados then frees forms closed during the test.
        delete Form.data();
        LiberaFechados();
        TesteFormulario::TearDown();
    }
    TGrade* Grade() { return Form->GridBombas; }
    // The grid gets focus first so that the keys sent next reach it and its current cell.
    void VaiPara(int linha, int coluna)
    {
        Grade()->setFocus();
        Grade()->setCurrentCell(linha, coluna);
    }
    // Types into the price column, 2, and confirms with Enter. An empty text is made with F2,
    // Ctrl+A and Delete, because typing nothing would leave the old price in the cell.
    void DigitaPreco(int linha, const QString& texto)
    {
        VaiPara(linha, 2);
        if (texto.isEmpty()) {
            Tecla(Qt::Key_F2);
            Tecla(Qt::Key_A, Qt::ControlModifier);
            Tecla(Qt::Key_Delete);
        } else {
            Digita(texto);
        }
        Tecla(Qt::Key_Return);
    }
    // Reads the stored price straight from the database rather than from the grid, with the nozzle
    // code bound as :B.
    double PrecoNoBanco(const QString& bico)
    {
        return Banco->Valor(QStringLiteral("select PrecoVenda from Bombas where CodBico = :B"), {{"B", bico}})
            .toDouble();
    }
    // A QPointer lets the tests see when the form has deleted itself, through Form.isNull().
    QPointer<TFAlteraPreco> Form;
};

TEST_F(TesteAlteraPreco, ListaOsBicosDoConcentradorComSeusPrecos)
{
    // Texto takes the column first and the row second: (0,0) is the first row's code and (2,0) its
    // price, shown with three decimals and a comma.
    ASSERT_EQ(Grade()->rowCount(), 11) << "nozzle 012 has no concentrator code";
    EXPECT_EQ(Grade()->Texto(0, 0), "001");
    EXPECT_EQ(Grade()->Texto(1, 0), "Bico 01 Gasolina Comum");
    EXPECT_EQ(Grade()->Texto(2, 0), "5,890");
    // Row 6's concentrator code is 010, which the hexadecimal test later expects sent as "0A".
    EXPECT_EQ(Form->CodConcentrador(6), "010");
    EXPECT_EQ(Grade()->Texto(0, 10), "011");
    EXPECT_EQ(Form->windowTitle(), "Alterar Preços das Bombas");
}

struct TCasoPreco {
    const char* Digitado;
    const char* Mensagem;  // empty: accepted
    const char* Celula;    // the cell afterwards
};

TEST_F(TesteAlteraPreco, EnterConfereACelulaDoPreco)
{
    // Each case types into row 3. A rejected entry keeps the cursor on that cell with one message;
    // an accepted one is rounded to three decimals, 6,12345 to 6,123 and 6,1235 to 6,124, and the
    // cursor moves down.
    const TCasoPreco casos[] = {
        {"", "O preço não pode ficar em branco!", ""},
        {"0", "O preço tem que ser maior que zero!", "0,000"},
        {"-2", "O preço tem que ser maior que zero!", "-2,000"},
        {"abc", "Valor Inválido!", "abc"},
        {"6.19", "Valor Inválido!", "6.19"},  // a point is not this station's decimal separator
        {"6,12345", "", "6,123"},
        {"6,1235", "", "6,124"},
        {"7", "", "7,000"},
    };
    for (const TCasoPreco& caso : casos) {
        SCOPED_TRACE(caso.Digitado);
        // Clearing the recorded dialogs for each case means only that case's message is compared.
        Dialogos.Mostrados.clear();
        DigitaPreco(3, QString::fromUtf8(caso.Digitado));
        EXPECT_EQ(Grade()->Texto(2, 3), QString::fromUtf8(caso.Celula));
        if (*caso.Mensagem) {
            EXPECT_EQ(Dialogos.Textos(), QStringList{QString::fromUtf8(caso.Mensagem)});
            EXPECT_EQ(Grade()->currentRow(), 3);
            EXPECT_EQ(Grade()->currentColumn(), 2);
            EXPECT_EQ(QApplication::focusWidget(), Grade());
        } else {
            EXPECT_TRUE(Dialogos.Textos().isEmpty());
            EXPECT_EQ(Grade()->currentRow(), 4) << "on to the next row's price";
            EXPECT_EQ(Grade()->currentColumn(), 2);
        }
    }
    // Enter only checks and formats the cell: nothing reaches the concentrator and no transaction
    // stays open.
    EXPECT_TRUE(Concentrador.Precos.isEmpty());
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
}

TEST_F(TesteAlteraPreco, EnterVaiAoPrecoEDaUltimaLinhaAoOk)
{
    // Enter from the code column goes to the price column of the same row, not to the next column
    // or row.
    VaiPara(2, 0);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Grade()->currentRow(), 2);
    EXPECT_EQ(Grade()->currentColumn(), 2);
    VaiPara(5, 1);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Grade()->currentColumn(), 2);
    EXPECT_EQ(Grade()->Texto(1, 5), "Bico 06 Etanol") << "code and description are not editable";

    // Confirming the price of the last row, 10, sends focus to the OK button, since there is no
    // next row.
    DigitaPreco(10, QStringLiteral("6,2"));
    EXPECT_EQ(QApplication::focusWidget(), Form->BtOk);
    EXPECT_EQ(Grade()->Texto(2, 10), "6,200");
}

namespace {
// Collects every Qt message except debug ones while GuardaAviso is installed as the handler.
QStringList AvisosDoQt;
void GuardaAviso(QtMsgType tipo, const QMessageLogContext&, const QString& texto)
{
    if (tipo != QtDebugMsg)
        AvisosDoQt << texto;
}
}  // namespace

// The keypad's decimal key types "." on many layouts; in the price it is the
// station's decimal separator, as in the numeric field. Typing prices and
// pressing Enter and OK leaves nothing in Qt's warnings.
TEST_F(TesteAlteraPreco, TeclaDecimalDoTecladoNumericoEPrecosSemAvisosDoQt)
{
    AvisosDoQt.clear();
    // The previous handler is kept so that it can be restored after OK, and later tests report Qt
    // messages as before.
    const QtMessageHandler anterior = qInstallMessageHandler(GuardaAviso);
    VaiPara(3, 2);
    Digita(QStringLiteral("6"));
    // The keypad's period and its comma must both enter the comma separator: 6, period, 2 ends as
    // 6,200.
    Tecla(Qt::Key_Period, Qt::KeypadModifier);
    Digita(QStringLiteral("2"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Grade()->Texto(2, 3), "6,200");
    VaiPara(4, 2);
    Digita(QStringLiteral("7"));
    Tecla(Qt::Key_Comma, Qt::KeypadModifier);
    Digita(QStringLiteral("1"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Grade()->Texto(2, 4), "7,100");
    for (int linha = 5; linha < 8; ++linha) DigitaPreco(linha, QStringLiteral("5,5"));
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    // Handles pending events so that any deferred message reaches the handler before it is
    // removed.
    QCoreApplication::processEvents();
    qInstallMessageHandler(anterior);
    EXPECT_TRUE(Dialogos.Textos().isEmpty()) << Dialogos.Textos().join(" | ").toStdString();
    EXPECT_TRUE(AvisosDoQt.isEmpty()) << AvisosDoQt.join(QLatin1Char('\n')).toStdString();
    EXPECT_DOUBLE_EQ(PrecoNoBanco(QStringLiteral("004")), 6.2);
}

TEST_F(TesteAlteraPreco, OkGravaCadaPrecoEEnviaEmHexadecimalNumaSoTransacao)
{
    DigitaPreco(0, QStringLiteral("6,12345"));
    DigitaPreco(6, QStringLiteral("6,5"));
    int chamadasNaTransacao = 0;
    // Counts concentrator calls made while exactly one transaction is open and Suspenso is set.
    // The result of 11 shows that every send happened inside the single transaction.
    Concentrador.AoChamar = [&] {
        if (Banco->Conexao().TransacoesAtivas() == 1 && Suspenso)
            ++chamadasNaTransacao;
    };
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);

    EXPECT_TRUE(Dialogos.Textos().isEmpty());
    // 6,12345 was stored rounded to 6.123, and nozzle 002, which was not touched, keeps 5.89.
    EXPECT_DOUBLE_EQ(PrecoNoBanco("001"), 6.123);
    EXPECT_DOUBLE_EQ(PrecoNoBanco("007"), 6.5);
    EXPECT_DOUBLE_EQ(PrecoNoBanco("002"), 5.89);
    // All 11 rows are sent in grid order, not only the changed ones. Row 6's code 010 goes as
    // "0A", and 068 goes as "44": the decimal code written in hexadecimal.
    ASSERT_EQ(Concentrador.Precos.size(), 11);
    EXPECT_EQ(Concentrador.Precos[0].Bico, "04");
    EXPECT_EQ(Concentrador.Precos[0].Opcao, 3);
    EXPECT_DOUBLE_EQ(Concentrador.Precos[0].Preco, 6.123);
    EXPECT_EQ(Concentrador.Precos[6].Bico, "0A");
    EXPECT_DOUBLE_EQ(Concentrador.Precos[6].Preco, 6.5);
    EXPECT_EQ(Concentrador.Precos[8].Bico, "44");  // 068
    EXPECT_EQ(chamadasNaTransacao, 11);
    // One true on entering OK and one false at the end: a single suspension covers the whole OK.
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
    EXPECT_TRUE(Form->isVisible()) << "OK leaves the form open";

    // A second OK sends every price again.
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    // The second OK adds another 11 sends to the 11 kept from the first.
    EXPECT_EQ(Concentrador.Precos.size(), 22);
    EXPECT_TRUE(Dialogos.Textos().isEmpty());
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false, true, false}));
}

TEST_F(TesteAlteraPreco, ErroDoConcentradorNumBicoEAvisadoEOsOutrosSeguem)
{
    // Only the send for "0A", which is row 6 with code 010, fails, and the message names the code
    // as shown in the grid.
    Concentrador.BicosComFalha = {QStringLiteral("0A")};
    DigitaPreco(6, QStringLiteral("6,5"));
    bool abertaNaMensagem = false;
    // Checked at the moment the message appears: the transaction must still be open and Suspenso
    // still set.
    Dialogos.AoMostrar = [&](const TDialogoMostrado&) {
        abertaNaMensagem = Banco->Conexao().TransacoesAtivas() == 1 && Suspenso;
    };
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);

    EXPECT_EQ(Dialogos.Textos(), QStringList{"Erro ao atualizar o preco na Bomba: 010"});
    EXPECT_TRUE(abertaNaMensagem) << "no polling tick may commit half the prices behind the message";
    // Precos still holds 11 entries, so the rows after the failing one were sent as well.
    EXPECT_EQ(Concentrador.Precos.size(), 11);
    EXPECT_DOUBLE_EQ(PrecoNoBanco("007"), 6.5) << "the database change of that nozzle is kept";
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
}

TEST_F(TesteAlteraPreco, PrecoInvalidoAchadoNoOkDesfazOOkInteiro)
{
    DigitaPreco(0, QStringLiteral("7,1"));
    VaiPara(5, 2);
    // Setting the item text directly skips the Enter check, so only OK finds the blank price.
    Grade()->item(5, 2)->setText(QStringLiteral("  "));
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);

    EXPECT_EQ(Dialogos.Textos(), QStringList{"O preço não pode ficar em branco!"});
    EXPECT_DOUBLE_EQ(PrecoNoBanco("001"), 5.89) << "rolled back";
    // Rows 0 to 4 went out before the blank row 5 stopped the loop. The concentrator keeps those
    // prices even though the database is rolled back.
    EXPECT_EQ(Concentrador.Precos.size(), 5) << "rows before the blank one were already sent";
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
    EXPECT_TRUE(Form->isVisible());

    // Once the price is fixed the same form writes everything, the prices
    // rolled back before included.
    Dialogos.Mostrados.clear();
    // Row 0 still shows 7,1 in the grid, so the second OK writes it again.
    DigitaPreco(5, QStringLiteral("4,09"));
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    EXPECT_TRUE(Dialogos.Textos().isEmpty());
    EXPECT_DOUBLE_EQ(PrecoNoBanco("001"), 7.1);
    EXPECT_DOUBLE_EQ(PrecoNoBanco("006"), 4.09);
}

// Adds a trigger that raises an exception on any update of nozzle 003, so the database write fails
// partway through OK.
class TesteAlteraPrecoFalhaBanco : public TesteAlteraPreco {
protected:
    QString SqlInicial() const override
    {
        // SET TERM switches the statement terminator to ^ so the semicolons inside the trigger
        // body do not end the statement, and then restores it.
        return QStringLiteral(
            "CREATE EXCEPTION EPrecoRecusado 'preco recusado';\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER RecusaPreco FOR Bombas BEFORE UPDATE AS BEGIN\n"
            "  IF (NEW.CodBico = '003') THEN EXCEPTION EPrecoRecusado;\n"
            "END^\n"
            "SET TERM ; ^\n");
    }
};

TEST_F(TesteAlteraPrecoFalhaBanco, ErroDoBancoAoGravarDesfazEAvisaOOperador)
{
    DigitaPreco(0, QStringLiteral("7,1"));
    DigitaPreco(2, QStringLiteral("6,5"));
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);

    ASSERT_EQ(Dialogos.Textos().size(), 1);
    EXPECT_TRUE(Dialogos.Textos()[0].startsWith("Erro ao gravar as informações no banco "))
        << Dialogos.Textos()[0].toStdString();
    EXPECT_DOUBLE_EQ(PrecoNoBanco("001"), 5.89) << "nothing half-written stays";
    // Two prices went out before the failing nozzle. Each nozzle is written to the database before
    // it is sent, so 003 is never sent.
    EXPECT_EQ(Concentrador.Precos.size(), 2);
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
    // The database error reaches the operator as a dialog and is not raised as an application
    // error.
    EXPECT_TRUE(ErrosAplicacao.isEmpty());
    EXPECT_TRUE(Form->isVisible());
}

class TesteAlteraPrecoSemBicos : public TesteAlteraPreco {
protected:
    // Clearing every concentrator code leaves the grid with no nozzle to list.
    QString SqlInicial() const override { return QStringLiteral("UPDATE Bombas SET CodConcentrador = NULL;"); }
};

TEST_F(TesteAlteraPrecoSemBicos, SemBicoFicaUmaLinhaVaziaEOkNaoMudaNada)
{
    // The grid keeps one empty row rather than none, so OK finds a blank price and refuses it.
    EXPECT_EQ(Grade()->rowCount(), 1);
    EXPECT_EQ(Grade()->Texto(0, 0), "");
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    EXPECT_EQ(Dialogos.Textos(), QStringList{"O preço não pode ficar em branco!"});
    EXPECT_TRUE(Concentrador.Precos.isEmpty());
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
}

TEST_F(TesteAlteraPreco, FecharLiberaOFormularioEReabrirReleOsPrecos)
{
    // FAlteraPreco holds the open instance, and asking for the form again returns that same
    // object.
    EXPECT_EQ(FAlteraPreco, Form.data());
    EXPECT_EQ(CriaAlteraPreco(Contexto), Form.data()) << "one form while it is open";
    Grade()->setFocus();
    // Escape closes the form and clears FAlteraPreco; the object itself is freed only by
    // LiberaFechados.
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(FAlteraPreco, nullptr);
    LiberaFechados();
    EXPECT_TRUE(Form.isNull());

    // Changing 002's price behind the form's back shows that the new form reads the prices again.
    // 002 is row 1.
    Banco->Executa(QStringLiteral("update Bombas set PrecoVenda = 9.999 where CodBico = '002'"));
    Form = CriaAlteraPreco(Contexto);
    EXPECT_EQ(Form->GridBombas->Texto(2, 1), "9,999");
    MostraAtiva(Form);

    QTest::mouseClick(Form->BtCancelar, Qt::LeftButton);
    EXPECT_EQ(FAlteraPreco, nullptr);
}

}  // namespace

namespace {

struct TCasoCharsetPreco {
    const char* Nome;
    TBancoTeste::Conteudo Conteudo;
};
void PrintTo(const TCasoCharsetPreco& c, std::ostream* os)
{
    *os << c.Nome;
}

// Nozzle 001's description as a Windows program writes it ("Bico 01 Pressão"),
// in WIN1252 columns and in columns with no character set.
class TesteAlteraPrecoAcentos : public TesteAlteraPreco, public ::testing::WithParamInterface<TCasoCharsetPreco> {
protected:
    // Each case loads a different database content, and the SQL then writes raw bytes into the
    // descriptions of 001 and 002.
    TBancoTeste::Conteudo ConteudoInicial() const override { return GetParam().Conteudo; }
    QString SqlInicial() const override
    {
        return QStringLiteral(
            "UPDATE Bombas SET Descricao = x'4269636F2030312050726573738E3F' WHERE CodBico = '001';\n"
            "UPDATE Bombas SET Descricao = x'4269636F20303120507265737383C36F' WHERE CodBico = '002';\n");
    }
};

TEST_P(TesteAlteraPrecoAcentos, DescricaoAcentuadaLidaEPrecoGravadoSemMudarOsBytes)
{
    // The two contents must show the same text. The byte comparison at the end shows that writing
    // the price left the descriptions untouched.
    EXPECT_EQ(Grade()->Texto(1, 0), QStringLiteral("Bico 01 PressŽ?"));
    EXPECT_EQ(Grade()->Texto(1, 1), QStringLiteral("Bico 01 PressƒÃo"));
    DigitaPreco(0, QStringLiteral("7,1"));
    DigitaPreco(1, QStringLiteral("7,2"));
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    EXPECT_TRUE(Dialogos.Textos().isEmpty()) << Dialogos.Textos().join(' ').toStdString();
    EXPECT_DOUBLE_EQ(PrecoNoBanco("001"), 7.1);
    EXPECT_DOUBLE_EQ(PrecoNoBanco("002"), 7.2);
    // Casting to octets compares raw bytes, so any conversion of a description on write would
    // bring the count below 2.
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from Bombas where cast(Descricao as varchar(40) character set "
                                          "octets) in (x'4269636F2030312050726573738E3F', "
                                          "x'4269636F20303120507265737383C36F')")),
              2);
}

INSTANTIATE_TEST_SUITE_P(Charsets, TesteAlteraPrecoAcentos,
                         ::testing::Values(TCasoCharsetPreco{"Win1252", TBancoTeste::Conteudo::Demo},
                                           TCasoCharsetPreco{"SemCharset", TBancoTeste::Conteudo::DemoSemCharset}),
                         [](const auto& i) { return std::string(i.param.Nome); });

// Another program holds nozzle 003 locked while the operator presses OK.
TEST_F(TesteAlteraPreco, BicoPresoPorOutroProgramaTerminaNoErroDeGravacaoDentroDaEspera)
{
    // EsperaBloqueio is set to 1 on the form's connection. The elapsed-time check below expects OK
    // to end in the save error within 2.5 seconds instead of waiting on the lock.
    Banco->Conexao().Params.Define(QStringLiteral("EsperaBloqueio"), QStringLiteral("1"));
    // A second connection, set up like the main one, updates nozzle 003 without committing, so
    // that row stays locked until Cancela.
    TConexao outro;
    Banco->ConfiguraConexao(outro);
    outro.Inicia();
    TConsulta prende;
    prende.DefineConexao(&outro);
    prende.DefineSql(QStringLiteral("update Bombas set EncerranteIni = EncerranteIni where CodBico = '003'"));
    ASSERT_EQ(prende.Executa(), 1);

    DigitaPreco(0, QStringLiteral("7,1"));
    DigitaPreco(2, QStringLiteral("6,5"));
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    EXPECT_LT(t.elapsed(), 2500);

    ASSERT_EQ(Dialogos.Textos().size(), 1);
    EXPECT_TRUE(Dialogos.Textos()[0].startsWith("Erro ao gravar as informações no banco "))
        << Dialogos.Textos()[0].toStdString();
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
    // Cancelling the other connection releases the lock before the final read of the price.
    outro.Cancela();
    EXPECT_DOUBLE_EQ(PrecoNoBanco("001"), 5.89) << "nothing half-written stays";
}

}  // namespace
