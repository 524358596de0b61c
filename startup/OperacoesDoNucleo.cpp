/*
 * Gives the operator's operations a context over a running acquisition core. That context holds a
 * database connection of their own, made on the first Contexto() call and kept for this object's
 * life, plus the core's concentrator, formats, clock and two calls back into the core.
 */
#include "OperacoesDoNucleo.h"

#include "Conexao.h"

TOperacoesDoNucleo::TOperacoesDoNucleo(TAquisicao& nucleo, const TAmbiente& ambiente)
    : Nucleo_(nucleo),
      Formatos_(ambiente.Formatos),
      Relogio_(ambiente.Relogio),
      SemRespostaBancoMs_(ambiente.SemRespostaBancoMs),
      FimPedido_(ambiente.FimPedido)
{
}

TOperacoesDoNucleo::~TOperacoesDoNucleo() = default;

TContextoOperacoes TOperacoesDoNucleo::Contexto()
{
    if (!Conexao_) {
        // The connection's waits end when the core wants to finish or a stop was asked for.
        // FimPedido_ may be empty and is tested before it is called.
        Conexao_ = CriaConexaoOperacoes(*Nucleo_.CnBralvex, SemRespostaBancoMs_,
                                        [this] { return Nucleo_.FimSolicitado() || (FimPedido_ && FimPedido_()); });
    }
    // The core's parameters as they stand: they take effect at the next connect.
    Conexao_->Params = Nucleo_.CnBralvex->Params;
    TContextoOperacoes c;
    c.Conexao = Conexao_.get();
    c.Concentrador = Nucleo_.Concentrador.get();
    c.Formatos = Formatos_;
    c.Relogio = Relogio_;
    c.SuspendePolling = [this](bool s) { Nucleo_.SuspendePolling(s); };
    c.ProcessaAbastecimento = [this](const TAbastecimento& r) { Nucleo_.ProcessaAbastecimento(r); };
    return c;
}
