#include "Grade.h"

#include "Medidas.h"

#include <QHeaderView>
#include <QKeyEvent>

TGrade::TGrade(const QStringList& cabecalho, const QList<int>& larguras, QWidget* pai)
    : QTableWidget(0, int(cabecalho.size()), pai)
{
    setHorizontalHeaderLabels(cabecalho);
    const TEscala e(font());
    for (int c = 0; c < larguras.size() && c < columnCount(); ++c)
        setColumnWidth(c, e(larguras.at(c)));
    // The last shown column takes what is left, so a vertical scroll bar
    // never pushes the nozzle code out of sight sideways.
    if (!larguras.isEmpty())
        horizontalHeader()->setSectionResizeMode(int(larguras.size()) - 1, QHeaderView::Stretch);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(e(18));
    horizontalHeader()->setFixedHeight(e(18));
    horizontalHeader()->setHighlightSections(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setStyleSheet(QStringLiteral(
        "QTableWidget { background-color: rgb(172,165,149); color: black; gridline-color: black; }"
        "QHeaderView::section { background-color: rgb(140,132,111); color: black;"
        " border: 1px solid black; padding-left: 2px; }"));
}

QString TGrade::Texto(int coluna, int linha) const
{
    const QTableWidgetItem* it = item(linha, coluna);
    return it ? it->text() : QString();
}

void TGrade::DefineTexto(int coluna, int linha, const QString& texto)
{
    if (QTableWidgetItem* it = item(linha, coluna))
        it->setText(texto);
    else
        setItem(linha, coluna, new QTableWidgetItem(texto));
}

void TGrade::Limpa(int linhas)
{
    clearContents();
    setRowCount(linhas);
    for (int l = 0; l < linhas; ++l)
        for (int c = 0; c < columnCount(); ++c)
            setItem(l, c, new QTableWidgetItem());
}

void TGrade::ConfirmaEdicao()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TGrade::keyPressEvent(QKeyEvent* evento)
{
    if (AoTeclar) {
        evento->ignore();
        AoTeclar(evento);
        if (evento->isAccepted())
            return;
    }
    QTableWidget::keyPressEvent(evento);
}

bool EngoleEnterEsc(QKeyEvent* evento)
{
    switch (evento->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        evento->accept();
        return true;
    default:
        return false;
    }
}
