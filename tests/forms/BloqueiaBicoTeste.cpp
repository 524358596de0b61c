// Block and release with a scripted driver on the demo station: which rows
// start marked, how marks change, how they are painted and what the button
// and the close box send.
#include "BancoTeste.h"
#include "BloqueiaBico.h"
#include "ConcentradorRoteiro.h"
#include "Contexto.h"
#include "DialogosRoteiro.h"
#include "Erro.h"
#include "Grade.h"
#include "Modal.h"
#include "Transacao.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace {

// Records block and release commands with the pointer shown while each ran.
class TDriverBloqueio : public TConcentradorRoteiro {
public:
    void FBloqueiaBico(const QString& Bico) override { Registra(QStringLiteral("B ") + Bico); }
    void FLiberaBico(const QString& Bico) override { Registra(QStringLiteral("L ") + Bico); }
    QStringList Comandos;
    QList<int> Cursores;  // -1: the default pointer
    QString FalhaEm;      // the command (e.g. "L 007") that raises

private:
    void Registra(const QString& comando)
    {
        Comandos << comando;
        Cursores << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
        if (comando == FalhaEm)
            throw EErro(QStringLiteral("Sem resposta do concentrador"));
    }
};

// The demo's nozzles on the concentrator, in code order: 001..011 with
// concentrator codes 004..011 and 068..070; 012 is not on the concentrator.
const QStringList CodigosDemo = {"004", "005", "006", "007", "008", "009", "010", "011", "068", "069", "070"};

class BloqueioBico : public TesteComBancoDemo {
protected:
    void SetUp() override
    {
        TesteComBancoDemo::SetUp();
        Contexto.Conexao = &Banco->Conexao();
        Contexto.Concentrador = &Driver;
        Contexto.Dialogos = &Dialogos;
        Contexto.Formatos = TFormatos::Brasileiros();
        Contexto.MostraErroAplicacao = [this](const QString& m) { ErrosAplicacao << m; };
    }
    // A form loaded as AbreTela loads it, not yet shown.
    std::unique_ptr<TFBloqDesbBico> Carrega()
    {
        auto f = std::make_unique<TFBloqDesbBico>(Contexto);
        LigaDataSets(f.get(), Contexto.Conexao);
        f->CarregaBicos();
        f->LeStatusBicos();
        return f;
    }
    static QList<int> Marcadas(const TFBloqDesbBico& f)
    {
        QList<int> m;
        for (int l = 0; l < f.GridBombas->rowCount(); ++l)
            if (f.Marcada(l))
                m << l;
        return m;
    }
    static QList<int> Talvez(const TFBloqDesbBico& f)
    {
        QList<int> m;
        for (int l = 0; l < f.GridBombas->rowCount(); ++l)
            if (f.Estado(l) == TFBloqDesbBico::TEstadoBico::TalvezBloqueada)
                m << l;
        return m;
    }
    // The colour painted at the right end of a cell, clear of its text.
    static QColor Pintada(TFBloqDesbBico& f, int linha)
    {
        const QRect r = f.GridBombas->visualRect(f.GridBombas->model()->index(linha, 2));
        const QImage imagem = f.GridBombas->viewport()->grab().toImage();
        return imagem.pixelColor(r.right() - 4, r.center().y());
    }

    TContextoForm Contexto;
    TDriverBloqueio Driver;
    TDialogosRoteiro Dialogos;
    QStringList ErrosAplicacao;
};

TEST_F(BloqueioBico, ComecaMarcadoSoOndeAPosicaoInformaBParaSeuPrimeiroCodigo)
{
    struct Caso {
        const char* nome;
        QString status;
        QList<int> marcadas;
        QList<int> talvez;  // rows 8 to 10 hold codes 068 to 070
    };
    const QList<Caso> casos = {
        {"position 1 is code 4, and may be code 68", QStringLiteral("B"), {0}, {8}},
        {"position 7 is code 10", QStringLiteral("LPLLALB"), {6}, {}},
        {"position 2 is code 5, and may be code 69", QStringLiteral("LB"), {1}, {9}},
        {"other letters mark nothing", QStringLiteral("LPFCAE"), {}, {}},
        // Codes 68 to 70 share positions 1 to 3 with 4 to 6: the letter cannot
        // say which of them is blocked.
        {"every position blocked", QString(48, QLatin1Char('B')), {0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10}},
        {"nothing reported", QString(), {}, {}},
    };
    for (const Caso& c : casos) {
        Driver.Status = c.status;
        auto f = Carrega();
        EXPECT_EQ(Marcadas(*f), c.marcadas) << c.nome;
        EXPECT_EQ(Talvez(*f), c.talvez) << c.nome;
        EXPECT_EQ(f->Legenda->isVisibleTo(f.get()), !c.talvez.isEmpty()) << c.nome;
        for (int l : c.talvez) EXPECT_FALSE(f->GridBombas->item(l, 1)->toolTip().isEmpty()) << c.nome;
    }
    auto f = Carrega();
    ASSERT_EQ(f->GridBombas->rowCount(), CodigosDemo.size());
    EXPECT_EQ(f->GridBombas->Texto(0, 0), "001");
    EXPECT_EQ(f->GridBombas->Texto(1, 0), "Bico 01 Gasolina Comum");
    EXPECT_EQ(f->GridBombas->Texto(2, 0), "004");
    EXPECT_EQ(f->GridBombas->horizontalHeaderItem(2)->text(), QStringLiteral("Concentrador"));
}

