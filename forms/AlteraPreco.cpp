/*
 * Builds the price-change dialog: a grid of the concentrator's nozzles with only the price column
 * editable, and OK and Cancel buttons. The grid is filled from Operacoes.BicosDoConcentrador, and
 * each row's concentrator code is kept as item data on column 0 for the send. Enter walks the row
 * and checks a price through ValidaCelula, which shares ChecaPreco with BtOkClick. OK collects the
 * rows up to the first refused price and passes them to Operacoes.AlteraPrecos, whose callback
 * shows results while the change is still running.
 */
#include "AlteraPreco.h"

#include "Dialogos.h"
#include "Erro.h"
#include "Grade.h"
#include "Medidas.h"
#include "Texto.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

// Starts null; CriaAlteraPreco hands it to TFrmBasico::CriaUnico to get the single form.
TFAlteraPreco* FAlteraPreco = nullptr;

// One past Qt::UserRole, so it stays clear of the roles Qt uses for display and editing.
const int TFAlteraPreco::PapelCodConcentrador = Qt::UserRole + 1;

namespace {

// Blanks and control characters at either end do not count as a price.
QString Apara(const QString& s)
{
    // Index i advances and f retreats past every char at or below space, so " 1,5\t" gives "1,5",
    // and an all-blank string gives empty.
    int i = 0, f = int(s.size());
    while (i < f && s.at(i) <= QChar(' ')) ++i;
    while (f > i && s.at(f - 1) <= QChar(' ')) --f;
    return s.mid(i, f - i);
}

// A typed price as the form checks it: the text it is rewritten to (when it
// was a number) and, when it may not be sent, what the operator is told.
struct TChecagem {
    // Empty when the text could not be read as a number.
    QString Reescrito;
    // Empty when the price may be sent.
    QString Mensagem;
};

// A blank text gives neither a rewrite nor a number. Otherwise the number is rewritten with the
// 0.000 mask and the rewritten text is read back, so the sign check judges the price as it will be
// sent; "-2" keeps its rewrite but gets the greater-than-zero message. A read that throws EErro
// gives the invalid-value message.
TChecagem ChecaPreco(const QString& texto, const TFormatos& f)
{
    if (Apara(texto).isEmpty())
        return {QString(), QStringLiteral("O preço não pode ficar em branco!")};
    try {
        const QString reescrito = FormataMascara(QStringLiteral("0.000"), f.LeNumero(texto), f);
        if (f.LeNumero(reescrito) > 0)
            return {reescrito, QString()};
        return {reescrito, QStringLiteral("O preço tem que ser maior que zero!")};
    } catch (const EErro&) {
        return {QString(), QStringLiteral("Valor Inválido!")};
    }
}

}  // namespace

// Sizes are scaled by TEscala from the font. CarregaBicos runs inside the constructor, so a
// database error while loading leaves construction. The cursor starts on the first price cell.
TFAlteraPreco::TFAlteraPreco(const TContextoForm& contexto, QWidget* pai) : TFrmBasico(contexto, pai)
{
    setObjectName(QStringLiteral("FAlteraPreco"));
    setWindowTitle(QStringLiteral("Alterar Preços das Bombas"));
    const TEscala e(font());
    setFixedSize(e(412, 249));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(e(0, 0, 412, 203));
    auto* leiaute = new QVBoxLayout(Panel1);
    leiaute->setContentsMargins(1, 1, 1, 1);
    GridBombas = new TGrade({QStringLiteral("Bico"), QStringLiteral("Descrição"), QStringLiteral("Preço")},
                            {65, 253, 89}, Panel1);
    GridBombas->setObjectName(QStringLiteral("GridBombas"));
    GridBombas->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                                | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    GridBombas->DecimalDoTeclado(Contexto.Formatos.SeparadorDecimal);
    leiaute->addWidget(GridBombas);

    BtOk = new QPushButton(QStringLiteral("&OK"), this);
    BtOk->setObjectName(QStringLiteral("BtOk"));
    Posiciona(BtOk, e(101, 207, 75, 25));
    BtCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BtCancelar->setObjectName(QStringLiteral("BtCancelar"));
    Posiciona(BtCancelar, e(225, 207, 75, 25));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(e(0, 249 - 16, 412, 16));

    GridBombas->AoTeclar = [this](QKeyEvent* e) { GridBombasKeyDown(e); };
    connect(BtOk, &QPushButton::clicked, this, [this] { Protege([this] { BtOkClick(); }); });
    connect(BtCancelar, &QPushButton::clicked, this, [this] { BtCancelarClick(); });

    FormCreate();
    CarregaBicos();
    GridBombas->setFocus();
    // Column 2 is the price. On an empty grid row 0 does not exist, so no cell becomes current.
    GridBombas->setCurrentCell(0, 2);
}

TFAlteraPreco::~TFAlteraPreco() = default;

// Reads the role CarregaBicos stores on column 0; a row without an item gives an empty string.
QString TFAlteraPreco::CodConcentrador(int linha) const
{
    const QTableWidgetItem* it = GridBombas->item(linha, 0);
    return it ? it->data(PapelCodConcentrador).toString() : QString();
}

