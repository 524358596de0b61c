// The one main of every test executable that needs Qt's application object:
// widget tests get a QApplication on the offscreen platform unless the
// caller asks for another; the widget-free ones (built with
// ZENTROQ_SEM_JANELAS) get a QCoreApplication, so a widget created by
// mistake fails instead of passing unseen.
#include <gtest/gtest.h>

#ifdef ZENTROQ_SEM_JANELAS
#include <QCoreApplication>
#else
#include <QApplication>
#endif

int main(int argc, char** argv)
{
#ifdef ZENTROQ_SEM_JANELAS
    QCoreApplication app(argc, argv);
#else
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window lives in the tray in the program; in a test nothing stays
    // shown, and closing the last window must not end the run.
    app.setQuitOnLastWindowClosed(false);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
