#pragma once
// The two plain-text logs in the logs folder (the data folder, or the
// program's folder, unless one is named): one fixed-column activity line per
// fueling (a file per day), and one dated line per error. Files are
// opened, written and closed for every line so other programs can read them
// at any time. Whoever shows the activity on screen follows LinhaRegistrada.
#include "Formatos.h"
#include "Relogio.h"

#include <QObject>

struct TAbastecimentoLido;
#include <QString>

#include <functional>

class TArquivosLog : public QObject {
    Q_OBJECT
public:
    TArquivosLog(QString pasta, const TFormatos& formatos, const TRelogio& relogio, QObject* pai = nullptr);

    // Raise EErro when the file cannot be written; nothing is announced then.
    void RegistraLog(const QString& data, const QString& hora, const QString& codBico, double litros, double valor,
                     double precoUnit, const QString& sequencia, const QString& id, const QString& codigoConcentrador);
    // The line goes to the copy first: it is there even when this raises.
    void RegistraErro(const QString& mensagem);
    // The same line where a failure to write it must not stop the caller:
    // the line is lost and the caller goes on (a full disk must not end a tick).
    void Anota(const QString& mensagem) noexcept;
    // A fueling's line, from the fueling as it was stored.
    void RegistraLog(const TAbastecimentoLido& a);
    void DefineCopiaErro(std::function<void(const QString&)> copia) { CopiaErro = std::move(copia); }

    QString LinhaLog(const QString& data, const QString& hora, const QString& codBico, double litros, double valor,
                     double precoUnit, const QString& sequencia, const QString& id,
                     const QString& codigoConcentrador) const;
    QString LinhaErro(const QString& mensagem) const;
    QString ArquivoLogDoDia() const;  // full path, named by today's date
    // Another day's file, by the date its name carries (DiaDoLog's form).
    QString ArquivoLogDoDia(const QString& dia) const;
    // Today's date as the day's file name carries it (the short date without its slashes).
    QString DiaDoLog() const;
    QString ArquivoErro() const;
    QString DataDeHoje() const;  // the short date, as the header shows it

signals:
    // An activity line is in today's file.
    void LinhaRegistrada(const QString& linha);

private:
    void AcrescentaLinha(const QString& arquivo, const QString& linha);

    QString Pasta;
    TFormatos Formatos;
    const TRelogio& Relogio;
    std::function<void(const QString&)> CopiaErro;
};
