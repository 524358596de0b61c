#include "Grade.h"

#include "Medidas.h"

#include <QHeaderView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {

// Enter in a cell editor belongs to the grid: it writes the cell and closes
// the editor at once (ConfirmaEdicao) before the form's own Enter handling.
// The stock delegate would also commit the same editor later, from a queued
// call, when the editor is gone, and Qt warns that the editor "does not
// belong to this view".
class TDelegadoGrade : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(evento)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
                return false;
        }
        return QStyledItemDelegate::eventFilter(objeto, evento);
    }
};

// The keypad's decimal key types "." on some layouts and "," on others; the
// operator means the decimal separator either way.
class TEditorDecimal : public TDelegadoGrade {
public:
    TEditorDecimal(QChar separador, QObject* pai) : TDelegadoGrade(pai), Separador(separador) {}

    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(pai, opcao, indice);
        if (editor)
            editor->installEventFilter(const_cast<TEditorDecimal*>(this));
        return editor;
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::KeyPress) {
            auto* tecla = static_cast<QKeyEvent*>(evento);
            const QString texto = tecla->text();
            if ((tecla->modifiers() & Qt::KeypadModifier)
                && (texto == QStringLiteral(".") || texto == QStringLiteral(",")) && texto != QString(Separador)) {
                QKeyEvent trocada(QEvent::KeyPress, tecla->key(), tecla->modifiers(), QString(Separador),
                                  tecla->isAutoRepeat(), ushort(tecla->count()));
                QCoreApplication::sendEvent(objeto, &trocada);
                return true;
            }
        }
        return TDelegadoGrade::eventFilter(objeto, evento);
    }

private:
    QChar Separador;
};

}  // namespace

TGrade::TGrade(const QStringList& cabecalho, const QList<int>& larguras, QWidget* pai)
    : QTableWidget(0, int(cabecalho.size()), pai)
{
    setHorizontalHeaderLabels(cabecalho);
    setItemDelegate(new TDelegadoGrade(this));
    const TEscala e(font());
    for (int c = 0; c < larguras.size() && c < columnCount(); ++c) setColumnWidth(c, e(larguras.at(c)));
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
    setStyleSheet(
        QStringLiteral("QTableWidget { background-color: rgb(172,165,149); color: black; gridline-color: black; }"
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
        for (int c = 0; c < columnCount(); ++c) setItem(l, c, new QTableWidgetItem());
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

void TGrade::DecimalDoTeclado(QChar separador)
{
    setItemDelegate(new TEditorDecimal(separador, this));
}

void TGrade::keyPressEvent(QKeyEvent* evento)
{
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter)
        ConfirmaEdicao();
    if (AoTeclar) {
        evento->ignore();
        AoTeclar(evento);
        if (evento->isAccepted())
            return;
    }
    QTableWidget::keyPressEvent(evento);
}

void CarregaGrade(TGrade& grade, int linhas, const std::function<void(int)>& linha)
{
    grade.Limpa(1);
    for (int l = 0; l < linhas; ++l) {
        grade.setRowCount(l + 1);
        for (int c = 0; c < grade.columnCount(); ++c)
            if (!grade.item(l, c))
                grade.setItem(l, c, new QTableWidgetItem());
        linha(l);
    }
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
