#include "AmbienteTeste.h"
#include "JanelaEmulador.h"

#include "Concentrador.h"
#include "Torvadanix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QToolButton>

void JanelaComEmulador::SetUp()
{
    TesteComBancoDemo::SetUp();
    if (HasFatalFailure())
        return;
    Emulador = std::make_unique<TEmulador>(TEmulador::CenarioDemo() + QStringLiteral("\n") + CenarioExtra());
    ASSERT_TRUE(Emulador->Rodando()) << "the emulator did not start: " << Emulador->Erro().toStdString();
    {
        QFile ini(QDir(Atual.path()).filePath(QStringLiteral("caminho.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[DATABASEESTOQUE]\r\nCAMINHO=" + Banco->Caminho().toUtf8()
                  + "\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n");
    }
    TAmbiente a = AmbienteDeTeste(Relogio, Dialogos, Programa.path(), Atual.path());
    a.CriaConcentrador = [this] { return CriaDriver(); };
    a.MostraErroAplicacao = [this](const QString& m) {
        ErrosAplicacao << m;
        PollingNoErro << (Janela && Janela->Aquisicao().LeConcentrador->isActive());
    };
    AjustaAmbiente(a);
    Janela = std::make_unique<TMenuPrin>(a, nullptr, Servico());
    Janela->FormCreate();
    ASSERT_FALSE(Janela->FimSolicitado()) << Dialogos.Textos().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(Janela->Aquisicao().LeConcentrador->isActive());
    // Polling runs only where a test lets it: a tick would take the queued
    // fuelings off before a capture could ask for them.
    Janela->Aquisicao().LeConcentrador->stop();
}

std::unique_ptr<TConcentrador> JanelaComEmulador::CriaDriver()
{
    return std::make_unique<TTorvadanix>(TFormatos::Brasileiros(), QStringLiteral(TORVADANIX_BIBLIOTECA));
}

void JanelaComEmulador::TearDown()
{
    if (Janela && !Fechada)
        Fecha();
    Janela.reset();
    Emulador.reset();
    TesteComBancoDemo::TearDown();
}

QToolButton* JanelaComEmulador::Botao(const char* nome) const
{
    auto* botao = Janela->findChild<QToolButton*>(QString::fromLatin1(nome));
    if (!botao)
        ADD_FAILURE() << "no toolbar button " << nome;
    return botao;
}

void JanelaComEmulador::Fecha()
{
    // Inside the loop, so the quit that closing asks for ends this loop and
    // leaves none pending for the next modal display.
    ProgramaTermina([this] { Janela->Sair1Click(); });
    Fechada = true;
}

bool JanelaComEmulador::ProgramaTermina(const std::function<void()>& acao)
{
    QTimer::singleShot(0, qApp, acao);
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    // The program's own end, held to the launcher's stop limit like every other.
    limite.start(static_cast<int>(lancador::LimiteFim.Duracao().count()));
    return QCoreApplication::exec() == 0;
}
