/*
 * A form that lists the nozzles from BicosComEncerrantes with an initial reading, a final reading
 * and their difference. The operator marks rows with Space, a double-click or the mark-all button.
 * The capture button reads the final value of each marked row through LeEncerrante, and OK hands
 * every row to GravaEncerrantes. A mark is text in a hidden column that the painting delegate
 * checks. Only one form exists at a time, behind FTirarEncerrantes, built through CriaUnico.
 */
#include "TirarEncerrantes.h"

#include "Dialogos.h"
#include "Grade.h"
#include "Medidas.h"
#include "Texto.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

TFTirarEncerrantes* FTirarEncerrantes = nullptr;

namespace {

const QString Marca = QStringLiteral("*");
const QString TextoMarcarTodos = QStringLiteral("Marcar Todos");
const QString TextoDesmarcarTodos = QStringLiteral("Desmarcar Todos");

// Marked rows stand out over the default drawing, selected cell included.
class TDelegadoMarcas : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        QStyledItemDelegate::paint(p, opcao, indice);
        // The mark is read from the hidden column of the painted cell's row, so every cell of a
        // marked row is coloured.
        const QModelIndex marca = indice.sibling(indice.row(), TFTirarEncerrantes::ColMarca);
        if (marca.data().toString() != Marca)
            return;
        p->save();
        // The fill covers the text drawn by the default pass, so the text is drawn again, 2 pixels
        // in from the top left.
        p->fillRect(opcao.rect, QColor(164, 255, 209));
        p->setPen(QColor(0, 0, 255));
        p->setFont(opcao.font);
        p->drawText(opcao.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, indice.data().toString());
        p->restore();
    }
};

}  // namespace

TFTirarEncerrantes::TFTirarEncerrantes(const TContextoForm& contexto, QWidget* pai) : TFrmBasico(contexto, pai)
{
    setObjectName(QStringLiteral("FTirarEncerrantes"));
    setWindowTitle(QStringLiteral("Tirar Encerrantes"));
    const TEscala e(font());
    setFixedSize(e(549, 412));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(e(0, 0, 549, 366));
    auto* leiaute = new QVBoxLayout(Panel1);
    leiaute->setContentsMargins(1, 1, 1, 1);
    // Five widths for seven columns: the fifth, Saida, takes whatever width is left.
    GridBombas = new TGrade({QStringLiteral("Bico"), QStringLiteral("Descrição"), QStringLiteral("Inicial"),
                             QStringLiteral("Final"), QStringLiteral("Saida"), QString(), QString()},
                            {65, 225, 86, 83, 82}, Panel1);
    GridBombas->setObjectName(QStringLiteral("GridBombas"));
    GridBombas->setColumnHidden(ColConcentrador, true);
    GridBombas->setColumnHidden(ColMarca, true);
    GridBombas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridBombas->setItemDelegate(new TDelegadoMarcas(GridBombas));
    leiaute->addWidget(GridBombas);

    auto botao = [this, &e](const QString& nome, const QString& texto, int x, int largura) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(nome);
        // Every button sits on the row at y = 370, scaled, and grows about its centre when its
        // caption needs more room.
        Posiciona(b, e(x, 370, largura, 25));
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    BtMarcar = botao(QStringLiteral("BtMarcar"), TextoMarcarTodos, 4, 110);
    BtEncerrantes =
        botao(QStringLiteral("BtEncerrantes"), QStringLiteral("Capturar encerrantes dos bicos selecionados"), 120, 265);
    // Navy only while it can be pressed: a style sheet colour would also
    // cover the disabled look, and a disabled button would seem pressable.
    QPalette navy = BtEncerrantes->palette();
    for (auto grupo : {QPalette::Active, QPalette::Inactive})
        navy.setColor(grupo, QPalette::ButtonText, QColor(0, 0, 128));
    BtEncerrantes->setPalette(navy);
    BtOk = botao(QStringLiteral("BtOk"), QStringLiteral("&OK"), 390, 75);
    BtCancelar = botao(QStringLiteral("BtCancelar"), QStringLiteral("&Cancelar"), 466, 75);

    StRodape = new QStatusBar(this);
    StRodape->setObjectName(QStringLiteral("StRodape"));
    StRodape->setSizeGripEnabled(false);
    StRodape->setGeometry(e(0, 412 - 16, 549, 16));
    StRodapePainel = new QLabel(StRodape);
    StRodapePainel->setMinimumWidth(50);
    StRodape->addWidget(StRodapePainel, 1);

    GridBombas->AoTeclar = [this](QKeyEvent* e) {
        // The grid ignores the event before calling AoTeclar, and this hook never accepts it, so
        // after the toggle Space still reaches the grid's own handling.
        if (e->key() == Qt::Key_Space && GridBombas->currentRow() >= 0)
            AlternaMarca(GridBombas->currentRow());
    };
    connect(GridBombas, &QTableWidget::cellDoubleClicked, this, [this](int linha, int) { AlternaMarca(linha); });
    connect(BtMarcar, &QPushButton::clicked, this, [this] { BtMarcarClick(); });
    // The capture and OK work runs under Protege, so an error from the operations shows in the
    // error box.
    connect(BtEncerrantes, &QPushButton::clicked, this, [this] { Protege([this] { BtEncerrantesClick(); }); });
    connect(BtOk, &QPushButton::clicked, this, [this] { Protege([this] { BtOkClick(); }); });
    connect(BtCancelar, &QPushButton::clicked, this, [this] { BtCancelarClick(); });

    FormCreate();
    CarregaBicos();
    GridBombas->setFocus();
    // With no nozzles the grid still holds one empty row, so cell 0,0 exists.
    GridBombas->setCurrentCell(0, 0);
}