// Each row gets its code, description and price as the 0.000 mask writes it, plus the hidden
// concentrator code on column 0 for BtOkClick.
void TFAlteraPreco::CarregaBicos()
{
    const QList<TBico> bicos = Operacoes.BicosDoConcentrador();
    CarregaGrade(*GridBombas, int(bicos.size()), [this, &bicos](int linha) {
        const TBico& b = bicos[linha];
        GridBombas->DefineTexto(0, linha, b.CodBico);
        GridBombas->DefineTexto(1, linha, b.Descricao);
        GridBombas->DefineTexto(2, linha, FormataMascara(QStringLiteral("0.000"), b.Preco, Contexto.Formatos));
        GridBombas->item(linha, 0)->setData(PapelCodConcentrador, b.CodConcentrador);
    });
    // Only the price is the operator's to edit.
    for (int l = 0; l < GridBombas->rowCount(); ++l)
        for (int c = 0; c < 2; ++c)
            GridBombas->item(l, c)->setFlags(GridBombas->item(l, c)->flags() & ~Qt::ItemIsEditable);
}

// Column 0 moves the cursor on to column 1 and passes; any column other than 2 passes untouched.
// For the price, a numeric entry is rewritten in the cell even when refused. A refusal informs the
// operator, puts the focus back on the current row's price cell and returns false.
bool TFAlteraPreco::ValidaCelula(int coluna, int linha)
{
    if (coluna == 0) {
        GridBombas->setCurrentCell(GridBombas->currentRow(), 1);
        return true;
    }
    if (coluna != 2)
        return true;
    const TChecagem checagem = ChecaPreco(GridBombas->Texto(2, linha), Contexto.Formatos);
    if (!checagem.Reescrito.isEmpty())
        GridBombas->DefineTexto(2, linha, checagem.Reescrito);
    if (checagem.Mensagem.isEmpty())
        return true;
    Informa(checagem.Mensagem);
    GridBombas->setCurrentCell(GridBombas->currentRow(), 2);
    GridBombas->setFocus();
    return false;
}

// Only Return and Enter are taken. The edit is committed first so ValidaCelula reads the typed
// text. After a valid cell the cursor moves right, then down the price column, and from the last
// row to OK.
void TFAlteraPreco::GridBombasKeyDown(QKeyEvent* evento)
{
    if (evento->key() != Qt::Key_Return && evento->key() != Qt::Key_Enter)
        return;
    evento->accept();
    GridBombas->ConfirmaEdicao();
    const int linha = GridBombas->currentRow();
    if (!ValidaCelula(GridBombas->currentColumn(), linha))
        return;
    // Read again because ValidaCelula moves column 0 to column 1, so Enter there goes on to column
    // 2.
    const int coluna = GridBombas->currentColumn();
    if (coluna < 2)
        GridBombas->setCurrentCell(GridBombas->currentRow(), coluna + 1);
    else if (linha >= GridBombas->rowCount() - 1)
        BtOk->setFocus();
    else
        GridBombas->setCurrentCell(linha + 1, 2);
}

// Returns at once while the form reports itself busy. The TOcupado guard covers the rest of the
// call.
void TFAlteraPreco::BtOkClick()
{
    if (Ocupado())
        return;
    GridBombas->ConfirmaEdicao();
    TOcupado ocupado(*this);

    // The rows up to the first price that may not be sent; that one is
    // checked again, on the screen, once they have been sent.
    QList<TPrecoNovo> precos;
    // Stays -1 when every row passes. Otherwise it is the first refused row, and later rows are
    // neither checked nor sent: with prices 3,5 / 0 / 4, only row 0 is sent and invalida becomes
    // 1.
    int invalida = -1;
    for (int linha = 0; linha < GridBombas->rowCount(); ++linha) {
        const TChecagem checagem = ChecaPreco(GridBombas->Texto(2, linha), Contexto.Formatos);
        if (!checagem.Mensagem.isEmpty()) {
            invalida = linha;
            break;
        }
        // Nozzle code, hidden concentrator code and rewritten price.
        precos.append({GridBombas->Texto(0, linha), CodConcentrador(linha), checagem.Reescrito});
    }
    // The rows the change reached show their prices as they were sent.
    auto mostraReescritos = [this, &precos](int processadas) {
        // precos[linha] matches grid row linha because precos was built from row 0 without gaps;
        // processadas must not exceed precos.size().
        for (int linha = 0; linha < processadas; ++linha) GridBombas->DefineTexto(2, linha, precos[linha].Preco);
    };
    // The flag tells AlteraPrecos that a refused row cut the list short. The lambda receives the
    // result while the change is still running and re-checks the refused cell on screen.
    const TResultadoPrecos r =
        Operacoes.AlteraPrecos(precos, invalida >= 0, [this, invalida, &mostraReescritos](const TResultadoPrecos& r) {
            // Still inside the change, polling held off: the nozzles the
            // concentrator refused, then the price that stopped the change.
            mostraReescritos(r.Processadas);
            for (const QString& aviso : r.Avisos) Informa(aviso);
            if (invalida >= 0)
                ValidaCelula(2, invalida);
        });
    // A returned error shows the rows the change reached, then its warnings, then the error text
    // itself.
    if (!r.Erro.isEmpty()) {
        mostraReescritos(r.Processadas);
        for (const QString& aviso : r.Avisos) Informa(aviso);
        Informa(r.Erro);
    }
}

void TFAlteraPreco::BtCancelarClick()
{
    close();
}

TFAlteraPreco* CriaAlteraPreco(const TContextoForm& contexto, QWidget* pai)
{
    return TFrmBasico::CriaUnico(FAlteraPreco, contexto, pai);
}

void AbreAlteraPreco(const TContextoForm& contexto, QWidget* pai)
{
    // exec blocks until the form closes.
    CriaAlteraPreco(contexto, pai)->exec();
}
