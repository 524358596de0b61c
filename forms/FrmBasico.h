#pragma once
// Base of the operator forms that edit station data. It gives every form its
// operations and the same keyboard (Enter as Tab, Up as Shift+Tab, Esc
// closes, F1-F12 hooks) and makes a closed form free itself, so each opening
// starts from fresh data.
#include "Contexto.h"

#include <QDialog>
#include <QtGlobal>
#include <functional>

class QKeyEvent;

class TFrmBasico : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBasico(const TContextoForm& contexto, QWidget* pai = nullptr);
    ~TFrmBasico() override;

    // Key hooks: the key is a Windows virtual-key code and may be changed;
    // changing it to 0 or 12 keeps the key from the focused control.
    virtual bool TeclaF1(quint16& Key);
    virtual bool TeclaF2(quint16& Key);
    virtual bool TeclaF3(quint16& Key);
    virtual bool TeclaF4(quint16& Key);
    virtual bool TeclaF5(quint16& Key);
    virtual bool TeclaF6(quint16& Key);
    virtual bool TeclaF7(quint16& Key);
    virtual bool TeclaF8(quint16& Key);
    virtual bool TeclaF9(quint16& Key);
    virtual bool TeclaF10(quint16& Key);
    virtual bool TeclaF11(quint16& Key);
    virtual bool TeclaF12(quint16& Key);
    virtual bool TeclaEsc(quint16& Key);
    virtual bool TeclaEnter(quint16& Key);
    virtual bool TeclaSetaAcima(quint16& Key);
    virtual bool PodeFechar(quint16& Key);
    bool UltimaTeclaEnter() const { return FUltimaTecla == 13; }
    bool UltimaTeclaEsc() const { return FUltimaTecla == 27; }

    // The virtual-key code of the key that is down; 0 when none is.
    quint16 FUltimaTecla = 0;

    // The Windows virtual-key code of a Qt key (0 for keys without one).
    static quint16 CodigoVirtual(int teclaQt);

    const TContextoForm Contexto;
    // The form's operations: in this program, or in the attached service.
    const std::shared_ptr<const TOperacoesEstacao> OperacoesForm;
    const TOperacoesEstacao& Operacoes;

    // The forms that exist one at a time behind a global reference (the
    // toolbar's price and totalizer forms): builds the form on first use and
    // returns it; the reference is emptied when that form closes or goes.
    template <class TForm>
    static TForm* CriaUnico(TForm*& referencia, const TContextoForm& contexto, QWidget* pai)
    {
        if (!referencia) {
            referencia = new TForm(contexto, pai);
            TFrmBasico* form = referencia;
            referencia->Esquece_ = [&referencia, form] {
                if (referencia == form)
                    referencia = nullptr;
            };
        }
        return referencia;
    }

protected:
    // Derived constructors call this once their controls exist.
    void FormCreate();
    void FormActivate() { FUltimaTecla = 0; }
    // Runs once the form has closed, just before it is released. Derived
    // forms call this first, then clear their own global reference.
    virtual void FormClose();

    // True while a loop of the form lets events through: a close asked for
    // meanwhile waits until the loop ends.
    bool Ocupado() const { return Ocupado_; }
    // The form is busy for as long as one of these lives, however the loop
    // ends; a close asked for meanwhile runs when it goes.
    class TOcupado {
    public:
        explicit TOcupado(TFrmBasico& form) : Form(form) { Form.Ocupado_ = true; }
        ~TOcupado() { Form.FimDeOcupado(); }
        TOcupado(const TOcupado&) = delete;
        TOcupado& operator=(const TOcupado&) = delete;

    private:
        TFrmBasico& Form;
    };

    // The active control's kind, as the key rules see it.
    bool AtivoEhGrade() const;
    bool AtivoEhMemo() const;
    bool AtivoEhListaAberta() const;

    // Runs a button's work; an error that escapes goes to the application's
    // error box instead of crossing Qt's code.
    void Protege(const std::function<void()>& trabalho);
    // An information dialog with one OK button.
    void Informa(const QString& texto);

    void done(int resultado) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void FimDeOcupado();
    bool FormKeyDown(QKeyEvent* evento);
    bool Ocupado_ = false;
    bool FechaPendente_ = false;
    bool Fechado_ = false;
    std::function<void()> Esquece_;
};

// The base unit's own global reference (kept for forms opened as the base).
extern TFrmBasico* FrmBasico;

// The look every operator form shares: MS Sans Serif 8 points, a title bar
// whose only button is the close box.
void AparenciaDeFormulario(QDialog& form);

// A plain form (not derived from the form base): its operations, and no key
// rules of its own, so it ends only through its own buttons and the close
// box (Enter presses no default button, Esc does not close).
class TFrmSimples : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSimples(const TContextoForm& contexto, QWidget* pai = nullptr);

    const TContextoForm Contexto;
    // The form's operations: in this program, or in the attached service.
    const std::shared_ptr<const TOperacoesEstacao> OperacoesForm;
    const TOperacoesEstacao& Operacoes;

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    // A button's work; an error that escapes it goes to the application's
    // error box instead of crossing Qt's code.
    void Protege(const std::function<void()>& trabalho);
    // An information dialog with one OK button.
    void Informa(const QString& texto);
};
