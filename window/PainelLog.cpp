/*
 * Keeps every line's UTF-8 bytes end to end in Dados_, with each line's starting offset in
 * Inicios_. Acrescenta splits incoming text on line breaks and tracks the longest line for the
 * horizontal range. Topo_ is the first line in view: RolaPara and scrollContentsBy move it through
 * Desloca, which shifts the painted pixels and repaints only the rows that come into view.
 * Scroll-bar ranges are refreshed by AtualizaBarras, either directly or when the single-shot
 * Barras_ timer fires. The selection is an anchor and a cursor position in characters, and columns
 * map to pixels by a fixed character width.
 */
#include "PainelLog.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {
// Characters of a line, as painted: the log's lines are single-byte texts
// but a file read back may hold anything.
int Caracteres(const char* p, qsizetype n)
{
    // A byte starts a character unless it has the form 10xxxxxx, which marks a continuation byte.
    // For example, "ação" is 6 bytes and counts as 4 characters.
    int c = 0;
    for (qsizetype i = 0; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80)
            ++c;
    return c;
}
}  // namespace

TPainelLog::TPainelLog(QWidget* pai) : QAbstractScrollArea(pai)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    Barras_.setSingleShot(true);
    Barras_.setInterval(100);
    connect(&Barras_, &QTimer::timeout, this, &TPainelLog::AtualizaBarras);
    // Called once here so the bars start with an empty range instead of waiting for the timer.
    AtualizaBarras();
}

int TPainelLog::AlturaLinha() const
{
    // The floor of 1 keeps the divisions by line height in LinhasVisiveis, PosicaoEm and
    // paintEvent from dividing by zero.
    return std::max(1, fontMetrics().lineSpacing());
}

