/*
 * Writes the four header lines into the header edit, loads today's file into the TPainelLog, and
 * keeps the total label equal to the pane's line count. The pane's Alterado signal drives the
 * label, so adding, setting or clearing lines all refresh it. MontaCabecalho reads Arquivos
 * without a null check, so it needs the first constructor; the second leaves Arquivos null and
 * suits only MontaCabecalhoVazio and MostraLinha.
 */
#include "Logs.h"
#include "ArquivosLog.h"
#include "Erro.h"
#include "PainelLog.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>

const QString TLogs::TextoTotal = QStringLiteral("Total de Abastecimentos: ");

TLogs::TLogs(const TArquivosLog& arquivos, QPlainTextEdit* cabecalho, TPainelLog* visualiza, QLabel* painelTotal,
             QObject* pai)
    : QObject(pai), Arquivos(&arquivos), CabecalhoLog(cabecalho), VisualizaLog(visualiza), PainelTotal(painelTotal)
{
    // Without a pane nothing is connected, and the label is only updated by direct calls, which
    // then always show 0.
    if (VisualizaLog)
        connect(VisualizaLog, &TPainelLog::Alterado, this, &TLogs::VisualizaLogChange);
}

TLogs::TLogs(QPlainTextEdit* cabecalho, TPainelLog* visualiza, QLabel* painelTotal, QObject* pai)
    : QObject(pai), Arquivos(nullptr), CabecalhoLog(cabecalho), VisualizaLog(visualiza), PainelTotal(painelTotal)
{
    if (VisualizaLog)
        connect(VisualizaLog, &TPainelLog::Alterado, this, &TLogs::VisualizaLogChange);
}

void TLogs::MontaCabecalhoVazio(const QString& data)
{
    EscreveCabecalho(data);
    if (VisualizaLog)
        VisualizaLog->Limpa();
    // Called directly so the label is right even when there is no pane to emit Alterado.
    VisualizaLogChange();
}

void TLogs::MostraLinha(const QString& linha)
{
    if (VisualizaLog)
        VisualizaLog->AcrescentaLinha(linha);
}

void TLogs::EscreveCabecalho(const QString& data)
{
    if (CabecalhoLog) {
        CabecalhoLog->clear();
        CabecalhoLog->appendPlainText(QStringLiteral("             ARQUIVO DE LOG DO CONCENTRADOR TORVADANIX  -  ")
                                      + data);
        CabecalhoLog->appendPlainText(QString(83, QChar('=')));
        CabecalhoLog->appendPlainText(
            QStringLiteral(" DATA         HORA       BICO     LITRAGEM  VALOR UNIT      TOTAL   SEQ   ID  CANAL"));
        CabecalhoLog->appendPlainText(
            QStringLiteral(" ----------   --------   -----  ----------  ----------    -------   --- ----   ----"));
        // Appending leaves the view at the last line; the header is read from its first.
        CabecalhoLog->moveCursor(QTextCursor::Start);
    }
}

void TLogs::MontaCabecalho()
{
    EscreveCabecalho(Arquivos->DataDeHoje());
    QFile hoje(Arquivos->ArquivoLogDoDia());
    // With no file for today the pane is left untouched, not cleared, while the header is still
    // rewritten.
    if (VisualizaLog && hoje.exists()) {
        if (!hoje.open(QIODevice::ReadOnly))
            throw EErro(QStringLiteral("Erro de entrada/saída ao ler o arquivo %1: %2")
                            .arg(hoje.fileName(), hoje.errorString()));
        QString texto = QString::fromUtf8(hoje.readAll());
        // For example " a\r\n b\r\n" becomes " a\n b": without the chop the pane would count an
        // empty third line.
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (texto.endsWith(QChar('\n')))
            texto.chop(1);
        VisualizaLog->DefineTexto(texto);
        // The operator looks for the newest fuelings; with the view at the
        // end, every line added later keeps it there.
        VisualizaLog->VaiParaOFim();
    }
    // Also covers the case with no file today, for example "Total de Abastecimentos: 0" on an
    // empty pane.
    VisualizaLogChange();
}

int TLogs::LinhasNoPainel() const
{
    return VisualizaLog ? VisualizaLog->Linhas() : 0;
}

void TLogs::VisualizaLogChange()
{
    if (PainelTotal)
        PainelTotal->setText(TextoTotal + QString::number(LinhasNoPainel()));
}
