#include "MenuPrin.h"

#include "AlteraPreco.h"
#include "Aplicacao.h"
#include "BloqueiaBico.h"
#include "CapturaAbastecimento.h"
#include "ClienteEstacao.h"
#include "Concentrador.h"
#include "Conexao.h"
#include "Contexto.h"
#include "Dialogos.h"
#include "Erro.h"
#include "Logs.h"
#include "Medidas.h"
#include "OperacoesDoNucleo.h"
#include "OperacoesRemotas.h"
#include "PainelLog.h"
#include "TirarEncerrantes.h"
#include "Versao.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSessionManager>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

const QString TMenuPrin::TituloInicial = QStringLiteral("Comunicação com o Concentrador Torvadanix ") + VersaoZentroq();
const QString TMenuPrin::TituloPrincipal = QStringLiteral("Bralvex for Windows - Comunicador Torvadanix ");
const QString TMenuPrin::TextoServicoParado = QStringLiteral("Serviço Zentroq parado");
const QString TMenuPrin::TextoSaudeServicoParado =
    QStringLiteral("Serviço Zentroq parado: a janela aguarda, sem coletar");
const QString TMenuPrin::TextoEsperaServico = QStringLiteral("Aguardando o serviço Zentroq iniciar");

namespace {
const QColor CorJanela(116, 107, 90);
const QColor CorLog(152, 143, 124);

QIcon IconeBandeja()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(CorJanela);
    g.setPen(QPen(Qt::white, 2));
    g.drawRoundedRect(QRectF(4, 2, 18, 28), 3, 3);
    g.drawLine(QPointF(22, 10), QPointF(28, 14));
    g.drawLine(QPointF(28, 14), QPointF(28, 26));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(8, 6, 10, 7));
    return QIcon(p);
}

// A toolbar button as the operator's keyboard expects it: Enter presses a
// focused button as Space does.
class TBotaoBarra : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && isEnabled()) {
            e->accept();
            animateClick();
            return;
        }
        QToolButton::keyPressEvent(e);
    }
};

// Two captions may underline the same letter. An ambiguous mnemonic would
// only move the focus between them, so the letter belongs to the first
// button that carries it; the others keep the underline and can be pressed
// by mouse, Tab and Enter.
void UmBotaoPorMnemonico(const QList<QToolButton*>& botoes)
{
    QList<QKeySequence> usados;
    for (QToolButton* b : botoes) {
        const QKeySequence tecla = QKeySequence::mnemonic(b->text());
        if (tecla.isEmpty())
            continue;
        if (usados.contains(tecla))
            b->setShortcut(QKeySequence());
        else
            usados.append(tecla);
    }
}

QFont FonteLog(bool negrito)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPixelSize(11);
    f.setBold(negrito);
    return f;
}
}  // namespace

TMenuPrin::TMenuPrin(TAmbiente ambiente, QWidget* pai, TLigacaoServico servico)
    : QMainWindow(pai), Ambiente(std::move(ambiente)), Servico_(servico), Anexada_(servico.SemNucleo && servico.Cliente)
{
    if (!Ambiente.MostraErroAplicacao) {
        Ambiente.MostraErroAplicacao = [](const QString& mensagem) {
            if (auto* app = dynamic_cast<TAplicacao*>(QCoreApplication::instance()))
                app->MostraErro(mensagem);
        };
    }
    Ambiente.Face = this;
    // Without a core nothing of the station is opened: the core takes the
    // data folder's lock as it is made.
    if (!Anexada_)
        Aquisicao_ = new TAquisicao(Ambiente, this);
    MontaJanela();
    if (Servico_.Cliente)
        LigaServico();
}

TMenuPrin::~TMenuPrin() = default;

