/*
 * Gives the operator forms one keyboard and one lifetime. An application-wide event filter catches
 * each key press once, on its first delivery to a widget of this form, and maps it to a
 * virtual-key code. That code goes to the virtual Tecla hooks, which may rewrite it, and
 * FormKeyDown turns the result into whether the key is kept from the focused control. Closing goes
 * through done, which waits while a TOcupado lives, then runs FormClose once and schedules
 * deletion; FormClose and the destructor both clear the global reference.
 */
#include "FrmBasico.h"

#include "Dialogos.h"
#include "Erro.h"
#include "Grade.h"
#include "Medidas.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>

TFrmBasico* FrmBasico = nullptr;

void AparenciaDeFormulario(QDialog& form)
{
    form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                        | Qt::WindowCloseButtonHint);
    QFont fonte(QStringLiteral("MS Sans Serif"));
    fonte.setPointSize(8);
    form.setFont(fonte);
}

TFrmBasico::TFrmBasico(const TContextoForm& contexto, QWidget* pai)
    : QDialog(pai), Contexto(contexto), OperacoesForm(OperacoesDoContexto(contexto)), Operacoes(*OperacoesForm)
{
    setWindowTitle(QStringLiteral("Formulário Básico"));
    AparenciaDeFormulario(*this);
    // Drawn at 474 by 287 pixels; TEscala enlarges that by how much the font set just above
    // outgrows the drawing font.
    setFixedSize(TEscala(font())(474, 287));
    // Keys must reach the form before the focused control does.
    qApp->installEventFilter(this);
}

TFrmBasico::~TFrmBasico()
{
    // The filter sits on the application object, which outlives the form, so it must come off
    // before the form is gone.
    qApp->removeEventFilter(this);
    if (FrmBasico == this)
        FrmBasico = nullptr;
    // Covers a form destroyed without passing through done, so a CriaUnico reference is cleared
    // either way.
    if (Esquece_)
        Esquece_();
}

void TFrmBasico::FormCreate()
{
    // The form's data comes through its operations, on their own connection:
    // nothing to wire here any more.
}

void TFrmBasico::FormClose()
{
    if (FrmBasico == this)
        FrmBasico = nullptr;
    if (Esquece_)
        Esquece_();
}

void TFrmBasico::FimDeOcupado()
{
    // A close asked for while busy was only recorded by done; it is carried out now that the loop
    // has ended.
    Ocupado_ = false;
    if (FechaPendente_) {
        FechaPendente_ = false;
        close();
    }
}

void TFrmBasico::Protege(const std::function<void()>& trabalho)
{
    ::Protege(trabalho, [this](const QString& mensagem) { Contexto.MostraErro(mensagem); });
}

void TFrmBasico::done(int resultado)
{
    // While busy, a close only sets the flag, so the form is not closed or deleted under a running
    // loop.
    if (Ocupado_) {
        FechaPendente_ = true;
        return;
    }
    QDialog::done(resultado);
    // Fechado_ keeps FormClose and deleteLater to one run however often done is called;
    // deleteLater frees the form once control is back in the event loop.
    if (!Fechado_) {
        Fechado_ = true;
        FormClose();
        deleteLater();
    }
}

void TFrmBasico::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    if (QScreen* tela = screen()) {
        const QRect area = tela->availableGeometry();
        move(area.center() - rect().center());
    }
}

void TFrmBasico::changeEvent(QEvent* evento)
{
    if (evento->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QDialog::changeEvent(evento);
}

void TFrmBasico::keyPressEvent(QKeyEvent* evento)
{
    // Enter and Esc are the form's own (see the key rules); the dialog's
    // default-button and reject-on-Esc handling would act on them twice.
    switch (evento->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        evento->ignore();
        return;
    default:
        QDialog::keyPressEvent(evento);
    }
}

quint16 TFrmBasico::CodigoVirtual(int tecla)
{
    // F1 to F12 are consecutive in Qt and map onto 112 to 123: F5 gives 112 + 4 = 116.
    if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F12)
        return quint16(112 + (tecla - Qt::Key_F1));
    // Qt's codes for digits and upper-case letters are their ASCII values, the same numbers as the
    // virtual-key codes, so they pass through unchanged.
    if ((tecla >= Qt::Key_0 && tecla <= Qt::Key_9) || (tecla >= Qt::Key_A && tecla <= Qt::Key_Z))
        return quint16(tecla);
    switch (tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Clear:
        return 12;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

bool TFrmBasico::AtivoEhGrade() const
{
    // A cell editor counts as its grid: Enter on a price being typed must
    // reach the grid's own handling.
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(w))
            return true;
    }
    // Reached when nothing from the focused widget up to the form is an item view, or when nothing
    // has focus.
    return false;
}

bool TFrmBasico::AtivoEhMemo() const
{
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
        if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            return true;
    }
    return false;
}

bool TFrmBasico::AtivoEhListaAberta() const
{
    QWidget* foco = QApplication::focusWidget();
    // Unlike the two checks above, this walk is not stopped at the form and ends at the first
    // combo box; its list counts as open only while the popup view is visible.
    for (QWidget* w = foco; w; w = w->parentWidget()) {
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->view() && combo->view()->isVisible();
    }
    return false;
}

