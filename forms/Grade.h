#pragma once
// The string grid of the operator forms: a table of texts whose header is
// the table's own header, so data row 0 is the first nozzle. Cells hold
// plain texts; hidden values live in hidden columns or item roles.
#include <QTableWidget>
#include <functional>

class QKeyEvent;

class TGrade : public QTableWidget {
    Q_OBJECT
public:
    TGrade(const QStringList& cabecalho, const QList<int>& larguras, QWidget* pai = nullptr);

    // Runs before the grid's own key handling; setting the event accepted
    // keeps the key from the grid.
    std::function<void(QKeyEvent*)> AoTeclar;

    QString Texto(int coluna, int linha) const;
    void DefineTexto(int coluna, int linha, const QString& texto);
    // Empties every cell and leaves the given number of rows.
    void Limpa(int linhas);
    // Writes an open cell editor into its cell and closes it, so the cell
    // holds what the operator typed before anybody reads it.
    void ConfirmaEdicao();
    // The numeric keypad's decimal key types `separador` in the cell editors,
    // whatever the keyboard layout puts on it.
    void DecimalDoTeclado(QChar separador);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
};

// The loading loop of the forms' CarregaBicos: the grid keeps one empty row
// when there are no `linhas`; otherwise one row each, every cell present,
// and `linha` fills row l.
void CarregaGrade(TGrade& grade, int linhas, const std::function<void(int l)>& linha);

// Plain forms (not derived from the form base) end only through their own
// buttons and the close box: Enter presses no default button and Esc does
// not close. True when the key was one of those and has been swallowed.
bool EngoleEnterEsc(QKeyEvent* evento);
