// Whatever the operator types or pastes into a numeric field, with any pair
// of regional separators and any number of decimals.
#include "Fuzz.h"
#include "NumEdit.h"

#include <QApplication>

#include <cmath>
#include <cstdint>

namespace {
// Both live until the process ends: destroying the application at exit,
// after libFuzzer's own teardown has begun, only crashes inside Qt.
QApplication* Aplicacao = nullptr;
TNumEdit* Campo = nullptr;

bool Comum(QChar c)
{
    return !c.isDigit() && c != QLatin1Char('-') && !c.isNull();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char nome[] = "fuzz_numedit";
    static char* argv[] = {nome, nullptr};
    Aplicacao = new QApplication(argc, argv);
    // The offscreen platform's font warnings would bury libFuzzer's output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    Campo = new TNumEdit(TSeparadoresNumero::Brasileiros());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n)
{
    // Decimal separator, thousands separator (UTF-16 each), decimals; then the text.
    if (n < 5)
        return 0;
    const TSeparadoresNumero sep{QChar(char16_t(dados[0] | dados[1] << 8)), QChar(char16_t(dados[2] | dados[3] << 8))};
    const quint8 decimais = dados[4];
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(dados + 5), static_cast<qsizetype>(n - 5));

    Campo->SetSeparadores(sep);
    Campo->SetDecimals(decimais);
    const long double valor = Campo->TextToValue(texto);
    ESPERA(!std::isnan(valor));
    if (!texto.startsWith(QLatin1Char('-')))
        ESPERA(!std::signbit(valor));

    const QString fixo = Campo->FormatoFixo(valor);
    const QString numero = Campo->FormatoNumero(valor);
    ESPERA(!fixo.isEmpty() && !numero.isEmpty());

    // What the field shows reads back as the same value, and shows the same
    // again: leaving and re-entering the field never drifts the number.
    if (std::isfinite(valor) && std::fabs(valor) < 1e4000L && Comum(sep.Decimal) && Comum(sep.Milhar)
        && sep.Decimal != sep.Milhar) {
        const long double relido = Campo->TextToValue(fixo);
        ESPERA(Campo->FormatoFixo(relido) == fixo);
        ESPERA(Campo->TextToValue(numero) == relido || sep.Milhar == sep.Decimal);
    }

    Campo->setText(texto);
    ESPERA(Campo->Value() == valor);
    (void)Campo->TextoExibido();
    return 0;
}
