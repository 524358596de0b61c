// The program must find the maker's library beside itself by the ordinary
// search, as Windows finds a DLL beside the executable. This executable is
// linked the way the program is and sits beside a recording library under
// the maker's own file name.
#include "Erro.h"
#include "Torvadanix.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFileInfo>
#include <QLibrary>
#include <QString>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#endif

namespace {

#ifdef Q_OS_LINUX

QString PastaDoExecutavel()
{
    return QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).absolutePath();
}

TEST(ProcuraAoLado, ExecutavelTemRpathOrigin)
{
    // DT_RPATH, not DT_RUNPATH: only DT_RPATH also serves a dlopen made from
    // inside another library (Qt's), which is how the library gets loaded.
    const char* tabela = nullptr;
    QList<ElfW(Xword)> rpath, runpath;
    for (const ElfW(Dyn)* d = _DYNAMIC; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_STRTAB)
            tabela = reinterpret_cast<const char*>(d->d_un.d_ptr);
        if (d->d_tag == DT_RPATH)
            rpath.append(d->d_un.d_val);
        if (d->d_tag == DT_RUNPATH)
            runpath.append(d->d_un.d_val);
    }
    ASSERT_NE(tabela, nullptr);
    EXPECT_TRUE(runpath.isEmpty());
    ASSERT_EQ(rpath.size(), 1);
    EXPECT_EQ(QByteArray(tabela + rpath[0]), "$ORIGIN");
}

TEST(ProcuraAoLado, DriverCarregaABibliotecaAoLadoDoExecutavel)
{
    TTorvadanix driver(TFormatos::Brasileiros());  // file name only
    ASSERT_NO_THROW(driver.PCarregaDllConcentrador());

    // The same search again, to ask where the file came from.
    QLibrary biblioteca(TTorvadanix::NomeBibliotecaPadrao());
    ASSERT_TRUE(biblioteca.load()) << biblioteca.errorString().toStdString();
    auto zera = reinterpret_cast<void (*)()>(biblioteca.resolve("GravadorZera"));
    auto chamadas = reinterpret_cast<const char* (*)()>(biblioteca.resolve("GravadorChamadas"));
    ASSERT_NE(zera, nullptr) << "a library of that name was found, but not the one beside the executable";
    ASSERT_NE(chamadas, nullptr);
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(zera), &info), 0);
    EXPECT_EQ(QFileInfo(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath()).absolutePath(),
              PastaDoExecutavel());

    zera();
    EXPECT_TRUE(driver.InicializaSerial(4));
    EXPECT_STREQ(chamadas(), "InicializaSerial(4)\n");
}

#else

TEST(ProcuraAoLado, SoNoLinux)
{
    GTEST_SKIP() << "the system's own search finds a library beside the program";
}

#endif

}  // namespace
