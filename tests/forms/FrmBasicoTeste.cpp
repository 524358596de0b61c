// The keyboard of the operator forms: Enter as Tab, Up as Shift+Tab, Esc
// closes, F-key hooks, and the controls that keep their own meaning of the
// keys (grid, memo, open drop-down list).
#include "FrmBasico.h"
#include "Teclado.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A text box that remembers which keys reached it.
class TCaixaEspia : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Key codes in arrival order, so a test can tell whether the form passed a key on to the box
    // or took it first.
    QList<int> Recebidas;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        Recebidas.append(e->key());
        QLineEdit::keyPressEvent(e);
    }
};

// A form with one control of each kind the keyboard rules treat differently, added in tab order;
// FormCreate is called once all children exist.
class TFormTeste : public TFrmBasico {
public:
    explicit TFormTeste(const TContextoForm& c) : TFrmBasico(c)
    {
        auto* l = new QVBoxLayout(this);
        Primeira = new TCaixaEspia(this);
        Segunda = new TCaixaEspia(this);
        Combo = new QComboBox(this);
        Combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        Grade = new QTableWidget(3, 2, this);
        Memo = new QPlainTextEdit(this);
        Botao = new QPushButton(QStringLiteral("&OK"), this);
        for (QWidget* w : std::initializer_list<QWidget*>{Primeira, Segunda, Combo, Grade, Memo, Botao})
            l->addWidget(w);
        FormCreate();
    }
    // Counts every close request; with Fecha false it refuses before asking the base class.
    bool PodeFechar(quint16& Key) override
    {
        ++PerguntasFechar;
        return Fecha && TFrmBasico::PodeFechar(Key);
    }
// Each F-key override records its number and then defers to the base class, so the test can check
// which hooks ran and in what order.
#define GANCHO(n)                          \
    bool TeclaF##n(quint16& Key) override  \
    {                                      \
        Chamados.append(n);                \
        return TFrmBasico::TeclaF##n(Key); \
    }
    GANCHO(1)
    GANCHO(2) GANCHO(3) GANCHO(4) GANCHO(5) GANCHO(6) GANCHO(7) GANCHO(8) GANCHO(9) GANCHO(10) GANCHO(11) GANCHO(12)
#undef GANCHO

        TCaixaEspia* Primeira;
    TCaixaEspia* Segunda;
    QComboBox* Combo;
    QTableWidget* Grade;
    QPlainTextEdit* Memo;
    QPushButton* Botao;
    bool Fecha = true;
    int PerguntasFechar = 0;
    QList<int> Chamados;
};

class TesteFrmBasico : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = new TFormTeste(TContextoForm{});
        MostraAtiva(Form);
    }
    // Form is a QPointer, so it is null once the form has freed itself and the delete then does
    // nothing. LiberaFechados then disposes of any form closed during the test.
    void TearDown() override
    {
        delete Form.data();
        LiberaFechados();
    }
    QPointer<TFormTeste> Form;
};

// Keyboard tests repeat with no modifier, with Shift and with Ctrl, to show the modifier is
// ignored.
const Qt::KeyboardModifiers Modificadores[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier};

TEST_F(TesteFrmBasico, EnterAvancaESetaParaCimaVoltaComQualquerModificador)
{
    for (Qt::KeyboardModifiers m : Modificadores) {
        // Tags any failure inside the loop with the modifier's numeric value.
        SCOPED_TRACE(int(m));
        Form->Primeira->setFocus();
        Tecla(Qt::Key_Return, m);
        EXPECT_EQ(QApplication::focusWidget(), Form->Segunda);
        // Clearing first means only the Up press is checked, not the keys that came before it.
        Form->Segunda->Recebidas.clear();
        Tecla(Qt::Key_Up, m);
        EXPECT_EQ(QApplication::focusWidget(), Form->Primeira);
        // The arrow is taken from the text box; it only sees the move.
        EXPECT_FALSE(Form->Segunda->Recebidas.contains(Qt::Key_Up));
        EXPECT_TRUE(Form->isVisible());
    }
}