TFTirarEncerrantes::~TFTirarEncerrantes() = default;

void TFTirarEncerrantes::MostraStatus(const QString& texto)
{
    StRodapePainel->setText(texto);
}

QString TFTirarEncerrantes::TextoStatus() const
{
    return StRodapePainel->text();
}

void TFTirarEncerrantes::CalculaSaida(int linha)
{
    const TFormatos& f = Contexto.Formatos;
    // An initial of 1250.5 and a final of 1262.75 give 12.25, written with three decimals through
    // the station's formats.
    const double saida =
        f.LeNumero(GridBombas->Texto(ColFinal, linha)) - f.LeNumero(GridBombas->Texto(ColInicial, linha));
    GridBombas->DefineTexto(ColSaida, linha, FormataMascara(QStringLiteral("0.000"), saida, f));
}

void TFTirarEncerrantes::CarregaBicos()
{
    const QList<TBico> bicos = Operacoes.BicosComEncerrantes();
    CarregaGrade(*GridBombas, int(bicos.size()), [this, &bicos](int linha) {
        const TBico& b = bicos[linha];
        const QString inicial = FormataMascara(QStringLiteral("0.000"), b.EncerranteIni, Contexto.Formatos);
        GridBombas->DefineTexto(ColBico, linha, b.CodBico);
        GridBombas->DefineTexto(ColDescricao, linha, b.Descricao);
        GridBombas->DefineTexto(ColInicial, linha, inicial);
        // Final starts equal to initial, so each row's output stays zero until a reading arrives.
        GridBombas->DefineTexto(ColFinal, linha, inicial);
        CalculaSaida(linha);
        GridBombas->DefineTexto(ColConcentrador, linha, b.CodConcentrador);
    });
}

bool TFTirarEncerrantes::Marcada(int linha) const
{
    // Any non-empty text in the hidden column counts as a mark.
    return !GridBombas->Texto(ColMarca, linha).isEmpty();
}

void TFTirarEncerrantes::AlternaMarca(int linha)
{
    GridBombas->DefineTexto(ColMarca, linha, Marcada(linha) ? QString() : Marca);
    // repaint draws at once, so the colour changes before the next key is handled.
    GridBombas->viewport()->repaint();
}

