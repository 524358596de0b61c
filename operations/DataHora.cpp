// The concentrator's clock, set from this computer's.
#include "Operacoes.h"

#include "Concentrador.h"

QString TOperacoes::PerguntaDataHora() const
{
    // Read twice, as the date and the time have always been read.
    const QString data = C.Formatos.FormataData(Agora().date());
    const QString hora = C.Formatos.FormataHora(Agora().time());
    const QChar cr(13);
    return QStringLiteral("Deseja sincronizar a Data/Hora do Concentrador com a Data/Hora do Sistema?") + cr
           + QStringLiteral("Data: ") + data + cr + QStringLiteral("Hora: ") + hora;
}

QString TOperacoes::AcertaDataHora() const
{
    // The driver reports no outcome: a call that returns is a success.
    Driver().AcertaDataHora();
    return QStringLiteral("Data/Hora sincronizada com sucesso!");
}
