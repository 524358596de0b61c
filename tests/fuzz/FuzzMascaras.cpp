// Number masks, rounding and text replacement with masks, values and texts
// taken from the input, under both regional settings the station meets.
#include "Erro.h"
#include "Fuzz.h"
#include "Texto.h"

#include <QList>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
const TFormatos& Formatos(bool brasileiros)
{
    static const TFormatos br = TFormatos::Brasileiros();
    static const TFormatos c = TFormatos::DoLocal(QLocale::c());
    return brasileiros ? br : c;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n)
{
    // Settings and decimals, a double's eight bytes, then the texts apart by NULs:
    // mask, text, searched, replacement.
    if (n < 10)
        return 0;
    const TFormatos& f = Formatos(dados[0] & 1);
    const int decimais = static_cast<int8_t>(dados[1]);
    double valor;
    std::memcpy(&valor, dados + 2, sizeof valor);
    QList<QString> textos;
    const char* p = reinterpret_cast<const char*>(dados + 10);
    const char* fim = reinterpret_cast<const char*>(dados + n);
    while (textos.size() < 4) {
        const char* q = static_cast<const char*>(std::memchr(p, 0, size_t(fim - p)));
        if (q == nullptr)
            q = fim;
        textos << QString::fromUtf8(p, q - p);
        p = q < fim ? q + 1 : fim;
    }
    const QString& mascara = textos[0];

    // Masks with many positions are legal but slow to fuzz; nothing new
    // happens past a few hundred.
    if (mascara.size() <= 512) {
        const QString texto = FormataMascara(mascara, valor, f);
        const QString alinhado = FormataValor(mascara, valor, f);
        ESPERA(alinhado.endsWith(texto));
        ESPERA(alinhado.size() == std::max(texto.size(), mascara.size()));
    }

    const double arredondado = Arredonda(decimais, valor, f);
    if (std::isfinite(valor)) {
        ESPERA(std::isfinite(arredondado));
        // Rounding what is already rounded changes nothing.
        ESPERA(Arredonda(decimais, arredondado, f) == arredondado);
    } else {
        ESPERA(std::isnan(valor) ? std::isnan(arredondado) : arredondado == valor);
    }
    // The value as a text from the input, the way a form reads it back.
    try {
        const double lido = f.LeNumero(textos[1].left(64));
        (void)Arredonda(decimais, lido, f);
        (void)FormataMascara(QStringLiteral("#,##0.000"), lido, f);
    } catch (const EErro&) {
    }

    try {
        const QString r = SubstituiTexto(textos[1], textos[2], textos[3]);
        if (!textos[2].isEmpty() && !textos[3].contains(textos[2]))
            ESPERA(!r.contains(textos[2]));
        if (textos[2].isEmpty())
            ESPERA(r == textos[1]);
    } catch (const EErro& e) {
        ESPERA(!textos[2].isEmpty());
    }
    return 0;
}
