#pragma once
// A shown, active window holding the field under test and a second field to
// take the focus to, with the field's beeps counted.
#include "NumEdit.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

class Bancada : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&Janela);
        Campo = new TNumEdit(TSeparadoresNumero::Brasileiros(), &Janela);
        Outro = new QLineEdit(&Janela);
        layout->addWidget(Campo);
        layout->addWidget(Outro);
        Campo->Bipe = [this] { ++Bipes; };
        Janela.resize(240, 90);
        // The field would enter editing as the window's first focus.
        Outro->setFocus();
        Janela.show();
        Janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Janela));
    }

    // Gives the field the focus the way the Tab key does.
    void Entra()
    {
        Campo->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(Campo->hasFocus());
    }

    QWidget Janela;
    TNumEdit* Campo = nullptr;
    QLineEdit* Outro = nullptr;
    int Bipes = 0;
};

// Text with the caret written as "|" or a selection written as "[...]".
inline void Prepara(QLineEdit* campo, const QString& marcado)
{
    QString texto = marcado;
    const auto barra = texto.indexOf(QLatin1Char('|'));
    if (barra >= 0) {
        texto.remove(barra, 1);
        campo->setText(texto);
        campo->setCursorPosition(int(barra));
        return;
    }
    const auto abre = texto.indexOf(QLatin1Char('['));
    const auto fecha = texto.indexOf(QLatin1Char(']'));
    texto.remove(fecha, 1);
    texto.remove(abre, 1);
    campo->setText(texto);
    campo->setSelection(int(abre), int(fecha - abre - 1));
}

inline QString Marca(const QLineEdit* campo)
{
    QString texto = campo->text();
    if (campo->hasSelectedText()) {
        const int inicio = campo->selectionStart();
        texto.insert(inicio + campo->selectedText().length(), QLatin1Char(']'));
        texto.insert(inicio, QLatin1Char('['));
    } else {
        texto.insert(campo->cursorPosition(), QLatin1Char('|'));
    }
    return texto;
}
