// `zentroq --confere-encerrantes`, the real program: its lines and a
// report's exit statuses, a database that cannot be read told apart from
// breaks found.
#include "BancoTeste.h"
#include "ProgramaNaPasta.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// Nozzle 001: ID 2 missing between ID 1 and ID 3 on the 12th. Nozzle 002:
// continuous on the 13th.
const char* const Vendas =
    "insert into MvAbast (Data, Hora, CodBico, Id, Sequencia, Litragem, EncerranteFinal) "
    "values ('2026-12-12', '10:00:00', '001', 1, 0, 10, 1010);\n"
    "insert into MvAbast (Data, Hora, CodBico, Id, Sequencia, Litragem, EncerranteFinal) "
    "values ('2026-12-12', '10:20:00', '001', 3, 0, 10, 1035);\n"
    "insert into MvAbast (Data, Hora, CodBico, Id, Sequencia, Litragem, EncerranteFinal) "
    "values ('2026-12-13', '09:00:00', '002', 4, 0, 20, 520);\n"
    "insert into MvAbast (Data, Hora, CodBico, Id, Sequencia, Litragem, EncerranteFinal) "
    "values ('2026-12-13', '09:10:00', '002', 5, 0, 5, 525);\n";

// Each test gets a new temporary folder holding "programa" (a copy of the executable) and "atual"
// (its working folder, where caminho.ini is written). It also gets a demo database seeded with
// Vendas. That database is closed in SetUp so that the started program can open the file itself.
class RelatorioEncerrantes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Caixa.isValid());
        // "atual" starts empty, so a case that writes no caminho.ini reaches the program's "no
        // caminho.ini" path.
        for (const char* p : {"programa", "atual"}) QDir(Caixa.path()).mkpath(QString::fromLatin1(p));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZENTROQ_PROGRAMA), Pasta("programa/zentroq")));
        // Read, write and execute for the owner only, so the copied file can be started by
        // QProcess.
        QFile::setPermissions(Pasta("programa/zentroq"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Seeds nozzle 001 with IDs 1 and 3 (ID 2 absent) on 12/12/2026, and nozzle 002 with IDs 4
        // and 5 on 13/12/2026.
        Banco = std::make_unique<TBancoTeste>(TBancoTeste::Conteudo::Demo, QString::fromLatin1(Vendas));
        // The embedded engine keeps a file to the one process that opened it.
        Banco->Conexao().Fecha();
    }

    QString Pasta(const QString& relativo) const { return QDir(Caixa.path()).filePath(relativo); }
    // Writes atual/caminho.ini with CRLF lines: section [DATABASEESTOQUE], then CAMINHO,
    // USUARIO=SYSDBA and SENHA. A failed ASSERT here only leaves this helper; the calling test
    // goes on.
    void CaminhoIni(const QByteArray& caminho, const QByteArray& senha = "masterkey")
    {
        ASSERT_TRUE(GravaArquivo(Pasta("atual/caminho.ini"), "[DATABASEESTOQUE]\r\nCAMINHO=" + caminho
                                                                 + "\r\nUSUARIO=SYSDBA\r\nSENHA=" + senha + "\r\n"));
    }
    // Status is -1 when the program did not finish within 30 s, -2 when it ended by a crash, and
    // otherwise its exit code.
    struct TExecucao {
        int Status = -1;
        QStringList Linhas;  // standard output
        QString Erro;
    };
    // Runs the copied program with --confere-encerrantes first, followed by the extras. It waits
    // up to 30 s and keeps standard output split into lines, plus standard error as one text.
    TExecucao Executa(const QStringList& extras)
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Drops the display variables and any inherited data folder, so the run depends only on
        // what this fixture sets.
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ZENTROQ_PASTA_DADOS"})
            e.remove(QString::fromLatin1(v));
        // Names a file that no test creates, so no alias file can supply a database when
        // caminho.ini is missing.
        e.insert(QStringLiteral("ZENTROQ_ALIASES"), Pasta("nenhum-aliases.conf"));
        e.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(Pasta("atual"));
        p.start(Pasta("programa/zentroq"), QStringList{QStringLiteral("--confere-encerrantes")} + extras);
        TExecucao r;
        // On timeout the process is killed and reaped for up to 5 s, and the result keeps Status
        // -1 with no output.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        // SkipEmptyParts drops the empty piece after the final newline, so Linhas can be compared
        // exactly with a list of lines.
        r.Linhas = QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\n'), Qt::SkipEmptyParts);
        r.Erro = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QTemporaryDir Caixa;
    std::unique_ptr<TBancoTeste> Banco;
};