bool TFrmBasico::eventFilter(QObject* objeto, QEvent* evento)
{
    const QEvent::Type tipo = evento->type();
    if (tipo != QEvent::KeyPress && tipo != QEvent::KeyRelease)
        return QDialog::eventFilter(objeto, evento);
    auto* w = qobject_cast<QWidget*>(objeto);
    // The filter sees the events of every window in the application; keys for other windows,
    // dialogs opened from this form included, pass untouched.
    if (!w || w->window() != this)
        return false;
    // Only the first delivery: a key that the control ignores travels up
    // through its parents and must not be dispatched again.
    QWidget* foco = QApplication::focusWidget();
    // The first delivery goes to the focused widget, or to the form itself when nothing in it has
    // focus.
    const bool primeira = (w == foco) || (w == this && (!foco || foco->window() != this));
    if (!primeira)
        return false;
    auto* tecla = static_cast<QKeyEvent*>(evento);
    if (tipo == QEvent::KeyRelease) {
        // An auto-repeat release comes while the key is still held, so only the real release
        // clears the remembered key.
        if (!tecla->isAutoRepeat())
            FUltimaTecla = 0;
        return false;
    }
    return FormKeyDown(tecla);
}

bool TFrmBasico::FormKeyDown(QKeyEvent* evento)
{
    const quint16 original = CodigoVirtual(evento->key());
    quint16 Key = original;
    FUltimaTecla = Key;
    bool trata = true;
    // Modifiers are ignored on purpose: Shift+Enter is Enter, Ctrl+F5 is F5.
    switch (Key) {
    case 13:
        TeclaEnter(Key);
        break;
    case 27:
        TeclaEsc(Key);
        break;
    case 38:
        TeclaSetaAcima(Key);
        break;
    case 112:
        TeclaF1(Key);
        break;
    case 113:
        TeclaF2(Key);
        break;
    case 114:
        TeclaF3(Key);
        break;
    case 115:
        TeclaF4(Key);
        break;
    case 116:
        TeclaF5(Key);
        break;
    case 117:
        TeclaF6(Key);
        break;
    case 118:
        TeclaF7(Key);
        break;
    case 119:
        TeclaF8(Key);
        break;
    case 120:
        TeclaF9(Key);
        break;
    case 121:
        TeclaF10(Key);
        break;
    case 122:
        TeclaF11(Key);
        break;
    case 123:
        TeclaF12(Key);
        break;
    default:
        trata = false;
        break;
    }
    if (!trata)
        return false;
    // Esc is wholly the form's unless a drop-down list is open: a form that
    // refuses to close must not be closed by the dialog's own Esc handling.
    if (original == 27)
        return !AtivoEhListaAberta();
    // The hooks' return values are not used; only a rewritten code keeps the key. Up outside a
    // grid, memo or open list becomes 12 and is swallowed, while Enter and F1-F12, left at 13 or
    // 112-123, go on to the focused control.
    return Key != original && (Key == 0 || Key == 12);
}

bool TFrmBasico::TeclaF1(quint16&)
{
    return true;
}
bool TFrmBasico::TeclaF2(quint16&)
{
    return true;
}
bool TFrmBasico::TeclaF3(quint16&)
{
    return true;
}
bool TFrmBasico::TeclaF4(quint16&)
{
    return true;
}
bool TFrmBasico::TeclaF5(quint16&)
{
    return true;
}
bool TFrmBasico::TeclaF6(quint16&)
{
    return true;
}
bool TFrmBasico::TeclaF7(quint16&)
{
    return true;
}
bool TFrmBasico::TeclaF8(quint16&)
{
    return true;
}
bool TFrmBasico::TeclaF9(quint16&)
{
    return true;
}
bool TFrmBasico::TeclaF10(quint16&)
{
    return true;
}
bool TFrmBasico::TeclaF11(quint16&)
{
    return true;
}
bool TFrmBasico::TeclaF12(quint16&)
{
    return true;
}
bool TFrmBasico::PodeFechar(quint16&)
{
    return true;
}

bool TFrmBasico::TeclaEnter(quint16&)
{
    // Enter stays with a grid, a memo or an open list; anywhere else it moves focus to the next
    // control.
    if (AtivoEhGrade() || AtivoEhMemo() || AtivoEhListaAberta())
        return true;
    focusNextPrevChild(true);
    return true;
}

bool TFrmBasico::TeclaEsc(quint16& Key)
{
    if (AtivoEhListaAberta())
        return true;
    // With an open list, Esc is left to close just the list; otherwise PodeFechar decides, and
    // close ends up in done.
    if (PodeFechar(Key))
        close();
    return true;
}

bool TFrmBasico::TeclaSetaAcima(quint16& Key)
{
    if (AtivoEhGrade() || AtivoEhMemo() || AtivoEhListaAberta())
        return true;
    Key = 12;
    focusNextPrevChild(false);
    return true;
}

void TFrmBasico::Informa(const QString& texto)
{
    if (Contexto.Dialogos)
        Contexto.Dialogos->Informa(texto);
}

TFrmSimples::TFrmSimples(const TContextoForm& contexto, QWidget* pai)
    : QDialog(pai), Contexto(contexto), OperacoesForm(OperacoesDoContexto(contexto)), Operacoes(*OperacoesForm)
{
}

void TFrmSimples::keyPressEvent(QKeyEvent* evento)
{
    // Enter and Esc are swallowed here, so the base dialog never presses a default button or
    // rejects on Esc.
    if (!EngoleEnterEsc(evento))
        QDialog::keyPressEvent(evento);
}

void TFrmSimples::Protege(const std::function<void()>& trabalho)
{
    // Only EErro is caught; any other exception goes on to the caller.
    try {
        trabalho();
    } catch (const EErro& e) {
        Contexto.MostraErro(e.Mensagem());
    }
}

void TFrmSimples::Informa(const QString& texto)
{
    if (Contexto.Dialogos)
        Contexto.Dialogos->Informa(texto);
}
