/*
 * Gives each test its own copy of a station database. Modelo finds or builds a template whose name
 * carries a hash of the schema, the demo data and the build script. The constructor copies that
 * template into a temporary folder, applies any extra isql script and only then opens the
 * connection under test. Checks run through a second connection that Verificacao creates on first
 * use, and Executa, Linhas, Valor and Conta all go through it. TesteComBanco builds one database
 * per test in SetUp and turns construction errors into a test failure.
 */
#include "BancoTeste.h"

#include "Consulta.h"
#include "Erro.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

#ifndef ZENTROQ_FONTES
#error "ZENTROQ_FONTES must name the source tree"
#endif
#ifndef ZENTROQ_MODELOS
#error "ZENTROQ_MODELOS must name the folder of the database templates"
#endif

namespace {

// Qt's helpers want an application object; test programs that did not make
// one get a plain one here.
void GaranteAplicacao()
{
    // Returns early when the test program already made an application object, so at most one
    // exists.
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char nome[] = "zentroq-testes";
    static char* argv[] = {nome, nullptr};
    // QCoreApplication needs argc and argv to stay valid while it lives, so they are static; the
    // object is never deleted and lasts until the process ends.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

// Raises EErro when the file cannot be opened; Modelo hashes these bytes.
QByteArray Conteudo(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EErro(QStringLiteral("Não foi possível ler %1").arg(arquivo));
    return f.readAll();
}

// Returns the template's path, reusing an existing file and building it only when absent.
QString Modelo(TBancoTeste::Conteudo conteudo)
{
    const QString fontes = TBancoTeste::Fontes();
    // The hash covers the three files in a fixed order, so editing any one of them gives a new
    // name and forces a new build.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const char* parte : {"data/schema.sql", "data/demo.sql", "scripts/criabanco"})
        hash.addData(Conteudo(fontes + QLatin1Char('/') + QLatin1String(parte)));
    const bool demo = conteudo != TBancoTeste::Conteudo::Vazio;
    const bool semCharset = conteudo == TBancoTeste::Conteudo::DemoSemCharset;
    const QString pasta = QStringLiteral(ZENTROQ_MODELOS);
    // The name is the folder, the first 16 hex digits of the SHA-1, then the kind: for example
    // "<pasta>/0123456789abcdef-demo.fdb". DemoSemCharset maps to "demosemcharset", Demo to "demo"
    // and Vazio to "vazio".
    const QString modelo = QStringLiteral("%1/%2-%3.fdb")
                               .arg(pasta, QString::fromLatin1(hash.result().toHex().left(16)),
                                    semCharset ? QStringLiteral("demosemcharset")
                                    : demo     ? QStringLiteral("demo")
                                               : QStringLiteral("vazio"));
    // Whatever file already has this name is reused as it is, whether an earlier run or another
    // process built it.
    if (QFile::exists(modelo))
        return modelo;

    // Another test process may be building the same template: each builds
    // under a name of its own and the first rename wins.
    QDir().mkpath(pasta);
    // The pid and a random number keep two builders apart, even two inside one process.
    const QString provisorio = QStringLiteral("%1/criando-%2-%3.fdb")
                                   .arg(pasta)
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(QRandomGenerator::global()->generate());
    QStringList argumentos{fontes + QStringLiteral("/scripts/criabanco"), provisorio};
    // Vazio adds --vazio; DemoSemCharset counts as demo and adds --sem-charset.
    if (!demo)
        argumentos << QStringLiteral("--vazio");
    if (semCharset)
        argumentos << QStringLiteral("--sem-charset");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), argumentos);
    // A timeout after 120 s, a crash or a nonzero exit removes the partial file and reports the
    // script's merged output.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QFile::remove(provisorio);
        throw EErro(QStringLiteral("scripts/criabanco falhou: %1").arg(QString::fromUtf8(p.readAll())));
    }
    // A plain rename(2) replaces whatever another process put there in one
    // step, and every copy in progress keeps reading the file it opened.
    // QFile::rename must not be used: when the name is taken it falls back to
    // truncating the winner's template and copying over it, so a test that
    // copies it meanwhile gets a short database.
    if (::rename(QFile::encodeName(provisorio).constData(), QFile::encodeName(modelo).constData()) != 0)
        QFile::remove(provisorio);
    // Templates of scripts as they were before are of no further use.
    const QString atual = QFileInfo(modelo).fileName().section(QLatin1Char('-'), 0, 0);
    // Only the hash before the first '-' is compared, so all three kinds built from the current
    // scripts stay. Files named "criando-..." match none of the patterns, so other processes'
    // builds in progress are left alone.
    for (const QFileInfo& velho : QDir(pasta).entryInfoList(
             {QStringLiteral("*-vazio.fdb"), QStringLiteral("*-demo.fdb"), QStringLiteral("*-demosemcharset.fdb")},
             QDir::Files)) {
        if (velho.fileName().section(QLatin1Char('-'), 0, 0) != atual)
            QFile::remove(velho.filePath());
    }
    // Reached when the rename failed and no other process has put a template in its place.
    if (!QFile::exists(modelo))
        throw EErro(QStringLiteral("Modelo de banco %1 não foi criado").arg(modelo));
    return modelo;
}