void TFTirarEncerrantes::BtMarcarClick()
{
    const QString legenda = BtMarcar->text();
    if (legenda == TextoMarcarTodos || legenda == TextoDesmarcarTodos) {
        const bool marca = legenda == TextoMarcarTodos;
        for (int l = 0; l < GridBombas->rowCount(); ++l)
            GridBombas->DefineTexto(ColMarca, l, marca ? Marca : QString());
        BtMarcar->setText(marca ? TextoDesmarcarTodos : TextoMarcarTodos);
    }
    GridBombas->viewport()->repaint();
}

void TFTirarEncerrantes::BtEncerrantesClick()
{
    // processEvents below lets clicks and close requests in while the loop runs; this check stops
    // a second run, and TOcupado holds any close until the loop ends.
    if (Ocupado())
        return;
    TOcupado ocupado(*this);

    const QList<QPushButton*> botoes{BtEncerrantes, BtMarcar, BtOk, BtCancelar};
    for (QPushButton* b : botoes) b->setEnabled(false);
    for (int linha = 0; linha < GridBombas->rowCount(); ++linha) {
        // A row without a nozzle (the empty row of an empty table) has
        // nothing to read.
        if (!Marcada(linha) || GridBombas->Texto(ColBico, linha).trimmed().isEmpty())
            continue;
        const TLeituraBico leitura = Operacoes.LeEncerrante(GridBombas->Texto(ColConcentrador, linha));
        if (!leitura.Lida) {
            // The buttons stay disabled: the operator can only close the form.
            Informa(leitura.Mensagem);
            // Returning ends the TOcupado, which then carries out any close asked for during the
            // loop.
            return;
        }
        GridBombas->DefineTexto(ColFinal, linha, leitura.Final);
        CalculaSaida(linha);
        MostraStatus(QStringLiteral("Aguarde, Pesquisando Encerrante do Bico: ") + GridBombas->Texto(ColBico, linha));
        // Lets the status line and the new readings paint between reads.
        QCoreApplication::processEvents();
    }
    MostraStatus(QStringLiteral("Ok, encerrantes lidos com sucesso..."));
    QCoreApplication::processEvents();
    for (QPushButton* b : botoes) b->setEnabled(true);
    BtMarcarClick();
}

void TFTirarEncerrantes::BtOkClick()
{
    if (Ocupado())
        return;
    QList<TEncerranteNovo> linhas;
    for (int linha = 0; linha < GridBombas->rowCount(); ++linha)
        linhas.append({GridBombas->Texto(ColBico, linha), GridBombas->Texto(ColInicial, linha),
                       GridBombas->Texto(ColFinal, linha), GridBombas->Texto(ColSaida, linha)});
    TOcupado ocupado(*this);
    const TResultadoEncerrantes r = Operacoes.GravaEncerrantes(linhas, [this](const QString& texto) {
        MostraStatus(texto);
        QCoreApplication::processEvents();
    });
    ControleTurno = r.ControleTurno;
    for (const QString& mensagem : r.Mensagens) Informa(mensagem);
    // With SemTurno set, the form stays open after its messages.
    if (!r.SemTurno)
        close();
}

void TFTirarEncerrantes::BtCancelarClick()
{
    close();
}

TFTirarEncerrantes* CriaTirarEncerrantes(const TContextoForm& contexto, QWidget* pai)
{
    // Returns the open form when there is one, so a second call reuses it instead of building
    // another.
    return TFrmBasico::CriaUnico(FTirarEncerrantes, contexto, pai);
}

void AbreTirarEncerrantes(const TContextoForm& contexto, QWidget* pai)
{
    // exec blocks until the form closes, and closing schedules its deletion, so the returned
    // pointer is not kept.
    CriaTirarEncerrantes(contexto, pai)->exec();
}
