// Start-up and shutdown of the main window against a real station database:
// where the settings come from, what the operator is asked and told, what
// lands in the error log, and what the concentrator is asked to do.
#include "Ajuste.h"
#include "AmbienteTeste.h"
#include "Alias.h"
#include "BancoTeste.h"
#include "Concentrador.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Contexto.h"
#include "DialogosRoteiro.h"
#include "Erro.h"
#include "Logs.h"
#include "MenuPrin.h"
#include "PainelLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <gtest/gtest.h>

namespace {

// A part of the window, found by its name as the operator's tools would.
template <class T>
T* Filho(const QObject& janela, const char* nome)
{
    // findChild searches the whole tree of children by object name; ADD_FAILURE records the
    // failure without leaving the function, so the caller gets null.
    T* filho = janela.findChild<T*>(QString::fromLatin1(nome));
    if (!filho)
        ADD_FAILURE() << "no " << nome << " in the window";
    return filho;
}

// Counts what start-up and shutdown ask of the concentrator.
struct TConcentradorContado : TConcentrador {
    // Lives in the fixture and outlives each window; the `Falha…` and `PortaAbre` fields steer the
    // fake, and the rest count calls. Tests reset it with `C = {}` between cases.
    struct Contagem {
        int Carregou = 0, Finalizou = 0, Acertou = 0;
        QList<int> Portas;
        bool FalhaAoCarregar = false;
        bool PortaAbre = true;
        bool FalhaAoFechar = false;
    };
    explicit TConcentradorContado(Contagem& c) : C(c) {}
    // Throws the library-load error text that the tests match by its beginning and that start-up
    // writes to the error log.
    void PCarregaDllConcentrador() override
    {
        ++C.Carregou;
        if (C.FalhaAoCarregar)
            throw EErro(
                QStringLiteral("Não foi possível carregar a biblioteca TORVADANIX.DLL !\rO concentrador pode "
                               "não funcionar corretamente."));
    }
    // Records every port number asked for, in order, and answers with PortaAbre.
    bool InicializaSerial(quint8 porta) override
    {
        C.Portas << porta;
        return C.PortaAbre;
    }
    void FinalizaSerial() override
    {
        ++C.Finalizou;
        if (C.FalhaAoFechar)
            throw EErro(QStringLiteral("A função FechaSerial da biblioteca do concentrador não está disponível"));
    }
    void AcertaDataHora() override { ++C.Acertou; }
    // A reference: each window made by Cria gets a new fake over the same counters.
    Contagem& C;
};

// Answers only the alias Bralvex (in any case) and only once Linhas is set; any other read throws
// as a missing alias would. Consultas counts only the reads that returned, and is mutable because
// the method is const.
class TAliasesNaMemoria : public TArmazemAlias {
public:
    QStringList ParametrosDoAlias(const QString& nome) const override
    {
        if (nome.compare(QStringLiteral("Bralvex"), Qt::CaseInsensitive) != 0 || Linhas.isEmpty())
            throw EErro(QStringLiteral("Alias não encontrado: ") + nome);
        ++Consultas;
        return Linhas;
    }
    QStringList Linhas;
    mutable int Consultas = 0;
};

class Inicio : public TesteComBancoDemo {
protected:
    void SetUp() override
    {
        TesteComBancoDemo::SetUp();
        // Programa plays the program's folder (error log, BralvexECF.INI, daily log) and Atual the
        // folder that caminho.ini is read from.
        ASSERT_TRUE(Programa.isValid() && Atual.isValid());
    }

