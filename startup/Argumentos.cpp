/*
 * Parses the program's command line into a TArgumentos and produces the usage and version texts.
 * LeArgumentos walks the list once, setting flags, dates and folder options, and keeps only the
 * first error it meets. After the loop it checks the combinations of options, in a fixed order,
 * and the first rule broken becomes the error. Errors are recorded in Erro rather than ending the
 * parse, so every option is still read. TextoAjuda and TextoVersao only build strings.
 */
#include "Argumentos.h"

#include "Versao.h"

namespace {
// DD/MM/AAAA, as the station writes dates; an invalid date is none.
std::optional<QDate> LeDataArgumento(const QString& texto)
{
    // A well-formed but impossible date such as 31/02 yields an invalid QDate, so it is treated
    // like text that does not parse.
    const QDate d = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}
}  // namespace

TArgumentos LeArgumentos(const QStringList& argumentos, bool deixaToolkit)
{
    TArgumentos a;
    // Starts at 1 because the first item is the program's own name.
    for (qsizetype i = 1; i < argumentos.size(); ++i) {
        const QString& arg = argumentos.at(i);
        // Only options longer than two characters are skipped, so "-h" is still read as help, and
        // "-x" is reported as unknown. "-platform offscreen" skips two items and "-style=fusion"
        // skips one. The item after a dash option without '=' is always taken as its value,
        // whatever it looks like.
        if (deixaToolkit && arg.size() > 2 && arg.startsWith(QChar('-')) && !arg.startsWith(QStringLiteral("--"))) {
            if (!arg.contains(QChar('=')))
                ++i;  // "-platform offscreen"
            continue;
        }
        if (arg == QStringLiteral("--servico"))
            a.Servico = true;
        else if (arg == QStringLiteral("--reprocessa-quarentena"))
            a.ReprocessaQuarentena = true;
        else if (arg == QStringLiteral("--confere-encerrantes"))
            a.ConfereEncerrantes = true;
        else if (arg == QStringLiteral("--desde") || arg == QStringLiteral("--ate")
                 || arg.startsWith(QStringLiteral("--desde=")) || arg.startsWith(QStringLiteral("--ate="))) {
            // "--ate=X" gives the name "--ate" and the value "X". "--ate X" takes the next item as
            // the value, and "--ate" as the last item has no value at all.
            const qsizetype igual = arg.indexOf(QChar('='));
            const QString nome = igual < 0 ? arg : arg.left(igual);
            QString valor;
            // An '=' with nothing after it still counts as a value. So "--desde=" reports an
            // invalid, empty date rather than a missing one.
            bool temValor = igual >= 0;
            if (igual >= 0)
                valor = arg.mid(igual + 1);
            else if (i + 1 < argumentos.size()) {
                valor = argumentos.at(++i);
                temValor = true;
            }
            const std::optional<QDate> data = LeDataArgumento(valor);
            if (!temValor || !data) {
                // Only the first mistake is kept, so "--desde abc --foo" reports the date and not
                // the unknown option.
                if (a.Erro.isEmpty())
                    a.Erro = temValor ? QStringLiteral("data inválida em %1: %2 (use DD/MM/AAAA)").arg(nome, valor)
                                      : QStringLiteral("%1 precisa de uma data (DD/MM/AAAA)").arg(nome);
            } else if (nome == QStringLiteral("--desde"))
                a.Periodo.Desde = data;
            else
                a.Periodo.Ate = data;
        } else if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h"))
            a.Ajuda = true;
        else if (arg == QStringLiteral("--version"))
            a.Versao = true;
        else if (arg == QStringLiteral("--estado"))
            a.Estado = true;
        else if (arg == QStringLiteral("--pasta-dados") || arg == QStringLiteral("--pasta-logs")) {
            // Without a following item only the option name is stored. Checking the folder options
            // is left to LeOpcoes.
            a.Pastas << arg;
            if (i + 1 < argumentos.size())
                a.Pastas << argumentos.at(++i);
        } else if (arg.startsWith(QStringLiteral("--pasta-dados=")) || arg.startsWith(QStringLiteral("--pasta-logs=")))
            a.Pastas << arg;
        else if (a.Erro.isEmpty())
            a.Erro = arg.startsWith(QChar('-')) ? QStringLiteral("opção desconhecida: %1").arg(arg)
                                                : QStringLiteral("argumento inesperado: %1").arg(arg);
    }
    // The combination checks run in this order and each one runs only while no error is set.
    // "--servico --reprocessa-quarentena --confere-encerrantes" therefore reports the first pair.
    if (a.Erro.isEmpty() && a.Servico && a.ReprocessaQuarentena)
        a.Erro = QStringLiteral("--reprocessa-quarentena não pode ser usada com --servico");
    if (a.Erro.isEmpty() && a.ConfereEncerrantes && (a.Servico || a.ReprocessaQuarentena))
        a.Erro = QStringLiteral("--confere-encerrantes não pode ser usada com %1")
                     .arg(a.Servico ? QStringLiteral("--servico") : QStringLiteral("--reprocessa-quarentena"));
    // Dates given without the report are an error even when they are valid.
    if (a.Erro.isEmpty() && !a.ConfereEncerrantes && (a.Periodo.Desde || a.Periodo.Ate))
        a.Erro = QStringLiteral("--desde e --ate só valem com --confere-encerrantes");
    // The report reads the database only: a data or log folder is nobody's business there.
    if (a.Erro.isEmpty() && a.ConfereEncerrantes && !a.Pastas.isEmpty())
        a.Erro =
            QStringLiteral("%1 não vale com --confere-encerrantes").arg(a.Pastas.first().section(QChar('='), 0, 0));
    // This check runs only when both ends are given. A lone --desde or --ate leaves the other side
    // of the period open.
    if (a.Erro.isEmpty() && a.Periodo.Desde && a.Periodo.Ate && *a.Periodo.Desde > *a.Periodo.Ate)
        a.Erro = QStringLiteral("--desde %1 é depois de --ate %2")
                     .arg(a.Periodo.Desde->toString(QStringLiteral("dd/MM/yyyy")),
                          a.Periodo.Ate->toString(QStringLiteral("dd/MM/yyyy")));
    // --help and --version are not checked against anything here. What they combine with is left
    // to the caller.
    if (a.Erro.isEmpty() && a.Estado && (a.Servico || a.ReprocessaQuarentena || a.ConfereEncerrantes))
        a.Erro = QStringLiteral("--estado não pode ser usada com --servico, --reprocessa-quarentena nem "
                                "--confere-encerrantes");
    return a;
}

