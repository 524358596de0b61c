#include "BloqueiaBico.h"

#include "Concentrador.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Dialogos.h"
#include "Erro.h"
#include "Grade.h"
#include "Transacao.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

const int TFBloqDesbBico::PapelMarca = Qt::UserRole + 1;
const QColor TFBloqDesbBico::CorFundo(172, 165, 149);
const QColor TFBloqDesbBico::CorCabecalho(140, 132, 111);

namespace {

const QString Marca = QStringLiteral("*");

// The concentrator code as the station stores it: a decimal number.
int CodigoDecimal(const QString& texto)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const int valor = decimal.match(texto).hasMatch() ? texto.toInt(&ok, 10) : 0;
    if (!ok) throw EErro(QStringLiteral("'%1' is not a valid integer value").arg(texto));
    return valor;
}

// Marked nozzles stand out in red; the current row keeps its own colours so
// the operator still sees where the cursor is.
class TPinturaBloqueio : public QStyledItemDelegate {
public:
    explicit TPinturaBloqueio(TFBloqDesbBico* form) : QStyledItemDelegate(form), Form(form) {}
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
    TCursorOcupado() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursorOcupado() { QApplication::restoreOverrideCursor(); }
    TCursorOcupado(const TCursorOcupado&) = delete;
    TCursorOcupado& operator=(const TCursorOcupado&) = delete;
};

TConcentrador& Driver(const TContextoForm& c)
{
    if (!c.Concentrador) throw EErro(QStringLiteral("O concentrador não foi iniciado"));
    return *c.Concentrador;
}

} // namespace

