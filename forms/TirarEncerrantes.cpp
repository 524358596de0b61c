#include "TirarEncerrantes.h"

#include "Concentrador.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Dialogos.h"
#include "Erro.h"
#include "Grade.h"
#include "Medidas.h"
#include "Relogio.h"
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

const QString OrdemTurnos = QStringLiteral("CODEMPRESA,DTMOVIMENTO,HRABERTURA");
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
        const QModelIndex marca = indice.sibling(indice.row(), TFTirarEncerrantes::ColMarca);
        if (marca.data().toString() != Marca)
            return;
        p->save();
        p->fillRect(opcao.rect, QColor(164, 255, 209));
        p->setPen(QColor(0, 0, 255));
        p->setFont(opcao.font);
        p->drawText(opcao.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, indice.data().toString());
        p->restore();
    }
};

QTime HoraDe(const QVariant& v)
{
    if (v.isNull())
        return QTime(0, 0);
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    return v.toDateTime().time();
}

QDateTime DataHoraDe(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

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

    Bombas = new TConsulta(this);
    Bombas->setObjectName(QStringLiteral("Bombas"));
    Bombas->DefineSql(
        QStringLiteral("Select CodBico, Descricao, CodConcentrador, EncerranteIni From Bombas Order By CodBico"));
    MvTurno = new TConsulta(this);
    MvTurno->setObjectName(QStringLiteral("MvTurno"));
    MvEncerrantes = new TConsulta(this);
    MvEncerrantes->setObjectName(QStringLiteral("MvEncerrantes"));

    GridBombas->AoTeclar = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Space && GridBombas->currentRow() >= 0)
            AlternaMarca(GridBombas->currentRow());
    };
    connect(GridBombas, &QTableWidget::cellDoubleClicked, this, [this](int linha, int) { AlternaMarca(linha); });
    connect(BtMarcar, &QPushButton::clicked, this, [this] { BtMarcarClick(); });
    connect(BtEncerrantes, &QPushButton::clicked, this, [this] { Protege([this] { BtEncerrantesClick(); }); });
    connect(BtOk, &QPushButton::clicked, this, [this] { Protege([this] { BtOkClick(); }); });
    connect(BtCancelar, &QPushButton::clicked, this, [this] { BtCancelarClick(); });

    FormCreate();
    CarregaBicos();
    GridBombas->setFocus();
    GridBombas->setCurrentCell(0, 0);
}

TFTirarEncerrantes::~TFTirarEncerrantes()
{
    if (FTirarEncerrantes == this)
        FTirarEncerrantes = nullptr;
}

void TFTirarEncerrantes::FormClose()
{
    TFrmBasico::FormClose();
    if (FTirarEncerrantes == this)
        FTirarEncerrantes = nullptr;
}

void TFTirarEncerrantes::MostraStatus(const QString& texto)
{
    StRodapePainel->setText(texto);
}

QString TFTirarEncerrantes::TextoStatus() const
{
    return StRodapePainel->text();
}

QString TFTirarEncerrantes::Zero() const
{
    // Zero as this system writes numbers, so it reads back as zero under
    // any decimal separator.
    return FormataMascara(QStringLiteral("0.000"), 0.0, Contexto.Formatos);
}

void TFTirarEncerrantes::CalculaSaida(int linha)
{
    const TFormatos& f = Contexto.Formatos;
    const double saida =
        f.LeNumero(GridBombas->Texto(ColFinal, linha)) - f.LeNumero(GridBombas->Texto(ColInicial, linha));
    GridBombas->DefineTexto(ColSaida, linha, FormataMascara(QStringLiteral("0.000"), saida, f));
}

void TFTirarEncerrantes::CarregaBicos()
{
    CarregaGrade(*GridBombas, *Bombas, [this](int linha) {
        const QString inicial = FormataMascara(
            QStringLiteral("0.000"), Bombas->Campo(QStringLiteral("EncerranteIni")).toDouble(), Contexto.Formatos);
        GridBombas->DefineTexto(ColBico, linha, Bombas->Campo(QStringLiteral("CodBico")).toString());
        GridBombas->DefineTexto(ColDescricao, linha, Bombas->Campo(QStringLiteral("Descricao")).toString());
        GridBombas->DefineTexto(ColInicial, linha, inicial);
        GridBombas->DefineTexto(ColFinal, linha, inicial);
        CalculaSaida(linha);
        GridBombas->DefineTexto(ColConcentrador, linha, Bombas->Campo(QStringLiteral("CodConcentrador")).toString());
    });
}

bool TFTirarEncerrantes::Marcada(int linha) const
{
    return !GridBombas->Texto(ColMarca, linha).isEmpty();
}

