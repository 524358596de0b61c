/*
 * Points the station's connection at its database. A caminho.ini in the start folder, matched
 * without regard to letter case, takes priority: its DATABASEESTOQUE section supplies the path,
 * user, password and lock wait, written into the connection's parameters after it is closed.
 * Without that file, the alias store is used with fixed user and password parameters. Every
 * failure leaves as EConfiguracaoBanco carrying the kind of exit.
 */
#include "ConfiguracaoBanco.h"

#include "Alias.h"
#include "ArquivoIni.h"
#include "Conexao.h"
#include "Parametros.h"

#include <QDir>

void ConfiguraBancoDoPosto(TConexao& conexao, const QString& pastaAtual, const TArmazemAlias* aliases)
{
    const QString secao = QStringLiteral("DATABASEESTOQUE");
    const QString ini = TArquivoIni::Localiza(QDir(pastaAtual), QStringLiteral("caminho.ini"));
    // falha never returns. Its exit defaults to Configuracao; only the sample password uses
    // SenhaDeExemplo.
    auto falha = [](const QString& mensagem, TSaida saida = TSaida::Configuracao) {
        throw EConfiguracaoBanco(saida, mensagem);
    };
    if (!ini.isEmpty()) {
        try {
            const TArquivoIni arquivo(ini);
            if (!arquivo.TemSecao(secao))
                falha(QStringLiteral("O arquivo %1 não tem a seção [%2]").arg(ini, secao));
            const QString caminho = arquivo.LeTexto(secao, QStringLiteral("CAMINHO"));
            if (caminho.trimmed().isEmpty())
                falha(QStringLiteral("O arquivo %1 não diz qual banco de dados usar: falta a chave CAMINHO "
                                     "na seção [%2]")
                          .arg(ini, secao));
            // Closed before new parameters are written, so the connection is not left open on the
            // old ones.
            conexao.Fecha();
            conexao.Params.Define(QStringLiteral("DataBase"), caminho);
            conexao.Params.Define(QStringLiteral("User_Name"), arquivo.LeTexto(secao, QStringLiteral("USUARIO")));
            const QString senha = arquivo.LeTexto(secao, QStringLiteral("SENHA"));
            // Compared after trimming, so spaces around the sample password still count as it.
            if (senha.trimmed() == QLatin1String(SenhaDeExemploBanco))
                falha(QStringLiteral("a senha do banco ainda é a do exemplo: edite %1")
                          .arg(QDir::toNativeSeparators(ini)),
                      TSaida::SenhaDeExemplo);
            conexao.Params.Define(QStringLiteral("Password"), senha);
            // Not one of the station's own keys: an integrator's way to let the
            // program wait longer (or not at all) for another program's lock.
            conexao.Params.Define(QStringLiteral("EsperaBloqueio"),
                                  arquivo.LeTexto(secao, QStringLiteral("ESPERABLOQUEIO")));
        } catch (const EConfiguracaoBanco&) {
            // Placed before the EErro handler so falha's exceptions pass on as they are and are
            // not wrapped again.
            throw;
        } catch (const EErro& e) {
            // The file itself unreadable.
            falha(e.Mensagem());
        }
        // Once a caminho.ini is found, the aliases are never consulted, even when that file fails.
        return;
    }
    conexao.Fecha();
    // Both places looked in, so that whoever sets up the station knows
    // where to put either one.
    const QString semIni = QStringLiteral("Nenhum arquivo caminho.ini em %1 (a pasta em que o programa foi iniciado)")
                               .arg(QDir::toNativeSeparators(pastaAtual));
    // Without an alias store there is no fallback, and the message names both places that were
    // looked in.
    if (!aliases)
        falha(semIni + QStringLiteral(" e nenhum alias de banco de dados configurado."));
    // The legacy alias component's design-time parameters.
    TParametros dbBralvex;
    dbBralvex.Define(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    dbBralvex.Define(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
    try {
        ConfiguraConexaoAlias(conexao, dbBralvex, *aliases);
    } catch (const EErro& e) {
        // Alias failures carry the same note about the missing caminho.ini, followed by the
        // alias's own message.
        falha(semIni + QStringLiteral(" e o alias Bralvex não pôde ser usado: ") + e.Mensagem());
    }
}
