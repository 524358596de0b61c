// Who asked for a stop, read from a process table the test lays out itself
// (the same files /proc holds), and once from the real one.
#include "PedidoParada.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <fstream>
#include <pwd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// A uid no machine's user list is expected to hold.
constexpr unsigned UidSemNome = 3999999;

// Each test gets a fresh temporary directory that stands in for /proc; Raiz is the root that
// Processo writes under and that the description is read from.
class PedidoParada : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Proc.isValid());
        // Raiz starts at the directory itself; NomeiaQuemPediu moves it to a subdirectory for each
        // case.
        Raiz = Proc.path();
    }

    // One process's entry: its status (state, parent, real uid) and its
    // command line, arguments separated by NULs as the kernel keeps them.
    void Processo(int pid, char estado, int pai, unsigned uid, const QByteArray& linhaComando,
                  const char* nome = "kill")
    {
        // The entry goes under whatever root is current, so a case's setup writes into that case's
        // own table.
        const QString pasta = Raiz + QStringLiteral("/%1").arg(pid);
        ASSERT_TRUE(QDir().mkpath(pasta));
        QFile status(pasta + QStringLiteral("/status"));
        ASSERT_TRUE(status.open(QIODevice::WriteOnly));
        // Pid and Tgid both take the pid, and the uid fills all four Uid fields; only the state
        // letter varies, the word after it is fixed.
        status.write(QStringLiteral("Name:\t%1\nUmask:\t0022\nState:\t%2 (x)\nTgid:\t%3\nPid:\t%3\nPPid:\t%4\n"
                                    "TracerPid:\t0\nUid:\t%5\t%5\t%5\t%5\nGid:\t0\t0\t0\t0\n")
                         .arg(QString::fromLatin1(nome), QString(QChar::fromLatin1(estado)), QString::number(pid),
                              QString::number(pai), QString::number(uid))
                         .toUtf8());
        QFile cmdline(pasta + QStringLiteral("/cmdline"));
        ASSERT_TRUE(cmdline.open(QIODevice::WriteOnly));
        // Written exactly as given: an empty array leaves cmdline empty, as the kernel shows it
        // for a zombie or a kernel thread.
        cmdline.write(linhaComando);
    }

    static signalfd_siginfo Sinal(unsigned sinal, unsigned pid, unsigned uid)
    {
        // Every field but the three set here stays zero; pid 0 with uid 0 is how the first case
        // stands for a signal the kernel itself sent.
        signalfd_siginfo s{};
        s.ssi_signo = sinal;
        s.ssi_pid = pid;
        s.ssi_uid = uid;
        return s;
    }

    QTemporaryDir Proc;
    QString Raiz;
};

