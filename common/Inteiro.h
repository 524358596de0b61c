#pragma once
// Whole numbers typed or stored as decimal text: an optional sign and digits,
// nothing around them, as the station's other programs read them.
#include <QString>
#include <QtGlobal>

// Raises EErro "'<texto>' is not a valid integer value" for anything else,
// or a value outside 32 bits.
qint32 LeInteiro(const QString& texto);
