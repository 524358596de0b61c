// The acquisition core alone, as a station without any window would run it:
// its own start-up from the settings file, the real concentrator library
// talking to the emulator, a real station database, polling, shutdown. The
// test runs under a QCoreApplication, where any widget would abort the run.
#include "AmbienteTeste.h"
#include "Aquisicao.h"
#include "ArquivosLog.h"
#include "BancoTeste.h"
#include "DialogosRoteiro.h"
#include "Emulador.h"
#include "Erro.h"
#include "Relogio.h"
#include "Torvadanix.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Fixture that runs the core with a concentrator emulator and the demo database, with no widgets.
class AquisicaoComEmulador : public TesteComBancoDemo {
protected:
    void SetUp() override
    {
        TesteComBancoDemo::SetUp();
        if (HasFatalFailure())
            return;
        // Under a QApplication any widget would go unnoticed, so the run insists on a plain
        // QCoreApplication.
        ASSERT_FALSE(QCoreApplication::instance()->inherits("QApplication")) << "this test must run without widgets";
        ASSERT_TRUE(Programa.isValid() && Atual.isValid());
        Emulador = std::make_unique<TEmulador>(TEmulador::CenarioDemo());
        ASSERT_TRUE(Emulador->Rodando()) << "the emulator did not start";
        // The core reads caminho.ini from the current folder given as Atual. The file points it at
        // the test database, with CRLF line ends.
        QFile ini(QDir(Atual.path()).filePath(QStringLiteral("caminho.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[DATABASEESTOQUE]\r\nCAMINHO=" + Banco->Caminho().toUtf8()
                  + "\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n");
    }

    void TearDown() override
    {
        // The core stops before it is destroyed and before the emulator goes. Its polling and
        // serial port are thus let go while the emulator's device still exists, even after a
        // failed assertion.
        if (Aquisicao)
            Aquisicao->Encerra();
        Aquisicao.reset();
        Emulador.reset();
        TesteComBancoDemo::TearDown();
    }

    void Cria()
    {
        TAmbiente a = AmbienteDeTeste(Relogio, Dialogos, Programa.path(), Atual.path());
        // Polling every 20 ms keeps the waits below short.
        a.IntervaloPolling = 20;
        a.CriaConcentrador = [] {
            return std::make_unique<TTorvadanix>(TFormatos::Brasileiros(), QStringLiteral(TORVADANIX_BIBLIOTECA));
        };
        // Error boxes are collected for the assertions instead of being shown.
        a.MostraErroAplicacao = [this](const QString& m) { CaixasErro << m; };
        Aquisicao = std::make_unique<TAquisicao>(a);
        QObject::connect(&Aquisicao->Logs(), &TArquivosLog::LinhaRegistrada,
                         [this](const QString& linha) { LinhasAnunciadas << linha; });
        QObject::connect(Aquisicao.get(), &TAquisicao::FechamentoSolicitado, [this] { ++PedidosDeFechamento; });
    }

    // Lets the event loop run (ticks included) until `feito` holds.
    static bool Espera(const std::function<bool()>& feito, int ms = 20000)
    {
        const QDeadlineTimer limite(ms);
        while (!feito()) {
            if (limite.hasExpired())
                return false;
            // WaitForMoreEvents blocks until an event arrives, so the core's polling timer keeps
            // the loop turning. The function returns false once the limit (20 s by default)
            // passes.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    QStringList LinhasDoArquivo(const QString& caminho) const
    {
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The files use CRLF, and the empty piece after the final CRLF is dropped: "a\r\nb\r\n"
        // gives ["a", "b"].
        QStringList linhas = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        if (!linhas.isEmpty() && linhas.last().isEmpty())
            linhas.removeLast();
        return linhas;
    }

    std::unique_ptr<TEmulador> Emulador;
    QTemporaryDir Programa, Atual;
    TRelogioFixo Relogio{QDateTime(QDate(2023, 12, 8), QTime(14, 5, 33))};
    TDialogosRoteiro Dialogos;
    QStringList CaixasErro, LinhasAnunciadas;
    int PedidosDeFechamento = 0;
    std::unique_ptr<TAquisicao> Aquisicao;
};

TEST_F(AquisicaoComEmulador, UmAbastecimentoDoConcentradorAteOBancoEOLogSemJanela)
{
    Cria();
    Aquisicao->Inicia();
    // On failure the dialogs' texts show why the start-up gave up.
    ASSERT_FALSE(Aquisicao->FimSolicitado()) << Dialogos.Textos().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(Aquisicao->LeConcentrador->isActive());

    ASSERT_TRUE(Emulador->Comanda(
        QStringLiteral("abastece bico=0A litros=20 preco=5.899 data=08/12/2023 hora=14:00:00 id=321")));
    // The test waits for exactly one stored row. Only then is polling expected to be active again.
    ASSERT_TRUE(Espera([&] { return Banco->Conta(QStringLiteral("select * from MvAbast")) == 1; }))
        << Dialogos.Textos().join(QStringLiteral(" | ")).toStdString();
    // Polling goes on after the fueling.
    ASSERT_TRUE(Espera([&] { return Aquisicao->LeConcentrador->isActive(); }));

    const QList<QVariantList> linhas =
        Banco->Linhas(QStringLiteral("select Id, Sequencia, CodBico, Litragem, PrecoUnit, Valor, Hora from MvAbast"));
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0][0].toInt(), 321);
    EXPECT_EQ(linhas[0][1].toInt(), 0);
    EXPECT_EQ(linhas[0][2].toString(), QStringLiteral("007"));
    EXPECT_DOUBLE_EQ(linhas[0][3].toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(linhas[0][4].toDouble(), 5.899);
    // The stored value is litres times unit price: 20 × 5.899 = 117.98.
    EXPECT_DOUBLE_EQ(linhas[0][5].toDouble(), 117.98);
    EXPECT_EQ(linhas[0][6].toString(), QStringLiteral("14:00:00"));

    // The concentrator let go of it only once, and it is the one stored.
    const QList<QStringList> entregues = Emulador->Registros(QStringLiteral("entregue"));
    ASSERT_EQ(entregues.size(), 1);
    EXPECT_EQ(entregues[0].value(2), QStringLiteral("321"));

    // The same fueling as a log line, with comma decimals: 20,000 litres, 5,899 per litre, 117,98
    // in total.
    const QString esperada =
        QStringLiteral(" 08/12/2023   14:00:00   007      20,000       5,899     117,98   000  0321   010");
    EXPECT_EQ(LinhasDoArquivo(Aquisicao->Logs().ArquivoLogDoDia()), QStringList{esperada});
    // The line written to the day's log is also announced through LinhaRegistrada, once.
    EXPECT_EQ(LinhasAnunciadas, QStringList{esperada});
    EXPECT_TRUE(LinhasDoArquivo(Aquisicao->Logs().ArquivoErro()).isEmpty());
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
    EXPECT_TRUE(CaixasErro.isEmpty());

    // Shutdown lets go of the serial port.
    ASSERT_TRUE(ProcessoTemAberto(Emulador->Dispositivo()));
    // Encerra stops polling and closes the serial device, which the two checks below confirm.
    Aquisicao->Encerra();
    EXPECT_FALSE(Aquisicao->LeConcentrador->isActive());
    EXPECT_FALSE(ProcessoTemAberto(Emulador->Dispositivo()));
}

TEST_F(AquisicaoComEmulador, InicioQueFalhaAvisaRegistraEPedeOFechamento)
{
    // A port that is not a number makes the core's start-up fail.
    Banco->Executa(QStringLiteral("update ParaPosto set PortaConc = 'XYZ'"));
    Cria();
    Aquisicao->Inicia();
    EXPECT_TRUE(Aquisicao->FimSolicitado());
    EXPECT_FALSE(Aquisicao->LeConcentrador->isActive());
    // The conversion's own words first, then the setting that holds the value.
    const QString texto =
        QStringLiteral("'' is not a valid integer value (PortaConc = 'XYZ' na tabela ParaPosto; use COM1 a COM9)");
    EXPECT_EQ(Dialogos.Textos(), QStringList{texto});
    // A failed start-up asks exactly once for the program to close, and writes exactly one line to
    // the error log.
    EXPECT_EQ(PedidosDeFechamento, 1);
    const QStringList erros = LinhasDoArquivo(Aquisicao->Logs().ArquivoErro());
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].endsWith(QStringLiteral(" Erro na inicialização: ") + texto));
}

}  // namespace
