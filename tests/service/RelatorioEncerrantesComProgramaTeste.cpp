// The totalizer break from end to end: the emulator's totalizer jumps
// between two fuelings of a nozzle, the real program (on a database that a
// server shares) names the break in its error log as it stores the sale, and
// the report, run while that program still runs, names the same break.
#include "Emulador.h"
#include "ProgramaNaPasta.h"
#include "Servidor.h"
#include "SinalProprio.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

#ifndef ZENTROQ_PROGRAMA
#error "ZENTROQ_PROGRAMA must name the program"
#endif

namespace {

QStringList Linhas(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

TEST(RelatorioEncerrantesComPrograma, QuebraNoLogDoProgramaENoRelatorioComOProgramaRodando)
{
    QString arquivo;
    QString erroServidor;
    const std::unique_ptr<TServidorBanco> servidor =
        TServidorBanco::ComBancoDemo(QStringLiteral("bralvex.fdb"), arquivo, erroServidor);
    ASSERT_TRUE(servidor) << "Servidor de banco de dados indisponível: " << erroServidor.toStdString();
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Rodando()) << emulador.Erro().toStdString();

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString programa = CopiaProgramaComBiblioteca(pasta.path(), QStringLiteral(ZENTROQ_PROGRAMA));
    ASSERT_FALSE(programa.isEmpty());
    ASSERT_TRUE(GravaArquivo(pasta.filePath(QStringLiteral("caminho.ini")), servidor->CaminhoIni(arquivo)));

    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));
    ambiente.insert(QStringLiteral("ZENTROQ_POLLING_MS"), QStringLiteral("100"));
    ambiente.insert(QStringLiteral("ZENTROQ_DIALOGOS"), pasta.filePath(QStringLiteral("dialogos")));
    // Port 1 here is this test's own emulator: its own lock folder too.
    ambiente.insert(QStringLiteral("ZENTROQ_PASTA_TRAVAS"), pasta.path());
    ambiente.remove(QStringLiteral("ZENTROQ_ALIASES"));
    ambiente.remove(QStringLiteral("ZENTROQ_PASTA_DADOS"));
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.setWorkingDirectory(pasta.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, {});
    ASSERT_TRUE(p.waitForStarted(10000));

    // Nozzle 007 (0A) starts at 210550: 20 litres make it 210570, then its
    // totalizer jumps to 210600 before 10 litres more.
    ASSERT_TRUE(
        emulador.Comanda(QStringLiteral("abastece bico=0A litros=20\n"
                                        "encerrante 0A 210600\n"
                                        "abastece bico=0A litros=10")))
        << emulador.Erro().toStdString();
    const QString erros = pasta.filePath(QStringLiteral("LogErroConcentrador"));
    QString quebra;
    QElapsedTimer espera;
    espera.start();
    while (quebra.isEmpty() && espera.elapsed() < 30000 && p.state() == QProcess::Running) {
        for (const QString& l : Linhas(erros))
            if (l.contains(QStringLiteral("encerrante não confere")))
                quebra = l;
        QThread::msleep(100);
    }
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAll().constData();
    ASSERT_FALSE(quebra.isEmpty()) << Linhas(erros).join(QChar('\n')).toStdString();
    EXPECT_TRUE(quebra.contains(QStringLiteral("Bico 007: encerrante não confere entre o ID 1 de ")))
        << quebra.toStdString();
    EXPECT_TRUE(quebra.endsWith(
        QStringLiteral("esperado 210570,000, recebido 210600,000; 30,000 litros saíram da bomba sem venda gravada")))
        << quebra.toStdString();

    // The report beside the running program, through the same settings.
    QProcess relatorio;
    relatorio.setProcessEnvironment(ambiente);
    relatorio.setWorkingDirectory(pasta.path());
    relatorio.start(programa, {QStringLiteral("--confere-encerrantes")});
    ASSERT_TRUE(relatorio.waitForFinished(30000));
    const QStringList saida =
        QString::fromUtf8(relatorio.readAllStandardOutput()).split(QChar('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(relatorio.exitCode(), 1) << relatorio.readAllStandardError().constData();
    // The error log's line after its date and time, word for word.
    EXPECT_TRUE(saida.contains(quebra.mid(quebra.indexOf(QStringLiteral("Bico 007")))))
        << saida.join(QChar('\n')).toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral(
        "Bico 007: 2 vendas, 1 quebras; 30,000 litros sem venda gravada, 0,000 litros gravados não entregues")))
        << saida.join(QChar('\n')).toStdString();

    ASSERT_TRUE(SinalizaProprio(p, SIGTERM)) << "the program is not running";
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().constData();
}

}  // namespace
