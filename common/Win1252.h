#pragma once
// The maker's library and the station's database speak Windows-1252. Qt has
// no codec for it (Latin-1 differs in 0x80-0x9F), so the table lives here,
// the one place where the program's text meets the station's bytes.
#include <QByteArray>
#include <QString>

namespace Win1252 {

// The five bytes Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D).
enum class Indefinidos {
    // Become '?': what the concentrator's texts have always shown.
    Interrogacao,
    // Become the control characters U+0081 and so on, and are written back
    // as the same bytes, so whatever the station's other programs stored in
    // the database comes back byte for byte.
    Preservados,
};

// Every byte becomes one character.
QString Decodifica(const char* dados, qsizetype tamanho, Indefinidos indefinidos = Indefinidos::Interrogacao);
inline QString Decodifica(const QByteArray& dados, Indefinidos indefinidos = Indefinidos::Interrogacao)
{
    return Decodifica(dados.constData(), dados.size(), indefinidos);
}

// One byte per character; a character that Windows-1252 cannot hold becomes
// '?'. With Preservados, U+0081 and the other four control characters of
// the undefined bytes become those bytes again.
QByteArray Codifica(const QString& texto, Indefinidos indefinidos = Indefinidos::Interrogacao);

}  // namespace Win1252
