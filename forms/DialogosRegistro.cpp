/*
 * Records each dialog as one line appended to the file and answers it without showing anything.
 * Mostra picks the answer, has Linha build the line through NomeTipo and Visivel, and returns the
 * answer. LeRespostas turns an "S,N" text into the scripted answers that Mostra takes in order.
 */
#include "DialogosRegistro.h"

#include "Erro.h"

#include <QFile>

TDialogosRegistro::TDialogosRegistro(QString arquivo, QList<bool> respostas)
    : Arquivo(std::move(arquivo)), Respostas(std::move(respostas))
{
}

namespace {
// The kind's title in plain ASCII, as the record files have always named it
// ("Informacao", "Confirmacao", "Erro", "Aviso").
QString NomeTipo(TTipoDialogo tipo)
{
    QString nome;
    // Decomposition splits an accented letter into its base letter and a combining mark, and
    // dropping the marks keeps the base: "ç" becomes "c".
    for (const QChar c : TituloDialogo(tipo).normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            nome += c;
    return nome;
}

QString Visivel(QString t)
{
    // The backslash first, so a text that already holds "\r" stays apart
    // from a real carriage return.
    return t.replace(QChar('\\'), QStringLiteral("\\\\"))
        .replace(QChar('\r'), QStringLiteral("\\r"))
        .replace(QChar('\n'), QStringLiteral("\\n"));
}
}  // namespace

QString TDialogosRegistro::Linha(TTipoDialogo tipo, const QString& titulo, const QString& texto, TBotoesDialogo botoes,
                                 bool resposta)
{
    // Only the button set decides the OK case, so the answer passed for an OK-only box never shows
    // in the line.
    const QString resp = botoes == TBotoesDialogo::Ok ? QStringLiteral("OK")
                                                      : (resposta ? QStringLiteral("Sim") : QStringLiteral("Nao"));
    return NomeTipo(tipo) + QStringLiteral(" | ") + Visivel(titulo) + QStringLiteral(" | ") + Visivel(texto)
           + QStringLiteral(" | ") + resp;
}

QList<bool> TDialogosRegistro::LeRespostas(const QString& texto)
{
    QList<bool> r;
    for (const QString& s : texto.split(QChar(','), Qt::SkipEmptyParts))
        r.append(s.trimmed().compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0);
    return r;
}

bool TDialogosRegistro::Mostra(TTipoDialogo tipo, const QString& titulo, const QString& texto, TBotoesDialogo botoes)
{
    bool resposta = true;
    if (botoes == TBotoesDialogo::SimNao)
        resposta = Respostas.isEmpty() ? false : Respostas.takeFirst();
    QFile f(Arquivo);
    const QByteArray bytes = (Linha(tipo, titulo, texto, botoes, resposta) + QChar('\n')).toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(bytes) != bytes.size() || !f.flush())
        throw EErro(QStringLiteral("Erro ao registrar o diálogo em %1: %2").arg(Arquivo, f.errorString()));
    return resposta;
}