    void GravaCaminhoIni(const QByteArray& conteudo)
    {
        QFile f(QDir(Atual.path()).filePath(QStringLiteral("caminho.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    void GravaCaminhoIniDoBanco()
    {
        // Points at the test database with SYSDBA and masterkey, with CRLF line ends.
        GravaCaminhoIni("[DATABASEESTOQUE]\r\nCAMINHO=" + Banco->Caminho().toUtf8()
                        + "\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n");
    }
    void GravaEcf(const QByteArray& conteudo)
    {
        QFile f(QDir(Programa.path()).filePath(QStringLiteral("BralvexECF.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }

    std::unique_ptr<TMenuPrin> Cria()
    {
        // The fixed clock and the scripted dialogs make texts and log lines exact; Espera only
        // records the milliseconds asked for, so retries take no time.
        TAmbiente a = AmbienteDeTeste(Relogio, Dialogos, Programa.path(), Atual.path());
        a.Aliases = &Aliases;
        a.Espera = [this](int ms) { Esperas << ms; };
        a.CriaConcentrador = [this] { return std::make_unique<TConcentradorContado>(C); };
        // Lets one test change the environment just before the window is built.
        if (Ajusta)
            Ajusta(a);
        return std::make_unique<TMenuPrin>(a);
    }
    // Start-up as the program runs it: create, then let a posted close run.
    std::unique_ptr<TMenuPrin> Inicia()
    {
        auto j = Cria();
        // A failed start-up posts its close request; sendPostedEvents runs it here and
        // processEvents delivers what that close sets off, as the program's event loop would.
        j->FormCreate();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return j;
    }
    QString LogDeErro() const
    {
        QFile f(QDir(Programa.path()).filePath(QStringLiteral("LogErroConcentrador")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir Programa, Atual;
    // 08/12/2023 14:05:33: the error log's "08/12/23 14:05:33" prefix and the daily log's name
    // "LogZentroq08122023" both come from it.
    TRelogioFixo Relogio{QDateTime(QDate(2023, 12, 8), QTime(14, 5, 33))};
    TDialogosRoteiro Dialogos;
    TAliasesNaMemoria Aliases;
    QList<int> Esperas;
    TConcentradorContado::Contagem C;
    std::function<void(TAmbiente&)> Ajusta;
};

TEST_F(Inicio, ComCaminhoIniOPostoComecaAConsultarOConcentrador)
{
    GravaCaminhoIniDoBanco();
    auto j = Inicia();
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty()) << Dialogos.Textos().join(" | ").toStdString();
    EXPECT_FALSE(j->FimSolicitado());
    EXPECT_TRUE(j->Aquisicao().CnBralvex->Conectado());
    // The settings row is read: the sequence is the database's.
    EXPECT_EQ(j->Aquisicao().SequenciaAtual(),
              Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt());
    EXPECT_EQ(C.Carregou, 1);
    // One serial port opened and no close: start-up went all the way through.
    EXPECT_EQ(C.Portas, QList<int>{1});
    EXPECT_EQ(C.Acertou, 0) << "the demo station does not set the concentrator's clock";
    EXPECT_TRUE(j->Aquisicao().LeConcentrador->isActive());
    EXPECT_EQ(j->Aquisicao().LeConcentrador->interval(), 1000);
    EXPECT_FALSE(j->Aquisicao().UsaFid);
    EXPECT_EQ(j->Versao(), QStringLiteral("v15.08da"));
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Comunicação com o Concentrador Torvadanix v15.08da"));
    // The database answered at the first try, so start-up asked for no wait.
    EXPECT_TRUE(Esperas.isEmpty());
    EXPECT_TRUE(LogDeErro().isEmpty());
}

TEST_F(Inicio, ChaveAusenteNoCaminhoIniRemoveOParametro)
{
    // LF line ends and no USUARIO key.
    GravaCaminhoIni("[DATABASEESTOQUE]\nCAMINHO=" + Banco->Caminho().toUtf8() + "\nSENHA=masterkey\n");
    auto j = Cria();
    // A value set before AbreBanco shows that a key missing from caminho.ini removes the parameter
    // rather than leaving an earlier value in place.
    j->Aquisicao().CnBralvex->Params.Define(QStringLiteral("User_Name"), QStringLiteral("projetado"));
    j->Aquisicao().AbreBanco();
    EXPECT_EQ(j->Aquisicao().CnBralvex->Params.IndiceDe(QStringLiteral("User_Name")), -1);
    EXPECT_EQ(j->Aquisicao().CnBralvex->Params.Valor(QStringLiteral("DataBase")), Banco->Caminho());
    EXPECT_EQ(Aliases.Consultas, 0) << "with caminho.ini present the alias is not read";
}

TEST_F(Inicio, SemCaminhoIniOBancoVemDoAlias)
{
    // The alias' "SERVER NAME" and "USER NAME" lines are expected to turn into the connection's
    // DataBase and User_Name parameters.
    Aliases.Linhas = {QStringLiteral("SERVER NAME=") + Banco->Caminho(), QStringLiteral("USER NAME=SYSDBA")};
    auto j = Inicia();
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty()) << Dialogos.Textos().join(" | ").toStdString();
    EXPECT_EQ(Aliases.Consultas, 1);
    EXPECT_EQ(j->Aquisicao().CnBralvex->Params.Valor(QStringLiteral("DataBase")), Banco->Caminho());
    EXPECT_EQ(j->Aquisicao().CnBralvex->Params.Valor(QStringLiteral("User_Name")), QStringLiteral("SYSDBA"));
    EXPECT_TRUE(j->Aquisicao().CnBralvex->Conectado());
}

TEST_F(Inicio, BancoInalcancavelPerguntaAPartirDaSegundaFalha)
{
    struct Caso {
        QList<bool> respostas;
        int perguntas;
    };
    // Each failure but the last before a question is followed by a 7000 ms wait. With answers yes,
    // yes, no: failure, wait, failure, question (yes), wait, failure, question (yes), wait,
    // failure, question (no), which makes three waits and three questions before the error box.
    const Caso casos[] = {{{false}, 1}, {{true, true, false}, 3}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.perguntas);
        Dialogos.Mostrados.clear();
        Dialogos.Respostas = c.respostas;
        Esperas.clear();
        // Removed each round, so LogDeErro holds only this case's line.
        QFile::remove(QDir(Programa.path()).filePath(QStringLiteral("LogErroConcentrador")));
        GravaCaminhoIni("[DATABASEESTOQUE]\nCAMINHO=" + QDir(Atual.path()).filePath("nao-existe.fdb").toUtf8()
                        + "\nUSUARIO=SYSDBA\nSENHA=masterkey\n");
        auto j = Inicia();

        EXPECT_EQ(Esperas, QList<int>(c.perguntas, 7000));
        ASSERT_EQ(Dialogos.Mostrados.size(), c.perguntas + 1);
        for (int i = 0; i < c.perguntas; ++i) {
            EXPECT_EQ(Dialogos.Mostrados[i].Texto,
                      QStringLiteral("Impossível conectar ao banco de dados. \rDeseja tentar novamente?"));
            EXPECT_EQ(Dialogos.Mostrados[i].Botoes, TBotoesDialogo::SimNao);
        }
        // Then the start-up error handler with the client's own message.
        const TDialogoMostrado& erro = Dialogos.Mostrados.last();
        EXPECT_EQ(erro.Tipo, TTipoDialogo::Erro);
        EXPECT_FALSE(erro.Texto.isEmpty());
        // One CRLF-ended line: date as dd/MM/yy and time from the fixed clock, then the text the
        // error box showed.
        EXPECT_EQ(LogDeErro(), QStringLiteral("08/12/23 14:05:33 Erro na inicialização: ") + erro.Texto + "\r\n");
        EXPECT_TRUE(j->FimSolicitado());
        // The library is never loaded when the database never opened.
        EXPECT_EQ(C.Carregou, 0);
    }
}

TEST_F(Inicio, PostoSemConcentradorEncerraComAviso)
{
    // Only an upper-case "S" counts as using a concentrator: a lower-case "s", "N" and an empty
    // value all end with the notice.
    for (const char* valor : {"s", "N", ""}) {
        SCOPED_TRACE(valor);
        Dialogos.Mostrados.clear();
        Banco->Executa(QStringLiteral("update ParaPosto set UsaConcentrador = '%1'").arg(valor));
        GravaCaminhoIniDoBanco();
        auto j = Inicia();
        ASSERT_EQ(Dialogos.Mostrados.size(), 1);
        EXPECT_EQ(Dialogos.Mostrados[0].Tipo, TTipoDialogo::Informacao);
        EXPECT_EQ(Dialogos.Mostrados[0].Texto, QStringLiteral("O sistema não foi configurado para usar concentrador. "
                                                              "\rO aplicativo Zentroq será finalizado."));
        EXPECT_TRUE(j->FimSolicitado());
        EXPECT_EQ(C.Carregou, 0);
        EXPECT_FALSE(j->Aquisicao().LeConcentrador->isActive());
    }
}

TEST_F(Inicio, CaminhoIniCorrompidoOuIlegivelDizPorqueENaoDerruba)
{
    struct Caso {
        QByteArray conteudo;
        bool pasta;
        const char* trecho;
    };
    // The length is given because the literal holds zero bytes; a folder with the file's name
    // makes caminho.ini unreadable without its being absent.
    const Caso casos[] = {
        {QByteArray("\x00\x01\x02garbage\x00", 11), false, "corrompido"},
        {QByteArray(), true, "caminho.ini"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.trecho);
        Dialogos.Mostrados.clear();
        // Both the file and the folder of an earlier case are cleared.
        QFile::remove(QDir(Atual.path()).filePath("caminho.ini"));
        QDir(Atual.path()).rmdir("caminho.ini");
        if (c.pasta)
            QDir(Atual.path()).mkdir("caminho.ini");
        else
            GravaCaminhoIni(c.conteudo);
        auto j = Inicia();
        // At least the reason and, last, the start-up error handler's box.
        ASSERT_GE(Dialogos.Mostrados.size(), 2) << Dialogos.Textos().join(" | ").toStdString();
        const TDialogoMostrado& motivo = Dialogos.Mostrados[0];
        EXPECT_EQ(motivo.Titulo, QStringLiteral("Informação"));
        EXPECT_TRUE(
            motivo.Texto.startsWith(QStringLiteral("Impossível conectar ao banco de dados pelo seguinte motivo: \r")));
        EXPECT_TRUE(motivo.Texto.contains(QString::fromLatin1(c.trecho))) << motivo.Texto.toStdString();
        // Start-up goes on without a connection and ends in its error handler.
        EXPECT_EQ(Dialogos.Mostrados.last().Tipo, TTipoDialogo::Erro);
        EXPECT_TRUE(j->FimSolicitado());
        EXPECT_TRUE(LogDeErro().contains(QStringLiteral("Erro na inicialização: ")));
    }
}

TEST_F(Inicio, TabelaDeParametrosSemLinhaDaErroClaro)
{
    // With ParaPosto's only row deleted, the settings read finds nothing.
    Banco->Executa(QStringLiteral("delete from ParaPosto"));
    GravaCaminhoIniDoBanco();
    auto j = Inicia();
    ASSERT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_EQ(Dialogos.Mostrados[0].Tipo, TTipoDialogo::Erro);
    EXPECT_TRUE(Dialogos.Mostrados[0].Texto.contains(QStringLiteral("ParaPosto")));
    EXPECT_TRUE(j->FimSolicitado());
    EXPECT_EQ(C.Carregou, 0);
}

TEST_F(Inicio, PortaSerialPeloQuartoCaractere)
{
    struct Caso {
        const char* porta;
        bool abre;
        int portaAberta;
        const char* erro;
    };
    // The number is read from the fourth character alone: "COM10" opens port 1. "COM" and "COMX"
    // have no digit there, so the conversion error is shown and no port is asked for. "COM3" asks
    // for port 3, and the fake refuses it.
    const Caso casos[] = {
        {"COM1", true, 1, nullptr},
        {"COM10", true, 1, nullptr},
        {"COM3", false, 3, "Erro ao tentar a conexão com a porta serial!!"},
        {"COM", true, -1, "is not a valid integer value"},
        {"COMX", true, -1, "is not a valid integer value"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        Dialogos.Mostrados.clear();
        // Counters and knobs start afresh for each case.
        C = {};
        C.PortaAbre = c.abre;
        Banco->Executa(QStringLiteral("update ParaPosto set PortaConc = '%1'").arg(c.porta));
        GravaCaminhoIniDoBanco();
        auto j = Inicia();
        EXPECT_EQ(C.Portas, c.portaAberta < 0 ? QList<int>{} : QList<int>{c.portaAberta});
        if (c.erro) {
            ASSERT_EQ(Dialogos.Mostrados.size(), 1);
            EXPECT_TRUE(Dialogos.Mostrados[0].Texto.contains(QString::fromUtf8(c.erro)))
                << Dialogos.Mostrados[0].Texto.toStdString();
            EXPECT_TRUE(j->FimSolicitado());
            EXPECT_FALSE(j->Aquisicao().LeConcentrador->isActive());
            // The posted close request ran the close handler, which closes the port.
            EXPECT_EQ(C.Finalizou, 1);
        } else {
            EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
            EXPECT_EQ(C.Finalizou, 0);
        }
    }
}

TEST_F(Inicio, BibliotecaQueNaoCarregaEncerraSemTocarNaPorta)
{
    C.FalhaAoCarregar = true;
    GravaCaminhoIniDoBanco();
    auto j = Inicia();
    ASSERT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_TRUE(Dialogos.Mostrados[0].Texto.startsWith(QStringLiteral("Não foi possível carregar a biblioteca")));
    EXPECT_TRUE(j->FimSolicitado());
    // The library failed first, so the port is neither opened nor closed.
    EXPECT_TRUE(C.Portas.isEmpty());
    EXPECT_EQ(C.Finalizou, 0);
    EXPECT_TRUE(LogDeErro().contains(QStringLiteral("Erro na inicialização: Não foi possível carregar")));
}

TEST_F(Inicio, AcertoDoRelogioEModoFid)
{
    struct Caso {
        const char* acerta;
        QByteArray ecf;
        bool semArquivo;
        int acertos;
        bool fid;
    };
    // AcertaDataConc must be upper-case "S" for one clock setting. USA_FID's section and key are
    // matched in any case ("[posto]", "usa_fid"), but its value only counts as "S". A missing key
    // or file leaves FID mode off.
    const Caso casos[] = {
        {"S", "[POSTO]\r\nUSA_FID=S\r\n", false, 1, true},
        {"s", "[posto]\nusa_fid=S\n", false, 0, true},
        {"N", "[POSTO]\nUSA_FID=s\n", false, 0, false},
        {"N", "[POSTO]\n", false, 0, false},
        {"N", "", true, 0, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ecf.toStdString());
        C = {};
        QFile::remove(QDir(Programa.path()).filePath("BralvexECF.INI"));
        if (!c.semArquivo)
            GravaEcf(c.ecf);
        Banco->Executa(QStringLiteral("update ParaPosto set AcertaDataConc = '%1'").arg(c.acerta));
        GravaCaminhoIniDoBanco();
        auto j = Inicia();
        EXPECT_FALSE(j->FimSolicitado());
        EXPECT_EQ(C.Acertou, c.acertos);
        EXPECT_EQ(j->Aquisicao().UsaFid, c.fid);
    }
}

TEST_F(Inicio, SairFechaAPortaEMostrarTrocaDicaETitulo)
{
    GravaCaminhoIniDoBanco();
    auto j = Inicia();
    ASSERT_FALSE(j->FimSolicitado());
    // The tray hint stays empty until the window is first shown.
    EXPECT_TRUE(Filho<QSystemTrayIcon>(*j, "CoolTrayIcon1")->toolTip().isEmpty())
        << "no hint until the window is first shown";
    // Showing the window gives the tray the concentrator's caption and the window the other title;
    // after hiding, a double click copies that title into the hint.
    Filho<QAction>(*j, "Abrir1")->trigger();
    EXPECT_TRUE(j->isVisible());
    EXPECT_EQ(Filho<QSystemTrayIcon>(*j, "CoolTrayIcon1")->toolTip(),
              QStringLiteral("Comunicação com o Concentrador Torvadanix v15.08da"));
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Bralvex for Windows - Comunicador Torvadanix v15.08da"));
    j->hide();
    j->CoolTrayIcon1DblClick();
    EXPECT_EQ(Filho<QSystemTrayIcon>(*j, "CoolTrayIcon1")->toolTip(),
              QStringLiteral("Bralvex for Windows - Comunicador Torvadanix v15.08da"));

    EXPECT_EQ(C.Finalizou, 0);
    Filho<QAction>(*j, "Sair1")->trigger();
    EXPECT_EQ(C.Finalizou, 1);
    EXPECT_FALSE(j->Aquisicao().LeConcentrador->isActive());
    // The tray menu holds exactly two actions, in this order.
    EXPECT_EQ(Filho<QMenu>(*j, "PopupMenu1")->actions().size(), 2);
    EXPECT_EQ(Filho<QMenu>(*j, "PopupMenu1")->actions()[0]->text(), QStringLiteral("&Abrir"));
    EXPECT_EQ(Filho<QMenu>(*j, "PopupMenu1")->actions()[1]->text(), QStringLiteral("&Sair"));
}

TEST_F(Inicio, JanelaMostraOQueONucleoAnuncia)
{
    auto j = Cria();
    j->MontaCabecalho();
    // Fixed columns with decimal commas: 12.345 becomes "12,345", and the price 5,899 comes before
    // the total 72,82. The fields are padded with zeros, "12" to "012" and "345" to "0345".
    j->Aquisicao().RegistraLog("08/12/2023", "14:05:33", "001", 12.345, 72.82, 5.899, "12", "345", "010");
    EXPECT_EQ(Filho<TPainelLog>(*j, "VisualizaLog")->Texto(),
              QStringLiteral(" 08/12/2023   14:05:33   001      12,345       5,899      72,82   012  0345   010"));
    // Each line added to the pane raises the total by one.
    EXPECT_EQ(Filho<QLabel>(*j, "StatusPainel1")->text(), QStringLiteral("Total de Abastecimentos: 1"));

    j->Aquisicao().AnimaStatus();
    EXPECT_EQ(Filho<QLabel>(*j, "StatusPainel0")->text(), QStringLiteral(" Procurando Abastecimentos."));

    // The station's health: empty while all is well; what it says takes the
    // searching animation's place until it is well again.
    auto* saude = Filho<QLabel>(*j, "StatusPainel2");
    ASSERT_NE(saude, nullptr);
    EXPECT_EQ(saude->text(), QString());
    const QString congelado = QStringLiteral("O servidor do banco de dados não responde desde 14:32:05");
    const QString procurando = Filho<QLabel>(*j, "StatusPainel0")->text();
    // With a health text, StatusPainel2 shows it in full and as its tooltip and StatusPainel0
    // hides; empty texts bring StatusPainel0 back.
    j->Estado({procurando, congelado, congelado});
    EXPECT_EQ(saude->text(), congelado);
    EXPECT_EQ(saude->toolTip(), congelado);
    EXPECT_TRUE(Filho<QLabel>(*j, "StatusPainel0")->isHidden());
    j->Estado({procurando, QString(), QString()});
    EXPECT_EQ(saude->text(), QString());
    EXPECT_FALSE(Filho<QLabel>(*j, "StatusPainel0")->isHidden());

    // An intake that is about to show its error asks for the window first.
    ASSERT_FALSE(j->isVisible());
    bool visivelNoDialogo = false;
    // The hook runs as the box is shown, so it records whether the window was already visible at
    // that moment.
    Dialogos.AoMostrar = [&](const TDialogoMostrado&) { visivelNoDialogo = j->isVisible(); };
    TMensagem erro;
    erro.DialogoTipo = TTipoDialogo::Erro;
    erro.Texto = QStringLiteral("Ocorreu um erro ao realizar a leitura do abastecimento");
    erro.TrazJanela = true;
    j->Mensagem(erro);
    // Cleared because the hook holds `j` and a local by reference.
    Dialogos.AoMostrar = nullptr;
    EXPECT_TRUE(visivelNoDialogo);
    EXPECT_EQ(Dialogos.Textos().last(), erro.Texto);
    j->hide();
}

// The window manager may draw a close button, and Alt+F4 asks for the same
// close: neither may stop the collection. Every close the program makes
// itself still ends it.
TEST_F(Inicio, PedidoDeFechamentoDaBarraDeTituloSoMinimizaEOsDoProgramaEncerram)
{
    GravaCaminhoIniDoBanco();
    auto j = Inicia();
    ASSERT_FALSE(j->FimSolicitado());
    Filho<QAction>(*j, "Abrir1")->trigger();
    // The window must be exposed before it has the native window that the close event below is
    // sent to.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(j.get()));

    // The close request exactly as the window system hands it over when the
    // title bar's button or Alt+F4 is used.
    ASSERT_NE(j->windowHandle(), nullptr);
    // Synchronous delivery handles the close inside this call, just as the window system's close
    // request is handled.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(j->windowHandle());
    QCoreApplication::processEvents();
    EXPECT_EQ(C.Finalizou, 0) << "the serial port was closed";
    EXPECT_TRUE(j->Aquisicao().LeConcentrador->isActive()) << "polling stopped";
    EXPECT_TRUE(j->isMinimized());
    // Each window below is a program of its own on the same data folder,
    // which starts only once this one has ended.
    j.reset();

    struct Caso {
        const char* nome;
        std::function<void(TMenuPrin&)> fecha;
    };
    // The program's own closes: the Sair action, a direct close(), and a queued close as
    // start-up's error handler posts it; each must close the port once and stop the timer.
    const QList<Caso> casos = {
        {"&Sair", [](TMenuPrin& m) { Filho<QAction>(m, "Sair1")->trigger(); }},
        {"a stop signal or the clock command", [](TMenuPrin& m) { m.close(); }},
        {"the start-up handler's posted request",
         [](TMenuPrin& m) {
             QMetaObject::invokeMethod(&m, "close", Qt::QueuedConnection);
             QCoreApplication::sendPostedEvents();
         }},
    };
    for (const Caso& c : casos) {
        // Counters reset, so each close is counted on its own.
        C = {};
        auto k = Inicia();
        Filho<QAction>(*k, "Abrir1")->trigger();
        c.fecha(*k);
        EXPECT_EQ(C.Finalizou, 1) << c.nome;
        EXPECT_FALSE(k->Aquisicao().LeConcentrador->isActive()) << c.nome;
    }
}

// The station's Windows PCs press the first button that carries a
// mnemonic even when two captions share it; Enter presses a focused button.
TEST_F(Inicio, TecladoDaBarraDeFerramentas)
{
    auto j = Cria();
    QList<QToolButton*> botoes;
    // Left to right; each case's expected clicks follow this order.
    for (const char* nome : {"SpEncerrantes", "SpAlteraPreco", "SpeedButton2", "SpeedButton3", "btnCapAbast"}) {
        auto* b = j->findChild<QToolButton*>(QString::fromLatin1(nome));
        ASSERT_NE(b, nullptr) << nome;
        // Only the key handling is under test: no form opens.
        QObject::disconnect(b, &QToolButton::clicked, j.get(), nullptr);
        botoes << b;
    }
    QList<int> cliques(botoes.size(), 0);
    for (int i = 0; i < botoes.size(); ++i)
        QObject::connect(botoes[i], &QToolButton::clicked, [&cliques, i] { ++cliques[i]; });
    j->show();
    // The window must be active for Alt combinations to reach its buttons.
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));

    struct Caso {
        const char* nome;
        std::function<void()> tecla;
        QList<int> esperados;  // clicks per button, left to right
    };
    // Alt+C goes to the first of the two buttons that share the mnemonic, and again on the second
    // press, never to the second button; Alt+B presses the fourth.
    const QList<Caso> casos = {
        {"Alt+C: the first of the two", [&] { QTest::keyClick(j.get(), Qt::Key_C, Qt::AltModifier); }, {1, 0, 0, 0, 0}},
        {"Alt+C again: the same one", [&] { QTest::keyClick(j.get(), Qt::Key_C, Qt::AltModifier); }, {1, 0, 0, 0, 0}},
        {"Alt+B", [&] { QTest::keyClick(j.get(), Qt::Key_B, Qt::AltModifier); }, {0, 0, 0, 1, 0}},
        {"Enter on the focused button",
         [&] {
             botoes[4]->setFocus();
             QTest::keyClick(botoes[4], Qt::Key_Return);
         },
         {0, 0, 0, 0, 1}},
        {"keypad Enter", [&] { QTest::keyClick(botoes[1], Qt::Key_Enter, Qt::KeypadModifier); }, {0, 1, 0, 0, 0}},
        {"Enter on a disabled button",
         [&] {
             botoes[2]->setEnabled(false);
             QTest::keyClick(botoes[2], Qt::Key_Return);
         },
         {0, 0, 0, 0, 0}},
    };
    for (const Caso& c : casos) {
        cliques.fill(0);
        c.tecla();
        // A button pressed by key shows itself pressed for a moment first.
        QTest::qWaitFor([&] { return cliques == c.esperados; }, 1000);
        QTest::qWait(150);
        EXPECT_EQ(cliques, c.esperados) << c.nome;
    }
}

// The main window's captions and panes at this platform's default font.
TEST_F(Inicio, TextosDaJanelaPrincipalCabem)
{
    auto j = Cria();
    // The longest texts these panes hold: the searching text with 13 dots and a six-digit total.
    Filho<QLabel>(*j, "StatusPainel0")
        ->setText(QStringLiteral(" Procurando Abastecimentos") + QString(13, QLatin1Char('.')));
    Filho<QLabel>(*j, "StatusPainel1")->setText(QStringLiteral("Total de Abastecimentos: 100000"));
    j->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(j.get()));
    const QStringList falhas = TextosQueNaoCabem(j.get());
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString();
    // The health's most serious text shows whole, the others beside it.
    const QString congelado = QStringLiteral("O servidor do banco de dados não responde desde 14:32:05");
    j->Estado({Filho<QLabel>(*j, "StatusPainel0")->text(), congelado, congelado});
    QCoreApplication::processEvents();
    EXPECT_EQ(Filho<QLabel>(*j, "StatusPainel2")->text(), congelado);
    const QStringList comSaude = TextosQueNaoCabem(j.get());
    EXPECT_TRUE(comSaude.isEmpty()) << comSaude.join(QLatin1Char('\n')).toStdString();
    // An activity line (83 columns with the header's) shows whole beside the
    // pane's scroll bar.
    auto* painel = Filho<TPainelLog>(*j, "VisualizaLog");
    ASSERT_NE(painel, nullptr);
    // 83 zeros give the width of a full activity line in the pane's font; it must fit in the
    // viewport, which excludes the scroll bar.
    const int linha = QFontMetrics(painel->font()).horizontalAdvance(QString(83, QLatin1Char('0')));
    EXPECT_LE(linha, painel->viewport()->width());
}

TEST_F(Inicio, PainelDoLogMostraOArquivoDeHoje)
{
    {
        // Named after the fixed clock's date; its two CRLF lines show joined by "\n" and make the
        // total 2.
        QFile f(QDir(Programa.path()).filePath("LogZentroq08122023"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(" a\r\n b\r\n");
    }
    GravaCaminhoIniDoBanco();
    auto j = Inicia();
    EXPECT_EQ(Filho<TPainelLog>(*j, "VisualizaLog")->Texto(), QStringLiteral(" a\n b"));
    EXPECT_EQ(Filho<QLabel>(*j, "StatusPainel1")->text(), QStringLiteral("Total de Abastecimentos: 2"));
    EXPECT_EQ(Filho<QLabel>(*j, "StatusPainel0")->text(), QStringLiteral(" Procurando Abastecimentos"));
    EXPECT_TRUE(
        Filho<QPlainTextEdit>(*j, "CabecalhoLog")
            ->toPlainText()
            .startsWith(QStringLiteral("             ARQUIVO DE LOG DO CONCENTRADOR TORVADANIX  -  08/12/2023")));
}

}  // namespace

namespace {
TEST_F(Inicio, FormularioComTransacaoAbertaSeguraOPolling)
{
    GravaCaminhoIniDoBanco();
    auto j = Inicia();
    ASSERT_TRUE(j->Aquisicao().LeConcentrador->isActive());
    // The forms get a connection of their own with the same parameters, but share the window's
    // concentrator.
    const TContextoForm contexto = j->ContextoForm();
    // The forms' transactions are their own: a tick cannot end them.
    ASSERT_NE(contexto.Conexao, nullptr);
    EXPECT_NE(contexto.Conexao, j->Aquisicao().CnBralvex);
    EXPECT_EQ(contexto.Conexao->Params.Linhas, j->Aquisicao().CnBralvex->Params.Linhas);
    EXPECT_EQ(contexto.Concentrador, j->Aquisicao().Concentrador.get());
    // While suspended, a direct tick leaves the timer off. Once polling is resumed the timer runs
    // again, and a tick keeps it running.
    contexto.SuspendePolling(true);
    EXPECT_FALSE(j->Aquisicao().LeConcentrador->isActive());
    // A tick that was already queued, or runs inside the form's own loop,
    // must not switch the timer back on behind the form's back.
    j->LeConcentradorTimer();
    EXPECT_FALSE(j->Aquisicao().LeConcentrador->isActive());
    contexto.SuspendePolling(false);
    EXPECT_TRUE(j->Aquisicao().LeConcentrador->isActive());
    j->LeConcentradorTimer();
    EXPECT_TRUE(j->Aquisicao().LeConcentrador->isActive());
}
}  // namespace

namespace {
// The exit status tells a service manager which remedy a failed start-up needs.
TEST_F(Inicio, CadaFalhaDeInicioTemSeuStatusDeSaida)
{
    struct Caso {
        const char* nome;
        TSaida saida;
        std::function<void()> prepara;
    };
    const Caso casos[] = {
        {"tudo_certo", TSaida::Ok, [this] { GravaCaminhoIniDoBanco(); }},
        {"sem_caminho_ini_nem_alias", TSaida::Configuracao, [] {}},
        {"caminho_ini_sem_CAMINHO", TSaida::Configuracao,
         [this] { GravaCaminhoIni("[DATABASEESTOQUE]\r\nCAMINHO=  \r\n"); }},
        {"posto_sem_concentrador", TSaida::SemConcentrador,
         [this] {
             Banco->Executa(QStringLiteral("update ParaPosto set UsaConcentrador = 'N'"));
             GravaCaminhoIniDoBanco();
         }},
        {"PortaConc_invalida", TSaida::PortaSerial,
         [this] {
             Banco->Executa(QStringLiteral("update ParaPosto set PortaConc = 'XYZ'"));
             GravaCaminhoIniDoBanco();
         }},
        {"porta_nao_abre", TSaida::PortaSerial,
         [this] {
             C.PortaAbre = false;
             GravaCaminhoIniDoBanco();
         }},
        {"senha_de_exemplo", TSaida::SenhaDeExemplo,
         [this] {
             // The example's placeholder password ends start-up before any connection is tried.
             GravaCaminhoIni(
                 "[DATABASEESTOQUE]\r\nCAMINHO=localhost:/var/lib/firebird/3.0/data/posto.fdb\r\n"
                 "USUARIO=SYSDBA\r\nSENHA=TROQUE-ESTA-SENHA\r\n");
         }},
        {"biblioteca_nao_carrega", TSaida::Biblioteca,
         [this] {
             C.FalhaAoCarregar = true;
             GravaCaminhoIniDoBanco();
         }},
        {"ParaPosto_sem_linha", TSaida::FalhaInicio,
         [this] {
             Banco->Executa(QStringLiteral("delete from ParaPosto"));
             GravaCaminhoIniDoBanco();
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        // C, caminho.ini and the error log are reset for every case, so nothing carries over from
        // the case before.
        C = {};
        QFile::remove(QDir(Atual.path()).filePath(QStringLiteral("caminho.ini")));
        QFile::remove(QDir(Programa.path()).filePath(QStringLiteral("LogErroConcentrador")));
        c.prepara();
        auto j = Inicia();
        EXPECT_EQ(j->Aquisicao().Saida(), c.saida);
        // Only a clean start-up keeps the window running.
        EXPECT_EQ(j->FimSolicitado(), c.saida != TSaida::Ok);
        // However it ended, the reason is in the error log for whoever finds the program gone.
        if (c.saida != TSaida::Ok)
            EXPECT_FALSE(LogDeErro().isEmpty());
    }
}

TEST_F(Inicio, ConfiguracaoErradaDizOArquivoEAChave)
{
    struct Caso {
        const char* nome;
        QByteArray ini;
        const char* trecho;
    };
    // The section is matched in any case: "[DatabaseEstoque]" gets past the section check and
    // fails only on the missing CAMINHO.
    const Caso casos[] = {
        {"sem_secao", "[BANCO]\r\nCAMINHO=/x.fdb\r\n", "não tem a seção [DATABASEESTOQUE]"},
        {"sem_CAMINHO", "[DatabaseEstoque]\r\nUSUARIO=SYSDBA\r\n", "falta a chave CAMINHO na seção [DATABASEESTOQUE]"},
        {"sem_arquivo", QByteArray(), "Nenhum arquivo caminho.ini em "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Dialogos.Mostrados.clear();
        QFile::remove(QDir(Atual.path()).filePath(QStringLiteral("caminho.ini")));
        if (!c.ini.isEmpty())
            GravaCaminhoIni(c.ini);
        auto j = Inicia();
        ASSERT_EQ(Dialogos.Mostrados.size(), 2) << Dialogos.Textos().join(" | ").toStdString();
        EXPECT_TRUE(Dialogos.Mostrados[0].Texto.startsWith(
            QStringLiteral("Impossível conectar ao banco de dados pelo seguinte motivo: \r")));
        // The error that ends the start-up repeats the reason, not what the
        // connection says about an empty path.
        for (const TDialogoMostrado& d : Dialogos.Mostrados)
            EXPECT_TRUE(d.Texto.contains(QString::fromUtf8(c.trecho))) << d.Texto.toStdString();
        // The second box names caminho.ini's full path when the file exists, and the folder
        // searched when it does not.
        if (!c.ini.isEmpty())
            EXPECT_TRUE(Dialogos.Mostrados[1].Texto.contains(QDir(Atual.path()).filePath("caminho.ini")));
        else
            EXPECT_TRUE(Dialogos.Mostrados[1].Texto.contains(Atual.path()));
        // Consultas counts only answered reads; with Linhas empty an alias read throws before
        // counting.
        EXPECT_EQ(Aliases.Consultas, 0);
    }
}

// The example's placeholder is never tried against a server (which would
// only be waited for, forever): one error box says what to edit.
TEST_F(Inicio, SenhaDeExemploDizQualArquivoEditarSemTentarOBanco)
{
    // Spaces around the placeholder do not hide it.
    GravaCaminhoIni("[DATABASEESTOQUE]\r\nCAMINHO=" + QDir(Atual.path()).filePath("nao-existe.fdb").toUtf8()
                    + "\r\nUSUARIO=SYSDBA\r\nSENHA= TROQUE-ESTA-SENHA \r\n");
    auto j = Inicia();
    EXPECT_EQ(j->Aquisicao().Saida(), TSaida::SenhaDeExemplo);
    // No wait was asked for, since no connection was tried.
    EXPECT_TRUE(Esperas.isEmpty());
    const QString texto = QStringLiteral("a senha do banco ainda é a do exemplo: edite ")
                          + QDir::toNativeSeparators(QDir(Atual.path()).filePath(QStringLiteral("caminho.ini")));
    ASSERT_EQ(Dialogos.Mostrados.size(), 1) << Dialogos.Textos().join(" | ").toStdString();
    EXPECT_EQ(Dialogos.Mostrados[0].Texto, texto);
    EXPECT_TRUE(LogDeErro().contains(texto)) << LogDeErro().toStdString();
    EXPECT_EQ(j->Aquisicao().MotivoFalhaInicio(), texto);
}

TEST_F(Inicio, PedidoDeFimDuranteAEsperaDoBancoEncerraSemPerguntarNemErro)
{
    GravaCaminhoIni("[DATABASEESTOQUE]\r\nCAMINHO=" + QDir(Atual.path()).filePath("nao-existe.fdb").toUtf8() + "\r\n");
    bool fim = false;
    QStringList motivos;
    Ajusta = [&](TAmbiente& a) {
        // The end is asked for during the first 7000 ms wait, as a SIGTERM would be; FimPedido
        // reports it from then on.
        a.Espera = [&](int ms) {
            Esperas << ms;
            fim = true;  // SIGTERM arrives during the wait
        };
        a.FimPedido = [&] { return fim; };
    };
    auto j = Cria();
    // Connected between Cria and FormCreate, which is why Inicia is not used here.
    QObject::connect(&j->Aquisicao(), &TAquisicao::AguardandoBanco, [&](const QString& m) { motivos << m; });
    j->FormCreate();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(j->FimSolicitado());
    // An end that was asked for leaves with status Ok, with neither a question nor an error-log
    // line.
    EXPECT_EQ(j->Aquisicao().Saida(), TSaida::Ok);
    EXPECT_EQ(Esperas, QList<int>{7000});
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty()) << Dialogos.Textos().join(" | ").toStdString();
    ASSERT_EQ(motivos.size(), 1);
    EXPECT_FALSE(motivos[0].isEmpty());
    EXPECT_EQ(LogDeErro(), QString());
    EXPECT_EQ(C.Carregou, 0);
}

// A stop while the "try again?" question is on screen closes it; whatever
// answer the box then gives (the real one counts as "No"), the start-up ends
// as asked: no second wait, no start-up error, status 0.
TEST_F(Inicio, PedidoDeFimComAPerguntaDoBancoNaTelaEncerraSemErro)
{
    for (const bool resposta : {false, true}) {
        SCOPED_TRACE(resposta ? "respondida_sim" : "respondida_nao");
        Dialogos.Mostrados.clear();
        Dialogos.Respostas = {resposta};
        Esperas.clear();
        QFile::remove(QDir(Programa.path()).filePath(QStringLiteral("LogErroConcentrador")));
        GravaCaminhoIni("[DATABASEESTOQUE]\r\nCAMINHO=" + QDir(Atual.path()).filePath("nao-existe.fdb").toUtf8()
                        + "\r\n");
        bool fim = false;
        Ajusta = [&](TAmbiente& a) { a.FimPedido = [&] { return fim; }; };
        // The end is asked for at the moment the question appears, before the scripted answer is
        // given.
        Dialogos.AoMostrar = [&](const TDialogoMostrado&) { fim = true; };
        auto j = Inicia();
        Dialogos.AoMostrar = nullptr;
        EXPECT_TRUE(j->FimSolicitado());
        EXPECT_EQ(j->Aquisicao().Saida(), TSaida::Ok);
        EXPECT_EQ(Esperas, QList<int>{7000});
        EXPECT_EQ(Dialogos.Textos(),
                  QStringList{QStringLiteral("Impossível conectar ao banco de dados. \rDeseja tentar novamente?")});
        EXPECT_EQ(LogDeErro(), QString());
        EXPECT_EQ(C.Carregou, 0);
    }
}

TEST_F(Inicio, FecharNuncaFalhaPorCausaDaPortaSerial)
{
    // Closing the port throws, yet Sair still stops polling and hides the window; only the error
    // log gets a line.
    C.FalhaAoFechar = true;
    GravaCaminhoIniDoBanco();
    auto j = Inicia();
    ASSERT_FALSE(j->FimSolicitado());
    Filho<QAction>(*j, "Sair1")->trigger();
    EXPECT_EQ(C.Finalizou, 1);
    EXPECT_FALSE(j->Aquisicao().LeConcentrador->isActive());
    EXPECT_FALSE(j->isVisible());
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty()) << Dialogos.Textos().join(" | ").toStdString();
    EXPECT_TRUE(LogDeErro().contains(QStringLiteral("Erro ao fechar a porta serial: A função FechaSerial")));
}

TEST_F(Inicio, BralvexEcfIlegivelEModoNormalComUmaLinhaNoLog)
{
    struct Caso {
        const char* nome;
        QByteArray conteudo;
        bool pasta;
    };
    // Zero bytes inside the text, a UTF-16 byte order mark followed by an odd number of bytes, and
    // a folder under the file's name.
    const Caso casos[] = {
        {"binario", QByteArray("\x00\x01USA_FID=S\x00", 12), false},
        {"utf16_truncado", QByteArray("\xFF\xFE[\x00P\x00O", 7), false},
        {"pasta", QByteArray(), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString ecf = QDir(Programa.path()).filePath(QStringLiteral("BralvexECF.INI"));
        QFile::remove(ecf);
        QDir(Programa.path()).rmdir(QStringLiteral("BralvexECF.INI"));
        QFile::remove(QDir(Programa.path()).filePath(QStringLiteral("LogErroConcentrador")));
        if (c.pasta)
            QDir(Programa.path()).mkdir(QStringLiteral("BralvexECF.INI"));
        else
            GravaEcf(c.conteudo);
        GravaCaminhoIniDoBanco();
        auto j = Inicia();
        EXPECT_FALSE(j->FimSolicitado());
        EXPECT_TRUE(j->Aquisicao().LeConcentrador->isActive());
        EXPECT_FALSE(j->Aquisicao().UsaFid);
        EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
        const QStringList linhas = LogDeErro().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Exactly one error-log line, naming the unreadable file's path; start-up goes on in
        // normal mode.
        ASSERT_EQ(linhas.size(), 1) << LogDeErro().toStdString();
        EXPECT_TRUE(linhas[0].contains(ecf)) << linhas[0].toStdString();
        // Closes this window's port before the next case's window starts.
        j->Sair1Click();
    }
}
}  // namespace
