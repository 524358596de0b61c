// The texts Qt draws itself must be in the operator's language too.
#include "Aplicacao.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(Aplicacao, TextosDoQtEmPortugues)
{
    QTranslator traducao;
    // Qt's Portuguese catalogue must be found and installed on the application object; without it
    // the checks below would see Qt's English texts.
    ASSERT_TRUE(InstalaTraducoesQt(*QCoreApplication::instance(), traducao))
        << "qtbase_pt_BR.qm não encontrado: falta o pacote qt6-translations-l10n";

    QDialogButtonBox botoes(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    EXPECT_EQ(botoes.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Sim"));
    EXPECT_EQ(botoes.button(QDialogButtonBox::No)->text(), QStringLiteral("&Não"));

    QLineEdit campo(QStringLiteral("texto"));
    // createStandardContextMenu hands the menu to the caller, so the unique_ptr deletes it.
    const std::unique_ptr<QMenu> menu(campo.createStandardContextMenu());
    QStringList textos;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            textos << a->text().section(QChar('\t'), 0, 0);
    EXPECT_TRUE(textos.contains(QStringLiteral("&Copiar"))) << textos.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("C&olar"))) << textos.join(QStringLiteral(", ")).toStdString();
    // Removed so that later tests in the same executable see Qt's texts untranslated.
    QCoreApplication::removeTranslator(&traducao);
}

}  // namespace
