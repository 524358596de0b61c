/*
 * Records each price or totalizer command and then runs the AoChamar hook. After that it raises
 * EErro for any nozzle in BicosComFalha, so failing calls still appear in the record. A successful
 * totalizer read loads the scripted answer into Leitura.
 */
#include "ConcentradorFormularios.h"

#include "Erro.h"

void TConcentradorFormularios::AlteraPrecoBico(const QString& Bico, quint8 Opcao, double Preco)
{
    Precos.append({Bico, Opcao, Preco});
    if (AoChamar)
        AoChamar();
    if (BicosComFalha.contains(Bico))
        throw EErro(QStringLiteral("Falha de comunicação com o bico ") + Bico);
}

void TConcentradorFormularios::LerEncerrante(qint32 Modo, const QString& Bico)
{
    Lidos.append(Bico);
    Modos.append(Modo);
    if (AoChamar)
        AoChamar();
    if (BicosComFalha.contains(Bico))
        throw EErro(QStringLiteral("Falha de comunicação com o bico ") + Bico);
    const TRespostaEncerrante r = Encerrantes.value(Bico, TRespostaEncerrante{Bico, 0.0});
    Leitura.DefineBico(r.Bico);
    Leitura.Encerrante = r.Encerrante;
}