void TMenuPrin::MontaJanela()
{
    setObjectName(QStringLiteral("MenuPrin"));
    setWindowTitle(TituloInicial);
    // The title bar offers no close button: the program ends from the tray menu.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    // Drawn for an 8-point font; this platform's is larger, so every size
    // grows with it (see the forms' own scaling).
    const TEscala e(font());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorJanela);
    setPalette(pal);
    setAutoFillBackground(true);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    auto botao = [this, &e](const char* nome, const QString& texto, QStyle::StandardPixmap icone) {
        auto* b = new TBotaoBarra(ToolBar1);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(texto);
        b->setIcon(style()->standardIcon(icone));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Room for the caption and a gap, so neighbouring captions never
        // run together.
        const int largura = std::max(e(100), b->sizeHint().width() + e(8));
        b->setFixedSize(largura, std::max(e(55), b->sizeHint().height()));
        ToolBar1->addWidget(b);
        return b;
    };
    SpEncerrantes = botao("SpEncerrantes", QStringLiteral("&Capturar Enc."), QStyle::SP_FileDialogDetailedView);
    SpAlteraPreco = botao("SpAlteraPreco", QStringLiteral("&Altera Preços"), QStyle::SP_FileDialogContentsView);
    SpeedButton2 = botao("SpeedButton2", QStringLiteral("&Data/Hora"), QStyle::SP_BrowserReload);
    SpeedButton3 = botao("SpeedButton3", QStringLiteral("&Bloq./Desb. Bico"), QStyle::SP_DialogCancelButton);
    btnCapAbast = botao("btnCapAbast", QStringLiteral("&Capturar Abast."), QStyle::SP_ArrowDown);
    UmBotaoPorMnemonico({SpEncerrantes, SpAlteraPreco, SpeedButton2, SpeedButton3, btnCapAbast});
    ToolBar1->setFixedHeight(std::max(e(60), SpEncerrantes->height() + e(5)));
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    connect(SpAlteraPreco, &QToolButton::clicked, this, &TMenuPrin::SpAlteraPrecoClick);
    connect(SpEncerrantes, &QToolButton::clicked, this, &TMenuPrin::SpEncerrantesClick);
    connect(SpeedButton2, &QToolButton::clicked, this, &TMenuPrin::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TMenuPrin::SpeedButton3Click);
    connect(btnCapAbast, &QToolButton::clicked, this, &TMenuPrin::btnCapAbastClick);
    SpeedButton2->setToolTip(QStringLiteral("Alterar a Data/Hora do concentrador"));
    SpeedButton3->setToolTip(QStringLiteral("Bloquear ou desbloquear bicos"));

    auto* centro = new QWidget(this);
    auto* caixa = new QVBoxLayout(centro);
    caixa->setContentsMargins(0, 0, 0, 0);
    caixa->setSpacing(0);

    auto painel = [](QAbstractScrollArea* p, const QColor& fundo, bool negrito) {
        p->setFont(FonteLog(negrito));
        p->setFrameShape(QFrame::NoFrame);
        QPalette pl = p->palette();
        for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pl.setColor(grupo, QPalette::Base, fundo);
            pl.setColor(grupo, QPalette::Text, Qt::white);
        }
        p->setPalette(pl);
    };
    CabecalhoLog = new QPlainTextEdit(centro);
    CabecalhoLog->setObjectName(QStringLiteral("CabecalhoLog"));
    painel(CabecalhoLog, CorJanela, true);
    CabecalhoLog->setReadOnly(true);
    CabecalhoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Four header lines, whatever the monospace font's line spacing here.
    CabecalhoLog->setFixedHeight(std::max(52, 4 * QFontMetrics(CabecalhoLog->font()).lineSpacing()));
    // Four header lines of 11-pixel text fill the 52 pixels only without the
    // document's own margin.
    CabecalhoLog->document()->setDocumentMargin(0);
    CabecalhoLog->setEnabled(false);
    CabecalhoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CabecalhoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VisualizaLog = new TPainelLog(centro);
    VisualizaLog->setObjectName(QStringLiteral("VisualizaLog"));
    painel(VisualizaLog, CorLog, false);
    VisualizaLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    VisualizaLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    caixa->addWidget(CabecalhoLog);
    caixa->addWidget(VisualizaLog, 1);
    setCentralWidget(centro);

    int barra = 0;
    for (QToolButton* b : {SpEncerrantes, SpAlteraPreco, SpeedButton2, SpeedButton3, btnCapAbast}) barra += b->width();
    setFixedSize(std::max(e(591), barra + e(20)), e(447));

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setFixedHeight(19);
    statusBar()->setSizeGripEnabled(false);
    StatusPainel0 = new QLabel(statusBar());
    StatusPainel0->setObjectName(QStringLiteral("StatusPainel0"));
    // Both panels change text every tick and with every fueling. A label of
    // fixed size repaints only itself; one that may grow asks the whole
    // window to lay itself out again each time, which made adding a log line
    // the costliest step of a fueling.
    const int alturaPainel = QFontMetrics(statusBar()->font()).height();
    StatusPainel0->setFixedSize(e(250), alturaPainel);
    StatusPainel1 = new QLabel(statusBar());
    StatusPainel1->setObjectName(QStringLiteral("StatusPainel1"));
    StatusPainel1->setFixedSize(
        std::max(
            50, QFontMetrics(statusBar()->font()).horizontalAdvance(QStringLiteral("Total de Abastecimentos: 99999999"))
                    + e(8)),
        alturaPainel);
    statusBar()->addWidget(StatusPainel0);
    statusBar()->addWidget(StatusPainel1);
    // The station's health: empty while all is well, in the width the other
    // two leave. What it has to say takes the searching animation's place
    // too (a station that does not work is not searching); a text longer
    // than that is cut with an ellipsis and stands whole in the tooltip.
    StatusPainel2 = new QLabel(statusBar());
    StatusPainel2->setObjectName(QStringLiteral("StatusPainel2"));
    const int resto = std::max(e(60), width() - StatusPainel0->width() - StatusPainel1->width() - e(24));
    StatusPainel2->setFixedSize(resto, alturaPainel);
    {
        QPalette pl = StatusPainel2->palette();
        pl.setColor(QPalette::WindowText, Qt::darkRed);
        StatusPainel2->setPalette(pl);
    }
    statusBar()->addWidget(StatusPainel2);
    MostraSaude_ = [this, e, resto](const QString& texto) {
        StatusPainel0->setVisible(texto.isEmpty());
        StatusPainel2->setFixedWidth(texto.isEmpty() ? resto : resto + StatusPainel0->width() + e(6));
        StatusPainel2->setText(
            StatusPainel2->fontMetrics().elidedText(texto, Qt::ElideRight, StatusPainel2->width() - e(4)));
        StatusPainel2->setToolTip(texto);
    };
    if (Aquisicao_) {
        LigaNucleo();
    } else {
        MostraSaude_(SaudeMostrada_);
        Logs_ = std::make_unique<TLogs>(CabecalhoLog, VisualizaLog, StatusPainel1);
    }

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Abrir1 = PopupMenu1->addAction(QStringLiteral("&Abrir"));
    Abrir1->setObjectName(QStringLiteral("Abrir1"));
    Sair1 = PopupMenu1->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    connect(Abrir1, &QAction::triggered, this, &TMenuPrin::Abrir1Click);
    connect(Sair1, &QAction::triggered, this, &TMenuPrin::Sair1Click);

    CoolTrayIcon1 = new QSystemTrayIcon(IconeBandeja(), this);
    CoolTrayIcon1->setObjectName(QStringLiteral("CoolTrayIcon1"));
    CoolTrayIcon1->setContextMenu(PopupMenu1);
    CoolTrayIcon1->setToolTip(QString());
    connect(CoolTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick)
            CoolTrayIcon1DblClick();
    });
    setWindowIcon(IconeBandeja());

    // The end of the desktop session closes the program as "&Sair" does, so
    // the serial port is closed before the display goes away.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { close(); });
}