TEST_F(BloqueioBico, AberturaFalhaComErroDeStatusOuCodigoQueNaoENumero)
{
    Driver.ErroStatus = QStringLiteral("Sem resposta do concentrador");
    EXPECT_THROW(AbreBloqDesbBico(Contexto), EErro);

    // A code that is not decimal only matters while a "B" is being matched.
    Banco->Executa(QStringLiteral("update Bombas set CodConcentrador = '0A' where CodBico = '003'"));
    Driver.Status = QStringLiteral("L");
    EXPECT_NO_THROW(Carrega());
    Driver.Status = QStringLiteral("B");
    try {
        Carrega();
        ADD_FAILURE() << "no error";
    } catch (const EErro& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("'0A' is not a valid integer value"));
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BloqueioBico, CliqueDuploEEspacoSoMarcamLinhasComBico)
{
    Driver.Status = QStringLiteral("B");
    auto f = Carrega();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    TGrade* g = f->GridBombas;
    g->setFocus();
    const auto duploClique = [g](int linha) {
        const QPoint p = g->visualRect(g->model()->index(linha, 1)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    };
    const auto espaco = [g](int linha) {
        g->setCurrentCell(linha, 0);
        QTest::keyClick(g, Qt::Key_Space);
    };
    for (const auto& alterna : {std::function<void(int)>(duploClique), std::function<void(int)>(espaco)}) {
        alterna(3);
        EXPECT_EQ(Marcadas(*f), (QList<int>{0, 3}));
        alterna(3);
        alterna(0);
        EXPECT_EQ(Marcadas(*f), QList<int>{});
        alterna(0);
        EXPECT_EQ(Marcadas(*f), QList<int>{0});
    }
    // A row without a nozzle code is no nozzle to block.
    g->DefineTexto(0, 5, QStringLiteral("  "));
    espaco(5);
    f->MarcaDesmarca();
    EXPECT_FALSE(f->Marcada(5));
}

TEST_F(BloqueioBico, LinhasMarcadasPintadasDeVermelhoOuAmareloQuandoCorrentes)
{
    Driver.Status = QStringLiteral("B");
    auto f = Carrega();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    TGrade* g = f->GridBombas;
    const QColor vermelho(255, 0, 0), amarelo(255, 255, 0);

    g->setCurrentCell(2, 0);
    EXPECT_EQ(Pintada(*f, 0), vermelho) << "marked, not current";
    EXPECT_EQ(Pintada(*f, 1), TFBloqDesbBico::CorFundo) << "unmarked, not current";
    EXPECT_EQ(Pintada(*f, 2), g->palette().color(QPalette::Highlight)) << "unmarked, current";
    EXPECT_EQ(f->CoresCelula(0, 0).second, amarelo);

    g->setCurrentCell(0, 0);
    EXPECT_EQ(Pintada(*f, 0), amarelo) << "marked, current";
    EXPECT_EQ(f->CoresCelula(1, 0).second, vermelho);
    EXPECT_EQ(Pintada(*f, 2), TFBloqDesbBico::CorFundo);
}

TEST_F(BloqueioBico, BotaoEnviaUmComandoPorBicoComCursorDeEsperaEFecha)
{
    Driver.Status = QStringLiteral("B");
    DentroDoModal([this](QWidget* m) {
        auto* f = qobject_cast<TFBloqDesbBico*>(m);
        ASSERT_NE(f, nullptr);
        // Enter outside the button neither presses it nor closes the form.
        f->GridBombas->setFocus();
        QTest::keyClick(f->GridBombas, Qt::Key_Return);
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(Driver.Comandos.isEmpty());
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        EXPECT_FALSE(f->isVisible());
    });
    AbreBloqDesbBico(Contexto);

    // 068 shares position 1 with 004 and is left as it is.
    QStringList esperados;
    for (const QString& codigo : CodigosDemo)
        if (codigo != QStringLiteral("068"))
            esperados << (codigo == QStringLiteral("004") ? QStringLiteral("B ") : QStringLiteral("L ")) + codigo;
    EXPECT_EQ(Driver.Comandos, esperados);
    EXPECT_EQ(Driver.Cursores, QList<int>(esperados.size(), int(Qt::WaitCursor)));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(ErrosAplicacao.isEmpty());
}

// Nozzle 009 (code 068) is blocked and reported as position 1, whose letter
// also stands for 004. Pressing the button unchanged must not release it;
// once the operator toggles it, it gets what the operator chose.
TEST_F(BloqueioBico, BicoQuePodeSerOBloqueadoDaPosicaoSoRecebeAEscolhaDoOperador)
{
    struct Caso {
        const char* nome;
        int toques;       // Space presses on 009's row
        QString comando;  // what 068 receives; empty: nothing
    };
    const QList<Caso> casos = {
        {"unchanged", 0, QString()},
        {"toggled once: blocked", 1, QStringLiteral("B 068")},
        {"toggled twice: released", 2, QStringLiteral("L 068")},
        {"toggled three times: blocked", 3, QStringLiteral("B 068")},
    };
    const int linha009 = 8;
    for (const Caso& c : casos) {
        Driver.Status = QStringLiteral("B");
        Driver.Comandos.clear();
        Driver.Cursores.clear();
        DentroDoModal([&](QWidget* m) {
            auto* f = qobject_cast<TFBloqDesbBico*>(m);
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(f->GridBombas->Texto(2, linha009), QStringLiteral("068"));
            EXPECT_EQ(f->CoresCelula(0, linha009).first, TFBloqDesbBico::CorTalvez);
            f->GridBombas->setCurrentCell(linha009, 0);
            for (int i = 0; i < c.toques; ++i) QTest::keyClick(f->GridBombas, Qt::Key_Space);
            QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        });
        AbreBloqDesbBico(Contexto);
        QStringList para068;
        for (const QString& comando : Driver.Comandos)
            if (comando.endsWith(QStringLiteral("068")))
                para068 << comando;
        EXPECT_EQ(para068, c.comando.isEmpty() ? QStringList() : QStringList{c.comando}) << c.nome;
        // The position's first code keeps its usual rule: marked, so blocked.
        EXPECT_TRUE(Driver.Comandos.contains(QStringLiteral("B 004"))) << c.nome;
        EXPECT_EQ(Driver.Comandos.size(), CodigosDemo.size() - (c.comando.isEmpty() ? 1 : 0)) << c.nome;
    }
}

TEST_F(BloqueioBico, BotaoFecharNaoEnviaNadaEEscNaoFecha)
{
    DentroDoModal([this](QWidget* m) {
        auto* f = qobject_cast<TFBloqDesbBico*>(m);
        ASSERT_NE(f, nullptr);
        f->GridBombas->setCurrentCell(1, 0);
        QTest::keyClick(f->GridBombas, Qt::Key_Space);
        QTest::keyClick(f->GridBombas, Qt::Key_Escape);
        QTest::keyClick(f->BitBtn1, Qt::Key_Escape);
        EXPECT_TRUE(f->isVisible()) << "Esc closed the form";
        f->close();  // the close box
    });
    AbreBloqDesbBico(Contexto);
    EXPECT_TRUE(Driver.Comandos.isEmpty());
}

TEST_F(BloqueioBico, ErroDoDriverParaOsComandosMasOFormularioFecha)
{
    Driver.FalhaEm = QStringLiteral("L 007");
    DentroDoModal([](QWidget* m) {
        auto* f = qobject_cast<TFBloqDesbBico*>(m);
        ASSERT_NE(f, nullptr);
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    });
    AbreBloqDesbBico(Contexto);
    EXPECT_EQ(Driver.Comandos, (QStringList{"L 004", "L 005", "L 006", "L 007"}));
    EXPECT_EQ(ErrosAplicacao, QStringList{"Sem resposta do concentrador"});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A station with no nozzle on the concentrator keeps one empty row; it is
// neither matched against a "B" nor sent a command.
TEST_F(BloqueioBico, ListaVaziaAbreENaoEnviaNada)
{
    Banco->Executa(QStringLiteral("update Bombas set CodConcentrador = NULL"));
    Driver.Status = QStringLiteral("BBBB");
    DentroDoModal([](QWidget* m) {
        auto* f = qobject_cast<TFBloqDesbBico*>(m);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GridBombas->rowCount(), 1);
        QTest::keyClick(f->GridBombas, Qt::Key_Space);
        EXPECT_FALSE(f->Marcada(0));
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    });
    AbreBloqDesbBico(Contexto);
    EXPECT_TRUE(Driver.Comandos.isEmpty());
    EXPECT_TRUE(ErrosAplicacao.isEmpty()) << ErrosAplicacao.join(" | ").toStdString();
}

}  // namespace