// Worked numbers for nozzle 001: ID 1 ends at 1010, and ID 3 sold 10 litres ending at 1035, so it
// began at 1025. That gives expected 1010, received 1025, and 15 litres without a sale. Nozzle
// 002: ID 4 ends at 520, and ID 5 (5 litres, ending at 525) began at 520, so it is continuous.
TEST_F(RelatorioEncerrantes, UmaLinhaPorQuebraETotalPorBico)
{
    CaminhoIni(Banco->Caminho().toUtf8());
    const TExecucao r = Executa({});
    // Status 1 is the report's "breaks found" result; periodo_sem_quebra shows 0 for none.
    EXPECT_EQ(r.Status, 1) << r.Erro.toStdString();
    EXPECT_EQ(r.Linhas,
              (QStringList{
                  QStringLiteral("Bico 001: encerrante não confere entre o ID 1 de 12/12/2026 10:00:00 e o ID 3 de "
                                 "12/12/2026 10:20:00: esperado 1010,000, recebido 1025,000; 15,000 litros saíram da "
                                 "bomba sem venda gravada"),
                  QStringLiteral("Bico 001: 2 vendas, 1 quebras; 15,000 litros sem venda gravada, 0,000 litros "
                                 "gravados não entregues"),
                  QStringLiteral("Bico 002: 2 vendas, encerrantes contínuos"),
                  QStringLiteral("Encerrantes conferidos: 2 bico(s), 4 venda(s), 1 quebra(s)"),
              }))
        << r.Erro.toStdString();
    // Finding a break is a report result, not an error, so nothing goes to standard error.
    EXPECT_TRUE(r.Erro.isEmpty()) << r.Erro.toStdString();
}

