#pragma once
// Acting inside a modal display the code under test opens and waits on.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Runs `acao` once the next modal display is up. A display the action left
// open is closed (and the test fails), so a broken test cannot hang the run.
inline void DentroDoModal(std::function<void(QWidget*)> acao)
{
    QTimer::singleShot(0, qApp, [acao] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no modal display came up";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
        acao(modal);
        if (QApplication::activeModalWidget() == modal) {
            ADD_FAILURE() << "the test left the modal display open";
            modal->close();
        }
    });
}
