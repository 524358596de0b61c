// The start-up every face shares: the same environment from the same
// options and settings, stop requests read from a real signalfd, and the
// start/stop sequence around a real core whose start-up fails or is stopped.
#include "DialogosServico.h"
#include "InicioPrograma.h"
#include "Saida.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// A stop signal of the test's own: SIGUSR1 blocked in this thread and read
// from a signalfd, sent to this thread alone, so nothing else of the test
// process ever sees it.
class TSinalDeTeste {
public:
    TSinalDeTeste()
    {
        sigemptyset(&Conjunto);
        sigaddset(&Conjunto, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &Conjunto, &Antes);
        Fd = ::signalfd(-1, &Conjunto, SFD_NONBLOCK | SFD_CLOEXEC);
    }
    ~TSinalDeTeste()
    {
        // Nothing left pending once the mask is given back.
        signalfd_siginfo info;
        while (Fd >= 0 && ::read(Fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        if (Fd >= 0)
            ::close(Fd);
        pthread_sigmask(SIG_SETMASK, &Antes, nullptr);
    }
    void Envia() const { pthread_kill(pthread_self(), SIGUSR1); }

    int Fd = -1;

private:
    sigset_t Conjunto;
    sigset_t Antes;
};

QString LinhaDesteProcesso()
{
    return QStringLiteral("Parada pedida: SIGUSR1 enviado pelo processo %1 ").arg(::getpid());
}

// The program's settings from the environment, as a station sets them.
class InicioPrograma : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Pasta.isValid());
        ASSERT_GE(Sinal.Fd, 0);
        for (const auto& [nome, valor] : Variaveis) {
            Antigas.append({nome, qEnvironmentVariable(nome), qEnvironmentVariableIsSet(nome)});
            qputenv(nome, valor.toUtf8());
        }
        Opcoes.PastaDados = Pasta.filePath(QStringLiteral("dados"));
        Opcoes.PastaLogs = Pasta.filePath(QStringLiteral("logs"));
        ASSERT_TRUE(QDir().mkpath(Opcoes.PastaDados) && QDir().mkpath(Opcoes.PastaLogs));
        AtualAntes = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(Pasta.path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(AtualAntes);
        for (const TAntiga& a : Antigas) {
            if (a.Existia)
                qputenv(a.Nome, a.Valor.toUtf8());
            else
                qunsetenv(a.Nome);
        }
    }

    QString Arquivo(const char* nome) const { return Pasta.filePath(QString::fromLatin1(nome)); }

    QTemporaryDir Pasta;
    TSinalDeTeste Sinal;
    TOpcoes Opcoes;
    const QList<QPair<const char*, QString>> Variaveis{
        {"ZENTROQ_POLLING_MS", QStringLiteral("250")},
        {"ZENTROQ_PASTA_TRAVAS", Pasta.filePath(QStringLiteral("travas"))},
        {"ZENTROQ_BIBLIOTECA", Pasta.filePath(QStringLiteral("libOutra.so"))},
        {"ZENTROQ_ALIASES", Pasta.filePath(QStringLiteral("aliases.conf"))},
    };

private:
    struct TAntiga {
        const char* Nome;
        QString Valor;
        bool Existia;
    };
    QList<TAntiga> Antigas;
    QString AtualAntes;
};

// Each face as its entry builds it: what is its own, the rest from the builder.
struct CasoFace {
    const char* Nome;
    bool UsaBandeja;
    bool SemOperador;
    bool CopiaErro;
};

TEST_F(InicioPrograma, CadaFaceRecebeOMesmoAmbienteEAMesmaParadaDasMesmasOpcoes)
{
    const CasoFace casos[] = {
        {"janela", true, false, false},
        {"servico", false, true, true},
        {"reprocessamento", false, true, false},
    };
    for (const CasoFace& c : casos) {
        SCOPED_TRACE(c.Nome);
        TInicioPrograma inicio(Opcoes, Sinal.Fd);
        QStringList pedidos;
        inicio.Parada.Registra = [&pedidos](const QString& linha) { pedidos << linha; };
        TDialogosServico dialogos([](const QString&) {}, [] { return false; });
        TFaceAmbiente face;
        face.Dialogos = &dialogos;
        face.UsaBandeja = c.UsaBandeja;
        face.SemOperador = c.SemOperador;
        if (c.CopiaErro)
            face.CopiaErro = [](const QString&) {};
        const TAmbiente a = inicio.MontaAmbiente(face);

        EXPECT_EQ(a.PastaPrograma, QCoreApplication::applicationDirPath());
        EXPECT_EQ(a.PastaDados, Opcoes.PastaDados);
        EXPECT_EQ(a.PastaLogs, Opcoes.PastaLogs);
        EXPECT_EQ(QDir(a.PastaAtual), QDir(Pasta.path()));
        EXPECT_EQ(a.IntervaloPolling, 250);
        EXPECT_EQ(a.PastaTravas, Pasta.filePath(QStringLiteral("travas")));
        EXPECT_EQ(a.Biblioteca, Pasta.filePath(QStringLiteral("libOutra.so")));
        EXPECT_EQ(a.SemRespostaBancoMs, 0) << "the database's own bound for every face";
        const auto* aliases = dynamic_cast<const TArmazemAliasArquivo*>(a.Aliases);
        ASSERT_NE(aliases, nullptr);
        EXPECT_EQ(aliases->Arquivo, Pasta.filePath(QStringLiteral("aliases.conf")));
        EXPECT_NE(a.Relogio, nullptr);
        EXPECT_FALSE(a.CriaConcentrador) << "the maker's library, as the core makes it";
        EXPECT_EQ(a.Dialogos, &dialogos);
        EXPECT_EQ(a.UsaBandeja, c.UsaBandeja);
        EXPECT_EQ(a.SemOperador, c.SemOperador);
        EXPECT_EQ(bool(a.CopiaErro), c.CopiaErro);

        // The start-up's wait ends at a stop request, which is said once and
        // ends the retries.
        ASSERT_TRUE(a.Espera && a.FimPedido);
        EXPECT_FALSE(a.FimPedido());
        Sinal.Envia();
        a.Espera(600000);
        EXPECT_TRUE(a.FimPedido());
        ASSERT_EQ(pedidos.size(), 1);
        EXPECT_TRUE(pedidos[0].startsWith(LinhaDesteProcesso())) << pedidos[0].toStdString();
    }
}