void TFTirarEncerrantes::AlternaMarca(int linha)
{
    GridBombas->DefineTexto(ColMarca, linha, Marcada(linha) ? QString() : Marca);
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
        const QString codigo = GridBombas->Texto(ColConcentrador, linha);
        const QString bico = codigo.mid(1, 2);
        try {
            if (!Contexto.Concentrador)
                throw EErro(codigo);
            Contexto.Concentrador->LerEncerrante(76, bico);
        } catch (...) {
            // The buttons stay disabled: the operator can only close the form.
            Informa(QStringLiteral("Erro ao consultar o encerrante do Bico: ") + codigo);
            return;
        }
        const TLeituraEncerrante leitura = Contexto.Concentrador->Leitura;
        QString final;
        if (!(leitura.Encerrante > 0) || leitura.TextoBico() != bico)
            final = Zero();
        else
            final = FormataValor(QStringLiteral("0.000"), leitura.Encerrante, Contexto.Formatos);
        GridBombas->DefineTexto(ColFinal, linha, final);
        CalculaSaida(linha);
        MostraStatus(QStringLiteral("Aguarde, Pesquisando Encerrante do Bico: ") + GridBombas->Texto(ColBico, linha));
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
    const TFormatos& f = Contexto.Formatos;
    const TRelogio relogioDoSistema;
    const TRelogio& relogio = Contexto.Relogio ? *Contexto.Relogio : relogioDoSistema;
    const QDateTime agora = relogio.Agora();
    if (!VerificaTurnoAberto(*MvTurno, f.FormataData(agora.date()), f.FormataHora(agora.time()), f, Contexto.Dialogos,
                             ControleTurno)) {
        Informa(QStringLiteral("Não há turno aberto. Os encerrantes não serão gravados!"));
        return;
    }
    // The readings go to the earliest open shift; the check above only
    // asks that some open shift covers the present moment.
    AbreMvTurno(*MvTurno, QString(), QString(), QString(), QString(), QStringLiteral("N"), QString(), QString(),
                QString(), OrdemTurnos, f);
    MvTurno->Primeiro();
    ControleTurno = MvTurno->Campo(QStringLiteral("Controle")).toString();

    TOcupado ocupado(*this);

    TTransacaoForm transacao(Contexto);
    try {
        for (int linha = 0; linha < GridBombas->rowCount(); ++linha) {
            const QString codBico = GridBombas->Texto(ColBico, linha);
            // A row without a nozzle code would store a reading of nothing.
            if (codBico.trimmed().isEmpty())
                continue;
            MvEncerrantes->DefineSql(
                QStringLiteral("Select * From MvEncerrantes") + QStringLiteral(" Where CodEmpresa = :PCodEmpresa")
                + QStringLiteral(" And CodTurno     = :PCodTurno") + QStringLiteral(" And CodBico      = :PCodBico"));
            MvEncerrantes->ParametroTexto(QStringLiteral("PCodEmpresa"), QStringLiteral("00"));
            MvEncerrantes->ParametroTexto(QStringLiteral("PCodTurno"), ControleTurno);
            MvEncerrantes->ParametroTexto(QStringLiteral("PCodBico"), codBico);
            MvEncerrantes->Abre();
            if (MvEncerrantes->Vazio()) {
                MvEncerrantes->Insere();
            } else {
                MvEncerrantes->Primeiro();
                MvEncerrantes->Edita();
            }
            const QDateTime momento = relogio.Agora();
            MvEncerrantes->DefineCampoTexto(QStringLiteral("CodEmpresa"), QStringLiteral("00"), f);
            MvEncerrantes->DefineCampoTexto(QStringLiteral("CodTurno"), ControleTurno, f);
            MvEncerrantes->DefineCampoTexto(QStringLiteral("CodBico"), codBico, f);
            MvEncerrantes->DefineCampoTexto(QStringLiteral("EncerranteIni"), GridBombas->Texto(ColInicial, linha), f);
            MvEncerrantes->DefineCampoTexto(QStringLiteral("EncerranteFim"), GridBombas->Texto(ColFinal, linha), f);
            MvEncerrantes->DefineCampoTexto(QStringLiteral("Saida"), GridBombas->Texto(ColSaida, linha), f);
            MvEncerrantes->DefineCampo(QStringLiteral("DataLeitura"), momento);
            MvEncerrantes->DefineCampo(QStringLiteral("HoraLeitura"), f.FormataHora(momento.time()));
            MvEncerrantes->Posta();
            MvEncerrantes->AplicaAtualizacoes(QStringLiteral("MvEncerrantes"));
            MostraStatus(QStringLiteral("Aguarde, gravando Encerrante do Bico: ") + codBico);
            QCoreApplication::processEvents();
        }
        transacao.Confirma();
        Informa(QStringLiteral("Encerrantes gravados com sucesso!"));
    } catch (const EErro& e) {
        // Nothing half-written stays, whether the rows or the commit failed.
        transacao.Cancela();
        Informa(QStringLiteral("Erro ao gravar as informações no banco ") + e.Mensagem());
    }
    close();
}

void TFTirarEncerrantes::BtCancelarClick()
{
    close();
}

