#pragma once
// What the start-up every face shares (InicioPrograma.h) reads from this PC
// to fill the acquisition core's environment, and the program's way out.
#include <QString>

// Polling interval in ms: ZENTROQ_POLLING_MS (a test aid), otherwise 1000.
int IntervaloPollingPrograma();
// The legacy alias store's file: ZENTROQ_ALIASES, otherwise /etc/zentroq/aliases.conf.
QString ArquivoAliasesPrograma();
// The folder of the per-port locks. It must be the same for every copy of
// the program on this PC, whoever runs it, so that the service and the
// operator's window see each other's lock: /run/lock (writable by all on
// Debian), else the temporary folder. ZENTROQ_PASTA_TRAVAS (a test aid)
// points it elsewhere, so that parallel test sandboxes that each use port 1
// on their own emulator do not refuse each other.
QString PastaTravasPrograma();
// The program's exit status, or the end of the process right here when a
// database call was left blocked in the client (see
// TConexao::ChamadasSoltas): what the program had to say is written by
// then, and the client's exit handlers would wait for that call.
int FimDoPrograma(int status);
// The maker's library file: ZENTROQ_BIBLIOTECA when set (the simulator
// package's stand-in, which lives apart from the station's own library),
// otherwise empty: its usual name beside the program. The program's
// DT_RPATH is searched before LD_LIBRARY_PATH, so the environment's library
// path alone cannot point it elsewhere.
QString BibliotecaPrograma();
