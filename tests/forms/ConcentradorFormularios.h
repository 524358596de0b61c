#pragma once
// A scripted driver for the operator forms: records the price and totalizer
// commands it gets and answers them from a script.
#include "Concentrador.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>

struct TPrecoEnviado {
    QString Bico;
    quint8 Opcao;
    double Preco;
};

struct TRespostaEncerrante {
    QString Bico;  // the nozzle the answer claims to be for
    double Encerrante;
};

class TConcentradorFormularios : public TConcentrador {
public:
    void AlteraPrecoBico(const QString& Bico, quint8 Opcao, double Preco) override;
    void LerEncerrante(qint32 Modo, const QString& Bico) override;

    QList<TPrecoEnviado> Precos;
    QSet<QString> BicosComFalha;  // these raise, after being recorded
    QList<QString> Lidos;         // Bico of each LerEncerrante, in order
    QList<qint32> Modos;
    QMap<QString, TRespostaEncerrante> Encerrantes;  // unknown: an answer of 0
    // Runs inside every call, to look at the world while the driver works.
    std::function<void()> AoChamar;
};