int TPainelLog::LarguraCaractere() const
{
    // Every column is a multiple of the advance of '0', so selection, hit testing and the
    // horizontal range all assume a monospace font.
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

int TPainelLog::LinhasVisiveis() const
{
    // With 10 lines and a view 5.5 lines high, 5 lines are counted as visible, so MaximoTopo is 5
    // and the last line can still be scrolled into view.
    return std::max(1, viewport()->height() / AlturaLinha());
}

QString TPainelLog::Linha(int i) const
{
    if (i < 0 || i >= Linhas())
        return {};
    const qsizetype inicio = Inicios_.at(i);
    // No separator byte is stored, so the last line ends at the end of Dados_.
    const qsizetype fim = i + 1 < Linhas() ? Inicios_.at(i + 1) : Dados_.size();
    return QString::fromUtf8(Dados_.constData() + inicio, fim - inicio);
}

QString TPainelLog::Texto() const
{
    QString t;
    t.reserve(Dados_.size() + Linhas());
    for (int i = 0; i < Linhas(); ++i) {
        if (i > 0)
            t += QLatin1Char('\n');
        t += Linha(i);
    }
    return t;
}

int TPainelLog::MaximoTopo() const
{
    // This is 0 when every line fits, so a short log always counts as being at the end.
    return std::max(0, Linhas() - LinhasVisiveis());
}

bool TPainelLog::NoFim() const
{
    return Topo_ >= MaximoTopo();
}

void TPainelLog::VaiParaOFim()
{
    RolaPara(MaximoTopo());
}

void TPainelLog::RolaPara(int topo)
{
    topo = std::clamp(topo, 0, MaximoTopo());
    // Seguindo_ is recomputed even when nothing moves, so VaiParaOFim called at the end turns
    // following back on.
    if (topo == Topo_) {
        Seguindo_ = NoFim();
        return;
    }
    Desloca(topo);
    Seguindo_ = NoFim();
    AgendaBarras();
}

void TPainelLog::Desloca(int topo)
{
    // What is on screen moves; only the lines that come into view are painted.
    const int altura = AlturaLinha();
    // A positive count moves the content down, as when scrolling towards the start. Topo_ is set
    // before any repaint, so paintEvent draws the exposed rows from the new top.
    const int linhas = Topo_ - topo;
    viewport()->scroll(0, linhas * altura);
    Topo_ = topo;
    // The window system exposes a strip as high as the move, but the view is
    // seldom a whole number of lines high: the rows that now hold new lines
    // start higher up by what is left below the last whole line.
    const QRect vista = viewport()->rect();
    // Example: 10 whole lines in a view 10.5 lines high, scrolled down by 2 (linhas = -2). Rows
    // from 8 * altura to the bottom are repainted, which includes the half row.
    if (linhas < 0)
        viewport()->update(vista.adjusted(0, (LinhasVisiveis() + linhas) * altura, 0, 0));
    else
        viewport()->update(0, 0, vista.width(), (linhas + 1) * altura);
}

void TPainelLog::AgendaBarras()
{
    // The timer is started only when idle, so a burst of lines updates the bars at most once per
    // 100 ms instead of once per line.
    if (!Barras_.isActive())
        Barras_.start();
}

void TPainelLog::Acrescenta(const QByteArray& utf8)
{
    qsizetype inicio = 0;
    for (;;) {
        // Each '\n' ends one line and starts another. "a\nb" gives two lines, and "a\n" gives "a"
        // plus an empty last line.
        const qsizetype quebra = utf8.indexOf('\n', inicio);
        const qsizetype fim = quebra < 0 ? utf8.size() : quebra;
        Inicios_.append(qint32(Dados_.size()));
        Dados_.append(utf8.constData() + inicio, fim - inicio);
        MaiorLinha_ = std::max(MaiorLinha_, Caracteres(utf8.constData() + inicio, fim - inicio));
        if (quebra < 0)
            break;
        inicio = quebra + 1;
    }
}

void TPainelLog::AcrescentaLinha(const QString& linha)
{
    // The following state is read before appending, because NoFim changes as soon as the new lines
    // exist.
    const bool seguia = Seguindo_;
    const int antes = Linhas();
    Acrescenta(linha.toUtf8());
    if (seguia && !NoFim()) {
        VaiParaOFim();
    } else {
        // This is the screen row where the first new line lands. With Topo_ 100 and 120 lines
        // before, it is row 20, and that row is repainted only if it is within the view.
        const int primeiraNova = antes - Topo_;
        if (primeiraNova <= LinhasVisiveis())
            viewport()->update(0, primeiraNova * AlturaLinha(), viewport()->width(),
                               (Linhas() - antes) * AlturaLinha());
        AgendaBarras();
    }
    emit Alterado();
}

void TPainelLog::DefineTexto(const QString& texto)
{
    Dados_.clear();
    Inicios_.clear();
    MaiorLinha_ = 0;
    // The selection is reset so it cannot point at lines that no longer exist.
    Ancora_ = Cursor_ = {};
    Topo_ = 0;
    if (!texto.isEmpty())
        Acrescenta(texto.toUtf8());
    // Squeezing returns spare capacity, which BytesDasLinhas would otherwise report.
    Dados_.squeeze();
    Inicios_.squeeze();
    Seguindo_ = NoFim();
    AtualizaBarras();
    viewport()->update();
    emit Alterado();
}

void TPainelLog::Limpa()
{
    Dados_ = QByteArray();
    Inicios_ = QList<qint32>();
    MaiorLinha_ = 0;
    Ancora_ = Cursor_ = {};
    Topo_ = 0;
    // Unlike DefineTexto, an emptied pane always goes back to following.
    Seguindo_ = true;
    AtualizaBarras();
    viewport()->update();
    emit Alterado();
}

void TPainelLog::AtualizaBarras()
{
    // Any pending timer is stopped, because the bars are being brought up to date now.
    Barras_.stop();
    QScrollBar* v = verticalScrollBar();
    v->setPageStep(LinhasVisiveis());
    v->setRange(0, MaximoTopo());
    // The view is where it is; the bar only shows it (see scrollContentsBy).
    v->setValue(Topo_);
    QScrollBar* h = horizontalScrollBar();
    h->setSingleStep(LarguraCaractere());
    h->setPageStep(viewport()->width());
    // Example: the longest line is 120 characters at 8 px in an 800 px view, giving a range of 0
    // to 160.
    h->setRange(0, std::max(0, MaiorLinha_ * LarguraCaractere() - viewport()->width()));
}

void TPainelLog::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // A following pane is pinned to the new last page; any other pane only has its top clamped to
    // the new range.
    if (Seguindo_)
        Topo_ = MaximoTopo();
    Topo_ = std::clamp(Topo_, 0, MaximoTopo());
    AtualizaBarras();
    viewport()->update();
}

void TPainelLog::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        AtualizaBarras();
        viewport()->update();
    }
}

void TPainelLog::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dy);
    // Horizontal scrolling moves pixels directly, and paintEvent offsets x by the bar's value.
    if (dx != 0)
        viewport()->scroll(dx, 0);
    // The bar moved by the operator (or catching up with the view, when there
    // is nothing to do).
    const int topo = verticalScrollBar()->value();
    if (topo != Topo_) {
        Desloca(topo);
        Seguindo_ = NoFim();
    }
}

