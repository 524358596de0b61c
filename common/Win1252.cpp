/*
 * Converts between Qt text and Windows-1252 bytes. Bytes below 0x80 and from 0xA0 to 0xFF keep
 * their value as the code point; 0x80 to 0x9F go through the table. Decodifica and Codifica share
 * the table and the Indefinidos choice, so with Preservados an undefined byte decodes to the
 * control character of the same value and Byte turns it back into that byte.
 */
#include "Win1252.h"

#include <QList>

namespace {

// 0x80-0x9F; zero where Windows-1252 defines no character.
constexpr char16_t Tabela80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char Byte(char32_t c, Win1252::Indefinidos indefinidos)
{
    // In these ranges Windows-1252 and Latin-1 agree, so the code point is the byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // Here c is between 0x80 and 0x9F. Under Interrogacao an undefined byte's character falls
    // through, and the search skips zero entries, so it ends as '?'.
    if (c <= 0x9F && Tabela80[c - 0x80] == 0 && indefinidos == Win1252::Indefinidos::Preservados)
        return static_cast<char>(c);
    // Linear search; the index gives the byte, so entry 0 becomes 0x80.
    for (int i = 0; i < 32; ++i) {
        if (Tabela80[i] != 0 && Tabela80[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

namespace Win1252 {

QString Decodifica(const char* dados, qsizetype tamanho, Indefinidos indefinidos)
{
    // A null QChar marks "keep the byte's own value".
    const QChar semCaractere = indefinidos == Indefinidos::Preservados ? QChar() : QChar('?');
    QString texto;
    texto.reserve(tamanho);
    for (qsizetype i = 0; i < tamanho; ++i) {
        const auto b = static_cast<unsigned char>(dados[i]);
        if (b >= 0x80 && b <= 0x9F) {
            const char16_t c = Tabela80[b - 0x80];
            // Byte 0x81 becomes U+0081 with Preservados and '?' with Interrogacao.
            texto.append(c != 0 ? QChar(c) : (semCaractere.isNull() ? QChar(b) : semCaractere));
        } else {
            texto.append(QChar(b));
        }
    }
    return texto;
}

QByteArray Codifica(const QString& texto, Indefinidos indefinidos)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    // By code point, so a character outside the BMP is one '?', not two.
    for (char32_t c : texto.toUcs4()) bytes.append(Byte(c, indefinidos));
    return bytes;
}

}  // namespace Win1252
