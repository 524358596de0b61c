// Manual capture: one fueling read by its ID and handed to the intake that
// polled fuelings go through.
#include "Operacoes.h"

#include "Concentrador.h"
#include "Erro.h"
#include "Inteiro.h"
#include "Registros.h"

QString TOperacoes::CapturaAbastecimento(const QString& textoId) const
{
    // Outside the capture's own handler: a text that is no number is the
    // caller's error, not a failed capture.
    const qint32 id = LeInteiro(textoId);
    try {
        TAbastecimento registro{};
        Driver().FLeRegistro(id, registro);
        if (!registro.Presente())
            return QStringLiteral("Registro de abastecimento nº: ") + textoId + QStringLiteral(" não encontrado.");
        if (!C.ProcessaAbastecimento)
            throw EErro(QStringLiteral("Nenhuma entrada de abastecimentos"));
        C.ProcessaAbastecimento(registro);
    } catch (const EErro& e) {
        return QStringLiteral("Erro ao capturar o abastecimento: ") + textoId + QChar(13) + e.Mensagem();
    }
    return QStringLiteral("Abastecimento ") + textoId + QStringLiteral(" capturado com sucesso! ");
}
