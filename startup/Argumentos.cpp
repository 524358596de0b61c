#include "Argumentos.h"

#include "Versao.h"

TArgumentos LeArgumentos(const QStringList& argumentos, bool deixaToolkit)
{
    TArgumentos a;
    for (qsizetype i = 1; i < argumentos.size(); ++i) {
        const QString& arg = argumentos.at(i);
        if (deixaToolkit && arg.size() > 2 && arg.startsWith(QChar('-')) && !arg.startsWith(QStringLiteral("--"))) {
            if (!arg.contains(QChar('=')))
                ++i;  // "-platform offscreen"
            continue;
        }
        if (arg == QStringLiteral("--servico"))
            a.Servico = true;
        else if (arg == QStringLiteral("--reprocessa-quarentena"))
            a.ReprocessaQuarentena = true;
        else if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h"))
            a.Ajuda = true;
        else if (arg == QStringLiteral("--version"))
            a.Versao = true;
        else if (arg == QStringLiteral("--estado"))
            a.Estado = true;
        else if (arg == QStringLiteral("--pasta-dados") || arg == QStringLiteral("--pasta-logs")) {
            a.Pastas << arg;
            if (i + 1 < argumentos.size())
                a.Pastas << argumentos.at(++i);
        } else if (arg.startsWith(QStringLiteral("--pasta-dados=")) || arg.startsWith(QStringLiteral("--pasta-logs=")))
            a.Pastas << arg;
        else if (a.Erro.isEmpty())
            a.Erro = arg.startsWith(QChar('-')) ? QStringLiteral("opção desconhecida: %1").arg(arg)
                                                : QStringLiteral("argumento inesperado: %1").arg(arg);
    }
    if (a.Erro.isEmpty() && a.Servico && a.ReprocessaQuarentena)
        a.Erro = QStringLiteral("--reprocessa-quarentena não pode ser usada com --servico");
    if (a.Erro.isEmpty() && a.Estado && (a.Servico || a.ReprocessaQuarentena))
        a.Erro = QStringLiteral("--estado não pode ser usada com --servico nem com --reprocessa-quarentena");
    return a;
}

QString TextoAjuda(const QString& programa)
{
    return QStringLiteral(
               "Uso: %1 [--servico | --reprocessa-quarentena] [--pasta-dados PASTA] [--pasta-logs PASTA]\n"
               "       %1 --estado\n"
               "\n"
               "Lê os abastecimentos do concentrador e grava no banco de dados do posto.\n"
               "\n"
               "  (sem opções)  com a janela, minimizada na área de notificação\n"
               "  --servico     sem janela nem diálogos, para o gerenciador de serviços (systemd):\n"
               "                as mensagens vão para o log de erros\n"
               "  --reprocessa-quarentena  grava os abastecimentos da quarentena cuja causa foi corrigida\n"
               "                e termina (sem janela nem concentrador; o programa não pode estar rodando)\n"
               "  --pasta-dados PASTA  diário, quarentena e logs nesta pasta (ou ZENTROQ_PASTA_DADOS)\n"
               "  --pasta-logs PASTA   só os logs nesta pasta (ou ZENTROQ_PASTA_LOGS)\n"
               "  --estado      mostra o estado do serviço em execução (pelo barramento do sistema)\n"
               "  --help, -h    mostra este texto\n"
               "  --version     mostra a versão\n"
               "\n"
               "Status de saída: 0 fim normal, 1 outra falha na inicialização, 2 argumentos inválidos,\n"
               "3 caminho.ini ou alias ilegível ou errado, 4 posto sem concentrador (UsaConcentrador),\n"
               "5 porta serial inválida ou que não abre, 6 outro programa já usa a porta ou a pasta de dados,\n"
               "7 biblioteca do concentrador ausente ou que não carrega, 8 senha de exemplo no caminho.ini.\n"
               "Com --reprocessa-quarentena: 0 nada ficou na quarentena, 1 algum abastecimento ficou (ou outra\n"
               "falha), 2 e 3 como acima, 6 outro programa usa a pasta de dados.\n"
               "Com --estado: 0 coletando, 1 abastecimentos retidos, 2 não está coletando,\n"
               "3 serviço ou barramento do sistema ausente.\n")
        .arg(programa);
}

// The release the package carries (the build's project version): what an
// upgrade compares, beside the title's text that the operators know.
QString TextoVersao()
{
    return QStringLiteral("zentroq %1 (pacote %2)\n").arg(VersaoZentroq(), QStringLiteral(ZENTROQ_VERSAO_PACOTE));
}
