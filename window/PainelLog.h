#pragma once
// The on-screen activity log. A resident program keeps every line of its run
// here for months, so the pane holds its lines as one run of UTF-8 bytes with
// an offset per line (about 85 bytes for an 81-character line) instead of a
// text document with its layout per line, and paints only the lines in view.
// It reads as a plain read-only text pane: monospace, the newest line kept in
// view while the view is at the end, lines selectable with the mouse or the
// keyboard and copied with Ctrl+C or the context menu.
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>

class QMenu;

class TPainelLog : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TPainelLog(QWidget* pai = nullptr);

    // One line at the end; a line break inside it starts further lines.
    void AcrescentaLinha(const QString& linha);
    // Replaces every line by the lines of `texto` (separated by "\n").
    void DefineTexto(const QString& texto);
    void Limpa();

    int Linhas() const { return int(Inicios_.size()); }
    QString Linha(int i) const;
    // Every line, joined by "\n".
    QString Texto() const;

    // Whether the last line is in view (the pane then follows new lines).
    bool NoFim() const;
    void VaiParaOFim();

    // Selection, in whole characters; empty when nothing is selected.
    QString TextoSelecionado() const;
    void SelecionaTudo();
    void Copia() const;

    // Bytes held for the lines, for the footprint figures.
    qsizetype BytesDasLinhas() const { return Dados_.capacity() + Inicios_.capacity() * qsizetype(sizeof(qint32)); }

signals:
    // After every change of the lines (the status bar shows their count).
    void Alterado();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    struct TPosicao {
        int Linha = 0;
        int Coluna = 0;
        bool operator<(const TPosicao& o) const { return Linha < o.Linha || (Linha == o.Linha && Coluna < o.Coluna); }
        bool operator==(const TPosicao& o) const { return Linha == o.Linha && Coluna == o.Coluna; }
    };

    void Acrescenta(const QByteArray& utf8);
    void AtualizaBarras();
    void AgendaBarras();
    // Moves the view so that line `topo` is the first one shown.
    void RolaPara(int topo);
    void Desloca(int topo);
    int MaximoTopo() const;
    int AlturaLinha() const;
    int LarguraCaractere() const;
    int LinhasVisiveis() const;
    TPosicao PosicaoEm(const QPoint& p) const;
    bool TemSelecao() const { return !(Ancora_ == Cursor_); }

    QByteArray Dados_;       // every line's bytes, one after another
    QList<qint32> Inicios_;  // where each line starts in Dados_
    int MaiorLinha_ = 0;     // characters of the longest line, for the horizontal bar
    int Topo_ = 0;           // the first line in view
    // The view stays at the end as lines come and as the pane changes size,
    // until the operator scrolls away from the end.
    bool Seguindo_ = true;
    // The scroll bars follow the lines a moment later: a scroll bar repaints
    // whole with every change of its range, which cost more than the line.
    QTimer Barras_;
    TPosicao Ancora_;
    TPosicao Cursor_;
};
