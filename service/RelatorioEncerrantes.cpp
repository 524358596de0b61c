#include "RelatorioEncerrantes.h"

#include "Alias.h"
#include "AmbientePrograma.h"
#include "ConfereEncerrantes.h"
#include "ConfiguracaoBanco.h"
#include "Conexao.h"
#include "Erro.h"
#include "Formatos.h"
#include "Saida.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {
void Escreve(std::FILE* saida, const QString& texto)
{
    std::fprintf(saida, "%s\n", texto.toLocal8Bit().constData());
}

QString TextoPeriodo(const TPeriodoEncerrantes& p, const TFormatos& f)
{
    if (p.Desde && p.Ate)
        return QStringLiteral(" de %1 a %2").arg(f.FormataData(*p.Desde), f.FormataData(*p.Ate));
    if (p.Desde)
        return QStringLiteral(" desde %1").arg(f.FormataData(*p.Desde));
    if (p.Ate)
        return QStringLiteral(" até %1").arg(f.FormataData(*p.Ate));
    return QString();
}
}  // namespace

int ExecutaConfereEncerrantes(int argc, char** argv, const TPeriodoEncerrantes& periodo)
{
    QCoreApplication app(argc, argv);
    const TFormatos formatos = TFormatos::DoSistema();
    const TArmazemAliasArquivo aliases(ArquivoAliasesPrograma());
    TConexao conexao;
    try {
        ConfiguraBancoDoPosto(conexao, QDir::currentPath(), &aliases);
    } catch (const EConfiguracaoBanco& e) {
        Escreve(stderr, QStringLiteral("zentroq: ") + e.Mensagem());
        return FimDoPrograma(CodigoSaida(e.Saida()));
    }

    int bicos = 0, vendas = 0, quebras = 0;
    try {
        conexao.Abre();
        // Selects only: each runs in a read-only transaction of its own.
        ConfereEncerrantes(
            conexao, periodo, [&](const TQuebraEncerrante& q) { Escreve(stdout, TextoQuebra(q, formatos)); },
            [&](const TTotalBicoEncerrante& t) {
                Escreve(stdout, TextoTotalBico(t, formatos));
                ++bicos;
                vendas += t.Vendas;
                quebras += t.Quebras;
            });
    } catch (const std::exception& e) {
        std::fflush(stdout);
        Escreve(stderr, QStringLiteral("zentroq: o banco de dados não pôde ser lido; a conferência dos encerrantes "
                                       "não foi feita: ")
                            + Mensagem(e));
        return FimDoPrograma(CodigoSaida(TSaida::BancoIlegivel));
    }
    Escreve(stdout, QStringLiteral("Encerrantes conferidos%1: %2 bico(s), %3 venda(s), %4 quebra(s)")
                        .arg(TextoPeriodo(periodo, formatos))
                        .arg(bicos)
                        .arg(vendas)
                        .arg(quebras));
    std::fflush(stdout);
    return FimDoPrograma(quebras > 0 ? 1 : CodigoSaida(TSaida::Ok));
}