void TMenuPrin::LigaNucleo()
{
    StatusPainel0->setText(Aquisicao_->TextoStatus());
    SaudeMostrada_ = Aquisicao_->TextoSaude();
    MostraSaude_(SaudeMostrada_);
    Logs_ = std::make_unique<TLogs>(Aquisicao_->Logs(), CabecalhoLog, VisualizaLog, StatusPainel1);
    // Posted, as a failed start-up's close request must run once the start-up
    // has returned.
    connect(Aquisicao_, &TAquisicao::FechamentoSolicitado, this, &QWidget::close, Qt::QueuedConnection);
    // Connected after the core's own: runs once its tick has returned.
    connect(Aquisicao_->LeConcentrador, &QTimer::timeout, this, &TMenuPrin::DepoisDoTick);
}

void TMenuPrin::CriaNucleo()
{
    if (Aquisicao_)
        return;
    Anexada_ = false;
    Aquisicao_ = new TAquisicao(Ambiente, this);
    LigaNucleo();
    ToolBar1->setEnabled(true);
}

void TMenuPrin::LigaServico()
{
    TClienteEstacao* c = Servico_.Cliente;
    connect(c, &TClienteEstacao::ServicoAnexado, this, [this] {
        if (Anexada_) {
            ToolBar1->setEnabled(true);
            StatusPainel0->setText(QString());
            SaudeMostrada_.clear();
            MostraSaude_(SaudeMostrada_);
        } else if (Aquisicao_ && !Aquisicao_->FimSolicitado()) {
            // Never both: the service polls from now on.
            EntregaPendente_ = true;
        }
    });
    connect(c, &TClienteEstacao::ServicoDesanexado, this, [this] {
        EntregaPendente_ = false;
        if (Anexada_)
            MostraServicoParado();
    });
    connect(c, &TClienteEstacao::LinhaNova, this, [this](const QString& linha) {
        if (Anexada_)
            Logs_->MostraLinha(linha);
    });
    connect(c, &TClienteEstacao::EstadoNovo, this, [this](const QVariantMap& estado) {
        if (Anexada_)
            MostraEstadoServico(estado);
    });
    connect(c, &TClienteEstacao::AvisoNovo, this, [this](const QString& texto) {
        if (Anexada_)
            MostraAviso(texto);
    });
}

