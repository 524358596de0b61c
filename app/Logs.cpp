/*
 * Keeps the station's two append-only text logs in the program folder, a daily activity log with
 * one line per fueling and a single error log, and mirrors the activity log into optional widgets.
 * RegistraLog formats a line, appends it to today's file and then to the view, whose textChanged
 * signal refreshes the total label. MontaCabecalho fills the header widget and reloads today's
 * file into the view. Each file has its own busy flag, so a write started from a nested event loop
 * waits until the earlier write of that file ends.
 */
#include "Logs.h"
#include "Erro.h"
#include "Texto.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>

const QString TLogs::TextoTotal = QStringLiteral("Total de Abastecimentos: ");

namespace {
// A nested message loop (a dialog shown while a line is being written) may
// start a second write to the same file; each file has its own flag so an
// error line never waits for an activity line.
bool LogOcupado = false;
bool ErroOcupado = false;

class TBandeira {
public:
    // Runs the event loop until the other write of the same file clears the flag, so two lines are
    // never written into one file at once.
    explicit TBandeira(bool& b) : B(b)
    {
        while (B) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        B = true;
    }
    // Clears the flag even when the write throws, so a failed line does not block every later
    // write of that file.
    ~TBandeira() { B = false; }
    bool& B;
};
}  // namespace

TLogs::TLogs(QString pastaPrograma, const TFormatos& formatos, const TRelogio& relogio,
             QPlainTextEdit* cabecalho, QPlainTextEdit* visualiza, QLabel* painelTotal, QObject* pai)
    : QObject(pai), PastaPrograma(std::move(pastaPrograma)), Formatos(formatos), Relogio(relogio),
      CabecalhoLog(cabecalho), VisualizaLog(visualiza), PainelTotal(painelTotal)
{
    // Every change to the view, setPlainText included, updates the total; without a view the total
    // only changes through MontaCabecalho.
    if (VisualizaLog) connect(VisualizaLog, &QPlainTextEdit::textChanged, this, &TLogs::VisualizaLogChange);
}

QString TLogs::ArquivoLogDoDia() const
{
    // Only "/" is removed from the formatted date, so each day gets its own file name; any other
    // date separator stays in the name.
    const QString data = SubstituiTexto(Formatos.FormataData(Relogio.Agora().date()), QStringLiteral("/"), QString());
    return QDir(PastaPrograma).filePath(QStringLiteral("LogZentroq") + data);
}

QString TLogs::ArquivoErro() const { return QDir(PastaPrograma).filePath(QStringLiteral("LogErroConcentrador")); }

QString TLogs::LinhaLog(const QString& data, const QString& hora, const QString& codBico, double litros,
                        double valor, double precoUnit, const QString& sequencia, const QString& id,
                        const QString& codigoConcentrador) const
{
    // Column spacing matches the header MontaCabecalho writes; sequence and ID are zero-padded to
    // widths 3 and 4, matching the SEQ and ID columns.
    return QStringLiteral(" ") + data + QStringLiteral("   ") + hora + QStringLiteral("   ") + codBico
           + QStringLiteral("   ") + FormataValor(QStringLiteral("#,##0.000"), litros, Formatos)
           + QStringLiteral("     ") + FormataValor(QStringLiteral("##0.000"), precoUnit, Formatos)
           + QStringLiteral("  ") + FormataValor(QStringLiteral("##,##0.00"), valor, Formatos)
           + QStringLiteral("   ") + ZerosEsquerda(sequencia, 3) + QStringLiteral("  ") + ZerosEsquerda(id, 4)
           + QStringLiteral("   ") + codigoConcentrador;
}

QString TLogs::LinhaErro(const QString& mensagem) const
{
    const QDateTime agora = Relogio.Agora();
    const QDate d = agora.date();
    // Day, month and a two-digit year, joined by the configured date separator, come before the
    // time and the message.
    const QString data = QStringLiteral("%1%2%3%4%5")
                             .arg(d.day(), 2, 10, QChar('0'))
                             .arg(Formatos.SeparadorData)
                             .arg(d.month(), 2, 10, QChar('0'))
                             .arg(Formatos.SeparadorData)
                             .arg(d.year() % 100, 2, 10, QChar('0'));
    return data + QChar(' ') + Formatos.FormataHora(agora.time()) + QChar(' ') + mensagem;
}

