// The activity pane as the operator uses it: lines in, the newest in view,
// what it paints as lines arrive one by one, and selecting and copying.
#include "PainelLog.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString Linha(int i)
{
    return QStringLiteral(" 08/12/2023   14:05:33   001      12,345       5,899      72,82   012  %1   010")
        .arg(i, 4, 10, QLatin1Char('0'));
}

class PainelLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFont f(QStringLiteral("Courier New"));
        f.setStyleHint(QFont::Monospace);
        f.setPixelSize(11);
        Painel.setFont(f);
        QPalette p = Painel.palette();
        p.setColor(QPalette::Base, QColor(152, 143, 124));
        p.setColor(QPalette::Text, Qt::white);
        Painel.setPalette(p);
        Painel.resize(400, 150);
    }
    void Mostra()
    {
        Painel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Painel));
    }
    QImage Imagem() { return Painel.viewport()->grab().toImage(); }

    TPainelLog Painel;
};

TEST_F(PainelLog, LinhasEntramESaemComoTextoSimples)
{
    int sinais = 0;
    QObject::connect(&Painel, &TPainelLog::Alterado, [&] { ++sinais; });
    struct Caso {
        const char* nome;
        std::function<void()> faz;
        QString texto;
        int linhas;
    };
    const QList<Caso> casos = {
        {"empty text: no line", [&] { Painel.DefineTexto(QString()); }, QString(), 0},
        {"one line", [&] { Painel.AcrescentaLinha(QStringLiteral(" a")); }, QStringLiteral(" a"), 1},
        {"an empty line counts", [&] { Painel.AcrescentaLinha(QString()); }, QStringLiteral(" a\n"), 2},
        {"a line break starts lines", [&] { Painel.AcrescentaLinha(QStringLiteral("b\nc")); },
         QStringLiteral(" a\n\nb\nc"), 4},
        {"accents survive", [&] { Painel.DefineTexto(QStringLiteral("Preço\nSaída")); }, QStringLiteral("Preço\nSaída"),
         2},
        {"cleared", [&] { Painel.Limpa(); }, QString(), 0},
    };
    for (const Caso& c : casos) {
        const int antes = sinais;
        c.faz();
        EXPECT_EQ(Painel.Texto(), c.texto) << c.nome;
        EXPECT_EQ(Painel.Linhas(), c.linhas) << c.nome;
        EXPECT_EQ(sinais, antes + 1) << c.nome;
    }
    EXPECT_EQ(Painel.Linha(5), QString());
}

// Lines arriving one at a time are painted by moving what is on screen and
// painting only the new line; the result must be what a full repaint of the
// same lines shows.
TEST_F(PainelLog, LinhaNovaFicaAVistaEPintadaComoNumaPinturaCompleta)
{
    Mostra();
    for (int i = 0; i < 60; ++i) {
        Painel.AcrescentaLinha(Linha(i));
        QApplication::processEvents();
        ASSERT_TRUE(Painel.NoFim()) << "line " << i;
    }
    // The scroll bar follows a moment later.
    QTest::qWait(200);
    EXPECT_GT(Painel.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(Painel.verticalScrollBar()->value(), Painel.verticalScrollBar()->maximum());

    TPainelLog inteiro;
    inteiro.setFont(Painel.font());
    inteiro.setPalette(Painel.palette());
    inteiro.resize(Painel.size());
    inteiro.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inteiro));
    QStringList linhas;
    for (int i = 0; i < 60; ++i) linhas << Linha(i);
    inteiro.DefineTexto(linhas.join(QLatin1Char('\n')));
    inteiro.VaiParaOFim();
    QApplication::processEvents();
    EXPECT_EQ(Imagem(), inteiro.viewport()->grab().toImage());
}

