// The window program itself, with no database it can open: a stop signal
// while its start-up waits to try again, or while it asks whether to try
// again, ends it at once with status 0 and says who asked. Only SIGKILL used
// to end it there: the wait was a plain sleep and the question waited for
// an answer that nobody at the screen would give.
#include "Lancador.h"
#include "ProgramaNaPasta.h"
#include "SinalProprio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/syscall.h>

#ifndef ZENTROQ_PROGRAMA
#error "ZENTROQ_PROGRAMA must name the program"
#endif

namespace {

// The system call the program's main thread is blocked in, -1 when it runs.
long ChamadaDoProcesso(qint64 pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
    std::string primeiro;
    if (!(f >> primeiro) || primeiro == "running")
        return -1;
    try {
        return std::stol(primeiro);
    } catch (const std::exception&) {
        return -1;
    }
}

bool EsperaEmPoll(qint64 pid)
{
    const long chamada = ChamadaDoProcesso(pid);
#ifdef SYS_poll
    if (chamada == SYS_poll)
        return true;
#endif
    return chamada == SYS_ppoll;
}

struct Caso {
    const char* Nome;
    // Where the start-up must stand when the signal is sent.
    bool PerguntaNaTela;
};

void PrintTo(const Caso& c, std::ostream* os)
{
    *os << c.Nome;
}

class ParadaJanela : public testing::TestWithParam<Caso> {};

TEST_P(ParadaJanela, SigtermEncerraComStatusZeroEDizQuemPediu)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString programa = CopiaProgramaComBiblioteca(pasta.path(), QStringLiteral(ZENTROQ_PROGRAMA));
    ASSERT_FALSE(programa.isEmpty());
    {
        QFile ini(pasta.filePath(QStringLiteral("caminho.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[DATABASEESTOQUE]\r\nCAMINHO=%1\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n")
                      .arg(pasta.filePath(QStringLiteral("nao-existe.fdb")))
                      .toUtf8());
    }

    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The real dialogs: a test double would answer the question itself.
    ambiente.remove(QStringLiteral("ZENTROQ_DIALOGOS"));
    ambiente.insert(QStringLiteral("ZENTROQ_PASTA_TRAVAS"), pasta.path());
    ambiente.remove(QStringLiteral("ZENTROQ_ALIASES"));
    p.setProcessEnvironment(ambiente);
    p.setWorkingDirectory(pasta.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, {});
    ASSERT_TRUE(p.waitForStarted(10000));

    // The offscreen box writes its text to the program's output as it opens.
    const QByteArray pergunta = QStringLiteral("Deseja tentar novamente?").toUtf8();
    QByteArray saida;
    const bool chegou = lancador::EsperaAte(lancador::LimiteComando, [&] {
        p.waitForReadyRead(50);
        saida += p.readAll();
        if (p.state() != QProcess::Running)
            return true;
        return GetParam().PerguntaNaTela ? saida.contains(pergunta) : EsperaEmPoll(p.processId());
    });
    ASSERT_TRUE(chegou) << saida.constData();
    ASSERT_EQ(p.state(), QProcess::Running) << saida.constData();
    if (!GetParam().PerguntaNaTela)
        ASSERT_FALSE(saida.contains(pergunta)) << "the wait was over before the signal";

    ASSERT_TRUE(SinalizaProprio(p, SIGTERM)) << "the program is not running";
    const pid_t pid = pid_t(p.processId());
    const bool terminou = p.waitForFinished(5000);
    EXPECT_TRUE(terminou) << (terminou ? std::string() : lancador::Pilhas(pid));
    if (!terminou) {
        p.kill();
        p.waitForFinished(5000);
    }
    saida += p.readAll();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << saida.constData();
    // Asked once only: the stop is not followed by another question.
    EXPECT_EQ(saida.count(pergunta), GetParam().PerguntaNaTela ? 1 : 0) << saida.constData();

    QFile log(pasta.filePath(QStringLiteral("LogErroConcentrador")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString linhas = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(
        linhas.contains(QStringLiteral("Parada pedida: SIGTERM enviado pelo processo %1 (usuário ").arg(::getpid())))
        << linhas.toStdString();
    EXPECT_FALSE(linhas.contains(QStringLiteral("Erro na inicialização"))) << linhas.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, ParadaJanela,
                         testing::Values(Caso{"na_espera_de_7_s", false},
                                         Caso{"com_a_pergunta_do_banco_na_tela", true}),
                         [](const testing::TestParamInfo<Caso>& i) { return std::string(i.param.Nome); });

}  // namespace
