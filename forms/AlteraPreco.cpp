#include "AlteraPreco.h"

#include "Concentrador.h"
#include "Conexao.h"
#include "Consulta.h"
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

TFAlteraPreco* FAlteraPreco = nullptr;

const int TFAlteraPreco::PapelCodConcentrador = Qt::UserRole + 1;

namespace {

// Blanks and control characters at either end do not count as a price.
QString Apara(const QString& s)
{
    int i = 0, f = int(s.size());
    while (i < f && s.at(i) <= QChar(' ')) ++i;
    while (f > i && s.at(f - 1) <= QChar(' ')) --f;
    return s.mid(i, f - i);
}

}  // namespace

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

    Bombas = new TConsulta(this);
    Bombas->setObjectName(QStringLiteral("Bombas"));
    Bombas->DefineSql(
        QStringLiteral("Select CodBico, Descricao, CodConcentrador, PrecoVenda From Bombas where "
                       "Coalesce(bombas.codconcentrador, '') <> '' Order By CodBico"));

    GridBombas->AoTeclar = [this](QKeyEvent* e) { GridBombasKeyDown(e); };
    connect(BtOk, &QPushButton::clicked, this, [this] { Protege([this] { BtOkClick(); }); });
    connect(BtCancelar, &QPushButton::clicked, this, [this] { BtCancelarClick(); });

    FormCreate();
    CarregaBicos();
    GridBombas->setFocus();
    GridBombas->setCurrentCell(0, 2);
}

TFAlteraPreco::~TFAlteraPreco()
{
    if (FAlteraPreco == this)
        FAlteraPreco = nullptr;
}

void TFAlteraPreco::FormClose()
{
    TFrmBasico::FormClose();
    if (FAlteraPreco == this)
        FAlteraPreco = nullptr;
}

QString TFAlteraPreco::CodConcentrador(int linha) const
{
    const QTableWidgetItem* it = GridBombas->item(linha, 0);
    return it ? it->data(PapelCodConcentrador).toString() : QString();
}

void TFAlteraPreco::CarregaBicos()
{
    CarregaGrade(*GridBombas, *Bombas, [this](int linha) {
        GridBombas->DefineTexto(0, linha, Bombas->Campo(QStringLiteral("CodBico")).toString());
        GridBombas->DefineTexto(1, linha, Bombas->Campo(QStringLiteral("Descricao")).toString());
        GridBombas->DefineTexto(
            2, linha,
            FormataMascara(QStringLiteral("0.000"), Bombas->Campo(QStringLiteral("PrecoVenda")).toDouble(),
                           Contexto.Formatos));
        GridBombas->item(linha, 0)->setData(PapelCodConcentrador,
                                            Bombas->Campo(QStringLiteral("CodConcentrador")).toString());
    });
    // Only the price is the operator's to edit.
    for (int l = 0; l < GridBombas->rowCount(); ++l)
        for (int c = 0; c < 2; ++c)
            GridBombas->item(l, c)->setFlags(GridBombas->item(l, c)->flags() & ~Qt::ItemIsEditable);
}

bool TFAlteraPreco::ValidaCelula(int coluna, int linha)
{
    if (coluna == 0) {
        GridBombas->setCurrentCell(GridBombas->currentRow(), 1);
        return true;
    }
    if (coluna != 2)
        return true;
    QString mensagem;
    if (Apara(GridBombas->Texto(2, linha)).isEmpty()) {
        mensagem = QStringLiteral("O preço não pode ficar em branco!");
    } else {
        try {
            const double valor = Contexto.Formatos.LeNumero(GridBombas->Texto(2, linha));
            GridBombas->DefineTexto(2, linha, FormataMascara(QStringLiteral("0.000"), valor, Contexto.Formatos));
            if (Contexto.Formatos.LeNumero(GridBombas->Texto(2, linha)) > 0)
                return true;
            mensagem = QStringLiteral("O preço tem que ser maior que zero!");
        } catch (const EErro&) {
            mensagem = QStringLiteral("Valor Inválido!");
        }
    }
    Informa(mensagem);
    GridBombas->setCurrentCell(GridBombas->currentRow(), 2);
    GridBombas->setFocus();
    return false;
}

void TFAlteraPreco::GridBombasKeyDown(QKeyEvent* evento)
{
    if (evento->key() != Qt::Key_Return && evento->key() != Qt::Key_Enter)
        return;
    evento->accept();
    GridBombas->ConfirmaEdicao();
    const int linha = GridBombas->currentRow();
    if (!ValidaCelula(GridBombas->currentColumn(), linha))
        return;
    const int coluna = GridBombas->currentColumn();
    if (coluna < 2)
        GridBombas->setCurrentCell(GridBombas->currentRow(), coluna + 1);
    else if (linha >= GridBombas->rowCount() - 1)
        BtOk->setFocus();
    else
        GridBombas->setCurrentCell(linha + 1, 2);
}

void TFAlteraPreco::BtOkClick()
{
    if (Ocupado())
        return;
    GridBombas->ConfirmaEdicao();
    TOcupado ocupado(*this);

    const TFormatos& f = Contexto.Formatos;
    TTransacaoForm transacao(Contexto);
    try {
        for (int linha = 0; linha < GridBombas->rowCount(); ++linha) {
            if (!ValidaCelula(2, linha)) {
                transacao.Cancela();
                // The cache took the rolled-back prices as written; reread
                // it, or the next OK would look for rows that never were.
                Bombas->Fecha();
                Bombas->Abre();
                return;
            }
            const QString codBico = GridBombas->Texto(0, linha);
            if (!Bombas->Localiza(QStringLiteral("CodBico"), codBico))
                throw EErro(QStringLiteral("Bico %1 não encontrado").arg(codBico));
            Bombas->Edita();
            Bombas->DefineCampoTexto(QStringLiteral("PrecoVenda"), GridBombas->Texto(2, linha), f);
            Bombas->Posta();
            Bombas->AplicaAtualizacoes(QStringLiteral("Bombas"));

            const QString codigo = CodConcentrador(linha);
            try {
                bool ok = false;
                const int numero = codigo.trimmed().toInt(&ok, 10);
                if (!ok || numero < 0 || !Contexto.Concentrador)
                    throw EErro(codigo);
                QString hexa = QString::number(numero, 16).toUpper();
                if (hexa.size() < 2)
                    hexa.prepend(QLatin1Char('0'));
                Contexto.Concentrador->AlteraPrecoBico(hexa, 3, f.LeNumero(GridBombas->Texto(2, linha)));
            } catch (...) {
                Informa(QStringLiteral("Erro ao atualizar o preco na Bomba: ") + codigo);
            }
        }
        transacao.Confirma();
    } catch (const EErro& e) {
        transacao.Cancela();
        Bombas->Fecha();
        Bombas->Abre();
        Informa(QStringLiteral("Erro ao gravar as informações no banco ") + e.Mensagem());
    }
}

void TFAlteraPreco::BtCancelarClick()
{
    close();
}

TFAlteraPreco* CriaAlteraPreco(const TContextoForm& contexto, QWidget* pai)
{
    if (!FAlteraPreco)
        FAlteraPreco = new TFAlteraPreco(contexto, pai);
    return FAlteraPreco;
}

void AbreAlteraPreco(const TContextoForm& contexto, QWidget* pai)
{
    CriaAlteraPreco(contexto, pai)->exec();
}
