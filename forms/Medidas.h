#pragma once
// The operator forms were drawn in pixels for an 8-point font whose average
// character is 5 pixels wide on 13-pixel lines. This platform's fonts are
// wider and taller, so a form keeps its proportions by scaling every size by
// how much its own font outgrows that one (never shrinking), and a control
// whose text still does not fit grows to its text around its own centre.
#include <QFont>
#include <QRect>
#include <QSize>

class QAbstractButton;
class QWidget;

class TEscala {
public:
    explicit TEscala(const QFont& fonte);
    explicit TEscala(double fator) : Fator(fator) {}

    int operator()(int px) const;
    QSize operator()(int largura, int altura) const { return {(*this)(largura), (*this)(altura)}; }
    QRect operator()(int x, int y, int largura, int altura) const
    {
        return {(*this)(x), (*this)(y), (*this)(largura), (*this)(altura)};
    }

    double Fator = 1.0;
};

// Places a control at a scaled rectangle; when its text needs more room than
// that, it is widened (and heightened) around the rectangle's centre.
void Posiciona(QWidget* controle, const QRect& area);

// How much a push button or tool button needs to show its whole caption.
QSize TamanhoNecessario(const QWidget* controle);