// After the start-up only the event loop reads a request: asking whether one
// came never closes the face under the caller. Every request is said, the
// face answers the first one only, and none is taken before it can be said.
TEST_F(InicioPrograma, PedidoDeParadaDitoSempreERespondidoUmaVez)
{
    TParada parada(Sinal.Fd);
    int respostas = 0;
    parada.AoPedir = [&respostas] { ++respostas; };
    Sinal.Envia();
    EXPECT_FALSE(parada.Pedido()) << "read before anyone could say who asked";

    QStringList pedidos;
    parada.Registra = [&pedidos](const QString& linha) { pedidos << linha; };
    parada.Iniciado();
    EXPECT_FALSE(parada.Pedido()) << "read outside the event loop once started";
    EXPECT_TRUE(pedidos.isEmpty());

    parada.Consome();
    EXPECT_TRUE(parada.Pedido());
    EXPECT_EQ(respostas, 1);
    Sinal.Envia();
    parada.Consome();
    EXPECT_EQ(respostas, 1);
    ASSERT_EQ(pedidos.size(), 2);
    for (const QString& p : pedidos) EXPECT_TRUE(p.startsWith(LinhaDesteProcesso())) << p.toStdString();
}

// The sequence around a real core: a start-up that fails ends with its own
// status and never reaches the event loop; a stop that came before the
// start-up gave up ends it with status 0, the face closed as at any stop.
TEST_F(InicioPrograma, SequenciaTerminaSemLacoQuandoOInicioFalhaOuEParado)
{
    struct Caso {
        const char* Nome;
        const char* CaminhoIni;  // nullptr: none, nor an alias
        bool Parada;
        TSaida Saida;
        bool Falhou;
    };
    const Caso casos[] = {
        {"sem_configuracao", nullptr, false, TSaida::Configuracao, true},
        {"parada_na_espera_do_banco", "nao-existe.fdb", true, TSaida::Ok, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        QFile::remove(Arquivo("caminho.ini"));
        if (c.CaminhoIni) {
            QFile ini(Arquivo("caminho.ini"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[DATABASEESTOQUE]\r\nCAMINHO=%1\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n")
                          .arg(Arquivo(c.CaminhoIni))
                          .toUtf8());
        }
        TInicioPrograma inicio(Opcoes, Sinal.Fd);
        QStringList pedidos;
        inicio.Parada.Registra = [&pedidos](const QString& linha) { pedidos << linha; };
        TDialogosServico dialogos([](const QString&) {}, [&inicio] { return inicio.Parada.Pedido(); });
        TFaceAmbiente face;
        face.Dialogos = &dialogos;
        TAquisicao nucleo(inicio.MontaAmbiente(face));

        QStringList passos;
        TPassosFace p;
        p.Inicia = [&] {
            passos << QStringLiteral("Inicia");
            if (c.Parada)
                Sinal.Envia();
            nucleo.Inicia();
        };
        p.Fecha = [&] { passos << QStringLiteral("Fecha"); };
        p.FalhouInicio = [&] { passos << QStringLiteral("FalhouInicio"); };
        p.Pronta = [&] { passos << QStringLiteral("Pronta"); };
        p.Parando = [&] { passos << QStringLiteral("Parando"); };
        EXPECT_EQ(inicio.Executa(nucleo, p), CodigoSaida(c.Saida));
        const QStringList esperados = c.Parada ? QStringList{"Inicia", "Fecha"} : QStringList{"Inicia", "FalhouInicio"};
        EXPECT_EQ(passos, esperados) << passos.join(QChar(' ')).toStdString();
        EXPECT_EQ(pedidos.size(), c.Parada ? 1 : 0);
    }
}

}  // namespace
