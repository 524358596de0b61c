#include "NumEdit.h"

#include "Arredondamento.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

std::function<void()>& BipePadrao()
{
    static std::function<void()> bipe = [] { QApplication::beep(); };
    return bipe;
}

QChar PrimeiroOu(const QString& texto, QChar padrao)
{
    return texto.isEmpty() ? padrao : texto.at(0);
}

// The character a key types, as a native edit control receives it: Ctrl with
// a letter types the control characters (Ctrl+C is 3, Ctrl+V 22, Ctrl+X 24).
// Keys that type nothing (arrows, Home, End, Delete, Tab, function keys and
// Alt combinations, which belong to mnemonics) give a null character and go
// to the line edit unfiltered.
QChar CaractereDaTecla(const QKeyEvent* evento)
{
    switch (evento->key()) {
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(13);
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar();
    default:
        break;
    }
    const bool ctrl = evento->modifiers() & Qt::ControlModifier;
    const bool alt = evento->modifiers() & Qt::AltModifier;
    if (ctrl && !alt) {
        if (evento->key() >= Qt::Key_A && evento->key() <= Qt::Key_Z)
            return QChar(char16_t(evento->key() - Qt::Key_A + 1));
        return QChar();
    }
    if (alt && !ctrl)
        return QChar();
    const QString texto = evento->text();
    if (texto.isEmpty())
        return QChar();
    const QChar c = texto.at(0);
    if (c.unicode() < 32 || c.unicode() == 127)
        return QChar();
    return c;
}

constexpr char16_t CtrlC = 3, Backspace = 8, CtrlV = 22, CtrlX = 24;

}  // namespace

TSeparadoresNumero TSeparadoresNumero::DoSistema()
{
    const QLocale local = QLocale::system();
    TSeparadoresNumero s;
    s.Decimal = PrimeiroOu(local.decimalPoint(), QChar(','));
    s.Milhar = PrimeiroOu(local.groupSeparator(), QChar('.'));
    return s;
}

TNumEdit::TNumEdit(QWidget* pai) : QLineEdit(pai), FSeparadores(TSeparadoresNumero::DoSistema())
{
    Inicia();
}

TNumEdit::TNumEdit(const TSeparadoresNumero& separadores, QWidget* pai) : QLineEdit(pai), FSeparadores(separadores)
{
    Inicia();
}

void TNumEdit::Inicia()
{
    Bipe = BipePadrao();
    QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
}

void TNumEdit::DefineBipePadrao(std::function<void()> bipe)
{
    BipePadrao() = bipe ? std::move(bipe) : [] { QApplication::beep(); };
}

// --- properties --------------------------------------------------------------

