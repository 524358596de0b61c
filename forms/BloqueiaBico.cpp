/*
 * Builds the block/release dialog: a row-select grid of the concentrator's nozzles, where the
 * column-0 item data holds each row's mark and a delegate asks the form for each cell's colours.
 * AbreTela loads the nozzles into Bicos_, reads their block states from the operations and runs
 * the dialog. Space or a double click toggles a row between marked and unmarked. The button turns
 * each row's state into Bloquear, Liberar or Manter, in Bicos_ order, and hands the list to
 * Operacoes.AplicaBloqueios before closing.
 */
#include "BloqueiaBico.h"

#include "Dialogos.h"
#include "Erro.h"
#include "Grade.h"
#include "Medidas.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

// Holds Marca, MarcaTalvez or an empty string.
const int TFBloqDesbBico::PapelMarca = Qt::UserRole + 1;
const QColor TFBloqDesbBico::CorFundo(172, 165, 149);
const QColor TFBloqDesbBico::CorCabecalho(140, 132, 111);
// Orange fill of possibly blocked rows and of the legend label.
const QColor TFBloqDesbBico::CorTalvez(255, 170, 60);

namespace {

// Stored under PapelMarca on a marked row.
const QString Marca = QStringLiteral("*");
// Stored on a possibly blocked row; Estado reads any other value as unmarked.
const QString MarcaTalvez = QStringLiteral("?");
const QString DicaTalvez = QStringLiteral(
    "Possivelmente bloqueado: a posição deste bico no concentrador informa bloqueio, mas ela responde "
    "por quatro bicos. Este bico não recebe comando, a menos que você o marque ou desmarque.");
// Marked nozzles stand out in red; the current row keeps its own colours so
// the operator still sees where the cursor is.
class TPinturaBloqueio : public QStyledItemDelegate {
public:
    // Parented to the form, so the delegate is deleted with it and Form never dangles.
    explicit TPinturaBloqueio(TFBloqDesbBico* form) : QStyledItemDelegate(form), Form(form) {}
    // Replaces the style's painting entirely: the cell is filled and written in the colours from
    // CoresCelula, with the text 2 pixels in from the left and top and clipped to the cell. No
    // selection or focus decoration is drawn, and save/restore keep the painter's state for the
    // next cell.
    void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        const auto [fundo, texto] = Form->CoresCelula(indice.column(), indice.row());
        p->save();
        p->fillRect(opcao.rect, fundo);
        p->setClipRect(opcao.rect);
        p->setPen(texto);
        p->setFont(opcao.font);
        const QFontMetrics fm(opcao.font);
        p->drawText(QPoint(opcao.rect.left() + 2, opcao.rect.top() + 2 + fm.ascent()), indice.data().toString());
        p->restore();
    }

private:
    TFBloqDesbBico* Form;
};

// The busy pointer for as long as the commands go out, however they end.
struct TCursorOcupado {
    // Qt keeps override cursors on a stack; the destructor pops the one pushed here, also when
    // AplicaBloqueios throws.
    TCursorOcupado() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursorOcupado() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor twice.
    TCursorOcupado(const TCursorOcupado&) = delete;
    TCursorOcupado& operator=(const TCursorOcupado&) = delete;
};

}  // namespace

