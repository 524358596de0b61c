#pragma once
// Block and release: every nozzle on the concentrator, the blocked ones
// marked as the concentrator reports them; one press sends a block to every
// marked nozzle and a release to every other. Nothing goes to the database.
#include "FrmBasico.h"

#include <QColor>
#include <QDialog>
#include <utility>

class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class TGrade;

class TFBloqDesbBico : public TFrmSimples {
    Q_OBJECT
public:
    explicit TFBloqDesbBico(const TContextoForm& contexto, QWidget* pai = nullptr);
    ~TFBloqDesbBico() override;

    // Loads the grid, reads the blocks and shows the form modally; returns
    // when the form closes. Errors before the display raise.
    void AbreTela();
    void CarregaBicos();
    void LeStatusBicos();
    // Toggles the mark of the current row (rows without a nozzle stay as
    // they are).
    void MarcaDesmarca();
    // Sends the marks and closes the form; the form closes even when a
    // command fails, and the failure raises.
    void BitBtn1Click();

    // What a row's nozzle receives on the button: a block (marked), a
    // release (unmarked), or nothing while it is possibly blocked (another
    // nozzle of its status position may be the blocked one) and the operator
    // has not decided.
    enum class TEstadoBico { Desmarcada, Marcada, TalvezBloqueada };

    // Grid rows are 0-based: row 0 is the first nozzle.
    TEstadoBico Estado(int linha) const;
    bool Marcada(int linha) const;
    // Background and text colour of a data cell, as it is painted.
    std::pair<QColor, QColor> CoresCelula(int coluna, int linha) const;

    TGrade* GridBombas = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    // Shown while some row is possibly blocked: what its colour means.
    QLabel* Legenda = nullptr;

    static const int PapelMarca;  // item role on column 0: "*" or empty
    static const QColor CorFundo;
    static const QColor CorCabecalho;
    static const QColor CorTalvez;

private:
    void GridBombasKeyDown(QKeyEvent* evento);
    void DefineEstado(int linha, TEstadoBico estado);
    void AtualizaLegenda();
    bool TemBico(int linha) const;
    // The nozzles as loaded, one per grid row.
    QList<TBico> Bicos_;
};

// The toolbar's "&Bloq./Desb. Bico": one form for one use, freed however it
// ends; errors while opening or sending raise after the form is gone.
void AbreBloqDesbBico(const TContextoForm& contexto, QWidget* pai = nullptr);
