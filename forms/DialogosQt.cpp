#include "DialogosQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QGuiApplication>
#include <cstdio>
#include <QMessageBox>

int TDialogosQt::LarguraParaTitulo(const QString& titulo)
{
    QFont fonte = QApplication::font();
    fonte.setBold(true);
    const QFontMetrics fm(fonte);
    // The title bar's icon and its three buttons are about a line high each.
    return fm.horizontalAdvance(titulo) + 5 * fm.height() + 16;
}

bool TDialogosQt::Mostra(TTipoDialogo tipo, const QString& titulo, const QString& texto, TBotoesDialogo botoes)
{
    const auto parando = [this] { return FimPedido && FimPedido(); };
    if (parando())
        return false;
    QMessageBox caixa(Pai);
    switch (tipo) {
    case TTipoDialogo::Informacao:
        caixa.setIcon(QMessageBox::Information);
        break;
    case TTipoDialogo::Confirmacao:
        caixa.setIcon(QMessageBox::Question);
        break;
    case TTipoDialogo::Erro:
        caixa.setIcon(QMessageBox::Critical);
        break;
    case TTipoDialogo::Aviso:
        caixa.setIcon(QMessageBox::Warning);
        break;
    }
    const QString t = titulo.isEmpty() ? TituloDialogo(tipo) : titulo;
    caixa.setWindowTitle(t);
    QString mostrado = texto;
    mostrado.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    caixa.setText(mostrado);
    // A short message makes a narrow box, and the window manager then cuts
    // the title ("Inf…ção"): the box is kept wide enough for its title and
    // the title bar's icon and buttons.
    if (auto* grade = qobject_cast<QGridLayout*>(caixa.layout())) {
        const int largura = LarguraParaTitulo(t);
        grade->addItem(new QSpacerItem(largura, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grade->rowCount(), 0, 1,
                       grade->columnCount());
    }
    // With no screen to show it on, the message still reaches whoever
    // watches the program's output.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        std::fprintf(stderr, "[%s] %s\n", qPrintable(t), qPrintable(mostrado));
    if (botoes == TBotoesDialogo::SimNao) {
        caixa.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        caixa.setDefaultButton(QMessageBox::Yes);
        caixa.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
        caixa.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
    } else {
        caixa.setStandardButtons(QMessageBox::Ok);
    }
    const int resposta = caixa.exec();
    return !parando() && resposta != QMessageBox::No;
}