// Every %1 in the text becomes `programa`, so all three usage lines name the program as it was
// called.
QString TextoAjuda(const QString& programa)
{
    return QStringLiteral(
               "Uso: %1 [--servico | --reprocessa-quarentena] [--pasta-dados PASTA] [--pasta-logs PASTA]\n"
               "       %1 --confere-encerrantes [--desde DD/MM/AAAA] [--ate DD/MM/AAAA]\n"
               "       %1 --estado\n"
               "\n"
               "Lê os abastecimentos do concentrador e grava no banco de dados do posto.\n"
               "\n"
               "  (sem opções)  com a janela, minimizada na área de notificação\n"
               "  --servico     sem janela nem diálogos, para o gerenciador de serviços (systemd):\n"
               "                as mensagens vão para o log de erros\n"
               "  --reprocessa-quarentena  grava os abastecimentos da quarentena cuja causa foi corrigida\n"
               "                e termina (sem janela nem concentrador; o programa não pode estar rodando)\n"
               "  --confere-encerrantes  confere, bico a bico, o encerrante de cada venda gravada com o da\n"
               "                venda anterior e lista as quebras (só lê o banco; pode rodar com o programa\n"
               "                rodando, com o banco num servidor); --desde e --ate limitam as datas\n"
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
               "Com --confere-encerrantes: 0 nenhuma quebra, 1 quebras encontradas, 2, 3 e 8 como acima,\n"
               "9 o banco de dados não pôde ser lido.\n"
               "Com --estado: 0 coletando, 1 abastecimentos retidos, 2 não está coletando,\n"
               "3 serviço ou barramento do sistema ausente.\n")
        .arg(programa);
}

// The release the package carries (the build's project version): what an
// upgrade compares, beside the title's text that the operators know.
QString TextoVersao()
{
    // QStringLiteral needs a string literal, so the build must define ZENTROQ_VERSAO_PACOTE as one
    // for this to compile.
    return QStringLiteral("zentroq %1 (pacote %2)\n").arg(VersaoZentroq(), QStringLiteral(ZENTROQ_VERSAO_PACOTE));
}