TFBloqDesbBico::TFBloqDesbBico(const TContextoForm& contexto, QWidget* pai) : QDialog(pai), Contexto(contexto)
{
    setObjectName(QStringLiteral("FBloqDesbBico"));
    setWindowTitle(QStringLiteral("Bloqueia e Desbloqueia"));
    // Sizeable, with the close box as the only title-bar button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    resize(416, 249);

    auto* leiaute = new QVBoxLayout(this);
    leiaute->setContentsMargins(0, 0, 0, 0);
    leiaute->setSpacing(0);
    GridBombas = new TGrade({QStringLiteral("Bico"), QStringLiteral("Descrição"), QStringLiteral("Concentrador")},
                            {65, 253, 89}, this);
    GridBombas->setObjectName(QStringLiteral("GridBombas"));
    GridBombas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridBombas->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridBombas->setSelectionMode(QAbstractItemView::SingleSelection);
    GridBombas->setItemDelegate(new TPinturaBloqueio(this));
    leiaute->addWidget(GridBombas, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(49);
    leiaute->addWidget(Panel1);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                              QStringLiteral("&Bloquear / Desbloquear"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(132, 8, 160, 35);

    Bombas = new TConsulta(this);
    Bombas->setObjectName(QStringLiteral("Bombas"));
    Bombas->DefineSql(QStringLiteral("Select CodBico, Descricao, CodConcentrador, PrecoVenda From Bombas where "
                                     "Coalesce(bombas.codconcentrador, '') <> '' Order By CodBico"));

    GridBombas->AoTeclar = [this](QKeyEvent* e) { GridBombasKeyDown(e); };
    connect(GridBombas, &QTableWidget::cellDoubleClicked, this, [this] { MarcaDesmarca(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        try {
            BitBtn1Click();
        } catch (const EErro& e) {
            // The button ends the modal display whether or not every command
            // went out; the cause is shown while the form is still up.
            if (Contexto.MostraErroAplicacao)
                Contexto.MostraErroAplicacao(e.Mensagem());
            else if (Contexto.Dialogos)
                Contexto.Dialogos->Erro(e.Mensagem());
            accept();
        }
    });
}

TFBloqDesbBico::~TFBloqDesbBico() = default;

void TFBloqDesbBico::AbreTela()
{
    LigaDataSets(this, Contexto.Conexao);
    CarregaBicos();
    LeStatusBicos();
    exec();
}

void TFBloqDesbBico::CarregaBicos()
{
    GridBombas->Limpa(1);
    Bombas->Fecha();
    Bombas->Abre();
    int linha = 0;
    for (Bombas->Primeiro(); !Bombas->Eof(); Bombas->Proximo()) {
        GridBombas->setRowCount(linha + 1);
        GridBombas->DefineTexto(0, linha, Bombas->Campo(QStringLiteral("CodBico")).toString());
        GridBombas->DefineTexto(1, linha, Bombas->Campo(QStringLiteral("Descricao")).toString());
        GridBombas->DefineTexto(2, linha, Bombas->Campo(QStringLiteral("CodConcentrador")).toString());
        DefineMarca(linha, false);
        ++linha;
    }
    if (GridBombas->rowCount() > 0 && GridBombas->currentRow() < 0)
        GridBombas->setCurrentCell(0, 0);
}

void TFBloqDesbBico::LeStatusBicos()
{
    QString status;
    Driver(Contexto).GetLeStatus(status);
    for (int p = 1; p <= status.size(); ++p) {
        if (status.at(p - 1) != QLatin1Char('B'))
            continue;
        // Each position answers for four codes; only its first (p + 3) is
        // matched here.
        for (int linha = 0; linha < GridBombas->rowCount(); ++linha) {
            // The placeholder row of an empty list has no code to compare.
            if (!TemBico(linha))
                continue;
            if (CodigoDecimal(GridBombas->Texto(2, linha)) == p + 3)
                DefineMarca(linha, true);
        }
    }
}

bool TFBloqDesbBico::TemBico(int linha) const
{
    return !GridBombas->Texto(0, linha).trimmed().isEmpty();
}

bool TFBloqDesbBico::Marcada(int linha) const
{
    const QTableWidgetItem* it = GridBombas->item(linha, 0);
    return it && it->data(PapelMarca).toString() == Marca;
}

void TFBloqDesbBico::DefineMarca(int linha, bool marcada)
{
    if (!GridBombas->item(linha, 0))
        GridBombas->setItem(linha, 0, new QTableWidgetItem());
    GridBombas->item(linha, 0)->setData(PapelMarca, marcada ? Marca : QString());
}

void TFBloqDesbBico::MarcaDesmarca()
{
    const int linha = GridBombas->currentRow();
    if (linha < 0 || !TemBico(linha))
        return;
    DefineMarca(linha, !Marcada(linha));
    GridBombas->viewport()->update();
}

std::pair<QColor, QColor> TFBloqDesbBico::CoresCelula(int coluna, int linha) const
{
    Q_UNUSED(coluna);
    const bool selecionada = linha == GridBombas->currentRow();
    const bool marcada = Marcada(linha);
    if (selecionada && marcada)
        return {QColor(255, 255, 0), QColor(255, 0, 0)};
    if (selecionada)
        return {GridBombas->palette().color(QPalette::Highlight),
                GridBombas->palette().color(QPalette::HighlightedText)};
    if (marcada && TemBico(linha))
        return {QColor(255, 0, 0), QColor(255, 255, 0)};
    return {CorFundo, QColor(Qt::black)};
}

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

void TFBloqDesbBico::keyPressEvent(QKeyEvent* evento)
{
    if (!EngoleEnterEsc(evento)) QDialog::keyPressEvent(evento);
}

void TFBloqDesbBico::BitBtn1Click()
{
    {
        TCursorOcupado ocupado;
        TConcentrador& driver = Driver(Contexto);
        for (int linha = 0; linha < GridBombas->rowCount(); ++linha) {
            // The placeholder row of an empty list is no nozzle: sending it
            // would only fail on its empty code.
            if (!TemBico(linha))
                continue;
            const QString codigo = GridBombas->Texto(2, linha);
            if (Marcada(linha))
                driver.FBloqueiaBico(codigo);
            else
                driver.FLiberaBico(codigo);
        }
    }
    accept();
}

void AbreBloqDesbBico(const TContextoForm& contexto, QWidget* pai)
{
    TFBloqDesbBico form(contexto, pai);
    form.AbreTela();
}
