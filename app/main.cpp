// The station's resident program: one window, minimised to the tray, that
// polls the concentrator once a second and stores every fueling.
#include "Alias.h"
#include "Aplicacao.h"
#include "Dialogos.h"
#include "Formatos.h"
#include "MenuPrin.h"
#include "Relogio.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QThread>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int SinalFd[2] = {-1, -1};

void AoSinal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(SinalFd[0], &c, 1);
}

// A desktop logout or a service stop ends the program the way "&Sair" does,
// so the serial port is closed cleanly.
void InstalaSinais(TMenuPrin& janela)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SinalFd) != 0) return;
    auto* aviso = new QSocketNotifier(SinalFd[1], QSocketNotifier::Read, &janela);
    QObject::connect(aviso, &QSocketNotifier::activated, &janela, [&janela, aviso] {
        aviso->setEnabled(false);
        char c;
        [[maybe_unused]] auto n = ::read(SinalFd[1], &c, 1);
        // A modal dialog waiting for an answer nobody will give must not
        // keep the program from ending: each one is closed as if cancelled.
        for (int i = 0; i < 16 && QApplication::activeModalWidget(); ++i)
            QApplication::activeModalWidget()->close();
        janela.close();
    });
    struct sigaction sa {};
    sa.sa_handler = AoSinal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

QString ArquivoAliases()
{
    const QString env = qEnvironmentVariable("ZENTROQ_ALIASES");
    return env.isEmpty() ? QStringLiteral("/etc/zentroq/aliases.conf") : env;
}
}  // namespace

int main(int argc, char** argv)
{
    TAplicacao app(argc, argv);
    // The window lives in the tray: hiding it must not end the program.
    app.setQuitOnLastWindowClosed(false);

    TDialogosQt dialogos;
    app.Dialogos = &dialogos;
    const TRelogio relogio;
    const TArmazemAliasArquivo aliases(ArquivoAliases());

    TAmbiente ambiente;
    ambiente.Formatos = TFormatos::DoSistema();
    ambiente.Relogio = &relogio;
    ambiente.Dialogos = &dialogos;
    ambiente.PastaPrograma = QCoreApplication::applicationDirPath();
    ambiente.PastaAtual = QDir::currentPath();
    ambiente.Aliases = &aliases;
    ambiente.Espera = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    ambiente.UsaBandeja = QSystemTrayIcon::isSystemTrayAvailable();

    TMenuPrin janela(ambiente);
    dialogos.Pai = &janela;
    InstalaSinais(janela);

    janela.FormCreate();
    if (janela.FimSolicitado()) {
        // Let the posted close request run the close handler before leaving.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        return 1;
    }
    // Starts minimised: in the tray only, or on the task bar without a tray.
    if (!ambiente.UsaBandeja) janela.showMinimized();
    return app.exec();
}