// The grid and the memo keep Enter and Up for themselves. Up moves the grid from row 1 to row 0,
// and Enter in the memo splits "ab" so "c" lands on the second line.
TEST_F(TesteFrmBasico, GradeEMemoFicamComEnterESetaParaCima)
{
    Form->Grade->setFocus();
    Form->Grade->setCurrentCell(1, 0);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Form->Grade);
    Tecla(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), Form->Grade);
    EXPECT_EQ(Form->Grade->currentRow(), 0) << "the arrow moves inside the grid";

    Form->Memo->setFocus();
    Digita(QStringLiteral("ab"));
    Tecla(Qt::Key_Return);
    Digita(QStringLiteral("c"));
    EXPECT_EQ(QApplication::focusWidget(), Form->Memo);
    EXPECT_EQ(Form->Memo->toPlainText().count(QChar('c')), 1);
    EXPECT_EQ(Form->Memo->textCursor().blockNumber(), 1) << "Enter made a new line";
    Tecla(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), Form->Memo);
    EXPECT_EQ(Form->Memo->textCursor().blockNumber(), 0) << "Up moved the caret";
}

// The first Esc only closes the open drop-down, and PodeFechar is never asked. Ctrl+Esc from the
// memo then closes the form as Rejected.
TEST_F(TesteFrmBasico, EscFechaDeQualquerControleMasAntesSoFechaUmaListaAberta)
{
    Form->Combo->setFocus();
    Form->Combo->showPopup();
    ASSERT_TRUE(Form->Combo->view()->isVisible());
    Tecla(Qt::Key_Escape);
    EXPECT_FALSE(Form->Combo->view()->isVisible());
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->PerguntasFechar, 0);

    Form->Memo->setFocus();
    Tecla(Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    LiberaFechados();
    EXPECT_TRUE(Form.isNull()) << "a closed form releases itself";
}

// A refused Esc asks PodeFechar exactly once; the form stays visible and is not freed by
// LiberaFechados.
TEST_F(TesteFrmBasico, FormularioQueRecusaFecharFicaAbertoNoEsc)
{
    Form->Fecha = false;
    Form->Grade->setFocus();
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(Form->PerguntasFechar, 1);
    EXPECT_TRUE(Form->isVisible());
    LiberaFechados();
    EXPECT_FALSE(Form.isNull());
}

TEST_F(TesteFrmBasico, TeclasDeFuncaoChamamSeusGanchosComQualquerModificador)
{
    Form->Primeira->setFocus();
    // Key_F1 + n - 1 maps n = 1..12 to F1..F12, and odd n adds Ctrl; for example, n = 3 sends
    // Ctrl+F3.
    for (int n = 1; n <= 12; ++n) Tecla(Qt::Key_F1 + n - 1, n % 2 ? Qt::ControlModifier : Qt::NoModifier);
    EXPECT_EQ(Form->Chamados, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(QApplication::focusWidget(), Form->Primeira);
}

// FUltimaTecla holds the pressed key until its release, which sets it back to 0.
TEST_F(TesteFrmBasico, UltimaTeclaConhecidaDoPressionarAoSoltar)
{
    Form->Grade->setFocus();
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(Form->UltimaTeclaEnter());
    EXPECT_FALSE(Form->UltimaTeclaEsc());
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(Form->UltimaTeclaEnter());
    EXPECT_EQ(Form->FUltimaTecla, 0);

    // Refusing to close keeps the form open after the Esc press, so the remembered key can be
    // checked.
    Form->Fecha = false;
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(Form->UltimaTeclaEsc());
    // Activating the form again forgets a key whose release it never saw.
    QWidget outra;
    MostraAtiva(&outra);
    MostraAtiva(Form);
    EXPECT_FALSE(Form->UltimaTeclaEsc());
}

// Enter in a text box only moves focus to the next control, the combo box; the "&OK" button is
// never clicked.
TEST_F(TesteFrmBasico, EnterNumaCaixaDeTextoNaoAcionaOBotaoPadrao)
{
    int cliques = 0;
    QObject::connect(Form->Botao, &QPushButton::clicked, [&] { ++cliques; });
    Form->Segunda->setFocus();
    Tecla(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Form->Combo);
    EXPECT_EQ(cliques, 0);
    EXPECT_TRUE(Form->isVisible());
}

}  // namespace
