/*
 * Builds and appends the lines of the two logs. RegistraLog formats a fixed-column activity line,
 * appends it to the file named by today's date (from Relogio and Formatos), then emits
 * LinhaRegistrada. RegistraErro stamps a message with the date and time, passes it to CopiaErro if
 * one is set, then appends it to the error file. Each write holds its file's busy flag while it
 * runs. Anota wraps RegistraErro and swallows anything it throws.
 */
#include "ArquivosLog.h"

#include "AbastecimentoLido.h"
#include "Acrescimo.h"
#include "Erro.h"
#include "Texto.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A nested message loop (a dialog shown while a line is being written) may
// start a second write to the same file; each file has its own flag so an
// error line never waits for an activity line.
bool LogOcupado = false;
// These flags are at file scope, so every TArquivosLog instance shares them.
bool ErroOcupado = false;

// Waits while the flag is set, handling events so the write that holds it can finish, then sets
// it. The destructor clears it again, even when the write throws.
class TBandeira {
public:
    explicit TBandeira(bool& b) : B(b)
    {
        while (B) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        B = true;
    }
    ~TBandeira() { B = false; }
    bool& B;
};
}  // namespace

TArquivosLog::TArquivosLog(QString pasta, const TFormatos& formatos, const TRelogio& relogio, QObject* pai)
    : QObject(pai), Pasta(std::move(pasta)), Formatos(formatos), Relogio(relogio)
{
}

QString TArquivosLog::ArquivoLogDoDia() const
{
    return ArquivoLogDoDia(DiaDoLog());
}

QString TArquivosLog::ArquivoLogDoDia(const QString& dia) const
{
    return QDir(Pasta).filePath(QStringLiteral("LogZentroq") + dia);
}

QString TArquivosLog::DiaDoLog() const
{
    // Only the slashes are removed: if the short date reads 05/03/24, the file becomes
    // LogZentroq050324.
    return SubstituiTexto(DataDeHoje(), QStringLiteral("/"), QString());
}

QString TArquivosLog::DataDeHoje() const
{
    return Formatos.FormataData(Relogio.Agora().date());
}

QString TArquivosLog::ArquivoErro() const
{
    return QDir(Pasta).filePath(QStringLiteral("LogErroConcentrador"));
}

QString TArquivosLog::LinhaLog(const QString& data, const QString& hora, const QString& codBico, double litros,
                               double valor, double precoUnit, const QString& sequencia, const QString& id,
                               const QString& codigoConcentrador) const
{
    // Runs of spaces of fixed length separate the fields, and each number is shaped by its own
    // mask, so the columns line up from line to line.
    return QStringLiteral(" ") + data + QStringLiteral("   ") + hora + QStringLiteral("   ") + codBico
           + QStringLiteral("   ") + FormataValor(QStringLiteral("#,##0.000"), litros, Formatos)
           + QStringLiteral("     ") + FormataValor(QStringLiteral("##0.000"), precoUnit, Formatos)
           + QStringLiteral("  ") + FormataValor(QStringLiteral("##,##0.00"), valor, Formatos) + QStringLiteral("   ")
           + ZerosEsquerda(sequencia, 3) + QStringLiteral("  ") + ZerosEsquerda(id, 4) + QStringLiteral("   ")
           + codigoConcentrador;
}

QString TArquivosLog::LinhaErro(const QString& mensagem) const
{
    const QDateTime agora = Relogio.Agora();
    const QDate d = agora.date();
    // The year is cut to two digits (2024 gives 24), and day and month are padded to two digits
    // with the configured separator.
    const QString data = QStringLiteral("%1%2%3%4%5")
                             .arg(d.day(), 2, 10, QChar('0'))
                             .arg(Formatos.SeparadorData)
                             .arg(d.month(), 2, 10, QChar('0'))
                             .arg(Formatos.SeparadorData)
                             .arg(d.year() % 100, 2, 10, QChar('0'));
    return data + QChar(' ') + Formatos.FormataHora(agora.time()) + QChar(' ') + mensagem;
}

void TArquivosLog::AcrescentaLinha(const QString& arquivo, const QString& linha)
{
    // Each line gets a CRLF ending and is written as UTF-8 bytes.
    const TAcrescimo r = AcrescentaAoArquivo(arquivo, (linha + QStringLiteral("\r\n")).toUtf8(), false);
    if (r.Erro != 0)
        throw EErro::DoSistema(QStringLiteral("Erro de entrada/saída ao %1 o arquivo %2: %3")
                                   .arg(r.Aberto ? QStringLiteral("gravar") : QStringLiteral("abrir"), arquivo,
                                        QString::fromLocal8Bit(std::strerror(r.Erro))),
                               r.Erro);
}

void TArquivosLog::RegistraLog(const QString& data, const QString& hora, const QString& codBico, double litros,
                               double valor, double precoUnit, const QString& sequencia, const QString& id,
                               const QString& codigoConcentrador)
{
    // The flag is held across formatting, writing and emitting. The signal fires only after the
    // append succeeds, because AcrescentaLinha throws first.
    TBandeira ocupado(LogOcupado);
    const QString linha = LinhaLog(data, hora, codBico, litros, valor, precoUnit, sequencia, id, codigoConcentrador);
    AcrescentaLinha(ArquivoLogDoDia(), linha);
    emit LinhaRegistrada(linha);
}

void TArquivosLog::RegistraLog(const TAbastecimentoLido& a)
{
    // Sequence and ID are turned into decimal text for their padded columns.
    RegistraLog(a.Data, a.Hora, a.CodBico, a.Litros, a.Valor, a.PrecoUnit, QString::number(a.Sequencia),
                QString::number(a.Id), a.CodigoConcentrador);
}

void TArquivosLog::RegistraErro(const QString& mensagem)
{
    TBandeira ocupado(ErroOcupado);
    const QString linha = LinhaErro(mensagem);
    if (CopiaErro)
        CopiaErro(linha);
    AcrescentaLinha(ArquivoErro(), linha);
}

void TArquivosLog::Anota(const QString& mensagem) noexcept
{
    try {
        RegistraErro(mensagem);
    } catch (...) {
    }
}