void TMenuPrin::IniciaAnexada()
{
    Versao_ = VersaoZentroq();
    const QDate hoje = Ambiente.Relogio ? Ambiente.Relogio->Agora().date() : QDate::currentDate();
    Logs_->MontaCabecalhoVazio(Ambiente.Formatos.FormataData(hoje));
    if (Ambiente.UsaBandeja)
        CoolTrayIcon1->show();
    MostraServicoParado();
    Servico_.Cliente->Acompanha();
}

void TMenuPrin::DepoisDoTick()
{
    // A modal box or form may hold a tick or an operation under it: the
    // hand-over waits for the tick that comes once it has closed.
    if (!EntregaPendente_ || Anexada_ || !Aquisicao_ || QApplication::activeModalWidget())
        return;
    EntregaAoServico();
}

void TMenuPrin::EntregaAoServico()
{
    EntregaPendente_ = false;
    // An embedded database is opened by one process at a time: it is let go
    // before the locks, so a service that takes them finds it free. No tick
    // runs in between (this runs after one has returned).
    OperacoesNucleo_.reset();
    try {
        Aquisicao_->CnBralvex->Fecha();
    } catch (const std::exception&) {
    }
    // Then the port, its lock and the data folder's lock, which the service
    // waits for. Fuelings handed over and not yet stored stay in the
    // journal, which the service reads as it starts.
    Aquisicao_->Encerra();
    Anexada_ = true;
    Logs_ = std::make_unique<TLogs>(CabecalhoLog, VisualizaLog, StatusPainel1);
    const QDate hoje = Ambiente.Relogio ? Ambiente.Relogio->Agora().date() : QDate::currentDate();
    Logs_->MontaCabecalhoVazio(Ambiente.Formatos.FormataData(hoje));
    StatusPainel0->setText(QString());
    Servico_.Cliente->Recomeca();
}