void TLogs::AcrescentaLinha(const QString& arquivo, const QString& linha)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EErro(QStringLiteral("Erro de entrada/saída ao abrir o arquivo %1: %2").arg(arquivo, f.errorString()));
    // Lines end in CRLF and are UTF-8; MontaCabecalho turns CRLF back into newlines when it
    // reloads the file.
    const QByteArray bytes = (linha + QStringLiteral("\r\n")).toUtf8();
    // A short write or a failed flush throws, though part of the line may already be in the file.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EErro(QStringLiteral("Erro de entrada/saída ao gravar o arquivo %1: %2").arg(arquivo, f.errorString()));
    f.close();
}

void TLogs::RegistraLog(const QString& data, const QString& hora, const QString& codBico, double litros,
                        double valor, double precoUnit, const QString& sequencia, const QString& id,
                        const QString& codigoConcentrador)
{
    TBandeira ocupado(LogOcupado);
    const QString linha = LinhaLog(data, hora, codBico, litros, valor, precoUnit, sequencia, id, codigoConcentrador);
    AcrescentaLinha(ArquivoLogDoDia(), linha);
    // The file comes first: if appending throws, the view gets no line, so the view never shows a
    // fueling that is missing from the file.
    if (VisualizaLog) VisualizaLog->appendPlainText(linha);
}

void TLogs::RegistraErro(const QString& mensagem)
{
    TBandeira ocupado(ErroOcupado);
    AcrescentaLinha(ArquivoErro(), LinhaErro(mensagem));
}

void TLogs::MontaCabecalho()
{
    if (CabecalhoLog) {
        CabecalhoLog->clear();
        CabecalhoLog->appendPlainText(QStringLiteral("             ARQUIVO DE LOG DO CONCENTRADOR TORVADANIX  -  ")
                                      + Formatos.FormataData(Relogio.Agora().date()));
        CabecalhoLog->appendPlainText(QString(83, QChar('=')));
        CabecalhoLog->appendPlainText(QStringLiteral(
            " DATA         HORA       BICO     LITRAGEM  VALOR UNIT      TOTAL   SEQ   ID  CANAL"));
        CabecalhoLog->appendPlainText(QStringLiteral(
            " ----------   --------   -----  ----------  ----------    -------   --- ----   ----"));
        // Appending leaves the view at the last line; the header is read from its first.
        CabecalhoLog->moveCursor(QTextCursor::Start);
    }
    QFile hoje(ArquivoLogDoDia());
    // Without today's file the view keeps whatever text it had; a file that exists but cannot be
    // read throws.
    if (VisualizaLog && hoje.exists()) {
        if (!hoje.open(QIODevice::ReadOnly))
            throw EErro(QStringLiteral("Erro de entrada/saída ao ler o arquivo %1: %2").arg(hoje.fileName(), hoje.errorString()));
        QString texto = QString::fromUtf8(hoje.readAll());
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The trailing newline is dropped so that no empty last block is counted as a fueling.
        if (texto.endsWith(QChar('\n'))) texto.chop(1);
        VisualizaLog->setPlainText(texto);
        // The operator looks for the newest fuelings; with the view at the
        // end, every line added later keeps it there.
        VisualizaLog->moveCursor(QTextCursor::End);
    }
    // Called directly because nothing changes the view when today's file does not exist.
    VisualizaLogChange();
}

int TLogs::LinhasNoPainel() const
{
    // An empty document still has one block, so it is counted as zero lines.
    if (!VisualizaLog || VisualizaLog->document()->isEmpty()) return 0;
    return VisualizaLog->document()->blockCount();
}

void TLogs::VisualizaLogChange()
{
    if (PainelTotal) PainelTotal->setText(TextoTotal + QString::number(LinhasNoPainel()));
}
