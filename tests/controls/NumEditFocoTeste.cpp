// Entering and leaving the field, the range check that keeps the focus, the
// click that selects everything, and what the field paints without the focus.
#include "Bancada.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QSignalSpy>
#include <QTextItem>

namespace {

// Tab entry turns the displayed "1.234,5" into the fixed form with two decimals and no thousands
// separator, and selects all of it.
TEST_F(Bancada, EntrarMostraOTextoFixoSelecionado)
{
    Campo->setText("1.234,5");
    Entra();
    EXPECT_EQ(Marca(Campo), "[1234,50]");

    // The first digit typed replaces the whole value.
    QTest::keyClick(Campo, Qt::Key_7);
    EXPECT_EQ(Marca(Campo), "7|");
}

// An empty field is written as zero with the current decimals when entered, so the user starts
// from a selected "0,00".
TEST_F(Bancada, CampoVazioEntraComoZero)
{
    Entra();
    EXPECT_EQ(Marca(Campo), "[0,00]");
}

// A form opening with the field first in tab order: the focus that comes
// with the window's activation is an entry like any other.
TEST(NumEditJanela, PrimeiroFocoDaJanelaEhEntrada)
{
    // The window holds only this field, so activating the window gives the field the focus without
    // a Tab or a click.
    QWidget janela;
    auto* campo = new TNumEdit(TSeparadoresNumero::Brasileiros(), &janela);
    campo->SetDecimals(0);
    campo->setMaxLength(4);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    ASSERT_TRUE(campo->hasFocus());
    // With no decimals, zero is written as "0" and selected, the same as a Tab entry.
    EXPECT_EQ(Marca(campo), "[0]");
}

// One range case: the bounds, the text in the field before Tab, and whether Tab may leave.
struct CasoFaixa {
    double Minimo, Maximo;
    const char* Texto;
    bool Passa;
};

// Lets gtest name a failing case by its bounds and text.
std::ostream& operator<<(std::ostream& os, const CasoFaixa& c)
{
    return os << "[" << c.Minimo << ", " << c.Maximo << "] " << c.Texto;
}

// Reuses the window from Bancada and adds one CasoFaixa per test instance.
class FaixaNumEdit : public Bancada, public ::testing::WithParamInterface<CasoFaixa> {};

TEST_P(FaixaNumEdit, SairComTabConfereAFaixa)
{
    const CasoFaixa& caso = GetParam();
    // No decimals, so an accepted text such as "9999" stays exactly as it was typed.
    Campo->SetDecimals(0);
    Campo->SetMinValue(caso.Minimo);
    Campo->SetMaxValue(caso.Maximo);
    // Counts editingFinished; a refused exit must not emit it.
    QSignalSpy saidas(Campo, &QLineEdit::editingFinished);
    Entra();
    // Set after Entra so the field holds the raw case text and not the fixed form that entering
    // writes.
    Campo->setText(QString::fromUtf8(caso.Texto));

    QTest::keyClick(Campo, Qt::Key_Tab);

    if (caso.Passa) {
        EXPECT_TRUE(Outro->hasFocus());
        EXPECT_EQ(Bipes, 0);
        EXPECT_EQ(saidas.count(), 1);
        // Leaving does not reformat what was typed.
        EXPECT_EQ(Campo->text().toStdString(), caso.Texto);
    } else {
        EXPECT_TRUE(Campo->hasFocus());
        EXPECT_EQ(Bipes, 1);
        EXPECT_EQ(saidas.count(), 0);
        // A refused exit selects the whole text, so the next digit typed replaces the out-of-range
        // value.
        EXPECT_EQ(Marca(Campo).toStdString(), "[" + std::string(caso.Texto) + "]");
    }
}

// An empty text passes [0, 9999] because it reads as 0. With bounds [5, 0], "7" fails the upper
// bound and "0" and "-3" fail the lower one, so no text can pass.
INSTANTIATE_TEST_SUITE_P(Casos, FaixaNumEdit,
                         ::testing::Values(CasoFaixa{0, 9999, "10000", false}, CasoFaixa{0, 9999, "-1", false},
                                           CasoFaixa{0, 9999, "9999", true}, CasoFaixa{0, 9999, "0", true},
                                           CasoFaixa{0, 9999, "", true},
                                           // Both bounds 0: no check at all.
                                           CasoFaixa{0, 0, "-123456", true}, CasoFaixa{0, 0, "", true},
                                           // Only a lower bound given: the upper bound 0 still applies.
                                           CasoFaixa{5, 0, "7", false}, CasoFaixa{5, 0, "0", false},
                                           CasoFaixa{5, 0, "-3", false}, CasoFaixa{-10, -5, "-7", true},
                                           CasoFaixa{-10, -5, "-4", false}));

// When OnOutOfRange is set, it is called instead of the beep, and the field is passed as sender.
TEST_F(Bancada, ForaDaFaixaChamaOnOutOfRangeEmVezDeBipar)
{
    Campo->SetMinValue(1);
    Campo->SetMaxValue(10);
    std::vector<TNumEdit*> chamadas;
    Campo->OnOutOfRange = [&](TNumEdit* sender) { chamadas.push_back(sender); };
    Entra();
    Campo->setText("11");

    // Leaving with the mouse is checked the same way.
    QTest::mouseClick(Outro, Qt::LeftButton);
    // The handler ran once, for the single refused exit made by the mouse click on the other
    // field.
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0], Campo);
    EXPECT_EQ(Bipes, 0);
    EXPECT_TRUE(Campo->hasFocus());
    EXPECT_EQ(Marca(Campo), "[11]");

    // Once corrected, the field lets go.
    QTest::keyClicks(Campo, "9");
    QTest::keyClick(Campo, Qt::Key_Tab);
    EXPECT_TRUE(Outro->hasFocus());
    // A valid exit does not call the handler again.
    EXPECT_EQ(chamadas.size(), 1u);
}

