// Never both: a polling window whose station the service takes (a stand-in
// for its object takes the name on a private system bus) finishes its tick,
// lets go of the port, the port's and the data folder's locks and the
// database, and attaches; the service's core then finds every fueling the
// concentrator handed over either stored or in the journal, and none is
// stored twice.
#include "AmbienteTeste.h"
#include "BarramentoPrivado.h"
#include "ClienteEstacao.h"
#include "Consulta.h"
#include "EstacaoFalsa.h"
#include "PainelLog.h"
#include "Torvadanix.h"
#include "TravaDados.h"

#include "../forms/JanelaEmulador.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class EntregaAoServico : public JanelaComEmulador {
protected:
    void SetUp() override
    {
        RegistraTiposBarramento();
        Bus = std::make_unique<TBarramentoPrivado>();
        Cliente = std::make_unique<TClienteEstacao>(Bus->Conecta(QStringLiteral("cliente")));
        JanelaComEmulador::SetUp();
    }
    void TearDown() override
    {
        JanelaComEmulador::TearDown();
        Cliente.reset();
        Falsa.reset();
        TBarramentoPrivado::Desconecta(QStringLiteral("cliente"));
        TBarramentoPrivado::Desconecta(QStringLiteral("servico"));
    }
    TLigacaoServico Servico() override { return {Cliente.get(), false}; }
    void AjustaAmbiente(TAmbiente& a) override { a.IntervaloPolling = 20; }
    int Gravados() { return Banco->Conta(QStringLiteral("select * from MvAbast")); }
    bool Espera(const std::function<bool()>& c) { return QTest::qWaitFor(c, 20000); }
    static QString Abastece(int id)
    {
        return QStringLiteral("abastece bico=04 litros=%1 preco=5.890 data=08/12/2023 hora=14:%2:00 id=%3")
            .arg(10 + id % 7)
            .arg(id % 60, 2, 10, QChar('0'))
            .arg(id);
    }

    std::unique_ptr<TBarramentoPrivado> Bus;
    std::unique_ptr<TClienteEstacao> Cliente;
    std::unique_ptr<TEstacaoFalsa> Falsa;
};

TEST_F(EntregaAoServico, JanelaQuePollaEntregaPortaTravasEBancoEAnexaSemPerderAbastecimento)
{
    for (int id = 101; id <= 103; ++id) ASSERT_TRUE(Emulador->Comanda(Abastece(id)));
    Janela->Aquisicao().LeConcentrador->start();
    ASSERT_TRUE(Espera([this] { return Gravados() == 3; })) << Dialogos.Textos().join('|').toStdString();
    EXPECT_FALSE(Janela->Anexada());

    // More fuelings wait at the concentrator as the service starts.
    for (int id = 104; id <= 109; ++id) ASSERT_TRUE(Emulador->Comanda(Abastece(id)));
    Falsa = std::make_unique<TEstacaoFalsa>(Bus->Conecta(QStringLiteral("servico")));
    Falsa->Linhas[Falsa->Hoje] = {QStringLiteral("linha do serviço")};
    ASSERT_TRUE(Espera([this] { return Janela->Anexada(); }));

    EXPECT_FALSE(Janela->Aquisicao().LeConcentrador->isActive());
    QTest::qWait(100);
    EXPECT_FALSE(Janela->Aquisicao().LeConcentrador->isActive()) << "the window polls again after the hand-over";
    EXPECT_FALSE(ProcessoTemAberto(Emulador->Dispositivo())) << "the serial port is still open";
    {
        TTravaDados trava;
        EXPECT_EQ(trava.Obtem(Programa.path()), TTravaDados::TResultado::Obtida) << trava.Mensagem().toStdString();
    }
    // The pane shows the service's lines from its first, none of the window's own.
    auto* painel = Janela->findChild<TPainelLog*>(QStringLiteral("VisualizaLog"));
    ASSERT_TRUE(Espera([painel] { return painel->Texto() == QStringLiteral("linha do serviço"); }))
        << painel->Texto().toStdString();

    // The service's core on the same station: what the window left is its.
    TAmbiente a = AmbienteDeTeste(Relogio, Dialogos, Programa.path(), Atual.path());
    a.IntervaloPolling = 20;
    a.CriaConcentrador = [] {
        return std::make_unique<TTorvadanix>(TFormatos::Brasileiros(), QStringLiteral(TORVADANIX_BIBLIOTECA));
    };
    TAquisicao servico(a);
    servico.Inicia();
    ASSERT_FALSE(servico.FimSolicitado()) << Dialogos.Textos().join('|').toStdString();
    ASSERT_TRUE(Espera([this] { return Gravados() == 9; })) << Gravados();
    QTest::qWait(200);
    servico.Encerra();

    const QList<QStringList> entregues = Emulador->Registros(QStringLiteral("entregue"));
    EXPECT_EQ(entregues.size(), 9);
    const QList<QVariantList> linhas = Banco->Linhas(QStringLiteral("select Id from MvAbast order by Id"));
    QList<int> ids;
    for (const QVariantList& l : linhas) ids << l[0].toInt();
    QList<int> esperados;
    for (int id = 101; id <= 109; ++id) esperados << id;
    EXPECT_EQ(ids, esperados);
}

}  // namespace
