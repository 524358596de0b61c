#pragma once
// The maker's library and the station's database speak Windows-1252. Qt has
// no codec for it (Latin-1 differs in 0x80-0x9F), so the table lives here.
#include <QByteArray>
#include <QString>

namespace Win1252 {

// Every byte becomes one character; the five bytes that Windows-1252 leaves
// undefined become '?', because the database's WIN1252 columns would refuse
// the control characters Latin-1 would make of them.
QString Decodifica(const char* dados, qsizetype tamanho);
inline QString Decodifica(const QByteArray& dados) { return Decodifica(dados.constData(), dados.size()); }

// One byte per character; a character that Windows-1252 cannot hold becomes '?'.
QByteArray Codifica(const QString& texto);

} // namespace Win1252
