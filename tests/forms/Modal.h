#pragma once
// Acting inside a modal display the code under test opens and waits on.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// The same, for a display that comes up later than the click that asks for
// it: a form attached to the service lets events run while its call waits
// for the reply, so the display is up only once the service has answered.
inline void DentroDoModalQuandoAbrir(std::function<void(QWidget*)> acao, int limiteMs = 30000)
{
    auto* t = new QTimer(qApp);
    auto desde = std::make_shared<QElapsedTimer>();
    desde->start();
    QObject::connect(t, &QTimer::timeout, qApp, [t, acao, desde, limiteMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && desde->elapsed() < limiteMs)
            return;
        t->stop();
        t->deleteLater();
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
    t->start(20);
}
