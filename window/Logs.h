#pragma once
// The activity log on screen: the header pane with the day's date, the pane
// that shows today's activity lines as the log files receive them, and the
// count of lines in the status bar.
#include <QObject>
#include <QString>

class QPlainTextEdit;
class QLabel;
class TPainelLog;
class TArquivosLog;

class TLogs : public QObject {
    Q_OBJECT
public:
    // Any of the widgets may be null.
    TLogs(const TArquivosLog& arquivos, QPlainTextEdit* cabecalho, TPainelLog* visualiza, QLabel* painelTotal,
          QObject* pai = nullptr);

    void MontaCabecalho();
    int LinhasNoPainel() const;
    // An activity line that is in today's file now.
    void MostraLinha(const QString& linha);

    static const QString TextoTotal;  // "Total de Abastecimentos: "

public slots:
    void VisualizaLogChange();

private:
    const TArquivosLog& Arquivos;
    QPlainTextEdit* CabecalhoLog;
    TPainelLog* VisualizaLog;
    QLabel* PainelTotal;
};