void TMenuPrin::MostraEstadoServico(const QVariantMap& estado)
{
    StatusPainel0->setText(estado.value(QStringLiteral("Status")).toString());
    const QString saude = estado.value(QStringLiteral("Saude")).toString();
    if (saude != SaudeMostrada_) {
        SaudeMostrada_ = saude;
        MostraSaude_(SaudeMostrada_);
    }
}

void TMenuPrin::MostraServicoParado()
{
    StatusPainel0->setText(TextoServicoParado);
    SaudeMostrada_ = TextoSaudeServicoParado;
    MostraSaude_(SaudeMostrada_);
    ToolBar1->setEnabled(false);
}

void TMenuPrin::MostraEsperaServico()
{
    StatusPainel0->setText(TextoEsperaServico);
    SaudeMostrada_ = TextoEsperaServico;
    MostraSaude_(SaudeMostrada_);
    ToolBar1->setEnabled(false);
}

void TMenuPrin::MostraAviso(const QString& texto)
{
    // Nobody must answer it: the service took its answer already.
    for (QMessageBox* aberta : findChildren<QMessageBox*>(QStringLiteral("AvisoServico")))
        if (aberta->text() == texto && aberta->isVisible())
            return;
    auto* caixa = new QMessageBox(QMessageBox::Information, QStringLiteral("Zentroq"), texto, QMessageBox::Ok, this);
    caixa->setObjectName(QStringLiteral("AvisoServico"));
    caixa->setWindowModality(Qt::NonModal);
    caixa->setAttribute(Qt::WA_DeleteOnClose);
    caixa->show();
}

void TMenuPrin::RegistraErro(const QString& mensagem)
{
    if (Aquisicao_ && !Anexada_) {
        Aquisicao_->RegistraErro(mensagem);
        return;
    }
    std::fprintf(stderr, "zentroq: %s\n", mensagem.toUtf8().constData());
}

void TMenuPrin::FormCreate()
{
    if (!Aquisicao_) {
        Protege([this] { IniciaAnexada(); }, Ambiente.MostraErroAplicacao);
        return;
    }
    try {
        Versao_ = VersaoZentroq();
        VisualizaLog->Limpa();
        MontaCabecalho();
        if (Ambiente.UsaBandeja)
            CoolTrayIcon1->show();
    } catch (const std::exception& e) {
        Aquisicao_->TrataErroInicio(::Mensagem(e));
        return;
    }
    Aquisicao_->Inicia();
    // Watched from now on: a service that takes the name gets the station.
    if (Servico_.Cliente && !Aquisicao_->FimSolicitado())
        Servico_.Cliente->Acompanha();
}

void TMenuPrin::LinhaAtividade(const QString& linha)
{
    if (Logs_ && !Anexada_)
        Logs_->MostraLinha(linha);
}

void TMenuPrin::Estado(const TEstado& estado)
{
    if (!StatusPainel0 || Anexada_)
        return;  // the core reports before the window is built, or after it stopped
    StatusPainel0->setText(estado.Status);
    if (estado.Saude != SaudeMostrada_) {
        SaudeMostrada_ = estado.Saude;
        MostraSaude_(SaudeMostrada_);
    }
}

void TMenuPrin::Mensagem(const TMensagem& m)
{
    // The operator must see the main window before an error dialog opens.
    if (m.TrazJanela)
        MostraJanela();
    if (m.Tipo == TMensagem::TTipo::Aplicacao)
        Ambiente.MostraErroAplicacao(m.Texto);
    else
        Ambiente.Dialogos->Mostra(m.DialogoTipo, m.Titulo, m.Texto, TBotoesDialogo::Ok);
}

