// Renders both operator forms filled from the demo station into PNG files,
// so the documentation shows what the operator sees. Usage:
//   imagens_formularios [folder]      (default: the source tree's docs/)
#include "AlteraPreco.h"
#include "BancoTeste.h"
#include "Imagens.h"
#include "ConcentradorFormularios.h"
#include "DialogosRoteiro.h"
#include "Erro.h"
#include "Grade.h"
#include "Relogio.h"
#include "TirarEncerrantes.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>

// Builds a demo-station database, a scripted concentrator and dialogs, and a clock fixed at 10:00
// today, then saves one image per form; the exit status is 0 only when both images were saved.
int main(int argc, char** argv)
{
    PreparaPlataformaDeImagens();
    QApplication app(argc, argv);
    const QString pasta = PastaDeImagens(argc, argv);
    try {
        TBancoTeste banco(TBancoTeste::Conteudo::Demo);
        TConcentradorFormularios concentrador;
        TDialogosRoteiro dialogos;
        TRelogioFixo relogio(QDateTime(QDate::currentDate(), QTime(10, 0)));
        TContextoForm contexto;
        contexto.Conexao = &banco.Conexao();
        contexto.Concentrador = &concentrador;
        contexto.Dialogos = &dialogos;
        contexto.Formatos = TFormatos::Brasileiros();
        contexto.Relogio = &relogio;

        // The save call comes before `&& ok` so it still runs after an earlier failure; with `ok
        // &&` first, short-circuiting would skip every later image.
        bool ok = true;
        TFAlteraPreco* preco = CriaAlteraPreco(contexto);
        preco->GridBombas->setCurrentCell(2, 2);
        ok = SalvaImagem(preco, pasta + QStringLiteral("/altera-precos.png")) && ok;
        delete preco;

        TFTirarEncerrantes* encerrantes = CriaTirarEncerrantes(contexto);
        TGrade* grade = encerrantes->GridBombas;
        // Every nozzle sold a little since the last reading.
        for (int l = 0; l < grade->rowCount(); ++l) {
            // `mid(1, 2)` keeps the last two characters of the three-digit code, e.g. "004" gives
            // "04", the key the scripted concentrator answers under.
            const QString bico = grade->Texto(TFTirarEncerrantes::ColConcentrador, l).mid(1, 2);
            const double inicial = contexto.Formatos.LeNumero(grade->Texto(TFTirarEncerrantes::ColInicial, l));
            // Each row's final reading is its initial plus 150.25 + 37.5 × row, e.g. row 0 sells
            // 150.25 and row 2 sells 225.25, so every outflow shown differs.
            concentrador.Encerrantes[bico] = {bico, inicial + 150.25 + 37.5 * l};
        }
        // Reading after "mark all" with the button leaves no row marked, as the totalizer tests
        // check, so the two toggles that follow show rows 0 and 3 as the only marked ones.
        encerrantes->BtMarcarClick();
        encerrantes->BtEncerrantesClick();
        encerrantes->AlternaMarca(0);
        encerrantes->AlternaMarca(3);
        grade->setCurrentCell(5, 0);
        ok = SalvaImagem(encerrantes, pasta + QStringLiteral("/tirar-encerrantes.png")) && ok;
        delete encerrantes;
        return ok ? 0 : 1;
    } catch (const EErro& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
