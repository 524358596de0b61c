#pragma once
// The program's exit statuses. A service manager restarts or gives up by
// them, and an integrator looks them up in the README's table, so each
// start-up failure that needs a different remedy has a number of its own.
// Values are fixed: the unit file and the package's scripts rely on them.
enum class TSaida : int {
    Ok = 0,               // a clean stop, start-up interrupted by a stop request included
    FalhaInicio = 1,      // any other start-up failure
    Argumentos = 2,       // an unknown or malformed command-line argument
    Configuracao = 3,     // caminho.ini or the alias unreadable or wrong
    SemConcentrador = 4,  // UsaConcentrador is not S
    PortaSerial = 5,      // PortaConc invalid, or the port cannot be opened
    OutraInstancia = 6,   // another program already uses this concentrator port or data folder
    Biblioteca = 7,       // the concentrator maker's library missing or unloadable
    SenhaDeExemplo = 8,   // caminho.ini still holds the example's placeholder password
    // The totalizer report could not read the database: told apart from its
    // 1, which says breaks were found.
    BancoIlegivel = 9,
};

inline int CodigoSaida(TSaida s)
{
    return static_cast<int>(s);
}