// Start-up fills the pane from today's file while the window is hidden and
// puts the view at the end; shown later, and as its scroll bars come and go,
// the pane still shows the last line whole and its scroll bar says so.
TEST_F(PainelLog, ArquivoDoDiaCarregadoEscondidoAbreNaUltimaLinha)
{
    QStringList linhas;
    for (int i = 0; i < 40; ++i) linhas << Linha(i);
    Painel.DefineTexto(linhas.join(QLatin1Char('\n')));
    Painel.VaiParaOFim();
    Mostra();
    Painel.AcrescentaLinha(Linha(40));
    QTest::qWait(200);
    EXPECT_TRUE(Painel.NoFim());
    const QScrollBar* barra = Painel.verticalScrollBar();
    EXPECT_GT(barra->maximum(), 0);
    EXPECT_EQ(barra->value(), barra->maximum());
    // The last line sits whole above the bottom edge.
    const int altura = Painel.fontMetrics().lineSpacing();
    const int visiveis = Painel.viewport()->height() / altura;
    EXPECT_EQ(barra->maximum(), 41 - visiveis);
}

// An operator reading older lines is not pulled to the end by a fueling.
TEST_F(PainelLog, QuemLeLinhasAntigasNaoEArrastadoParaOFim)
{
    Mostra();
    for (int i = 0; i < 60; ++i) Painel.AcrescentaLinha(Linha(i));
    Painel.VaiParaOFim();
    QTest::qWait(200);
    Painel.verticalScrollBar()->setValue(10);
    QApplication::processEvents();
    const QImage antes = Imagem();
    Painel.AcrescentaLinha(Linha(60));
    QApplication::processEvents();
    EXPECT_EQ(Painel.verticalScrollBar()->value(), 10);
    EXPECT_EQ(Imagem(), antes);
    Painel.VaiParaOFim();
    Painel.AcrescentaLinha(Linha(61));
    EXPECT_TRUE(Painel.NoFim());
}

TEST_F(PainelLog, SelecaoComMouseETecladoECopia)
{
    Painel.DefineTexto(QStringLiteral("abcdef\nghijkl\nmnopqr"));
    Mostra();
    QWidget* v = Painel.viewport();
    const int a = Painel.fontMetrics().lineSpacing();
    const int w = Painel.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const auto ponto = [&](int linha, int coluna) { return QPoint(coluna * w, linha * a + a / 2); };

    struct Caso {
        const char* nome;
        std::function<void()> seleciona;
        QString copiado;
    };
    const QList<Caso> casos = {
        {"drag within a line",
         [&] {
             QTest::mousePress(v, Qt::LeftButton, {}, ponto(0, 1));
             QTest::mouseMove(v, ponto(0, 4));
             QTest::mouseRelease(v, Qt::LeftButton, {}, ponto(0, 4));
         },
         QStringLiteral("bcd")},
        {"drag across lines",
         [&] {
             QTest::mousePress(v, Qt::LeftButton, {}, ponto(0, 4));
             QTest::mouseMove(v, ponto(2, 2));
             QTest::mouseRelease(v, Qt::LeftButton, {}, ponto(2, 2));
         },
         QStringLiteral("ef\nghijkl\nmn")},
        {"double click takes the line", [&] { QTest::mouseDClick(v, Qt::LeftButton, {}, ponto(1, 3)); },
         QStringLiteral("ghijkl")},
        {"Ctrl+A", [&] { QTest::keyClick(&Painel, Qt::Key_A, Qt::ControlModifier); },
         QStringLiteral("abcdef\nghijkl\nmnopqr")},
    };
    for (const Caso& c : casos) {
        QApplication::clipboard()->clear();
        c.seleciona();
        EXPECT_EQ(Painel.TextoSelecionado(), c.copiado) << c.nome;
        QTest::keyClick(&Painel, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), c.copiado) << c.nome;
    }
    // A click without a drag selects nothing and copies nothing.
    QApplication::clipboard()->setText(QStringLiteral("antes"));
    QTest::mouseClick(v, Qt::LeftButton, {}, ponto(1, 1));
    QTest::keyClick(&Painel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("antes"));
}

}  // namespace
