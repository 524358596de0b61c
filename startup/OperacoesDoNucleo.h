#pragma once
// The operator's operations on a running acquisition core, the same for
// every face that offers them (the window's forms, the service's callers):
// a database connection of their own beside the core's, made at the first
// use and given the core's parameters as they stand at each, the core's one
// driver and intake, and polling held off while they hold either.
#include "Aquisicao.h"
#include "Operacoes.h"

#include <memory>

class TOperacoesDoNucleo {
public:
    // `ambiente`: the core's environment (its formats, clock, database wait
    // and stop request). Both must outlive this object.
    TOperacoesDoNucleo(TAquisicao& nucleo, const TAmbiente& ambiente);
    ~TOperacoesDoNucleo();
    TOperacoesDoNucleo(const TOperacoesDoNucleo&) = delete;
    TOperacoesDoNucleo& operator=(const TOperacoesDoNucleo&) = delete;

    TContextoOperacoes Contexto();

private:
    TAquisicao& Nucleo_;
    TFormatos Formatos_;
    const TRelogio* Relogio_;
    int SemRespostaBancoMs_;
    std::function<bool()> FimPedido_;
    std::unique_ptr<TConexao> Conexao_;
};
