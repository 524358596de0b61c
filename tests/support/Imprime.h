#pragma once
// Lets failed expectations show texts as text, with the blanks made visible
// by the quotes, instead of raw bytes.
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