void TNumEdit::SetAlignment(Qt::Alignment valor)
{
    valor &= Qt::AlignHorizontal_Mask;
    if (valor == FAlignment)
        return;
    FAlignment = valor;
    QLineEdit::setAlignment(valor | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetDecimals(quint8 valor)
{
    // Rewritten even when unchanged: callers use it to normalise the text.
    const long double atual = Value();
    FDecimals = valor;
    setText(FormatoFixo(atual));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetShowSeparator(bool valor)
{
    if (valor == FShowSeparator)
        return;
    FShowSeparator = valor;
    update();
}

void TNumEdit::SetValue(long double valor)
{
    setText(FormatoFixo(valor));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetSeparadores(const TSeparadoresNumero& valor)
{
    FSeparadores = valor;
    update();
}

// --- text and number ----------------------------------------------------------

long double TNumEdit::TextToValue(const QString& texto) const
{
    std::string acumulado = "0";
    bool temSeparador = false;
    bool inteiroSignificativo = false;
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') {
            acumulado.push_back(char(u));
            if (!temSeparador && u != '0')
                inteiroSignificativo = true;
        } else if (c == FSeparadores.Decimal && !temSeparador) {
            acumulado.push_back('.');
            temSeparador = true;
        }
    }
    long double valor = 0;
    const auto [fim, erro] = std::from_chars(acumulado.data(), acumulado.data() + acumulado.size(), valor);
    (void)fim;
    // A pasted run of thousands of digits leaves the floating-point range:
    // the number is then as large as it gets, or as small.
    if (erro == std::errc::result_out_of_range)
        valor = inteiroSignificativo ? HUGE_VALL : 0.0L;
    if (acumulado != "0" && texto.startsWith(QLatin1Char('-')))
        valor = -valor;
    return valor;
}

// Rounds in two steps, first to the 18 significant digits that extended
// precision carries and then to the decimals, a tie away from zero: 1,005
// typed is shown as 1,01, not as the 1,00 its binary neighbour would give.
QString TNumEdit::Formata(long double valor, bool milhar) const
{
    if (std::isnan(valor))
        return QStringLiteral("NAN");
    if (std::isinf(valor))
        return valor < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    bool negativo = std::signbit(valor);
    const int decimais = FDecimals;
    std::string m = DigitosArredondados(std::fabs(valor), 18, decimais);
    // m now holds the value times 10^Decimals as an integer.
    if (m.find_first_not_of('0') == std::string::npos)
        negativo = false;
    if (m.size() < size_t(decimais) + 1)
        m.insert(0, size_t(decimais) + 1 - m.size(), '0');
    const size_t tamInteiro = m.size() - size_t(decimais);
    std::string inteiro = m.substr(0, tamInteiro);
    const auto primeiro = inteiro.find_first_not_of('0');
    inteiro = primeiro == std::string::npos ? "0" : inteiro.substr(primeiro);

    QString resultado;
    if (negativo)
        resultado += QLatin1Char('-');
    const bool agrupa = milhar && !FSeparadores.Milhar.isNull();
    for (size_t i = 0; i < inteiro.size(); ++i) {
        if (agrupa && i > 0 && (inteiro.size() - i) % 3 == 0)
            resultado += FSeparadores.Milhar;
        resultado += QLatin1Char(inteiro[i]);
    }
    if (decimais > 0) {
        resultado += FSeparadores.Decimal;
        resultado += QString::fromLatin1(m.substr(tamInteiro));
    }
    return resultado;
}

QString TNumEdit::FormatoFixo(long double valor) const
{
    return Formata(valor, false);
}

QString TNumEdit::FormatoNumero(long double valor) const
{
    return Formata(valor, true);
}

QString TNumEdit::TextoExibido() const
{
    return FShowSeparator ? FormatoNumero(Value()) : FormatoFixo(Value());
}

// --- keys -------------------------------------------------------------------

int TNumEdit::SelStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int TNumEdit::SelLength() const
{
    return hasSelectedText() ? int(selectedText().length()) : 0;
}

void TNumEdit::Rejeita(QChar& K)
{
    if (Bipe)
        Bipe();
    K = Nenhuma;
}

void TNumEdit::keyPressEvent(QKeyEvent* evento)
{
    QChar K = CaractereDaTecla(evento);
    // The steps below rewrite the text themselves; a read-only field must
    // not change, so it only gets what the line edit itself allows.
    if (K.isNull() || isReadOnly()) {
        QLineEdit::keyPressEvent(evento);
        return;
    }
    const QChar digitado = K;
    FilterKey(K);
    if (K == QLatin1Char('-'))
        ToggleSign(K);
    if (!K.isNull() && K == FSeparadores.Decimal)
        JumpToDecimals(K);
    // Copy and cut with nothing selected leave the text as it is; dropping a
    // decimal digit to make room for them would lose it for nothing.
    if (!K.isNull() && K.unicode() != Backspace && K.unicode() != CtrlC && K.unicode() != CtrlX)
        LimitDecimals(K);

    // A consumed key, Enter and Esc included, ends here: it must not reach a
    // dialog's default or cancel button either.
    evento->accept();
    if (K.isNull())
        return;
    if (K == digitado) {
        QLineEdit::keyPressEvent(evento);
        return;
    }
    QKeyEvent trocado(evento->type(), evento->key(), evento->modifiers(), QString(K), evento->isAutoRepeat(),
                      ushort(evento->count()));
    QLineEdit::keyPressEvent(&trocado);
}

void TNumEdit::FilterKey(QChar& K)
{
    if (K.isNull())
        return;
    if (K == QLatin1Char(',') || K == QLatin1Char('.'))
        K = FSeparadores.Decimal;
    const char16_t c = K.unicode();
    const bool permitida = c == CtrlC || c == Backspace || c == CtrlV || c == CtrlX || c == ',' || c == '-' || c == '.'
                           || (c >= '0' && c <= '9') || K == FSeparadores.Decimal;
    if (!permitida) {
        Rejeita(K);
        return;
    }
    // Nothing may be typed in front of the minus sign.
    if (Value() < 0 && SelStart() == 0 && SelLength() == 0 && K != QLatin1Char('-')) {
        Rejeita(K);
        return;
    }
    if (K == FSeparadores.Decimal && FDecimals == 0)
        Rejeita(K);
}

void TNumEdit::ToggleSign(QChar& K)
{
    const QString texto = text();
    const int L = int(texto.length());
    // Everything selected (an empty text too): the minus replaces it.
    if (SelLength() == L)
        return;
    const int S = SelStart();
    const long double valor = Value();
    QString novo = texto;
    if (valor > 0) {
        // The line edit would cut the last digit to make room for the sign.
        if (L >= maxLength()) {
            Rejeita(K);
            return;
        }
        novo.prepend(QLatin1Char('-'));
    } else if (valor < 0) {
        novo.remove(0, 1);
    }
    if (novo != texto)
        setText(novo);
    setCursorPosition(qMax(0, S + int(novo.length()) - L));
    K = Nenhuma;
}

void TNumEdit::JumpToDecimals(QChar& K)
{
    const QString texto = text();
    const int L = int(texto.length());
    const int P = int(texto.indexOf(FSeparadores.Decimal)) + 1;
    const bool tudoSelecionado = SelLength() == L;
    if (P > 0 && !tudoSelecionado) {
        setCursorPosition(P);
        K = Nenhuma;
        return;
    }
    const int S = SelStart();
    // A separator typed among the digits leaves exactly Decimals digits
    // behind it.
    if (!tudoSelecionado && S + FDecimals < L) {
        setText(texto.left(S + FDecimals));
        setCursorPosition(S);
    }
}

void TNumEdit::LimitDecimals(QChar& K)
{
    const QString texto = text();
    const int L = int(texto.length());
    const int P = int(texto.indexOf(FSeparadores.Decimal)) + 1;
    const int S = SelStart();
    if (P > 0 && S >= P && L - P >= FDecimals && SelLength() == 0) {
        if (S < L) {
            // Typing over a full decimal part pushes its last digit out.
            setText(texto.left(L - 1));
            setCursorPosition(S);
        } else {
            Rejeita(K);
        }
    }
}

// --- focus and mouse ------------------------------------------------------------

bool TNumEdit::InRange() const
{
    if (FMaxValue == 0 && FMinValue == 0)
        return true;
    const long double valor = Value();
    return FMinValue <= valor && valor <= FMaxValue;
}

void TNumEdit::focusInEvent(QFocusEvent* evento)
{
    // Coming back while still editing (the window was reactivated, a pop-up
    // menu closed, the focus taken back after a failed range check) is not
    // an entry: what the operator typed stays as it is.
    if (FEditando) {
        QLineEdit::focusInEvent(evento);
        return;
    }
    FEditando = true;
    FSelecionaNoClique = evento->reason() == Qt::MouseFocusReason;
    setText(FormatoFixo(Value()));
    QLineEdit::focusInEvent(evento);
    selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent* evento)
{
    const Qt::FocusReason motivo = evento->reason();
    if (!FEditando || motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(evento);
        return;
    }
    FSelecionaNoClique = false;
    // A field being hidden or disabled cannot take the focus back, so it is
    // let go without the check.
    if (InRange() || !isVisible() || !isEnabled()) {
        FEditando = false;
        update();
        QLineEdit::focusOutEvent(evento);
        return;
    }
    // The line edit's own exit handling (editingFinished) is left out: the
    // operator has not left the field.
    if (OnOutOfRange)
        OnOutOfRange(this);
    else if (Bipe)
        Bipe();
    selectAll();
    setFocus(Qt::OtherFocusReason);
}

void TNumEdit::mousePressEvent(QMouseEvent* evento)
{
    // The press that brought the focus selects everything, so the first
    // digit typed replaces the value; later presses place the caret.
    const bool seleciona = FSelecionaNoClique && evento->button() == Qt::LeftButton;
    FSelecionaNoClique = false;
    QLineEdit::mousePressEvent(evento);
    if (seleciona)
        selectAll();
}

// --- painting -----------------------------------------------------------------

namespace {
// Room the unfocused display leaves on either side of its text, as the line
// edit does for the plain text.
constexpr int MargemHorizontal = 2;
}  // namespace

int TNumEdit::LarguraPara(long double valor) const
{
    QStyleOptionFrame painel;
    initStyleOption(&painel);
    const QRect conteudo =
        style()->subElementRect(QStyle::SE_LineEditContents, &painel, this).marginsRemoved(textMargins());
    const int moldura = width() - conteudo.width();
    const QFontMetrics fm(font());
    const int texto = std::max(fm.horizontalAdvance(FormatoNumero(valor)), fm.horizontalAdvance(FormatoFixo(valor)));
    // One pixel more for the caret at the end of the text while editing.
    return texto + 2 * MargemHorizontal + moldura + 1;
}

void TNumEdit::paintEvent(QPaintEvent* evento)
{
    // Editing, the line edit shows the plain text with caret and selection;
    // also while the window is inactive, so an edit in progress stays visible.
    if (hasFocus() || (FEditando && !isActiveWindow())) {
        QLineEdit::paintEvent(evento);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame painel;
    initStyleOption(&painel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &painel, &p, this);

    // The same geometry the line edit uses, so the formatted value stands
    // where the plain text stood while focused.
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &painel, this).marginsRemoved(textMargins());
    const QFontMetrics fm(font());
    const int altura = fm.height();
    const QRect linha(r.x() + MargemHorizontal, r.y() + (r.height() - altura + 1) / 2, r.width() - 2 * MargemHorizontal,
                      altura);

    p.setClipRect(r);
    p.fillRect(r, palette().color(QPalette::Active, QPalette::Base));
    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::Text) : palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(linha, int(QStyle::visualAlignment(layoutDirection(), FAlignment)) | Qt::AlignTop, TextoExibido());
}