void TMenuPrin::Pergunta(const QString& texto, std::function<void(bool)> responde)
{
    responde(Ambiente.Dialogos->PerguntaInformando(texto));
}

void TMenuPrin::MostraJanela()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TMenuPrin::MontaCabecalho()
{
    Logs_->MontaCabecalho();
}

TContextoForm TMenuPrin::ContextoForm()
{
    if (Anexada_ || !Aquisicao_) {
        TContextoForm c;
        if (Servico_.Cliente)
            c.Operacoes = std::make_shared<const TOperacoesRemotas>(*Servico_.Cliente);
        c.Dialogos = Ambiente.Dialogos;
        c.Formatos = Ambiente.Formatos;
        c.Relogio = Ambiente.Relogio;
        c.MostraErroAplicacao = Ambiente.MostraErroAplicacao;
        return c;
    }
    if (!OperacoesNucleo_)
        OperacoesNucleo_ = std::make_unique<TOperacoesDoNucleo>(*Aquisicao_, Ambiente);
    TContextoForm c;
    static_cast<TContextoOperacoes&>(c) = OperacoesNucleo_->Contexto();
    c.Dialogos = Ambiente.Dialogos;
    c.MostraErroAplicacao = Ambiente.MostraErroAplicacao;
    return c;
}

void TMenuPrin::SpAlteraPrecoClick()
{
    Protege([this] { AbreAlteraPreco(ContextoForm(), this); }, Ambiente.MostraErroAplicacao);
}

void TMenuPrin::SpEncerrantesClick()
{
    Protege([this] { AbreTirarEncerrantes(ContextoForm(), this); }, Ambiente.MostraErroAplicacao);
}

void TMenuPrin::SpeedButton2Click()
{
    Protege(
        [this] {
            // The question shows the moment the button was pressed, not the
            // one at which the operator answers.
            if (!Ambiente.Dialogos->Pergunta(OperacoesDoContexto(ContextoForm())->PerguntaDataHora()))
                return;
            Ambiente.Dialogos->Informa(OperacoesDoContexto(ContextoForm())->AcertaDataHora());
            Sair1Click();
        },
        Ambiente.MostraErroAplicacao);
}

void TMenuPrin::SpeedButton3Click()
{
    Protege([this] { AbreBloqDesbBico(ContextoForm(), this); }, Ambiente.MostraErroAplicacao);
}

void TMenuPrin::btnCapAbastClick()
{
    Protege([this] { AbreCapturaAbast(ContextoForm(), this); }, Ambiente.MostraErroAplicacao);
}

void TMenuPrin::Sair1Click()
{
    close();
}

void TMenuPrin::Abrir1Click()
{
    MostraJanela();
}

void TMenuPrin::CoolTrayIcon1DblClick()
{
    MostraJanela();
}

void TMenuPrin::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (e->spontaneous() || isMinimized())
        return;
    CoolTrayIcon1->setToolTip(windowTitle());
    setWindowTitle(TituloPrincipal + Versao_);
}

void TMenuPrin::closeEvent(QCloseEvent* e)
{
    // A close the window system asks for (a close button that the window
    // manager draws anyway, Alt+F4) would silently stop fueling collection:
    // the window only goes back to the tray. The program's own closes ("&Sair",
    // the clock command, the start-up handler, a stop signal, the end of the
    // session) are never spontaneous and still end it.
    if (e->spontaneous()) {
        e->ignore();
        showMinimized();
        return;
    }
    e->accept();
    if (Aquisicao_)
        Aquisicao_->Encerra();
    if (Servico_.Cliente)
        Servico_.Cliente->Interrompe();
    CoolTrayIcon1->hide();
    QCoreApplication::quit();
}

void TMenuPrin::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // Minimised, the window lives in the tray only; where the desktop has no
    // tray it stays on the task bar instead of vanishing.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && Ambiente.UsaBandeja && CoolTrayIcon1->isVisible())
        QTimer::singleShot(0, this, &QWidget::hide);
}