// Sets the SQL first, then each named parameter in the map's key order.
void Liga(TConsulta& q, const QString& sql, const QVariantMap& parametros)
{
    q.DefineSql(sql);
    for (auto i = parametros.cbegin(); i != parametros.cend(); ++i) q.DefineParametro(i.key(), i.value());
}

}  // namespace

QString TBancoTeste::Fontes()
{
    return QStringLiteral(ZENTROQ_FONTES);
}

TBancoTeste::TBancoTeste(Conteudo conteudo, const QString& sqlExtra)
{
    GaranteAplicacao();
    if (!Pasta_.isValid())
        throw EErro(QStringLiteral("Não foi possível criar a pasta temporária do teste"));
    // The file name is fixed; only the folder differs between tests.
    Caminho_ = Pasta_.filePath(QStringLiteral("bralvex.fdb"));
    const QString modelo = Modelo(conteudo);
    if (!QFile::copy(modelo, Caminho_))
        throw EErro(QStringLiteral("Não foi possível copiar %1 para %2").arg(modelo, Caminho_));
    // Gives owner and group read and write on the copy, whatever the template's permissions were.
    QFile::setPermissions(Caminho_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    // A blank or whitespace-only script does not run isql at all.
    if (!sqlExtra.trimmed().isEmpty())
        AplicaScript(Caminho_, sqlExtra);

    // The connection is opened only after the script, because isql needs a file that this process
    // does not hold open.
    Conexao_ = std::make_unique<TConexao>();
    ConfiguraConexao(*Conexao_);
    Conexao_->Abre();
}

TBancoTeste::~TBancoTeste()
{
    // Closes the check connection before the connection under test; Pasta_, the first member
    // declared, is destroyed last and removes the folder.
    Verificacao_.reset();
    Conexao_.reset();
}

// Sets only the file, user and password; opening is left to the caller.
void TBancoTeste::ConfiguraConexao(TConexao& conexao) const
{
    conexao.Params.Define(QStringLiteral("DataBase"), Caminho_);
    conexao.Params.Define(QStringLiteral("User_Name"), Usuario());
    conexao.Params.Define(QStringLiteral("Password"), Senha());
}

void TBancoTeste::AplicaScript(const QString& arquivo, const QString& script)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // -bail stops at the first failing statement; -ch UTF8 matches the UTF-8 bytes written to
    // isql's input.
    p.start(QStringLiteral("isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
             QStringLiteral("-u"), Usuario(), QStringLiteral("-p"), Senha(), arquivo});
    if (!p.waitForStarted(10000))
        throw EErro(QStringLiteral("isql-fb não pôde ser executado"));
    // The script is wrapped in dialect 1 and a final COMMIT, so its changes are committed before
    // isql exits.
    p.write(QStringLiteral("SET SQL DIALECT 1;\n%1\nCOMMIT;\n").arg(script).toUtf8());
    // Closing the input lets isql reach the end of the script and exit.
    p.closeWriteChannel();
    const bool terminou = p.waitForFinished(60000);
    // The output is read even after a timeout, so the error message shows how far isql got.
    const QString saida = QString::fromUtf8(p.readAll());
    if (!terminou || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw EErro(QStringLiteral("isql-fb falhou no script:\n%1\n%2").arg(script, saida));
}

TConexao& TBancoTeste::Verificacao()
{
    // Created on the first check; Abre is then called on every use, not only after creation.
    if (!Verificacao_) {
        Verificacao_ = std::make_unique<TConexao>();
        ConfiguraConexao(*Verificacao_);
    }
    Verificacao_->Abre();
    return *Verificacao_;
}

void TBancoTeste::Executa(const QString& sql, const QVariantMap& parametros)
{
    TConsulta q;
    q.DefineConexao(&Verificacao());
    Liga(q, sql, parametros);
    q.Executa();
}

QList<QVariantList> TBancoTeste::Linhas(const QString& sql, const QVariantMap& parametros)
{
    TConsulta q;
    q.DefineConexao(&Verificacao());
    Liga(q, sql, parametros);
    q.Abre();
    QList<QVariantList> linhas;
    for (q.Primeiro(); !q.Eof(); q.Proximo()) {
        QVariantList linha;
        // Each row holds its values in the order Campos() lists the fields; a query with no rows
        // gives an empty list.
        for (const QString& campo : q.Campos()) linha.append(q.Campo(campo));
        linhas.append(linha);
    }
    return linhas;
}

QVariant TBancoTeste::Valor(const QString& sql, const QVariantMap& parametros)
{
    const QList<QVariantList> linhas = Linhas(sql, parametros);
    // A null QVariant when there is no row, or the first row has no columns.
    if (linhas.isEmpty() || linhas.first().isEmpty())
        return QVariant();
    return linhas.first().first();
}

int TBancoTeste::Conta(const QString& sql, const QVariantMap& parametros)
{
    // Fetches every row and counts them in memory.
    return int(Linhas(sql, parametros).size());
}

void TesteComBanco::SetUp()
{
    try {
        // Subclasses pick the content and the extra script by overriding ConteudoInicial and
        // SqlInicial.
        Banco = std::make_unique<TBancoTeste>(ConteudoInicial(), SqlInicial());
    } catch (const EErro& e) {
        // FAIL returns from SetUp, leaving Banco null, and gtest then skips the test body.
        FAIL() << "banco de teste: " << e.what();
    }
}

void TesteComBanco::TearDown()
{
    // Drops the database explicitly so its connections close before the fixture itself is
    // destroyed.
    Banco.reset();
}