// A resizable layout: the grid takes the spare height above a fixed-height button panel. Editing
// is off, and a double click toggles the current row. An EErro from the button is shown through
// the context's error display before the dialog is accepted.
TFBloqDesbBico::TFBloqDesbBico(const TContextoForm& contexto, QWidget* pai) : TFrmSimples(contexto, pai)
{
    setObjectName(QStringLiteral("FBloqDesbBico"));
    setWindowTitle(QStringLiteral("Bloqueia e Desbloqueia"));
    // Sizeable, unlike the forms of the form base.
    AparenciaDeFormulario(*this);
    const TEscala e(font());
    resize(e(416, 249));

    auto* leiaute = new QVBoxLayout(this);
    leiaute->setContentsMargins(0, 0, 0, 0);
    leiaute->setSpacing(0);
    GridBombas = new TGrade({QStringLiteral("Bico"), QStringLiteral("Descrição"), QStringLiteral("Concentrador")},
                            {65, 253, 89}, this);
    GridBombas->setObjectName(QStringLiteral("GridBombas"));
    GridBombas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridBombas->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridBombas->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate paints every cell, so row colours come only from CoresCelula.
    GridBombas->setItemDelegate(new TPinturaBloqueio(this));
    leiaute->addWidget(GridBombas, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(e(49));
    leiaute->addWidget(Panel1);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                              QStringLiteral("&Bloquear / Desbloquear"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    Posiciona(BitBtn1, e(132, 8, 160, 35));
    Legenda = new QLabel(QStringLiteral("possivelmente\nbloqueado"), Panel1);
    Legenda->setObjectName(QStringLiteral("Legenda"));
    Legenda->setAlignment(Qt::AlignCenter);
    Legenda->setAutoFillBackground(true);
    QPalette cores = Legenda->palette();
    cores.setColor(QPalette::Window, CorTalvez);
    cores.setColor(QPalette::WindowText, Qt::black);
    Legenda->setPalette(cores);
    Legenda->setToolTip(DicaTalvez);
    Posiciona(Legenda, e(300, 8, 108, 35));
    // Hidden until DefineEstado finds a possibly blocked row.
    Legenda->hide();

    GridBombas->AoTeclar = [this](QKeyEvent* e) { GridBombasKeyDown(e); };
    connect(GridBombas, &QTableWidget::cellDoubleClicked, this, [this] { MarcaDesmarca(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        try {
            BitBtn1Click();
        } catch (const EErro& e) {
            // The button ends the modal display whether or not every command
            // went out; the cause is shown while the form is still up.
            Contexto.MostraErro(e.Mensagem());
            accept();
        }
    });
}

TFBloqDesbBico::~TFBloqDesbBico() = default;

// Order matters: LeStatusBicos passes Bicos_ to the operations and writes grid rows, so the grid
// must be loaded first.
void TFBloqDesbBico::AbreTela()
{
    CarregaBicos();
    LeStatusBicos();
    exec();
}

// Bicos_ is kept for LeStatusBicos and BitBtn1Click, which index it by grid row. Every row starts
// unmarked, which also creates items in all its columns.
void TFBloqDesbBico::CarregaBicos()
{
    Bicos_ = Operacoes.BicosDoConcentrador();
    CarregaGrade(*GridBombas, int(Bicos_.size()), [this](int linha) {
        GridBombas->DefineTexto(0, linha, Bicos_[linha].CodBico);
        GridBombas->DefineTexto(1, linha, Bicos_[linha].Descricao);
        GridBombas->DefineTexto(2, linha, Bicos_[linha].CodConcentrador);
        DefineEstado(linha, TEstadoBico::Desmarcada);
    });
    // Puts the cursor on row 0 when none is current, so Space works at once; an empty grid keeps
    // no current row.
    if (GridBombas->rowCount() > 0 && GridBombas->currentRow() < 0)
        GridBombas->setCurrentCell(0, 0);
}

// estados is indexed like the grid. Bloquear marks a row, and Manter turns only an unmarked row
// into possibly blocked.
void TFBloqDesbBico::LeStatusBicos()
{
    const QList<TBloqueio> estados = Operacoes.LeBloqueios(Bicos_);
    for (int linha = 0; linha < estados.size(); ++linha) {
        // Rows are never unmarked here.
        if (estados[linha] == TBloqueio::Bloquear)
            DefineEstado(linha, TEstadoBico::Marcada);
        else if (estados[linha] == TBloqueio::Manter && Estado(linha) == TEstadoBico::Desmarcada)
            DefineEstado(linha, TEstadoBico::TalvezBloqueada);
    }
}

// A row counts as a nozzle only when its code column holds non-blank text.
bool TFBloqDesbBico::TemBico(int linha) const
{
    return !GridBombas->Texto(0, linha).trimmed().isEmpty();
}

// A missing item reads as unmarked.
TFBloqDesbBico::TEstadoBico TFBloqDesbBico::Estado(int linha) const
{
    const QTableWidgetItem* it = GridBombas->item(linha, 0);
    const QString marca = it ? it->data(PapelMarca).toString() : QString();
    if (marca == Marca)
        return TEstadoBico::Marcada;
    if (marca == MarcaTalvez)
        return TEstadoBico::TalvezBloqueada;
    return TEstadoBico::Desmarcada;
}

bool TFBloqDesbBico::Marcada(int linha) const
{
    return Estado(linha) == TEstadoBico::Marcada;
}

// Creates any missing item in the row and sets the possibly-blocked tip on every cell, or clears
// it. It then writes the mark to column 0 and refreshes the legend.
void TFBloqDesbBico::DefineEstado(int linha, TEstadoBico estado)
{
    for (int c = 0; c < GridBombas->columnCount(); ++c) {
        if (!GridBombas->item(linha, c))
            GridBombas->setItem(linha, c, new QTableWidgetItem());
        GridBombas->item(linha, c)->setToolTip(estado == TEstadoBico::TalvezBloqueada ? DicaTalvez : QString());
    }
    const QString marca = estado == TEstadoBico::Marcada           ? Marca
                          : estado == TEstadoBico::TalvezBloqueada ? MarcaTalvez
                                                                   : QString();
    GridBombas->item(linha, 0)->setData(PapelMarca, marca);
    AtualizaLegenda();
}

// Stops at the first possibly blocked row; the legend shows while any exists.
void TFBloqDesbBico::AtualizaLegenda()
{
    bool algum = false;
    for (int l = 0; l < GridBombas->rowCount() && !algum; ++l) algum = Estado(l) == TEstadoBico::TalvezBloqueada;
    Legenda->setVisible(algum);
}

void TFBloqDesbBico::MarcaDesmarca()
{
    // Does nothing without a current row or on a row with no nozzle code.
    const int linha = GridBombas->currentRow();
    if (linha < 0 || !TemBico(linha))
        return;
    // A possibly blocked row becomes the operator's like any other: marked
    // first (its block confirmed), unmarked on the next toggle.
    DefineEstado(linha, Marcada(linha) ? TEstadoBico::Desmarcada : TEstadoBico::Marcada);
    // The delegate reads the state at paint time, so the viewport is repainted here.
    GridBombas->viewport()->update();
}

// Colours depend on the row alone. The current row shows red on yellow when marked, black on a
// darker orange when possibly blocked, and the palette highlight otherwise. Other rows show yellow
// on red or black on orange for those states, but only when they hold a nozzle; the rest are black
// on CorFundo.
std::pair<QColor, QColor> TFBloqDesbBico::CoresCelula(int coluna, int linha) const
{
    Q_UNUSED(coluna);
    const bool selecionada = linha == GridBombas->currentRow();
    const TEstadoBico estado = Estado(linha);
    if (selecionada && estado == TEstadoBico::Marcada)
        return {QColor(255, 255, 0), QColor(255, 0, 0)};
    if (selecionada && estado == TEstadoBico::TalvezBloqueada)
        return {CorTalvez.darker(130), QColor(Qt::black)};
    if (selecionada)
        return {GridBombas->palette().color(QPalette::Highlight),
                GridBombas->palette().color(QPalette::HighlightedText)};
    if (estado == TEstadoBico::Marcada && TemBico(linha))
        return {QColor(255, 0, 0), QColor(255, 255, 0)};
    if (estado == TEstadoBico::TalvezBloqueada && TemBico(linha))
        return {CorTalvez, QColor(Qt::black)};
    return {CorFundo, QColor(Qt::black)};
}

// Only Space is acted on, and only on a row with a nozzle; the form gets update() after every key.
void TFBloqDesbBico::GridBombasKeyDown(QKeyEvent* evento)
{
    if (evento->key() == Qt::Key_Space) {
        // The grid would otherwise take Space as a selection command.
        evento->accept();
        if (GridBombas->currentRow() >= 0 && TemBico(GridBombas->currentRow()))
            MarcaDesmarca();
    }
    update();
}

// The inner block drops the busy cursor before accept closes the dialog. States are appended in
// Bicos_ order, one per nozzle, so AplicaBloqueios gets matching lists. If it throws, this accept
// is skipped and the constructor's handler accepts instead.
void TFBloqDesbBico::BitBtn1Click()
{
    {
        TCursorOcupado ocupado;
        QList<TBloqueio> estados;
        for (int linha = 0; linha < Bicos_.size(); ++linha) {
            switch (Estado(linha)) {
            case TEstadoBico::Marcada:
                estados.append(TBloqueio::Bloquear);
                break;
            case TEstadoBico::Desmarcada:
                estados.append(TBloqueio::Liberar);
                break;
            // Left as it is at the concentrator, whatever that is.
            case TEstadoBico::TalvezBloqueada:
                estados.append(TBloqueio::Manter);
                break;
            }
        }
        Operacoes.AplicaBloqueios(Bicos_, estados);
    }
    accept();
}

// The form lives on the stack, so it is destroyed when AbreTela returns or throws.
void AbreBloqDesbBico(const TContextoForm& contexto, QWidget* pai)
{
    TFBloqDesbBico form(contexto, pai);
    form.AbreTela();
}
