// Typing into the field with real key events: what each key does to the
// text and the caret, and which keys are turned away with a beep.
#include "Bancada.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

struct Tecla {
    const char* Nome;
    Qt::Key Codigo;
    Qt::KeyboardModifiers Modificadores = Qt::NoModifier;
};

const Tecla Um{"1", Qt::Key_1}, Cinco{"5", Qt::Key_5}, Nove{"9", Qt::Key_9}, Quatro{"4", Qt::Key_4};
const Tecla Virgula{",", Qt::Key_Comma}, Ponto{".", Qt::Key_Period}, Menos{"-", Qt::Key_Minus};
const Tecla Retrocesso{"Backspace", Qt::Key_Backspace}, Apagar{"Delete", Qt::Key_Delete};
const Tecla Enter{"Enter", Qt::Key_Return}, Esc{"Esc", Qt::Key_Escape};
const Tecla Espaco{"blank", Qt::Key_Space}, LetraA{"a", Qt::Key_A}, Esquerda{"Left", Qt::Key_Left};
const Tecla Copiar{"Ctrl+C", Qt::Key_C, Qt::ControlModifier}, Colar{"Ctrl+V", Qt::Key_V, Qt::ControlModifier};
const Tecla Desfazer{"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier};

struct CasoTecla {
    int Decimais;
    const char* Antes;  // caret "|", selection "[...]"
    Tecla Digitada;
    const char* Depois;
    bool Bipa;
};

std::ostream& operator<<(std::ostream& os, const CasoTecla& c)
{
    return os << "Decimals " << c.Decimais << ": " << c.Antes << " + " << c.Digitada.Nome << " -> " << c.Depois;
}

class TeclasNumEdit : public Bancada, public ::testing::WithParamInterface<CasoTecla> {};

TEST_P(TeclasNumEdit, TextoCursorEBipe)
{
    const CasoTecla& caso = GetParam();
    Entra();
    Campo->SetDecimals(quint8(caso.Decimais));
    Prepara(Campo, QString::fromUtf8(caso.Antes));
    QTest::keyClick(Campo, caso.Digitada.Codigo, caso.Digitada.Modificadores);
    EXPECT_EQ(Marca(Campo).toStdString(), caso.Depois);
    EXPECT_EQ(Bipes, caso.Bipa ? 1 : 0);
    EXPECT_TRUE(Campo->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TeclasNumEdit,
    ::testing::Values(
        // Decimal part full: at the end the digit is refused, inside it pushes
        // the last digit out.
        CasoTecla{2, "12,34|", Cinco, "12,34|", true}, CasoTecla{2, "12,34|", Retrocesso, "12,3|", false},
        CasoTecla{2, "12,|34", Nove, "12,9|3", false}, CasoTecla{2, "12,3|4", Retrocesso, "12,|4", false},
        CasoTecla{2, "12,3|", Quatro, "12,34|", false}, CasoTecla{2, "12,[3]4", Nove, "12,9|4", false},
        // The separator: cuts to Decimals digits, jumps over an existing one,
        // "." stands for ",", refused without decimals.
        CasoTecla{2, "1|2345", Virgula, "1,|23", false}, CasoTecla{2, "-1|2345", Ponto, "-1,|23", false},
        CasoTecla{2, "1|2", Virgula, "1,|2", false}, CasoTecla{2, "|123,45", Ponto, "123,|45", false},
        CasoTecla{2, "[12,5]", Virgula, ",|", false}, CasoTecla{0, "12|", Virgula, "12|", true},
        CasoTecla{0, "12|", Ponto, "12|", true},
        // The minus key toggles the sign wherever the caret stands.
        CasoTecla{2, "12|,5", Menos, "-12|,5", false}, CasoTecla{2, "-12|,5", Menos, "12|,5", false},
        CasoTecla{2, "|-5", Menos, "|5", false}, CasoTecla{2, "0|", Menos, "0|", false},
        CasoTecla{2, "[12,5]", Menos, "-|", false}, CasoTecla{2, "|", Menos, "-|", false},
        // Nothing goes in front of the minus sign.
        CasoTecla{2, "|-5", Um, "|-5", true}, CasoTecla{2, "-|5", Um, "-1|5", false},
        // Keys outside the set.
        CasoTecla{2, "12|", Enter, "12|", true}, CasoTecla{2, "12|", Esc, "12|", true},
        CasoTecla{2, "12|", Espaco, "12|", true}, CasoTecla{2, "12|", LetraA, "12|", true},
        CasoTecla{2, "12|", Desfazer, "12|", true},
        // Keys that type nothing reach the line edit unfiltered.
        CasoTecla{2, "12|,5", Apagar, "12|5", false}, CasoTecla{2, "12,5|", Esquerda, "12,|5", false},
        // Copying never changes the text, even with the decimal part full.
        CasoTecla{2, "12,|34", Copiar, "12,|34", false}, CasoTecla{2, "12,34|", Copiar, "12,34|", false}));

// The four-character ID field of the manual capture.
TEST_F(Bancada, CampoDeQuatroCaracteresSemDecimais)
{
    Campo->SetDecimals(0);
    Campo->setMaxLength(4);
    Entra();
    QTest::keyClicks(Campo, "12345");
    EXPECT_EQ(Campo->text(), "1234");
    EXPECT_EQ(Bipes, 0);

    // The sign does not fit: refused rather than losing the last digit.
    QTest::keyClick(Campo, Qt::Key_Minus);
    EXPECT_EQ(Marca(Campo), "1234|");
    EXPECT_EQ(Bipes, 1);

    QTest::keyClick(Campo, Qt::Key_Backspace);
    QTest::keyClick(Campo, Qt::Key_Minus);
    EXPECT_EQ(Marca(Campo), "-123|");
    QTest::keyClick(Campo, Qt::Key_Comma);
    EXPECT_EQ(Marca(Campo), "-123|");
    EXPECT_EQ(Bipes, 2);
    EXPECT_EQ(Campo->Value(), -123.0L);
}

TEST_F(Bancada, ColarContaComoCaractereEEntraSemFiltro)
{
    struct Caso {
        const char* Antes;
        const char* Area;
        const char* Depois;
        bool Bipa;
    };
    const Caso casos[] = {
        {"12,|34", "7", "12,7|3", false},   // makes room like a typed digit
        {"12,34|", "7", "12,34|", true},    // no room at the end
        {"1|2", "a.b,", "1a.b,|2", false},  // inserted as it comes
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Antes);
        Bipes = 0;
        QGuiApplication::clipboard()->setText(QString::fromUtf8(caso.Area));
        Entra();
        Prepara(Campo, QString::fromUtf8(caso.Antes));
        QTest::keyClick(Campo, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Marca(Campo).toStdString(), caso.Depois);
        EXPECT_EQ(Bipes, caso.Bipa ? 1 : 0);
    }
}

TEST_F(Bancada, SomenteLeituraNaoMudaComAsTeclas)
{
    Entra();
    Prepara(Campo, "12|,5");
    Campo->setReadOnly(true);
    for (Qt::Key tecla : {Qt::Key_Minus, Qt::Key_Comma, Qt::Key_7, Qt::Key_Backspace}) QTest::keyClick(Campo, tecla);
    EXPECT_EQ(Campo->text(), "12,5");
}

TEST_F(Bancada, TeclaRecusadaNaoChegaAoDialogo)
{
    int teclasNaJanela = 0;
    struct Filtro : QObject {
        int* Contador;
        explicit Filtro(int* c) : Contador(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++*Contador;
            return false;
        }
    } filtro(&teclasNaJanela);
    Janela.installEventFilter(&filtro);
    Entra();
    QTest::keyClick(Campo, Qt::Key_Return);
    QTest::keyClick(Campo, Qt::Key_Escape);
    EXPECT_EQ(teclasNaJanela, 0);
    EXPECT_EQ(Bipes, 2);
}

}  // namespace
