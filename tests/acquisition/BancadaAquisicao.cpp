/*
 * Builds the acquisition test fixture, which starts from the demo-database setup and the temporary
 * folder. CriaAquisicao builds a TAquisicao over the test environment, opens its connection, reads
 * the settings row and the last totalizers, and installs a scripted concentrator; Conc keeps a raw
 * pointer to that concentrator. Reinicia rebuilds the whole acquisition but carries over the
 * concentrator's queues, id map and status, and the UsaFid flag. The remaining helpers read the
 * log files and MvAbast rows a run leaves behind.
 */
#include "BancadaAquisicao.h"

#include "AmbienteTeste.h"
#include "Consulta.h"
#include "Erro.h"
#include "Formatos.h"
#include "ArquivosLog.h"
#include "Transacao.h"

#include <QFile>

void TesteAquisicao::SetUp()
{
    TesteComBancoDemo::SetUp();
    // A fatal failure in the base setup means Banco cannot be relied on, so nothing is built on
    // it.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Pasta.isValid());
    CriaAquisicao();
}

void TesteAquisicao::Reinicia()
{
    // What the concentrator still holds outlives the program.
    TConcentradorRoteiro antes;
    // Conc points into the concentrator that Aquisicao owns, so its contents must be copied before
    // the reset below destroys it.
    if (Conc) {
        antes.Fila = Conc->Fila;
        antes.FilaFid = Conc->FilaFid;
        antes.PorId = Conc->PorId;
        antes.Status = Conc->Status;
    }
    // Read before the reset; afterwards only the new instance's default would be left.
    const bool usaFid = Aquisicao && Aquisicao->UsaFid;
    Aquisicao.reset();
    CriaAquisicao();
    Conc->Fila = antes.Fila;
    Conc->FilaFid = antes.FilaFid;
    Conc->PorId = antes.PorId;
    Conc->Status = antes.Status;
    Aquisicao->UsaFid = usaFid;
}

void TesteAquisicao::CriaAquisicao()
{
    TAmbiente a = AmbienteDeTeste(Relogio, Dialogos, Pasta.path(), Pasta.path());
    a.Face = &Face;
    // AoPasso is checked on every step, so a test may set or clear it after the acquisition
    // exists.
    a.Passo = [this](const char* passo) {
        if (AoPasso)
            AoPasso(passo);
    };
    Aquisicao = std::make_unique<TAquisicao>(a);
    Banco->ConfiguraConexao(*Aquisicao->CnBralvex);
    try {
        Aquisicao->CnBralvex->Abre();
        Aquisicao->AbreParametros();
        Aquisicao->CarregaEncerrantes();
    } catch (const EErro& e) {
        // FAIL() returns from CriaAquisicao at once, so the concentrator below is not installed.
        FAIL() << e.what();
    }
    auto c = std::make_unique<TConcentradorRoteiro>();
    // Conc does not own the concentrator and is valid only while the current Aquisicao holds it.
    Conc = c.get();
    Aquisicao->Concentrador = std::move(c);
}

void TesteAquisicao::TearDown()
{
    // The acquisition and its connection go first, before the base class tears down what Banco
    // holds.
    Aquisicao.reset();
    TesteComBancoDemo::TearDown();
}

void TesteAquisicao::DefineParametro(const QString& coluna, const QVariant& valor)
{
    // The column name is spliced into the text while the value is bound. With no WHERE clause,
    // every row of ParaPosto changes.
    Banco->Executa(QStringLiteral("update ParaPosto set %1 = :PValor").arg(coluna),
                   {{QStringLiteral("PValor"), valor}});
    Aquisicao->AbreParametros();
}

namespace {
QStringList LinhasDoArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A file ending in CRLF splits into a trailing empty element, which is dropped. For example,
    // "a\r\nb\r\n" gives ["a","b"]; an empty or missing file gives [].
    QStringList linhas = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}
}  // namespace

QStringList TesteAquisicao::Erros() const
{
    // The length of an error line built for an empty message is the width of the date-and-time
    // prefix; mid() strips that many characters from each line.
    const int prefixo = int(Aquisicao->Logs().LinhaErro(QString()).size());
    QStringList mensagens;
    for (const QString& l : LinhasDoArquivo(Aquisicao->Logs().ArquivoErro())) mensagens << l.mid(prefixo);
    return mensagens;
}

QStringList TesteAquisicao::Atividade() const
{
    return LinhasDoArquivo(Aquisicao->Logs().ArquivoLogDoDia());
}

QList<QVariantList> TesteAquisicao::Abastecimentos(const QString& colunas)
{
    return Banco->Linhas(QStringLiteral("select %1 from MvAbast order by Sequencia, Id").arg(colunas));
}

TAbastecimento TesteAquisicao::Registro(const QString& bicoHexa, const QString& hora, qint32 id, double litros,
                                        double preco, const QString& data)
{
    // The amount is litros × preco, so the defaults give 10 × 5.0 = 50. The date goes before the
    // time here.
    return TConcentradorRoteiro::Abastecimento(bicoHexa, data, hora, litros, preco, litros * preco, id);
}