// Exit statuses covered: 0 for no break and 1 for breaks in the period, 2 for bad arguments, 3 for
// a missing or wrong caminho.ini, 8 for the example password, and 9 for a database that cannot be
// read.
TEST_F(RelatorioEncerrantes, StatusDeRelatorio)
{
    struct Caso {
        const char* nome;
        int status;
        std::function<void()> prepara;
        QStringList argumentos;
        QString trecho;  // in standard output, or standard error when the status is not 0 or 1
    };
    // The lambdas capture this by reference; it outlives casos, which is used only inside this
    // test.
    const QByteArray banco = Banco->Caminho().toUtf8();
    // --desde 13/12/2026 leaves only nozzle 002 (1 nozzle, 2 sales, 0 breaks). The second case
    // checks that the "--desde=date" form and the separate "--ate date" form are both accepted.
    const Caso casos[] = {
        {"periodo_sem_quebra",
         0,
         [&] { CaminhoIni(banco); },
         {QStringLiteral("--desde"), QStringLiteral("13/12/2026")},
         QStringLiteral("Encerrantes conferidos desde 13/12/2026: 1 bico(s), 2 venda(s), 0 quebra(s)")},
        {"periodo_com_quebra",
         1,
         [&] { CaminhoIni(banco); },
         {QStringLiteral("--desde=12/12/2026"), QStringLiteral("--ate"), QStringLiteral("12/12/2026")},
         QStringLiteral("Encerrantes conferidos de 12/12/2026 a 12/12/2026: 1 bico(s), 2 venda(s), 1 quebra(s)")},
        {"data_invalida",
         2,
         [&] { CaminhoIni(banco); },
         {QStringLiteral("--desde"), QStringLiteral("31/02/2026")},
         QStringLiteral("data inválida em --desde: 31/02/2026 (use DD/MM/AAAA)")},
        {"data_ausente",
         2,
         [&] { CaminhoIni(banco); },
         {QStringLiteral("--ate")},
         QStringLiteral("--ate precisa de uma data")},
        {"periodo_invertido",
         2,
         [&] { CaminhoIni(banco); },
         {QStringLiteral("--desde"), QStringLiteral("13/12/2026"), QStringLiteral("--ate"),
          QStringLiteral("12/12/2026")},
         QStringLiteral("--desde 13/12/2026 é depois de --ate 12/12/2026")},
        {"com_servico",
         2,
         [&] { CaminhoIni(banco); },
         {QStringLiteral("--servico")},
         QStringLiteral("--confere-encerrantes não pode ser usada com --servico")},
        {"pasta_de_dados",
         2,
         [&] { CaminhoIni(banco); },
         {QStringLiteral("--pasta-dados"), QStringLiteral("/tmp")},
         QStringLiteral("--pasta-dados não vale com --confere-encerrantes")},
        {"sem_caminho_ini_nem_alias", 3, [] {}, {}, QStringLiteral("Nenhum arquivo caminho.ini em ")},
        {"caminho_ini_sem_secao",
         3,
         [this] { ASSERT_TRUE(GravaArquivo(Pasta("atual/caminho.ini"), "[BANCO]\r\nCAMINHO=/x.fdb\r\n")); },
         {},
         QStringLiteral("não tem a seção [DATABASEESTOQUE]")},
        {"senha_de_exemplo",
         8,
         [&] { CaminhoIni(banco, "TROQUE-ESTA-SENHA"); },
         {},
         QStringLiteral("a senha do banco ainda é a do exemplo")},
        {"banco_inexistente",
         9,
         [this] { CaminhoIni(Pasta("nao-existe.fdb").toUtf8()); },
         {},
         QStringLiteral("o banco de dados não pôde ser lido")},
        {"arquivo_que_nao_eh_banco",
         9,
         [this] {
             // 8192 bytes of 'x' make a file that exists but is no database; it must give the same
             // status 9 as a missing file.
             ASSERT_TRUE(GravaArquivo(Pasta("estragado.fdb"), QByteArray(8192, 'x')));
             CaminhoIni(Pasta("estragado.fdb").toUtf8());
         },
         {},
         QStringLiteral("o banco de dados não pôde ser lido")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Removes the previous case's caminho.ini; cases whose prepara does nothing depend on
        // this.
        QFile::remove(Pasta("atual/caminho.ini"));
        c.prepara();
        const TExecucao r = Executa(c.argumentos);
        EXPECT_EQ(r.Status, c.status) << r.Erro.toStdString();
        // Report results (0 and 1) are checked on standard output, and every other status on
        // standard error.
        const QString onde = c.status <= 1 ? r.Linhas.join(QChar('\n')) : r.Erro;
        EXPECT_TRUE(onde.contains(c.trecho)) << onde.toStdString();
        // On an error status the report prints nothing at all on standard output.
        if (c.status > 1)
            EXPECT_TRUE(r.Linhas.isEmpty()) << r.Linhas.join(QChar('\n')).toStdString();
    }
}

// A stop signal already waiting when the report starts (sent by the process
// to itself, blocked, just before the program began): read before the first
// nozzle, said, and the report ends by it, with neither status 0 nor 1.
TEST_F(RelatorioEncerrantes, PedidoDeParadaInterrompeSemStatusDeRelatorio)
{
    CaminhoIni(Banco->Caminho().toUtf8());
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("ZENTROQ_ALIASES"), Pasta("nenhum-aliases.conf"));
    p.setProcessEnvironment(e);
    p.setWorkingDirectory(Pasta("atual"));
    // Runs in the child between fork and exec. SIGTERM is blocked and then raised, so it stays
    // pending, and the blocked mask and the pending signal carry over into the started program.
    p.setChildProcessModifier([] {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGTERM);
        sigprocmask(SIG_BLOCK, &s, nullptr);
        raise(SIGTERM);
    });
    p.start(Pasta("programa/zentroq"), {QStringLiteral("--confere-encerrantes")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString erro = QString::fromUtf8(p.readAllStandardError());
    // The program ends through the signal itself, so QProcess reports a crash exit rather than
    // exit status 0 or 1.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << p.exitCode() << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral(
        "zentroq: conferência dos encerrantes interrompida: Parada pedida: SIGTERM enviado pelo processo ")))
        << erro.toStdString();
    // The stop comes before any nozzle is checked, so no closing summary is written.
    EXPECT_FALSE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Encerrantes conferidos")));
}

// A station database without the table the report reads (another
// program's database named by mistake): unreadable, never "breaks found".
TEST_F(RelatorioEncerrantes, BancoSemATabelaNaoEhQuebra)
{
    // Demo content is not used: an empty database with MvAbast dropped. The program must give
    // status 9 and name the table in upper case in its error.
    TBancoTeste outro(TBancoTeste::Conteudo::Vazio, QStringLiteral("drop table MvAbast;"));
    outro.Conexao().Fecha();
    CaminhoIni(outro.Caminho().toUtf8());
    const TExecucao r = Executa({});
    EXPECT_EQ(r.Status, 9) << r.Erro.toStdString();
    EXPECT_TRUE(r.Erro.contains(QStringLiteral("MVABAST"))) << r.Erro.toStdString();
}

}  // namespace
