/*
 * Reads the folder options from the command line, then fills any that were not given there from
 * environment variables. Each argument is matched against the OpcoesPasta table, either as "--name
 * value" or as "--name=value". The value is checked by ValidaPasta and written through the table's
 * member pointer into TOpcoes. The first problem stops the reading and comes back in Erro, with
 * the options read so far.
 */
#include "Opcoes.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {
struct TOpcaoPasta {
    const char* Nome;      // "--pasta-dados"
    const char* Variavel;  // its environment variable
    // The TOpcoes member that receives the checked folder as an absolute path.
    QString TOpcoes::*Destino;
};

const TOpcaoPasta OpcoesPasta[] = {
    {"--pasta-dados", "ZENTROQ_PASTA_DADOS", &TOpcoes::PastaDados},
    {"--pasta-logs", "ZENTROQ_PASTA_LOGS", &TOpcoes::PastaLogs},
};

// A folder the program will write its files in: it must be there already, so
// that a mistyped name is reported at once rather than after the first
// fueling found nowhere to go.
QString ValidaPasta(const QString& origem, const QString& valor, QString& destino)
{
    if (valor.trimmed().isEmpty())
        return QStringLiteral("%1: falta o nome da pasta").arg(origem);
    const QFileInfo info(valor);
    if (!info.exists())
        return QStringLiteral("%1: a pasta \"%2\" não existe").arg(origem, valor);
    if (!info.isDir())
        return QStringLiteral("%1: \"%2\" não é uma pasta").arg(origem, valor);
    if (!info.isWritable())
        return QStringLiteral("%1: sem permissão para gravar na pasta \"%2\"").arg(origem, valor);
    // Destino is written only when every check passed; on an error it keeps its earlier value.
    destino = QDir(info.absoluteFilePath()).absolutePath();
    return QString();
}
}  // namespace

TLeituraOpcoes LeOpcoes(const QStringList& argumentos, const QProcessEnvironment& ambiente)
{
    TLeituraOpcoes r;
    QSet<const TOpcaoPasta*> dadas;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString& arg = argumentos[i];
        const TOpcaoPasta* achada = nullptr;
        QString valor;
        bool temValor = false;
        for (const TOpcaoPasta& o : OpcoesPasta) {
            const QString nome = QString::fromLatin1(o.Nome);
            if (arg == nome) {
                achada = &o;
                // A name given as the last argument has no value. Otherwise i moves past the
                // value, so the value is not read again as an option.
                temValor = i + 1 < argumentos.size();
                if (temValor)
                    valor = argumentos[++i];
            } else if (arg.startsWith(nome + QLatin1Char('='))) {
                achada = &o;
                temValor = true;
                valor = arg.mid(nome.size() + 1);
            }
            // Only the first matching table entry counts.
            if (achada)
                break;
        }
        if (!achada) {
            r.Erro = QStringLiteral("opção desconhecida: \"%1\"").arg(arg);
            return r;
        }
        const QString nome = QString::fromLatin1(achada->Nome);
        if (!temValor) {
            r.Erro = QStringLiteral("%1: falta o nome da pasta").arg(nome);
            return r;
        }
        // An option given twice is checked twice, and the later value wins.
        r.Erro = ValidaPasta(nome, valor, r.Opcoes.*achada->Destino);
        if (!r.Erro.isEmpty())
            return r;
        dadas.insert(achada);
    }
    for (const TOpcaoPasta& o : OpcoesPasta) {
        const QString variavel = QString::fromLatin1(o.Variavel);
        // The set of options given on the command line is what lets an argument override its
        // variable.
        if (dadas.contains(&o) || !ambiente.contains(variavel))
            continue;
        r.Erro = ValidaPasta(variavel, ambiente.value(variavel), r.Opcoes.*o.Destino);
        if (!r.Erro.isEmpty())
            return r;
    }
    return r;
}
