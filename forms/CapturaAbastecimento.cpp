/*
 * Builds the manual capture dialog: a whole-number field for a fueling ID from 0 to 9999, and OK
 * and Sair buttons on a fixed-size coloured panel. OK holds polling off, asks the operator to
 * confirm the ID as typed and shows the text Operacoes.CapturaAbastecimento returns. The dialog
 * stays open for another ID until Sair.
 */
#include "CapturaAbastecimento.h"

#include "Dialogos.h"
#include "Erro.h"
#include "Grade.h"
#include "Medidas.h"
#include "NumEdit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

const QColor TFCapturaAbast::CorFundo(140, 132, 111);

namespace {

// If that face is missing, the style hint lets font matching fall back to a sans serif one.
QFont Fonte(int pontos, bool negrito = false)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(pontos);
    f.setBold(negrito);
    return f;
}

}  // namespace

TFCapturaAbast::TFCapturaAbast(const TContextoForm& contexto, QWidget* pai) : TFrmSimples(contexto, pai)
{
    setObjectName(QStringLiteral("FCapturaAbast"));
    setWindowTitle(QStringLiteral("Captura de abastecimento"));
    setFont(Fonte(8));
    const TEscala e(font());
    setFixedSize(e(319, 192));
    // A fixed screen position in pixels, not scaled by TEscala.
    move(336, 234);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorFundo);
    setPalette(pal);
    setAutoFillBackground(true);

    Label1 = new QLabel(QStringLiteral("Digite o  ID do abastecimento:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Fonte(10, true));
    QPalette pl = Label1->palette();
    pl.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(pl);
    Label1->move(e(64), e(32));
    Label1->adjustSize();

    // Created in tab order: the field first, so it has the focus on opening.
    edtIDAbast =
        new TNumEdit(TSeparadoresNumero{Contexto.Formatos.SeparadorDecimal, Contexto.Formatos.SeparadorMilhar}, this);
    edtIDAbast->setObjectName(QStringLiteral("edtIDAbast"));
    edtIDAbast->setFont(Fonte(12));
    edtIDAbast->SetAlignment(Qt::AlignRight);
    edtIDAbast->SetDecimals(0);
    edtIDAbast->setMaxLength(4);
    edtIDAbast->SetMaxValue(9999);
    edtIDAbast->SetMinValue(0);
    edtIDAbast->SetShowSeparator(true);
    edtIDAbast->SetValue(0);
    // Wide enough for the largest ID with its thousands separator: a
    // narrower field hides the leading digit while it is not being edited.
    QRect campo = e(136, 64, 49, 28);
    edtIDAbast->setGeometry(campo);
    // The pixels the field lacks to show the maximum with its separator. They are split to both
    // sides, the odd pixel on the right, so the field stays centred: a 49-pixel field that needs
    // 60 grows 5 left and 6 right.
    const int falta = edtIDAbast->LarguraPara(edtIDAbast->MaxValue()) - campo.width();
    if (falta > 0)
        campo.adjust(-falta / 2, 0, falta - falta / 2, 0);
    // Never shorter than the edit's own size hint.
    campo.setHeight(std::max(campo.height(), edtIDAbast->sizeHint().height()));
    edtIDAbast->setGeometry(campo);

    BtCancelar = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Sair"), this);
    BtCancelar->setObjectName(QStringLiteral("BtCancelar"));
    BtCancelar->setFont(Fonte(10));
    Posiciona(BtCancelar, e(196, 138, 75, 40));
    BtOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"), this);
    BtOk->setObjectName(QStringLiteral("BtOk"));
    BtOk->setFont(Fonte(10));
    Posiciona(BtOk, e(47, 139, 75, 40));
    setTabOrder(edtIDAbast, BtCancelar);
    setTabOrder(BtCancelar, BtOk);
    edtIDAbast->setFocus();

    connect(BtOk, &QPushButton::clicked, this, [this] { Protege([this] { BtOkClick(); }); });
    connect(BtCancelar, &QPushButton::clicked, this, [this] { BtCancelarClick(); });
}

TFCapturaAbast::~TFCapturaAbast() = default;

// Check, confirm, capture, report. A negative value, a missing dialog service or a No answer each
// end the call before anything is sent.
void TFCapturaAbast::BtOkClick()
{
    // Polling stays off from the first step to the last message, so no tick
    // enters the driver or the intake in between; it is on again however the
    // capture ends.
    TPollingSuspenso suspenso(Contexto);

    if (edtIDAbast->Value() < 0) {
        Informa(QStringLiteral("Informe o ID do Abastecidmento!"));
        return;
    }
    // The displayed text, not Value(), goes into both the question and the capture.
    const QString texto = edtIDAbast->text();
    if (!Contexto.Dialogos
        || !Contexto.Dialogos->Pergunta(QStringLiteral("Confirma a captura do Registro ") + texto
                                        + QStringLiteral("?")))
        return;
    // Whatever text the capture returns is shown, and the form stays open.
    Informa(Operacoes.CapturaAbastecimento(texto));
}

void TFCapturaAbast::BtCancelarClick()
{
    close();
}

// The form lives on the stack, so it is freed when exec returns or throws.
void AbreCapturaAbast(const TContextoForm& contexto, QWidget* pai)
{
    TFCapturaAbast form(contexto, pai);
    form.exec();
}
