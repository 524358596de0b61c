// What the activity pane costs in resident memory as it fills: the real main
// window, minimised as the program runs it, gets N activity lines through
// the same call the storage uses, one per turn of the event loop as ticks
// deliver them; the resident size is read before and after.
//   medida-painel [N]      prints "linhas N kB D kB_por_1000 X"
#include "Formatos.h"
#include "MenuPrin.h"
#include "Relogio.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {
long RssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("VmRSS:"))
            return linha.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir pasta;
    if (!pasta.isValid() || n <= 0) {
        std::fprintf(stderr, "uso: medida-painel [N > 0]\n");
        return 2;
    }
    const TRelogio relogio;
    TAmbiente ambiente;
    ambiente.Formatos = TFormatos::Brasileiros();
    ambiente.Relogio = &relogio;
    ambiente.PastaPrograma = pasta.path();
    ambiente.PastaAtual = pasta.path();
    ambiente.UsaBandeja = false;
    TMenuPrin janela(ambiente);
    janela.MontaCabecalho();
    janela.showMinimized();

    // A few lines first, so that what the first line allocates once (fonts,
    // layout, the file's buffers) is not counted per line.
    auto linha = [&](int i) {
        janela.RegistraLog(QStringLiteral("08/12/2023"), QStringLiteral("14:05:33"), QStringLiteral("001"),
                           12.345 + i % 80, 72.82 + i % 500, 5.899, QString::number(i / 9999),
                           QString::number(i % 9999 + 1), QStringLiteral("010"));
        QCoreApplication::processEvents();
    };
    for (int i = 0; i < 50; ++i) linha(i);
    const long antes = RssKb();
    for (int i = 0; i < n; ++i) linha(i);
    const long depois = RssKb();
    std::printf("linhas %d kB %ld kB_por_1000 %.1f\n", n, depois - antes, (depois - antes) * 1000.0 / n);
    return 0;
}
