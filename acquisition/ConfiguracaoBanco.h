#pragma once
// Where the station database is and how to attach to it, from this PC's
// settings: caminho.ini in the folder the program starts in, otherwise the
// legacy alias store. The core's start-up and the back office's report (which
// must not start the core: it runs beside the program) read it the same way.
#include "Erro.h"
#include "Saida.h"

#include <QString>

class TArmazemAlias;
class TConexao;

// The settings name no database the program may try; Saida() is the exit
// status whoever started the program is told.
class EConfiguracaoBanco : public EErro {
public:
    EConfiguracaoBanco(TSaida saida, QString mensagem) : EErro(std::move(mensagem)), Saida_(saida) {}
    TSaida Saida() const noexcept { return Saida_; }

private:
    TSaida Saida_;
};

// The example caminho.ini's password (packaging/caminho.ini carries it): a
// station's own replaces it, and the program reports it instead of trying a
// password that cannot open anything.
inline constexpr char SenhaDeExemploBanco[] = "TROQUE-ESTA-SENHA";

// Closes `conexao` and sets its parameters ("DataBase", "User_Name",
// "Password", "EsperaBloqueio") from caminho.ini in `pastaAtual` (any letter
// case), or from the alias "Bralvex" when there is none. Raises
// EConfiguracaoBanco when neither names a usable database.
void ConfiguraBancoDoPosto(TConexao& conexao, const QString& pastaAtual, const TArmazemAlias* aliases);
