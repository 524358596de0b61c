#include "DialogosRegistro.h"

#include "Erro.h"

#include <QFile>

TDialogosRegistro::TDialogosRegistro(QString arquivo, QList<bool> respostas)
    : Arquivo(std::move(arquivo)), Respostas(std::move(respostas))
{
}

namespace {
QString NomeTipo(TTipoDialogo tipo)
{
    switch (tipo) {
    case TTipoDialogo::Informacao:
        return QStringLiteral("Informacao");
    case TTipoDialogo::Confirmacao:
        return QStringLiteral("Confirmacao");
    case TTipoDialogo::Erro:
        return QStringLiteral("Erro");
    case TTipoDialogo::Aviso:
        return QStringLiteral("Aviso");
    }
    return QStringLiteral("?");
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