TEST_F(PedidoParada, NomeiaQuemPediu)
{
    // Explicit lengths, because the literals hold NULs and would otherwise end at the first one:
    // 10 for "/bin/kill", 6 for "-TERM" and 5 for "5678", 21 bytes in all; the octal \000 keeps
    // 5678 out of the escape.
    const QByteArray kill("/bin/kill\0-TERM\0005678\0", 21);
    const QByteArray bash("-bash\0", 6);
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        signalfd_siginfo sinal;
        QString esperado;
    };
    const Caso casos[] = {
        {"ctrl_c_no_terminal", [] {}, Sinal(SIGINT, 0, 0),
         QStringLiteral("Parada pedida: SIGINT enviado pelo núcleo do sistema (Ctrl+C no terminal)")},
        {"remetente_rodando", [&] { Processo(1234, 'S', 900, 0, kill); }, Sinal(SIGTERM, 1234, 0),
         QStringLiteral("Parada pedida: SIGTERM enviado pelo processo 1234 (usuário root): /bin/kill -TERM 5678")},
        {"remetente_encerrado_nomeado_pelo_pai",
         [&] {
             // A zombie sender with an empty command line, whose parent is still running: the
             // expected text names the parent's command line instead.
             Processo(1234, 'Z', 900, 0, QByteArray());
             Processo(900, 'S', 1, 0, bash, "bash");
         },
         Sinal(SIGTERM, 1234, 0),
         QStringLiteral("Parada pedida: SIGTERM enviado pelo processo 1234 (usuário root), que já terminou; "
                        "iniciado pelo processo 900: -bash")},
        {"remetente_e_pai_encerrados", [&] { Processo(1234, 'Z', 900, 0, QByteArray()); }, Sinal(SIGTERM, 1234, 0),
         QStringLiteral("Parada pedida: SIGTERM enviado pelo processo 1234 (usuário root), que já terminou "
                        "(linha de comando desconhecida)")},
        {"remetente_sumiu", [] {}, Sinal(SIGTERM, 1234, UidSemNome),
         QStringLiteral("Parada pedida: SIGTERM enviado pelo processo 1234 (usuário %1), que já terminou "
                        "(linha de comando desconhecida)")
             .arg(UidSemNome)},
        // The PID was taken by another user's process since: not the sender.
        {"pid_reaproveitado_por_outro_usuario",
         [&] {
             // The entry exists and runs, but its uid differs from the signal's uid 0, so the
             // expected text treats the sender as gone and shows no command line.
             Processo(1234, 'S', 1, UidSemNome,
                      QByteArray("sleep\0"
                                 "99\0",
                                 9));
         },
         Sinal(SIGTERM, 1234, 0),
         QStringLiteral("Parada pedida: SIGTERM enviado pelo processo 1234 (usuário root), que já terminou "
                        "(linha de comando desconhecida)")},
        {"processo_do_nucleo_sem_linha_de_comando", [&] { Processo(2, 'S', 0, 0, QByteArray(), "kthreadd"); },
         Sinal(SIGHUP, 2, 0),
         QStringLiteral("Parada pedida: SIGHUP enviado pelo processo 2 (usuário root): [kthreadd]")},
        // A line break in an argument must not forge a second log line.
        {"linha_de_comando_com_quebra_de_linha",
         [&] { Processo(1234, 'R', 1, 0, QByteArray("sh\0-c\0x\r\n10/12/2026 Falsa linha\0", 32)); },
         Sinal(SIGTERM, 1234, 0),
         QStringLiteral("Parada pedida: SIGTERM enviado pelo processo 1234 (usuário root): sh -c x??10/12/2026 "
                        "Falsa linha")},
    };
    // Cases run in order in one fixture, each in its own subdirectory, so that entries from one
    // case never answer for another.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Raiz must be set before prepara runs, because the setup lambdas call Processo, which
        // writes under Raiz.
        Raiz = Proc.filePath(QString::fromLatin1(c.nome));
        ASSERT_TRUE(QDir().mkpath(Raiz));
        c.prepara();
        EXPECT_EQ(DescrevePedidoParada(c.sinal, Raiz), c.esperado);
    }
}

TEST_F(PedidoParada, LinhaDeComandoEnormeFicaCurta)
{
    // "perl" and "-e" followed by 100000 x's; the expected line keeps its start, stays under 500
    // characters and ends in an ellipsis.
    Processo(1234, 'S', 1, 0, QByteArray("perl\0-e\0", 8) + QByteArray(100000, 'x'));
    const QString linha = DescrevePedidoParada(Sinal(SIGTERM, 1234, 0), Proc.path());
    EXPECT_TRUE(linha.startsWith(
        QStringLiteral("Parada pedida: SIGTERM enviado pelo processo 1234 (usuário root): perl -e xxxxxxxxxx")));
    EXPECT_LT(linha.size(), 500);
    EXPECT_TRUE(linha.endsWith(QStringLiteral("x…")));
}

// The real process table: this test process as its own sender.
TEST_F(PedidoParada, NoProcDeVerdadeLeAPropriaLinhaDeComando)
{
    // Reads this process's first argument, up to the first NUL.
    std::ifstream f("/proc/self/cmdline");
    std::string primeiro;
    std::getline(f, primeiro, '\0');
    // The user name of the real uid; the expected text needs it, so the test stops when there is
    // none.
    const passwd* eu = ::getpwuid(::getuid());
    ASSERT_NE(eu, nullptr);
    // Called without a root; since this process is still running, the line must name its own pid,
    // user and first argument, with any further arguments after them.
    const QString linha = DescrevePedidoParada(Sinal(SIGTERM, unsigned(::getpid()), unsigned(::getuid())));
    EXPECT_TRUE(linha.startsWith(QStringLiteral("Parada pedida: SIGTERM enviado pelo processo %1 (usuário %2): %3")
                                     .arg(::getpid())
                                     .arg(QString::fromUtf8(eu->pw_name), QString::fromStdString(primeiro))))
        << linha.toStdString();
}

}  // namespace
