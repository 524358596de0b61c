#pragma once
// Rounding a binary floating-point number the way a person reads it: first
// to the significant digits its type carries (15 for a double, 18 for the
// numeric field's extended precision), then to the decimals shown, a tie
// away from zero. So 12.345, stored a hair below, still rounds to 12.35.
//
// Standard C++ only, header only: the numeric edit control uses it and
// stays free of the rest of the program.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

// `digitos` are d.ddd… × 10^expoente; keeps those down to 10^-decimais,
// the first one dropped deciding (a tie away from zero).
inline std::string DigitosDe(const std::string& digitos, long expoente, int decimais)
{
    const long manter = expoente + 1 + decimais;
    std::string m;
    if (manter >= long(digitos.size())) {
        m = digitos + std::string(size_t(manter - long(digitos.size())), '0');
    } else if (manter >= 0) {
        m = digitos.substr(0, size_t(manter));
        if (digitos[size_t(manter)] >= '5') {
            long i = long(m.size()) - 1;
            while (i >= 0 && m[size_t(i)] == '9') m[size_t(i--)] = '0';
            if (i >= 0)
                ++m[size_t(i)];
            else
                m.insert(m.begin(), '1');
        }
    }
    const auto primeiro = m.find_first_not_of('0');
    return primeiro == std::string::npos ? "0" : m.substr(primeiro);
}

// The digits of `absoluto` (not negative, finite) times 10^decimais, rounded
// as above, with no sign and no leading zeros; "0" when that is zero.
template <typename T>
std::string DigitosArredondados(T absoluto, int significativos, int decimais)
{
    if (absoluto == 0)
        return "0";
    // More digits than kept, correctly rounded, so that the cut below sees
    // an exact tie as a 5 followed by zeros and takes it away from zero.
    constexpr int Folga = 25;
    char buffer[128];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, absoluto, std::chars_format::scientific,
                                 significativos - 1 + Folga);
    const std::string cientifico(buffer, r.ptr);
    const auto posE = cientifico.find('e');
    std::string digitos;
    for (size_t i = 0; i < posE; ++i)
        if (cientifico[i] != '.')
            digitos.push_back(cientifico[i]);
    const long expoente = std::strtol(cientifico.c_str() + posE + 1, nullptr, 10);

    // First to the significant digits.
    const bool sobeNoCorte = digitos[size_t(significativos)] >= '5';
    digitos.resize(size_t(significativos));
    if (sobeNoCorte) {
        long i = long(digitos.size()) - 1;
        while (i >= 0 && digitos[size_t(i)] == '9') digitos[size_t(i--)] = '0';
        if (i >= 0) {
            ++digitos[size_t(i)];
        } else {
            digitos.insert(digitos.begin(), '1');
            digitos.pop_back();
            return DigitosDe(digitos, expoente + 1, decimais);
        }
    }
    return DigitosDe(digitos, expoente, decimais);
}
