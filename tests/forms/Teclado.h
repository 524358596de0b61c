#pragma once
// Keys as the operator presses them: always to whatever has the focus, so a
// test goes where the keyboard really goes (a cell editor, a combo's list).
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

inline void MostraAtiva(QWidget* janela)
{
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
}

inline void Tecla(int tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier)
{
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr) << "nothing has the keyboard focus";
    QTest::keyClick(foco, Qt::Key(tecla), modificadores);
}

inline void Digita(const QString& texto)
{
    for (QChar c : texto) {
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        QTest::keyClicks(foco, QString(c));
    }
}

// Lets a form that closed itself be destroyed.
inline void LiberaFechados()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