// A switch to another window does not count as leaving, so "10000" is not checked against 9999 and
// there is no beep.
TEST_F(Bancada, OutraJanelaAtivaNaoEhSaida)
{
    Campo->SetMaxValue(9999);
    Entra();
    Campo->setText("10000");
    Campo->setCursorPosition(2);

    // A second top-level window takes the activation away from Janela while the field keeps its
    // own focus.
    QWidget outraJanela;
    outraJanela.show();
    outraJanela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&outraJanela));
    EXPECT_EQ(Bipes, 0);

    Janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Janela));
    // After Janela is active again, the focus is still on the field it had before.
    EXPECT_TRUE(Campo->hasFocus());
    // Coming back is no new entry: the text is not rewritten as 10000,00.
    EXPECT_EQ(Campo->text(), "10000");
}

// A click that brings the focus selects everything, as a Tab entry does. A click on the focused
// field does not.
TEST_F(Bancada, CliqueQueTrazOFocoSelecionaTudo)
{
    // SetValue writes the fixed form "1234,50" while the field has no focus.
    Campo->SetValue(1234.5L);
    Outro->setFocus();
    // The centre of the field, so the click lands inside the text area.
    const QPoint meio = Campo->rect().center();

    QTest::mouseClick(Campo, Qt::LeftButton, {}, meio);
    EXPECT_TRUE(Campo->hasFocus());
    EXPECT_EQ(Marca(Campo), "[1234,50]");

    // With the focus already there, a click only places the caret.
    QTest::mouseClick(Campo, Qt::LeftButton, {}, meio);
    EXPECT_FALSE(Campo->hasSelectedText());
}

// SetValue, SetDecimals and SetAlignment each rewrite the text and select all of it while the
// field has the focus.
TEST_F(Bancada, EscritasComFocoSelecionamTudo)
{
    Entra();
    Prepara(Campo, "12|,5");
    // Value 3 with two decimals is written as "3,00" and selected.
    Campo->SetValue(3);
    EXPECT_EQ(Marca(Campo), "[3,00]");
    Prepara(Campo, "12|,5");
    // One decimal keeps "12,5" as it is, but the whole text is still selected.
    Campo->SetDecimals(1);
    EXPECT_EQ(Marca(Campo), "[12,5]");
    Prepara(Campo, "12|,5");
    Campo->SetAlignment(Qt::AlignLeft);
    EXPECT_EQ(Marca(Campo), "[12,5]");
}

// A paint device that keeps the texts drawn on it and the pen they were
// drawn with, so the test reads what the field paints, not its pixels.
class Gravador : public QPaintEngine {
public:
    // Declares every feature, so QPainter passes drawing calls straight to this engine.
    Gravador() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // One drawn text run: its characters, the pen colour, the left x in device coordinates, and
    // its width.
    struct Texto {
        QString Conteudo;
        QColor Cor;
        qreal X, Largura;
    };
    // The runs in the order they were drawn.
    QList<Texto> Textos;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Only the pen and the transform are tracked. QPainter reports state changes before the next
    // draw, so each run records the pen and transform in force when it was drawn.
    void updateState(const QPaintEngineState& estado) override
    {
        if (estado.state() & QPaintEngine::DirtyPen)
            Caneta = estado.pen();
        if (estado.state() & QPaintEngine::DirtyTransform)
            Transformacao = estado.transform();
    }
    // The point is mapped through the current transform because rendering a widget may offset the
    // painter. The width lets tests find the centre of the run.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        Textos.append({item.text(), Caneta.color(), Transformacao.map(p).x(), item.width()});
    }
    // Background, frame, caret and images are dropped, so Textos holds only text.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawEllipse(const QRectF&) override {}
    Type type() const override { return QPaintEngine::User; }

