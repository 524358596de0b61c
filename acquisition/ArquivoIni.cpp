/*
 * Reads a settings file into memory and answers lookups by section and key. The constructor opens
 * and size-checks the file, reads all its bytes, turns them into text with Decodifica and hands
 * that text to Interpreta, which fills the upper-cased map that LeTexto and TemSecao consult.
 * DoTexto skips the file and goes straight to Interpreta. Localiza is separate: it finds the
 * file's path before any of this.
 */
#include "ArquivoIni.h"
#include "Erro.h"
#include "Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
// A settings file is a few hundred bytes; anything far larger is not one.
constexpr qint64 TamanhoMaximo = 1024 * 1024;
}  // namespace

TArquivoIni::TArquivoIni(const QString& caminho) : Caminho_(caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EErro(QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2")
                        .arg(caminho, arquivo.errorString()));
    // The size is checked before readAll, so an oversized file is refused without being loaded; a
    // 2 MiB file fails here.
    if (arquivo.size() > TamanhoMaximo)
        throw EErro(QStringLiteral("O arquivo de configuração %1 é grande demais para ser um arquivo de configuração")
                        .arg(caminho));
    const QByteArray bytes = arquivo.readAll();
    // readAll returns whatever it managed to read, so the error state is checked to keep a partly
    // read file from being parsed.
    if (arquivo.error() != QFileDevice::NoError)
        throw EErro(QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2")
                        .arg(caminho, arquivo.errorString()));
    Interpreta(Decodifica(bytes, caminho));
}

QString TArquivoIni::Decodifica(const QByteArray& bytes, const QString& caminho)
{
    // Notepad on the station's Windows PCs saves "Unicode" as UTF-16 with a
    // byte-order mark, and UTF-8 with or without one.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        QString texto = utf16.decode(bytes.mid(2));
        // An odd byte count cannot be whole UTF-16 code units, and a NUL character in the decoded
        // text is refused as not a settings file.
        if (utf16.hasError() || bytes.size() % 2 != 0 || texto.contains(QChar(0)))
            throw EErro(
                QStringLiteral("O arquivo de configuração %1 está corrompido (texto UTF-16 inválido)").arg(caminho));
        return texto;
    }
    // With no UTF-16 mark, any zero byte means binary data, since neither UTF-8 nor 8-bit code
    // page text carries one.
    if (bytes.contains('\0'))
        throw EErro(
            QStringLiteral("O arquivo de configuração %1 está corrompido (não é um arquivo de texto)").arg(caminho));
    // Otherwise written in the Windows PCs' 8-bit code page, or by hand here
    // in UTF-8: take UTF-8 when the bytes are valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    // A single invalid sequence anywhere, such as a lone 0xE9 byte for an accented letter, sends
    // the whole file to the 8-bit decoder.
    return utf8.hasError() ? Win1252::Decodifica(bytes) : texto;
}

TArquivoIni TArquivoIni::DoTexto(const QString& texto, const QString& nome)
{
    TArquivoIni ini;
    ini.Caminho_ = nome;
    ini.Interpreta(texto);
    return ini;
}

void TArquivoIni::Interpreta(const QString& texto)
{
    QString secao;
    bool dentro = false;
    const QStringList linhas = texto.split(QChar('\n'));
    // Taken by value so the trailing carriage return of a CRLF file can be chopped in place.
    for (QString linha : linhas) {
        if (linha.endsWith(QChar('\r')))
            linha.chop(1);
        const QString t = linha.trimmed();
        if (t.isEmpty() || t.startsWith(QChar(';')))
            continue;
        if (t.startsWith(QChar('['))) {
            const int fim = t.indexOf(QChar(']'));
            // A header with no closing bracket still opens a section named by the rest of the
            // line: "[Db" gives "DB".
            secao = (fim < 0 ? t.mid(1) : t.mid(1, fim - 1)).trimmed().toUpper();
            dentro = true;
            // The section is created even when it has no keys, so TemSecao finds an empty section.
            Secoes[secao];
            continue;
        }
        // Lines before the first header have no section and are dropped.
        if (!dentro)
            continue;
        const int igual = t.indexOf(QChar('='));
        // This skips lines without '=' and lines that start with '=' (an empty key).
        if (igual <= 0)
            continue;
        const QString chave = t.left(igual).trimmed().toUpper();
        QString valor = t.mid(igual + 1).trimmed();
        // Only one matching pair of outer quotes is removed: 'x' gives x, but "a' keeps both of
        // its characters.
        if (valor.size() >= 2 && (valor.front() == QChar('"') || valor.front() == QChar('\''))
            && valor.back() == valor.front())
            valor = valor.mid(1, valor.size() - 2);
        auto& chaves = Secoes[secao];
        if (!chaves.contains(chave))
            chaves.insert(chave, valor);  // the first one wins
    }
}

QString TArquivoIni::LeTexto(const QString& secao, const QString& chave, const QString& padrao) const
{
    // Both names are upper-cased to match the keys Interpreta stored.
    const auto s = Secoes.constFind(secao.toUpper());
    if (s == Secoes.cend())
        return padrao;
    const auto v = s->constFind(chave.toUpper());
    return v == s->cend() ? padrao : *v;
}

bool TArquivoIni::TemSecao(const QString& secao) const
{
    return Secoes.contains(secao.toUpper());
}

QString TArquivoIni::Localiza(const QDir& pasta, const QString& nome)
{
    // The exact name is tried first, so the folder is listed only when that name is not found.
    const QString exato = pasta.filePath(nome);
    if (QFileInfo::exists(exato))
        return exato;
    // Hidden and system files are listed too, so such a file still matches.
    const QStringList nomes = pasta.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& n : nomes)
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return pasta.filePath(n);
    return QString();
}
