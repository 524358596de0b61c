// Settings files as any editor, disk or copy may leave them: from memory and
// through the file reader, which must either read them or raise EErro.
#include "ArquivoIni.h"
#include "Arquivo.h"
#include "Erro.h"
#include "Fuzz.h"

#include <QStringList>

namespace {
// Every section and key name the file itself mentions, and those the
// program asks for.
void Consulta(const TArquivoIni& ini, const QString& texto)
{
    QStringList nomes = {QStringLiteral("DATABASEESTOQUE"), QStringLiteral("Caminho"), QStringLiteral("Posto"),
                         QStringLiteral("USA_FID"), QString()};
    for (const QString& linha : texto.split(QChar('\n')).mid(0, 64)) {
        const QString t = linha.trimmed();
        if (t.startsWith(QChar('[')))
            nomes << t.mid(1, t.indexOf(QChar(']')) - 1);
        else if (t.contains(QChar('=')))
            nomes << t.left(t.indexOf(QChar('=')));
    }
    for (const QString& secao : nomes) {
        const bool tem = ini.TemSecao(secao);
        for (const QString& chave : nomes) {
            const QString v = ini.LeTexto(secao, chave, QStringLiteral("\x01padrao"));
            // A missing section never yields a value.
            if (!tem)
                ESPERA(v == QStringLiteral("\x01padrao"));
            // Letter case of the names does not matter.
            ESPERA(v == ini.LeTexto(secao.toUpper(), chave.toUpper(), QStringLiteral("\x01padrao")));
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n)
{
    const QByteArray bytes(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(n));
    const QString texto = QString::fromUtf8(bytes);
    const TArquivoIni ini = TArquivoIni::DoTexto(texto, QStringLiteral("fuzz.ini"));
    Consulta(ini, texto);

    try {
        const TArquivoIni doArquivo(ArquivoComBytes(dados, n));
        ESPERA(!bytes.contains('\0'));
        Consulta(doArquivo, texto);
    } catch (const EErro& e) {
        ESPERA(!e.Mensagem().isEmpty());
    }
    return 0;
}
