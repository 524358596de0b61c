/*
 * Collects every widget under the window with a recursive search and keeps only those of the
 * window itself that sit outside any scroll area. For each one it first checks that its geometry
 * lies inside a parent that has no layout. It then measures the text against the widget's size in
 * a way chosen by type: size hints for labels and buttons, the field's own width for number edits,
 * font metrics for grid cells and line edits. Each failure becomes one readable line, named
 * through NomeDoControle.
 */
#pragma once
// Walks a window's labels, buttons, grid headers and cells and edit fields
// and names every text that does not fit the widget that shows it, and every
// control that sticks out of its parent. Empty when all is well.
#include "NumEdit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>

// The control's object name, or its class name when it has none, followed by its window's object
// name in parentheses, so that two windows' controls of the same name stay apart.
inline QString NomeDoControle(const QWidget* w)
{
    const QString nome =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return nome + QStringLiteral(" (") + w->window()->objectName() + QLatin1Char(')');
}

inline QStringList TextosQueNaoCabem(QWidget* janela)
{
    QStringList falhas;
    // Width and height failures go through this same line, so the message shows the pixels needed
    // and had but not which axis fell short.
    const auto falha = [&](const QWidget* w, const QString& texto, int precisa, int tem) {
        falhas << QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(NomeDoControle(w), texto).arg(precisa).arg(tem);
    };
    // findChildren searches all descendants by default, not only direct children.
    QList<QWidget*> todos = janela->findChildren<QWidget*>();
    for (QWidget* w : todos) {
        // A dialog or popup parented to this window is a window of its own and is left to its own
        // check.
        if (w->window() != janela)
            continue;
        // Only what the window itself places by hand: layouts keep their own
        // widgets inside, and a scroll area's machinery (the grid's editors,
        // scroll bars) belongs to Qt.
        bool deQt = false;
        // Looks at every ancestor up to, but not including, the window; a single scroll area
        // anywhere on the way marks the widget as Qt's.
        for (QWidget* a = w->parentWidget(); a && a != janela; a = a->parentWidget())
            deQt = deQt || qobject_cast<QAbstractScrollArea*>(a) != nullptr;
        if (deQt)
            continue;
        // Geometry is in the parent's coordinates, so it is compared with the parent's own rect; a
        // parent with a layout is skipped because the layout places the child.
        if (w->parentWidget() && w->parentWidget()->layout() == nullptr
            && !w->parentWidget()->rect().contains(w->geometry()))
            falhas << QStringLiteral("%1 sticks out of %2").arg(NomeDoControle(w), NomeDoControle(w->parentWidget()));
        if (auto* rotulo = qobject_cast<QLabel*>(w)) {
            // An empty label skips only the text checks; the sticking-out check above has already
            // run for it.
            if (rotulo->text().isEmpty())
                continue;
            const QSize precisa = rotulo->sizeHint();
            if (precisa.width() > rotulo->width())
                falha(w, rotulo->text(), precisa.width(), rotulo->width());
            if (precisa.height() > rotulo->height())
                falha(w, rotulo->text(), precisa.height(), rotulo->height());
        } else if (auto* botao = qobject_cast<QAbstractButton*>(w)) {
            if (botao->text().isEmpty())
                continue;
            const QSize precisa = botao->sizeHint();
            if (precisa.width() > botao->width())
                falha(w, botao->text(), precisa.width(), botao->width());
            if (precisa.height() > botao->height())
                falha(w, botao->text(), precisa.height(), botao->height());
        } else if (auto* campo = qobject_cast<TNumEdit*>(w)) {
            // The largest magnitude either limit allows, so that the field is wide enough for any
            // value it accepts, not only for the one it shows.
            const long double maior = std::max(std::abs(campo->MaxValue()), std::abs(campo->MinValue()));
            // The current value joins in, so that a value beyond the limits is measured as well.
            const int precisa = campo->LarguraPara(std::max(maior, std::abs(campo->Value())));
            if (precisa > campo->width())
                falha(w, campo->FormatoNumero(maior), precisa, campo->width());
        } else if (auto* grade = qobject_cast<QTableWidget*>(w)) {
            QHeaderView* cabecalho = grade->horizontalHeader();
            const QFontMetrics fm(grade->font());
            for (int c = 0; c < grade->columnCount(); ++c) {
                if (grade->isColumnHidden(c))
                    continue;
                // The header's section size is the column's width, used for the title and for
                // every cell of that column.
                const int largura = cabecalho->sectionSize(c);
                const QTableWidgetItem* titulo = grade->horizontalHeaderItem(c);
                if (titulo && cabecalho->sectionSizeHint(c) > largura)
                    falha(cabecalho, titulo->text(), cabecalho->sectionSizeHint(c), largura);
                for (int l = 0; l < grade->rowCount(); ++l) {
                    const QTableWidgetItem* celula = grade->item(l, c);
                    if (!celula || celula->text().isEmpty())
                        continue;
                    // Cells are painted 2 pixels in from their left edge.
                    const int precisa = fm.horizontalAdvance(celula->text()) + 4;
                    if (precisa > largura)
                        falha(grade, celula->text(), precisa, largura);
                }
            }
            // Only the first row's height is compared with the grid font's height.
            if (grade->rowCount() > 0 && fm.height() > grade->rowHeight(0))
                falha(grade, QStringLiteral("row height"), fm.height(), grade->rowHeight(0));
        } else if (auto* linha = qobject_cast<QLineEdit*>(w)) {
            if (linha->text().isEmpty())
                continue;
            // 8 px are added to the text's advance: a text 100 px wide needs a field of 108 px.
            const int precisa = QFontMetrics(linha->font()).horizontalAdvance(linha->text()) + 8;
            if (precisa > linha->width())
                falha(w, linha->text(), precisa, linha->width());
        }
    }
    return falhas;
}
