// The alias store's file as a damaged disk or a hand edit may leave it: the
// reader either gives the alias's lines or raises EErro.
#include "ArmazemAliases.h"
#include "Arquivo.h"
#include "Erro.h"
#include "Fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n)
{
    // The first line names the alias asked for; the rest is the file.
    size_t fim = 0;
    while (fim < n && dados[fim] != '\n') ++fim;
    const QString alias = QString::fromUtf8(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(fim));
    const size_t inicio = fim < n ? fim + 1 : n;
    const QString caminho = ArquivoComBytes(dados + inicio, n - inicio);
    for (const QString& nome : {alias, QStringLiteral("Bralvex")}) {
        try {
            const QStringList linhas = ArmazemAliases::ParametrosDoAlias(caminho, nome);
            for (const QString& l : linhas) ESPERA(l.contains(QChar('=')));
        } catch (const EErro& e) {
            ESPERA(!e.Mensagem().isEmpty());
        }
    }
    return 0;
}
