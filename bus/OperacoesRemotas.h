#pragma once
// The operator's operations run by the service the window is attached to:
// the same calls and texts as TOperacoes, over the system bus. Nothing here
// waits for a person: the forms ask before they call.
#include "Operacoes.h"

class TClienteEstacao;

class TOperacoesRemotas : public TOperacoesEstacao {
public:
    explicit TOperacoesRemotas(TClienteEstacao& cliente) : Cliente(cliente) {}

    QList<TBico> BicosDoConcentrador() const override;
    QList<TBico> BicosComEncerrantes() const override;
    // The service does not stop between sending the prices and committing
    // them: `antesDoFim` runs once its reply is here, with what it did.
    TResultadoPrecos AlteraPrecos(const QList<TPrecoNovo>& precos, bool desfaz = false,
                                  const std::function<void(const TResultadoPrecos&)>& antesDoFim = {}) const override;
    QList<TBloqueio> LeBloqueios(const QList<TBico>& bicos) const override;
    void AplicaBloqueios(const QList<TBico>& bicos, const QList<TBloqueio>& estados) const override;
    TLeituraBico LeEncerrante(const QString& codConcentrador) const override;
    // `progresso` runs once the reply is here, for each row's text in order.
    TResultadoEncerrantes GravaEncerrantes(const QList<TEncerranteNovo>& linhas,
                                           const std::function<void(const QString&)>& progresso = {}) const override;
    QString PerguntaDataHora() const override;
    QString AcertaDataHora() const override;
    QString CapturaAbastecimento(const QString& textoId) const override;

private:
    TClienteEstacao& Cliente;
};
