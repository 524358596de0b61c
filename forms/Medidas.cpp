/*
 * Turns the forms' drawing-pixel sizes into sizes for the running font, and places controls so
 * that their text fits.
 */
#include "Medidas.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
// The font the forms were drawn for: 5-pixel average characters, 13-pixel lines.
constexpr double LarguraDoDesenho = 5.0;
constexpr double AlturaDoDesenho = 13.0;
}  // namespace

TEscala::TEscala(const QFont& fonte)
{
    const QFontMetrics fm(fonte);
    // A font with 7-pixel characters and 16-pixel lines gives max(1, 1.4, 1.23) = 1.4, so 474
    // becomes lround(663.6) = 664.
    Fator = std::max({1.0, fm.averageCharWidth() / LarguraDoDesenho, fm.height() / AlturaDoDesenho});
}

int TEscala::operator()(int px) const
{
    return int(std::lround(px * Fator));
}

QSize TamanhoNecessario(const QWidget* controle)
{
    if (const auto* rotulo = qobject_cast<const QLabel*>(controle))
        return rotulo->sizeHint();
    return controle->sizeHint();
}

void Posiciona(QWidget* controle, const QRect& area)
{
    const QSize precisa = TamanhoNecessario(controle);
    QRect r = area;
    if (precisa.width() > r.width()) {
        const int a = precisa.width() - r.width();
        // The odd pixel goes to the right: a 105-pixel need in a 100-pixel area moves the left
        // edge out by 2 and the right by 3.
        r.adjust(-a / 2, 0, a - a / 2, 0);
    }
    if (precisa.height() > r.height()) {
        const int a = precisa.height() - r.height();
        r.adjust(0, -a / 2, 0, a - a / 2);
    }
    controle->setGeometry(r);
}
