// The program itself, against a database server that another program shares:
// while that program holds a nozzle row locked, every status pass waits for
// it at most the lock wait, so a stop request is still honoured within that
// wait and a second.
#include "Conexao.h"
#include "Consulta.h"
#include "Emulador.h"
#include "Erro.h"
#include "ProgramaNaPasta.h"
#include "Servidor.h"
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

#ifndef ZENTROQ_PROGRAMA
#error "ZENTROQ_PROGRAMA must name the program"
#endif

namespace {

TEST(ParadaComBloqueio, SigtermDuranteUmBloqueioEncerraDentroDaEsperaMaisUmSegundo)
{
    QString arquivo;
    QString erroServidor;
    std::unique_ptr<TServidorBanco> servidor =
        TServidorBanco::ComBancoDemo(QStringLiteral("bralvex.fdb"), arquivo, erroServidor);
    ASSERT_TRUE(servidor) << "Servidor de banco de dados indisponível: " << erroServidor.toStdString();
    // Position 1 (nozzles 001 and 009) reports a letter the table does not
    // hold, so every pass must write nozzle 001's row.
    TEmulador emulador(TEmulador::CenarioDemo());
    ASSERT_TRUE(emulador.Comanda(QStringLiteral("status 1 P")));

    // The program in a folder of its own, the maker's library beside it.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString programa = CopiaProgramaComBiblioteca(pasta.path(), QStringLiteral(ZENTROQ_PROGRAMA));
    ASSERT_FALSE(programa.isEmpty());
    ASSERT_TRUE(GravaArquivo(pasta.filePath(QStringLiteral("caminho.ini")), servidor->CaminhoIni(arquivo)));

    TConexao outro;
    outro.Params.Define(QStringLiteral("DataBase"), servidor->Endereco(arquivo));
    outro.Params.Define(QStringLiteral("User_Name"), TServidorBanco::Usuario());
    outro.Params.Define(QStringLiteral("Password"), servidor->Senha());
    outro.Inicia();
    TConsulta prende;
    prende.DefineConexao(&outro);
    prende.DefineSql(QStringLiteral("update Bombas set PrecoVenda = 9 where CodBico = '001'"));
    ASSERT_EQ(prende.Executa(), 1);

    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("ZENTROQ_POLLING_MS"), QStringLiteral("100"));
    ambiente.insert(QStringLiteral("ZENTROQ_DIALOGOS"), pasta.filePath(QStringLiteral("dialogos")));
    // Port 1 here is this test's own emulator: its own lock folder too.
    ambiente.insert(QStringLiteral("ZENTROQ_PASTA_TRAVAS"), pasta.path());
    ambiente.remove(QStringLiteral("ZENTROQ_ALIASES"));
    p.setProcessEnvironment(ambiente);
    p.setWorkingDirectory(pasta.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Running, and into the waits: the first pass has met the lock and its
    // error line is written.
    const QString erros = pasta.filePath(QStringLiteral("LogErroConcentrador"));
    QElapsedTimer espera;
    espera.start();
    while (espera.elapsed() < 30000 && p.state() == QProcess::Running) {
        QFile f(erros);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("status do bico 01"))
            break;
        QThread::msleep(100);
    }
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAll().constData();
    ASSERT_LT(espera.elapsed(), 30000) << "no status pass met the lock";

    QElapsedTimer parada;
    parada.start();
    ASSERT_TRUE(SinalizaProprio(p, SIGTERM)) << "the program is not running";
    const pid_t pid = pid_t(p.processId());
    const bool terminou = p.waitForFinished((TConexao::EsperaBloqueioPadraoS + 5) * 1000);
    // A program that does not end shows where it stands before it is killed.
    EXPECT_TRUE(terminou) << (terminou ? std::string() : lancador::Pilhas(pid));
    if (!terminou)
        p.kill();
    EXPECT_LT(parada.elapsed(), (TConexao::EsperaBloqueioPadraoS + 1) * 1000 + 500);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    p.waitForFinished(5000);
    // The window says who asked it to stop: this test process.
    QFile log(erros);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(log.readAll())
            .contains(QStringLiteral("Parada pedida: SIGTERM enviado pelo processo %1 (usuário ").arg(::getpid())));
    outro.Cancela();
}

}  // namespace