bool AbreMvTurno(TConsulta& dataset, const QString& CodEmpresa, const QString& DtMovimento, const QString& CodTurno,
                 const QString& CodVendedor, const QString& Status, const QString& DtFechamento,
                 const QString& HrFechamento, const QString& Controle, const QString& Ordem, const TFormatos& formatos)
{
    dataset.Fecha();
    QString sql = QStringLiteral("SELECT MVTURNO.*, TURNOS.DESCRICAO, VENDEND.NOME FROM MVTURNO")
                  + QStringLiteral(" LEFT JOIN TURNOS  ON (MVTURNO.CODTURNO    = TURNOS.CODTURNO) ")
                  + QStringLiteral(" LEFT JOIN VENDEND ON (MVTURNO.CODVENDEDOR = VENDEND.CODVENDEDOR) ");
    struct TCondicao {
        QString Argumento, Texto, Parametro;
        bool Data;
    };
    const TCondicao condicoes[] = {
        {CodEmpresa, QStringLiteral(" (CODEMPRESA = :PCODEMPRESA) "), QStringLiteral("PCODEMPRESA"), false},
        {DtMovimento, QStringLiteral(" (DTMOVIMENTO = :PDTMOVIMENTO) "), QStringLiteral("PDTMOVIMENTO"), true},
        // The joined tables have these two columns as well: unqualified, the
        // database refuses the statement as ambiguous.
        {CodTurno, QStringLiteral(" (MVTURNO.CODTURNO = :PCODTURNO) "), QStringLiteral("PCODTURNO"), false},
        {CodVendedor, QStringLiteral(" (MVTURNO.CODVENDEDOR = :PCODVENDEDOR) "), QStringLiteral("PCODVENDEDOR"), false},
        {DtFechamento, QStringLiteral(" (DTFECHAMENTO = :PDTFECHAMENTO) "), QStringLiteral("PDTFECHAMENTO"), true},
        {HrFechamento, QStringLiteral(" (HRFECHAMENTO = :PHRFECHAMENTO) "), QStringLiteral("PHRFECHAMENTO"), false},
        {Status, QStringLiteral(" (STATUS = :PSTATUS) "), QStringLiteral("PSTATUS"), false},
        {Controle, QStringLiteral("(CONTROLE = :PCONTROLE) "), QStringLiteral("PCONTROLE"), false},
    };
    bool primeira = true;
    for (const TCondicao& c : condicoes) {
        if (c.Argumento.isEmpty())
            continue;
        sql += (primeira ? QStringLiteral("WHERE") : QStringLiteral("AND")) + c.Texto;
        primeira = false;
    }
    if (!Ordem.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + Ordem;
    dataset.DefineSql(sql);
    for (const TCondicao& c : condicoes) {
        if (c.Argumento.isEmpty())
            continue;
        // Date texts must reach the database as dates: a text compared with
        // a date column silently matches nothing.
        if (c.Data)
            dataset.ParametroData(c.Parametro, formatos.LeData(c.Argumento));
        else
            dataset.ParametroTexto(c.Parametro, c.Argumento);
    }
    dataset.Abre();
    return !dataset.Vazio();
}

bool VerificaTurnoAberto(TConsulta& dataset, const QString& Data, const QString& Hora, const TFormatos& formatos,
                         TDialogos* dialogos, QString& ControleTurno)
{
    const QString semTurno = QStringLiteral("Não há turno aberto para este usuário!");
    ControleTurno.clear();
    if (!AbreMvTurno(dataset, QString(), QString(), QString(), QString(), QStringLiteral("N"), QString(), QString(),
                     QString(), OrdemTurnos, formatos)) {
        if (dialogos)
            dialogos->Informa(semTurno);
        return false;
    }
    const QDateTime d(formatos.LeData(Data), QTime(0, 0));
    const QTime t = formatos.LeHora(Hora);
    for (dataset.Primeiro(); !dataset.Eof(); dataset.Proximo()) {
        const QVariant dtTermino = dataset.Campo(QStringLiteral("DtTermino"));
        const QVariant hrTermino = dataset.Campo(QStringLiteral("HrTermino"));
        if (dtTermino.toString().isEmpty() || hrTermino.toString().isEmpty())
            continue;
        const QDateTime inicio = DataHoraDe(dataset.Campo(QStringLiteral("DtMovimento")));
        const QDateTime termino = DataHoraDe(dtTermino);
        if (!(inicio <= d && d <= termino))
            continue;
        const QTime abertura = HoraDe(dataset.Campo(QStringLiteral("HrAbertura")));
        const QTime fechamento = HoraDe(hrTermino);
        bool cobre;
        if (termino == inicio)
            cobre = abertura <= t && t <= fechamento;
        else if (d == inicio)
            cobre = abertura <= t && t <= QTime(23, 59, 59);
        else if (d == termino)
            cobre = QTime(0, 0, 0) <= t && t <= fechamento;
        else
            cobre = true;
        if (cobre) {
            ControleTurno = dataset.Campo(QStringLiteral("Controle")).toString();
            return true;
        }
    }
    if (dialogos)
        dialogos->Informa(semTurno);
    return false;
}

TFTirarEncerrantes* CriaTirarEncerrantes(const TContextoForm& contexto, QWidget* pai)
{
    if (!FTirarEncerrantes)
        FTirarEncerrantes = new TFTirarEncerrantes(contexto, pai);
    return FTirarEncerrantes;
}

void AbreTirarEncerrantes(const TContextoForm& contexto, QWidget* pai)
{
    CriaTirarEncerrantes(contexto, pai)->exec();
}