void TPainelLog::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    const QRect area = e->rect();
    const int altura = AlturaLinha();
    const int largura = LarguraCaractere();
    const int primeira = Topo_;
    const int x0 = -horizontalScrollBar()->value();
    const int ascent = fontMetrics().ascent();
    const TPosicao de = std::min(Ancora_, Cursor_);
    const TPosicao ate = std::max(Ancora_, Cursor_);
    const QPalette& pal = palette();
    p.setPen(pal.color(QPalette::Text));
    // Only the lines the exposed area touches: a new line at the end repaints
    // one line, not the whole view.
    const int daLinha = primeira + std::max(0, area.top() / altura);
    const int ateLinha = std::min(Linhas() - 1, primeira + area.bottom() / altura);
    for (int i = daLinha; i <= ateLinha; ++i) {
        const int y = (i - primeira) * altura;
        const QString texto = Linha(i);
        if (TemSelecao() && de.Linha <= i && i <= ate.Linha) {
            const int c0 = i == de.Linha ? de.Coluna : 0;
            // A selection that goes on past this line takes the line's end too.
            const int c1 = i == ate.Linha ? ate.Coluna : int(texto.size()) + 1;
            if (c1 > c0) {
                p.fillRect(QRect(x0 + c0 * largura, y, (c1 - c0) * largura, altura), pal.color(QPalette::Highlight));
                // The line is drawn in three pieces so the selected part uses the highlight text
                // colour, with each piece placed by the fixed character width.
                p.drawText(x0, y + ascent, texto.left(c0));
                p.setPen(pal.color(QPalette::HighlightedText));
                p.drawText(x0 + c0 * largura, y + ascent, texto.mid(c0, c1 - c0));
                p.setPen(pal.color(QPalette::Text));
                p.drawText(x0 + c1 * largura, y + ascent, texto.mid(c1));
                continue;
            }
        }
        p.drawText(x0, y + ascent, texto);
    }
}

TPainelLog::TPosicao TPainelLog::PosicaoEm(const QPoint& p) const
{
    if (Linhas() == 0)
        return {};
    // Clicks below the last line select within the last line.
    const int linha = std::clamp(Topo_ + p.y() / AlturaLinha(), 0, Linhas() - 1);
    const int largura = LarguraCaractere();
    const int x = p.x() + horizontalScrollBar()->value();
    // Adding half a character width rounds to the nearest boundary: with largura 8 and x 13, the
    // column is (13 + 4) / 8 = 2.
    const int coluna = std::clamp((x + largura / 2) / largura, 0, int(Linha(linha).size()));
    return {linha, coluna};
}

void TPainelLog::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(e);
    Cursor_ = PosicaoEm(e->position().toPoint());
    // With Shift held, the existing anchor stays, so the selection is extended.
    if (!(e->modifiers() & Qt::ShiftModifier))
        Ancora_ = Cursor_;
    viewport()->update();
}

void TPainelLog::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    Cursor_ = PosicaoEm(e->position().toPoint());
    // Dragging past the edges scrolls on, as in any text pane.
    if (e->position().y() < 0)
        RolaPara(Topo_ - 1);
    else if (e->position().y() > viewport()->height())
        RolaPara(Topo_ + 1);
    viewport()->update();
}

void TPainelLog::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The whole fueling line, the usual thing to copy.
    const TPosicao p = PosicaoEm(e->position().toPoint());
    Ancora_ = {p.Linha, 0};
    Cursor_ = {p.Linha, int(Linha(p.Linha).size())};
    viewport()->update();
}

void TPainelLog::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) {
        Copia();
    } else if (e->matches(QKeySequence::SelectAll)) {
        SelecionaTudo();
    } else if (e->key() == Qt::Key_Home && (e->modifiers() & Qt::ControlModifier)) {
        RolaPara(0);
    } else if (e->key() == Qt::Key_End && (e->modifiers() & Qt::ControlModifier)) {
        VaiParaOFim();
    } else {
        // Arrows and page keys scroll, as in a read-only text pane.
        if (Barras_.isActive())
            AtualizaBarras();
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
}

void TPainelLog::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    QAction* copiar = menu.addAction(QStringLiteral("&Copiar"), this, &TPainelLog::Copia);
    copiar->setShortcut(QKeySequence::Copy);
    // Copying is enabled only while a selection exists.
    copiar->setEnabled(TemSelecao());
    QAction* tudo = menu.addAction(QStringLiteral("Selecionar &tudo"), this, &TPainelLog::SelecionaTudo);
    tudo->setShortcut(QKeySequence::SelectAll);
    menu.exec(e->globalPos());
}

QString TPainelLog::TextoSelecionado() const
{
    if (!TemSelecao())
        return {};
    const TPosicao de = std::min(Ancora_, Cursor_);
    const TPosicao ate = std::max(Ancora_, Cursor_);
    QString t;
    for (int i = de.Linha; i <= ate.Linha; ++i) {
        const QString linha = Linha(i);
        const int c0 = i == de.Linha ? de.Coluna : 0;
        // Lines between the ends are taken whole and joined by '\n', as Texto does.
        const int c1 = i == ate.Linha ? ate.Coluna : int(linha.size());
        t += linha.mid(c0, c1 - c0);
        if (i < ate.Linha)
            t += QLatin1Char('\n');
    }
    return t;
}

void TPainelLog::SelecionaTudo()
{
    if (Linhas() == 0)
        return;
    Ancora_ = {0, 0};
    Cursor_ = {Linhas() - 1, int(Linha(Linhas() - 1).size())};
    viewport()->update();
}

void TPainelLog::Copia() const
{
    if (TemSelecao())
        QApplication::clipboard()->setText(TextoSelecionado());
}
