// The concentrator's clock without a screen: the question the operator
// answers, and the driver told to set the clock.
#include "BancadaOperacoes.h"

namespace {

using DataHora = TesteOperacoes;

TEST_F(DataHora, PerguntaComOMomentoDoPedidoEAcertaPeloDriver)
{
    // The date and the time each read the clock: the question shows them.
    Relogio.Momento = QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59));
    EXPECT_EQ(Operacoes().PerguntaDataHora(),
              QStringLiteral("Deseja sincronizar a Data/Hora do Concentrador com a Data/Hora do Sistema?\rData: "
                             "01/03/2024\rHora: 23:59:59"));
    EXPECT_EQ(Operacoes().AcertaDataHora(), QStringLiteral("Data/Hora sincronizada com sucesso!"));
    Contexto.Concentrador = nullptr;
    EXPECT_THROW(Operacoes().AcertaDataHora(), EErro);
}

}  // namespace
