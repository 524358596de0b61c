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
    // A window attached to the service: the lines come from it, no file is read.
    TLogs(QPlainTextEdit* cabecalho, TPainelLog* visualiza, QLabel* painelTotal, QObject* pai = nullptr);

    // The header of today and today's file in the pane.
    void MontaCabecalho();
    // The header of day `data` (as the station writes dates) over an empty pane.
    void MontaCabecalhoVazio(const QString& data);
    int LinhasNoPainel() const;
    // An activity line that is in today's file now.
    void MostraLinha(const QString& linha);

    static const QString TextoTotal;  // "Total de Abastecimentos: "

public slots:
    void VisualizaLogChange();

private:
    void EscreveCabecalho(const QString& data);

    const TArquivosLog* Arquivos;
    QPlainTextEdit* CabecalhoLog;
    TPainelLog* VisualizaLog;
    QLabel* PainelTotal;
};
