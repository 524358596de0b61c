#pragma once
// The two plain-text logs beside the program: one fixed-column activity line
// per fueling (a file per day, and the on-screen pane), and one dated line
// per error. Files are opened, written and closed for every line so other
// programs can read them at any time.
#include "Formatos.h"
#include "Relogio.h"

#include <QObject>
#include <QString>

class QPlainTextEdit;
class QLabel;

class TLogs : public QObject {
    Q_OBJECT
public:
    // Any of the widgets may be null: the acquisition path runs without them.
    TLogs(QString pastaPrograma, const TFormatos& formatos, const TRelogio& relogio,
          QPlainTextEdit* cabecalho, QPlainTextEdit* visualiza, QLabel* painelTotal,
          QObject* pai = nullptr);

    void RegistraLog(const QString& data, const QString& hora, const QString& codBico, double litros,
                     double valor, double precoUnit, const QString& sequencia, const QString& id,
                     const QString& codigoConcentrador);
    void RegistraErro(const QString& mensagem);
    void MontaCabecalho();

    QString LinhaLog(const QString& data, const QString& hora, const QString& codBico, double litros,
                     double valor, double precoUnit, const QString& sequencia, const QString& id,
                     const QString& codigoConcentrador) const;
    QString LinhaErro(const QString& mensagem) const;
    QString ArquivoLogDoDia() const;   // full path, named by today's date
    QString ArquivoErro() const;
    int LinhasNoPainel() const;

    static const QString TextoTotal;   // "Total de Abastecimentos: "

public slots:
    void VisualizaLogChange();

private:
    void AcrescentaLinha(const QString& arquivo, const QString& linha);

    QString PastaPrograma;
    TFormatos Formatos;
    const TRelogio& Relogio;
    QPlainTextEdit* CabecalhoLog;
    QPlainTextEdit* VisualizaLog;
    QLabel* PainelTotal;
};
