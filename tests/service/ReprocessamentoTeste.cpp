// `zentroq --reprocessa-quarentena`, the real program: no window, no
// concentrator, its closing line and its exit statuses.
#include "BancoTeste.h"
#include "ConcentradorRoteiro.h"
#include "Diario.h"
#include "Quarentena.h"
#include "TravaDados.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Creates "programa", "atual" and "dados" in a new temporary folder. Each test makes its own
// database with CriaBanco, optionally with extra SQL applied on top of the demo content.
class Reprocessamento : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Caixa.isValid());
        for (const char* p : {"programa", "atual", "dados"}) QDir(Caixa.path()).mkpath(QString::fromLatin1(p));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZENTROQ_PROGRAMA), Pasta("programa/zentroq")));
        QFile::setPermissions(Pasta("programa/zentroq"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString Pasta(const QString& relativo) const { return QDir(Caixa.path()).filePath(relativo); }
    // The file is closed when f leaves scope. A failed open stops only this helper.
    void Grava(const QString& relativo, const QByteArray& conteudo)
    {
        QFile f(Pasta(relativo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    // Replaces any earlier database and points atual/caminho.ini at the new one, with user SYSDBA
    // and password masterkey.
    void CriaBanco(const QString& sql = QString())
    {
        Banco = std::make_unique<TBancoTeste>(TBancoTeste::Conteudo::Demo, sql);
        // The embedded engine keeps a file to the one process that opened it.
        Banco->Conexao().Fecha();
        Grava("atual/caminho.ini", "[DATABASEESTOQUE]\r\nCAMINHO=" + Banco->Caminho().toUtf8()
                                       + "\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n");
    }
    // The quarantine as the polling writes it.
    void Quarentena(const QList<TAbastecimento>& registros)
    {
        // The journal lives outside "dados". Only the quarantine file goes into the data folder
        // the program reads.
        TDiario diario(Pasta("diario-de-teste"));
        TQuarentena q(Pasta("dados/QuarentenaZentroq"));
        for (const TAbastecimento& r : registros) {
            diario.Registra(r);
            // The entry just registered is the last open one. Each record gets the same refusal
            // reason and a fixed time, 08/12/2023 14:06.
            q.Registra(diario.Abertas().last(), QStringLiteral("recusado pelo banco de dados: Bico 001 interditado"),
                       QDateTime(QDate(2023, 12, 8), QTime(14, 6, 0)));
        }
    }
    // Status follows the same rule as in the report tests: -1 on timeout, -2 on a crash, otherwise
    // the exit code.
    struct TExecucao {
        int Status = -1;
        QString Saida, Erro;
    };
    // modo defaults to reprocessing; passing --servico as modo starts the service against the same
    // folders.
    TExecucao Executa(const QStringList& extras = {}, const QString& modo = QStringLiteral("--reprocessa-quarentena"))
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ZENTROQ_PASTA_DADOS"})
            e.remove(QString::fromLatin1(v));
        e.insert(QStringLiteral("ZENTROQ_ALIASES"), Pasta("nenhum-aliases.conf"));
        // The lock folder is "dados" itself, so a TTravaDados held on that folder by this test
        // process collides with the program.
        e.insert(QStringLiteral("ZENTROQ_PASTA_TRAVAS"), Pasta("dados"));
        // Points the port at a path that no test creates.
        e.insert(QStringLiteral("TORVADANIX_COM1"), Pasta("nenhuma-porta"));
        // The service waits that long for a folder held by another program.
        e.insert(QStringLiteral("ZENTROQ_ESPERA_ENTREGA_S"), QStringLiteral("1"));
        // A sanitizer build's leak check in the program sees whole stacks:
        // Qt's libraries keep no frame pointers, and the D-Bus manager's one
        // thread is told apart only by its frames (scripts/lsan.supp).
        if (e.contains(QStringLiteral("ASAN_OPTIONS")))
            e.insert(QStringLiteral("ASAN_OPTIONS"),
                     e.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":fast_unwind_on_malloc=0"));
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(Pasta("atual"));
        QStringList args{modo};
        // "--pasta-dados dados" is added unless the case passes its own --pasta-dados.
        if (!extras.contains(QStringLiteral("--pasta-dados")))
            args << QStringLiteral("--pasta-dados") << Pasta("dados");
        p.start(Pasta("programa/zentroq"), args + extras);
        TExecucao r;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.Saida = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.Erro = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    // Date 08/12/2023 10:00:00, unit price 5.0, value litros × 5. For example, 12.5 litres gives
    // 62.50, as the expected error text shows.
    static TAbastecimento Registro(const QString& bico, qint32 id, double litros)
    {
        return TConcentradorRoteiro::Abastecimento(bico, QStringLiteral("08/12/2023"), QStringLiteral("10:00:00"),
                                                   litros, 5.0, litros * 5.0, id);
    }

    QTemporaryDir Caixa;
    std::unique_ptr<TBancoTeste> Banco;
};

// The trigger rejects every insert for CodBico '001'. The first run expects both records refused
// (status 1), the run after the trigger is dropped expects both written, and the third run expects
// an empty quarantine.
TEST_F(Reprocessamento, GravaUmaVezDepoisQueARegraSaiESegundaVezNada)
{
    CriaBanco(
        QStringLiteral("CREATE EXCEPTION E_BICO 'Bico 001 interditado';\n"
                       "SET TERM ^ ;\n"
                       "CREATE TRIGGER T_BICO FOR MvAbast BEFORE INSERT AS BEGIN\n"
                       "  IF (NEW.CodBico = '001') THEN EXCEPTION E_BICO;\n"
                       "END^\n"
                       "SET TERM ; ^\n"));
    Quarentena({Registro(QStringLiteral("04"), 1, 10.0), Registro(QStringLiteral("04"), 3, 12.5)});

    const TExecucao recusado = Executa();
    EXPECT_EQ(recusado.Status, 1) << recusado.Erro.toStdString();
    EXPECT_TRUE(recusado.Saida.startsWith(
        QStringLiteral("Quarentena reprocessada: 0 retomado(s), 0 gravado(s), 2 ainda em quarentena (")))
        << recusado.Saida.toStdString();
    // Only the closing line is printed on standard output; refusals go to standard error.
    EXPECT_EQ(recusado.Saida.count(QChar('\n')), 1);
    EXPECT_TRUE(
        recusado.Erro.contains(QStringLiteral("abastecimento ID 3, bico 04, 12.500 litros, valor 62.50 "
                                              "continua em quarentena. Motivo: recusado pelo banco de dados")))
        << recusado.Erro.toStdString();

    TBancoTeste::AplicaScript(Banco->Caminho(), QStringLiteral("DROP TRIGGER T_BICO;"));
    const TExecucao primeiro = Executa();
    EXPECT_EQ(primeiro.Status, 0) << primeiro.Erro.toStdString();
    EXPECT_TRUE(primeiro.Saida.startsWith(
        QStringLiteral("Quarentena reprocessada: 2 retomado(s), 2 gravado(s), 0 ainda em quarentena (")))
        << primeiro.Saida.toStdString();
    const TExecucao segundo = Executa();
    EXPECT_EQ(segundo.Status, 0) << segundo.Erro.toStdString();
    EXPECT_TRUE(segundo.Saida.startsWith(
        QStringLiteral("Quarentena reprocessada: 0 retomado(s), 0 gravado(s), 0 ainda em quarentena (")))
        << segundo.Saida.toStdString();

    // Two runs wrote IDs 1 and 3 only once between them: 2 rows, not 4.
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast where Id in (1, 3)")), 2);
    // The closing line is also appended to the error log in the data folder.
    QFile log(Pasta("dados/LogErroConcentrador"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Quarentena reprocessada: 2 retomado(s)")));
}

TEST_F(Reprocessamento, PastaDeDadosEmUsoRecusaNomeandoOProcesso)
{
    CriaBanco();
    Quarentena({Registro(QStringLiteral("04"), 1, 10.0)});
    // The lock is held by this test process, so the refusal must name getpid().
    TTravaDados outro;
    ASSERT_EQ(outro.Obtem(Pasta("dados")), TTravaDados::TResultado::Obtida);
    const TExecucao r = Executa();
    EXPECT_EQ(r.Status, 6);
    EXPECT_TRUE(r.Erro.contains(QStringLiteral("processo %1 (").arg(::getpid()))) << r.Erro.toStdString();
    EXPECT_TRUE(r.Saida.isEmpty());
    // The service on the same folder is refused as well, before any port is opened.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TORVADANIX_BIBLIOTECA), Pasta("programa/libTorvadanix.so")));
    // The service is refused with the same status 6, and it reports through the log in "dados"
    // rather than on standard error.
    const TExecucao servico = Executa({}, QStringLiteral("--servico"));
    EXPECT_EQ(servico.Status, 6);
    QFile log(Pasta("dados/LogErroConcentrador"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral(
                                  "Erro na inicialização: Outro programa Zentroq já está usando a pasta de dados %1, "
                                  "processo %2 (")
                                  .arg(Pasta("dados"))
                                  .arg(::getpid())));
    // Once the lock is released, the same reprocessing run gets through with status 0.
    outro.Libera();
    EXPECT_EQ(Executa().Status, 0);
}

TEST_F(Reprocessamento, ArgumentosEConfiguracaoComOsStatusDaTabela)
{
    struct Caso {
        const char* nome;
        int status;
        std::function<void()> prepara;
        QStringList argumentos;
        QString trecho;  // in standard error
    };
    // Bad arguments give 2 and a missing or wrong caminho.ini gives 3. A database that cannot be
    // connected to gives 1 here, not the report's 9.
    const Caso casos[] = {
        {"opcao_desconhecida", 2, [] {}, {QStringLiteral("--xyz")}, QStringLiteral("opção desconhecida: --xyz")},
        {"com_servico", 2, [] {}, {QStringLiteral("--servico")}, QStringLiteral("não pode ser usada com --servico")},
        {"pasta_de_dados_inexistente",
         2,
         [] {},
         {QStringLiteral("--pasta-dados"), QStringLiteral("/nao/existe")},
         QStringLiteral("a pasta \"/nao/existe\" não existe")},
        {"sem_caminho_ini_nem_alias", 3, [] {}, {}, QStringLiteral("Nenhum arquivo caminho.ini em ")},
        {"caminho_ini_sem_secao",
         3,
         [this] { Grava("atual/caminho.ini", "[BANCO]\r\nCAMINHO=/x.fdb\r\n"); },
         {},
         QStringLiteral("não tem a seção [DATABASEESTOQUE]")},
        {"banco_inexistente",
         1,
         [this] {
             // Only CAMINHO is given; the path does not exist, so connecting fails.
             Grava("atual/caminho.ini", "[DATABASEESTOQUE]\r\nCAMINHO=" + Pasta("nao-existe.fdb").toUtf8() + "\r\n");
         },
         {},
         QStringLiteral("Impossível conectar ao banco de dados: ")},
    };
    // One record is quarantined once, before every case, so each case runs with something to
    // reprocess.
    Quarentena({Registro(QStringLiteral("04"), 1, 10.0)});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(Pasta("atual/caminho.ini"));
        c.prepara();
        const TExecucao r = Executa(c.argumentos);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_TRUE(r.Erro.contains(c.trecho)) << r.Erro.toStdString();
    }
    // Nothing was tried: the quarantine is as it was.
    TQuarentena q(Pasta("dados/QuarentenaZentroq"));
    // None of the cases touched the quarantine: its single line is still there.
    EXPECT_EQ(q.Linhas().size(), 1);
}

}  // namespace
