// Every operator form, filled from the demo station, shows each of its texts
// whole at this platform's fonts: labels, buttons, grid headers and cells,
// the ID field at its largest value, and the message boxes' titles. The
// same test runs again at 150 % scaling (see CMakeLists.txt).
#include "Ajuste.h"
#include "AlteraPreco.h"
#include "AmbienteFormularios.h"
#include "BloqueiaBico.h"
#include "CapturaAbastecimento.h"
#include "ConcentradorRoteiro.h"
#include "DialogosQt.h"
#include "Grade.h"
#include "Medidas.h"
#include "Modal.h"
#include "NumEdit.h"
#include "TirarEncerrantes.h"
#include "Transacao.h"

#include <QMessageBox>
#include <QPushButton>
#include <QPointer>

#include <memory>

namespace {

class Medidas : public TesteFormulario {
protected:
    void Verifica(QWidget* form)
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        const QStringList falhas = TextosQueNaoCabem(form);
        EXPECT_TRUE(falhas.isEmpty()) << "scale " << form->devicePixelRatio() << ":\n"
                                      << falhas.join(QLatin1Char('\n')).toStdString();
    }
};

TEST_F(Medidas, TodoTextoDeCadaFormularioCabeNoSeuControle)
{
    QPointer<TFAlteraPreco> preco = CriaAlteraPreco(Contexto);
    Verifica(preco);
    delete preco.data();

    QPointer<TFTirarEncerrantes> encerrantes = CriaTirarEncerrantes(Contexto);
    // The widest figures a busy station reaches, and the longest captions
    // and status texts the form writes.
    for (int l = 0; l < encerrantes->GridBombas->rowCount(); ++l)
        encerrantes->GridBombas->DefineTexto(TFTirarEncerrantes::ColFinal, l, QStringLiteral("9999999,999"));
    encerrantes->BtMarcarClick();
    EXPECT_EQ(encerrantes->BtMarcar->text(), QStringLiteral("Desmarcar Todos"));
    Verifica(encerrantes);
    delete encerrantes.data();

    TConcentradorRoteiro bloqueios;
    bloqueios.Status = QStringLiteral("B");
    TContextoForm contextoBloqueio = Contexto;
    contextoBloqueio.Concentrador = &bloqueios;
    TFBloqDesbBico bloqueio(contextoBloqueio);
    LigaDataSets(&bloqueio, Contexto.Conexao);
    bloqueio.CarregaBicos();
    bloqueio.LeStatusBicos();
    ASSERT_TRUE(bloqueio.Legenda->isVisibleTo(&bloqueio));
    Verifica(&bloqueio);

    TFCapturaAbast captura(Contexto);
    captura.edtIDAbast->SetValue(9999);
    captura.BtOk->setFocus();  // unfocused, the field paints 9.999 itself
    Verifica(&captura);
}

// Drawn for a smaller font, the forms grow with this one's and keep their
// proportions: the price form's buttons stay where the drawing puts them
// relative to the form's width.
TEST_F(Medidas, FormulariosCrescemComAFonteMantendoAsProporcoes)
{
    QPointer<TFAlteraPreco> preco = CriaAlteraPreco(Contexto);
    const TEscala e(preco->font());
    EXPECT_GE(e.Fator, 1.0);
    EXPECT_EQ(preco->size(), e(412, 249));
    const double centroOk = preco->BtOk->geometry().center().x() / double(preco->width());
    EXPECT_NEAR(centroOk, (101 + 75 / 2.0) / 412, 0.02);
    delete preco.data();

    // A font like the one drawn for keeps the drawing's pixels.
    QFont pequena(QStringLiteral("DejaVu Sans"));
    pequena.setPixelSize(8);
    EXPECT_EQ(TEscala(pequena)(100), 100);
}

TEST_F(Medidas, CaixaDeMensagemCurtaMostraOTituloInteiro)
{
    TDialogosQt dialogos;
    int largura = 0;
    DentroDoModal([&largura](QWidget* m) {
        largura = m->width();
        QTest::keyClick(m, Qt::Key_Return);
    });
    dialogos.Informa(QStringLiteral("OK"));
    QFont negrito = QApplication::font();
    negrito.setBold(true);
    EXPECT_GT(largura, QFontMetrics(negrito).horizontalAdvance(QStringLiteral("Informação")) + 60);
    EXPECT_GE(largura, TDialogosQt::LarguraParaTitulo(QStringLiteral("Informação")));
}

}  // namespace
