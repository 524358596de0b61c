/*
 * Test fixture that runs the acquisition code against the demo database, with a fake clock, fake
 * dialogs and a temporary folder for logs. SetUp builds the main menu from that environment and
 * opens its connection and datasets. It then hands the menu a scripted concentrator while keeping
 * a raw pointer to it. The helpers change station parameters, read the error and activity log
 * files back, list stored fuelings, and build concentrator records.
 */
#include "BancadaAquisicao.h"

#include "AmbienteTeste.h"
#include "Consulta.h"
#include "Erro.h"
#include "Formatos.h"
#include "Logs.h"
#include "Transacao.h"

#include <QFile>

void TesteAquisicao::SetUp()
{
    TesteComBancoDemo::SetUp();
    // A fatal failure in the base setup leaves Banco unusable, so the rest is skipped.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Pasta.isValid());

    TAmbiente a = AmbienteDeTeste(Relogio, Dialogos, Pasta.path(), Pasta.path());
    // Error boxes are collected in CaixasErro instead of being shown, then the optional
    // AoMostrarCaixa hook runs after each one.
    a.MostraErroAplicacao = [this](const QString& m) {
        CaixasErro << m;
        if (AoMostrarCaixa) AoMostrarCaixa();
    };
    Menu = std::make_unique<TMenuPrin>(a);
    Banco->ConfiguraConexao(*Menu->CnBralvex);
    try {
        Menu->CnBralvex->Abre();
        LigaDataSets(Menu.get(), Menu->CnBralvex);
        Menu->ParaPosto->Abre();
        Menu->SequenciaAbast->Abre();
    } catch (const EErro& e) {
        FAIL() << e.what();
    }
    // Conc does not own the object; Menu does, so Conc is only valid until TearDown resets Menu.
    auto c = std::make_unique<TConcentradorRoteiro>();
    Conc = c.get();
    Menu->Concentrador = std::move(c);
}

void TesteAquisicao::TearDown()
{
    // The menu and its connection are destroyed before the base fixture's teardown runs.
    Menu.reset();
    TesteComBancoDemo::TearDown();
}

void TesteAquisicao::DefineParametro(const QString& coluna, const QVariant& valor)
{
    // The column name is spliced into the SQL and only the value is bound; every ParaPosto row is
    // updated, and the dataset is reopened so Menu sees the new value.
    Banco->Executa(QStringLiteral("update ParaPosto set %1 = :PValor").arg(coluna), {{QStringLiteral("PValor"), valor}});
    Menu->ParaPosto->Fecha();
    Menu->ParaPosto->Abre();
}

namespace {
QStringList LinhasDoArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // A missing file gives an empty list; "a\r\nb\r\n" splits into a, b and a trailing empty
    // piece, which the next line drops.
    QStringList linhas = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    return linhas;
}
}  // namespace

QStringList TesteAquisicao::Erros() const
{
    // Formatting an empty message measures the timestamp prefix, which is then cut from every line
    // in the file.
    const int prefixo = int(Menu->Logs().LinhaErro(QString()).size());
    QStringList mensagens;
    for (const QString& l : LinhasDoArquivo(Menu->Logs().ArquivoErro())) mensagens << l.mid(prefixo);
    return mensagens;
}

QStringList TesteAquisicao::Atividade() const { return LinhasDoArquivo(Menu->Logs().ArquivoLogDoDia()); }

QList<QVariantList> TesteAquisicao::Abastecimentos(const QString& colunas)
{
    // Ordering by Sequencia, then Id, keeps row order stable between runs.
    return Banco->Linhas(QStringLiteral("select %1 from MvAbast order by Sequencia, Id").arg(colunas));
}

TAbastecimento TesteAquisicao::Registro(const QString& bicoHexa, const QString& hora, qint32 id, double litros,
                                        double preco, const QString& data)
{
    // The total is litros × preco, so 10 L at 5.899 gives 58.99; data is passed before hora.
    return TConcentradorRoteiro::Abastecimento(bicoHexa, data, hora, litros, preco, litros * preco, id);
}
