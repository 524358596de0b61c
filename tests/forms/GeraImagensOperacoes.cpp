// Renders the block/release and manual capture forms filled from the demo
// station into PNG files for the documentation. Usage:
//   imagens_operacoes [folder]      (default: the source tree's docs/)
#include "BancoTeste.h"
#include "Imagens.h"
#include "BloqueiaBico.h"
#include "CapturaAbastecimento.h"
#include "ConcentradorRoteiro.h"
#include "DialogosRoteiro.h"
#include "Erro.h"
#include "Grade.h"
#include "NumEdit.h"
#include "Transacao.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>

int main(int argc, char** argv)
{
    PreparaPlataformaDeImagens();
    QApplication app(argc, argv);
    const QString pasta = PastaDeImagens(argc, argv);
    try {
        TBancoTeste banco(TBancoTeste::Conteudo::Demo);
        TConcentradorRoteiro concentrador;
        // Nozzles 001 and 004 (codes 004 and 007) blocked at the concentrator.
        concentrador.Status = QStringLiteral("BPLBALLL");
        TDialogosRoteiro dialogos;
        TContextoForm contexto;
        contexto.Conexao = &banco.Conexao();
        contexto.Concentrador = &concentrador;
        contexto.Dialogos = &dialogos;
        contexto.Formatos = TFormatos::Brasileiros();

        bool ok = true;
        {
            TFBloqDesbBico bloqueio(contexto);
            LigaDataSets(&bloqueio, contexto.Conexao);
            bloqueio.CarregaBicos();
            bloqueio.LeStatusBicos();
            bloqueio.GridBombas->setCurrentCell(5, 0);
            // The operator is about to block nozzle 006 as well.
            bloqueio.MarcaDesmarca();
            bloqueio.GridBombas->setCurrentCell(2, 0);
            ok = SalvaImagem(&bloqueio, pasta + QStringLiteral("/bloqueia-bicos.png")) && ok;
        }
        {
            TFCapturaAbast captura(contexto);
            captura.show();
            captura.activateWindow();
            captura.edtIDAbast->setFocus();
            QCoreApplication::processEvents();
            captura.edtIDAbast->setText(QStringLiteral("17"));
            captura.edtIDAbast->end(false);
            ok = SalvaImagem(&captura, pasta + QStringLiteral("/captura-abastecimento.png")) && ok;
        }
        return ok ? 0 : 1;
    } catch (const EErro& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
