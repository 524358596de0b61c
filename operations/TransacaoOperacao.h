#pragma once
// An operation's transaction on its connection: polling is held off from the
// start to the commit or rollback, so no tick writes the same rows or enters
// the driver halfway. Rolls back when left without a commit.
#include "Operacoes.h"

class TTransacaoOperacao {
public:
    explicit TTransacaoOperacao(const TContextoOperacoes& contexto);
    ~TTransacaoOperacao();
    TTransacaoOperacao(const TTransacaoOperacao&) = delete;
    TTransacaoOperacao& operator=(const TTransacaoOperacao&) = delete;
    // Raises when the commit is refused; the work is rolled back by then.
    void Confirma();
    void Cancela();

private:
    void Libera();
    const TContextoOperacoes& Contexto_;
    bool Aberta_ = false;
};

// The connection of the operations, raising when there is none; a
// connection an earlier operation gave up on is connected again first.
TConexao& ConexaoDe(const TContextoOperacoes& contexto);