private:
    QPen Caneta;
    QTransform Transformacao;
};

// A 400 by 100 device at 96 dpi whose paint engine is the recorder.
class Superficie : public QPaintDevice {
public:
    // Mutable because paintEngine() is const but must return a non-const engine.
    mutable Gravador Motor;
    QPaintEngine* paintEngine() const override { return &Motor; }

protected:
    // Gives the size, resolution, depth and colour count that QPainter and font metrics ask for.
    // Any other metric goes to the base class.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 400;
        case PdmHeight:
            return 100;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The pixel ratio is 1, so the scaled ratio is the scale factor itself.
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        default:
            return QPaintDevice::metric(m);
        }
    }
};

// Each call renders onto a new surface, so the runs from earlier paints never pile up.
QList<Gravador::Texto> Pinta(TNumEdit* campo)
{
    Superficie superficie;
    campo->render(&superficie);
    return superficie.Motor.Textos;
}

// Text is red in both the active and inactive groups, so the colour check does not depend on which
// window is active. Text is grey when disabled.
class PinturaNumEdit : public Bancada {
protected:
    void SetUp() override
    {
        Bancada::SetUp();
        QPalette paleta = Campo->palette();
        paleta.setColor(QPalette::Active, QPalette::Text, Qt::red);
        paleta.setColor(QPalette::Inactive, QPalette::Text, Qt::red);
        paleta.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
        Campo->setPalette(paleta);
        // Without the focus, this value is displayed as "1.234,50".
        Campo->SetValue(1234.5L);
    }
};

TEST_F(PinturaNumEdit, SemFocoPintaOValorFormatado)
{
    auto textos = Pinta(Campo);
    ASSERT_EQ(textos.size(), 1);
    // Without the focus, the field paints the thousands-separated form instead of its text
    // "1234,50".
    EXPECT_EQ(textos[0].Conteudo, "1.234,50");
    EXPECT_EQ(textos[0].Cor, QColor(Qt::red));

    // Turning the separator off drops the thousands points from the painted text only.
    Campo->SetShowSeparator(false);
    textos = Pinta(Campo);
    ASSERT_EQ(textos.size(), 1);
    EXPECT_EQ(textos[0].Conteudo, "1234,50");
}

TEST_F(PinturaNumEdit, DesabilitadoPintaEmCinza)
{
    Campo->setEnabled(false);
    const auto textos = Pinta(Campo);
    ASSERT_EQ(textos.size(), 1);
    EXPECT_EQ(textos[0].Conteudo, "1.234,50");
    EXPECT_EQ(textos[0].Cor, QColor(Qt::gray));
}

// With the focus, the text is painted as it stands. The runs are joined because the line edit may
// draw it in more than one piece.
TEST_F(PinturaNumEdit, ComFocoPintaOTextoDigitado)
{
    Entra();
    Prepara(Campo, "1234,5|");
    QString pintado;
    for (const auto& t : Pinta(Campo)) pintado += t.Conteudo;
    EXPECT_EQ(pintado, "1234,5");
}

// Measures where the centre of the painted run falls, as a fraction of the field's width, for each
// horizontal alignment.
TEST_F(PinturaNumEdit, Alinhamento)
{
    const qreal largura = Campo->width();
    struct Caso {
        Qt::Alignment Alinhamento;
        qreal CentroMinimo, CentroMaximo;  // fractions of the width
    };
    const Caso casos[] = {
        {Qt::AlignRight, 0.60, 1.00},
        {Qt::AlignHCenter, 0.40, 0.60},
        {Qt::AlignLeft, 0.00, 0.40},
    };
    // Right is the default.
    auto textos = Pinta(Campo);
    ASSERT_EQ(textos.size(), 1);
    // Right alignment, the default, puts the centre past 60% of the width.
    EXPECT_GT(textos[0].X + textos[0].Largura / 2, 0.6 * largura);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(int(caso.Alinhamento));
        Campo->SetAlignment(caso.Alinhamento);
        textos = Pinta(Campo);
        ASSERT_EQ(textos.size(), 1);
        const qreal centro = (textos[0].X + textos[0].Largura / 2) / largura;
        EXPECT_GE(centro, caso.CentroMinimo);
        EXPECT_LE(centro, caso.CentroMaximo);
        // SetAlignment changes only the horizontal bits of the line edit's own alignment.
        EXPECT_EQ(Campo->alignment() & Qt::AlignHorizontal_Mask, caso.Alinhamento);
    }
}

}  // namespace
