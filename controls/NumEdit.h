#pragma once
// A single-line entry field for numbers. While it has the focus it shows the
// plain text and filters every typed character; without the focus it paints
// its value itself, formatted. It keeps no number of its own: Value is read
// from the text every time, so what the operator sees is what the caller gets.
//
// Deliberately free of the rest of the program: it only needs the two
// regional separators, given at construction or read from the system once.
#include <QChar>
#include <QLineEdit>
#include <QString>

#include <functional>

struct TSeparadoresNumero {
    QChar Decimal{','};
    QChar Milhar{'.'};

    // The user's regional settings, as QLocale::system() has them now.
    static TSeparadoresNumero DoSistema();
    static TSeparadoresNumero Brasileiros() { return {QChar(','), QChar('.')}; }
};

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* pai = nullptr);
    explicit TNumEdit(const TSeparadoresNumero& separadores, QWidget* pai = nullptr);

    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter; right by default.
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment valor);

    // Digits after the separator, both for formatting and as a typing limit;
    // 0 forbids the separator. Writing it rewrites the text, even unchanged.
    quint8 Decimals() const { return FDecimals; }
    void SetDecimals(quint8 valor);

    // The range is checked only when the focus leaves, and only while at
    // least one bound is not 0. Writing a bound has no other effect.
    long double MinValue() const { return FMinValue; }
    void SetMinValue(long double valor) { FMinValue = valor; }
    long double MaxValue() const { return FMaxValue; }
    void SetMaxValue(long double valor) { FMaxValue = valor; }

    bool ShowSeparator() const { return FShowSeparator; }
    void SetShowSeparator(bool valor);

    // Read: the text through TextToValue. Write: the text becomes the fixed
    // format of the value; no range check, no clamping.
    long double Value() const { return TextToValue(text()); }
    void SetValue(long double valor);

    // Keeps only the digits and the first decimal separator; a leading minus
    // sign makes the result negative. Never fails.
    long double TextToValue(const QString& texto) const;

    // -1234,50: no thousands separators, exactly Decimals decimals.
    QString FormatoFixo(long double valor) const;
    // -1.234,50: the same, grouped in threes.
    QString FormatoNumero(long double valor) const;
    // What the control paints while it does not have the focus.
    QString TextoExibido() const;
    // The width at which `valor` shows whole, focused and unfocused, in the
    // control's font and frame; a narrower control cuts its leading digits.
    int LarguraPara(long double valor) const;

    const TSeparadoresNumero& Separadores() const { return FSeparadores; }
    void SetSeparadores(const TSeparadoresNumero& valor);

    // Called instead of the beep when the range check fails on leaving.
    std::function<void(TNumEdit* sender)> OnOutOfRange;

    // Every rejected key and an out-of-range exit without OnOutOfRange beep
    // through this; tests count beeps by replacing it.
    std::function<void()> Bipe;
    // What Bipe starts as in controls created from now on (QApplication::beep
    // unless replaced); lets a test hear the fields of a form it does not build.
    static void DefineBipePadrao(std::function<void()> bipe);

    // A typed character that a key step has consumed.
    static constexpr QChar Nenhuma{u'\0'};

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void focusInEvent(QFocusEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

    // The four steps a typed character goes through, in this order. Each may
    // consume it (K := Nenhuma); what is left goes to the line edit.
    void FilterKey(QChar& K);
    void ToggleSign(QChar& K);
    void JumpToDecimals(QChar& K);
    void LimitDecimals(QChar& K);

    bool InRange() const;

private:
    void Inicia();
    void Rejeita(QChar& K);
    int SelStart() const;
    int SelLength() const;
    QString Formata(long double valor, bool milhar) const;

    TSeparadoresNumero FSeparadores;
    Qt::Alignment FAlignment{Qt::AlignRight};
    quint8 FDecimals{2};
    long double FMinValue{0};
    long double FMaxValue{0};
    bool FShowSeparator{true};

    // Editing from a real entry until an exit that passed the range check;
    // a window losing activation or a pop-up menu neither enters nor leaves.
    bool FEditando{false};
    // The focus came with a mouse press still to be delivered.
    bool FSelecionaNoClique{false};
    // Taking the focus back after a failed range check: not a new entry.
    bool FRetomando{false};
};
