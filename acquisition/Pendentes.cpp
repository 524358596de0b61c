/*
 * Keeps a list of (ID, sequence) pairs in a text file, one "ID;Sequencia" per line below a '#'
 * header. Carrega rebuilds the list from the file, returning problems as messages rather than
 * throwing. Adiciona and Remove change the list and rewrite the whole file through Grava, which
 * deletes the file once the list is empty. A pair already in the list is not added again. A write
 * or delete that fails throws EErro.
 */
#include "Pendentes.h"

#include "Erro.h"

#include <QFile>
#include <QSaveFile>

namespace {
const QString Cabecalho =
    QStringLiteral("# Abastecimentos a reler do concentrador quando o banco de dados voltar: ID;Sequencia");
}

TPendentes::TPendentes(QString arquivo) : Arquivo_(std::move(arquivo)) {}

QStringList TPendentes::Carrega()
{
    // Cleared first, so a missing or unreadable file leaves an empty list.
    Lista_.clear();
    QStringList problemas;
    QFile f(Arquivo_);
    if (!f.exists())
        return problemas;
    if (!f.open(QIODevice::ReadOnly)) {
        problemas << QStringLiteral("Não foi possível ler o arquivo de abastecimentos pendentes %1: %2")
                         .arg(Arquivo_, f.errorString());
        return problemas;
    }
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& bruta : linhas) {
        const QString linha = bruta.trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        const QStringList partes = linha.split(QLatin1Char(';'));
        bool idOk = false, seqOk = false;
        TPendente p;
        if (partes.size() == 2) {
            p.Id = partes[0].trimmed().toInt(&idOk);
            p.Sequencia = partes[1].trimmed().toInt(&seqOk);
        }
        // IDs are what the concentrator hands out: 0 to 9999.
        if (!idOk || !seqOk || p.Id < 0 || p.Id > 9999 || p.Sequencia < -1) {
            problemas << QStringLiteral("Linha inválida no arquivo de abastecimentos pendentes ignorada: \"%1\"")
                             .arg(linha.left(80));
            continue;
        }
        // Duplicates are judged by TPendente equality, and the first occurrence keeps its place.
        if (!Lista_.contains(p))
            Lista_.append(p);
    }
    return problemas;
}

void TPendentes::Adiciona(const TPendente& p)
{
    if (Lista_.contains(p))
        return;
    Lista_.append(p);
    Grava(Lista_);
}

void TPendentes::Remove(const TPendente& p)
{
    if (!Lista_.contains(p))
        return;
    Lista_.removeAll(p);
    Grava(Lista_);
}

void TPendentes::Grava(const QList<TPendente>& lista) const
{
    if (lista.isEmpty()) {
        if (QFile::exists(Arquivo_) && !QFile::remove(Arquivo_))
            throw EErro(QStringLiteral("Não foi possível apagar o arquivo de abastecimentos pendentes ") + Arquivo_);
        return;
    }
    // Written whole under another name and renamed over the old one, so a
    // power cut leaves either the old list or the new one, never half of it.
    QSaveFile f(Arquivo_);
    if (!f.open(QIODevice::WriteOnly))
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo de abastecimentos pendentes %1: %2")
                        .arg(Arquivo_, f.errorString()));
    QByteArray texto = Cabecalho.toUtf8() + "\n";
    for (const TPendente& p : lista) texto += QByteArray::number(p.Id) + ';' + QByteArray::number(p.Sequencia) + '\n';
    // A short write is not committed. QSaveFile then discards its temporary file and leaves the
    // old list in place.
    if (f.write(texto) != texto.size() || !f.commit())
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo de abastecimentos pendentes %1: %2")
                        .arg(Arquivo_, f.errorString()));
}
