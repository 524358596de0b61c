#pragma once
// `zentroq --reprocessa-quarentena`: the quarantined fuelings whose cause an
// integrator has mended go back through the intake, under a QCoreApplication
// with no window, no concentrator and no question asked. One closing line on
// standard output; what stays quarantined, and why, on standard error and in
// the error log.
//
// `sinais`: the signalfd of SIGTERM and SIGINT (blocked by the caller): a
// stop request ends the replay between two fuelings. Returns the program's
// exit status: 0 when nothing is left in the quarantine, 1 when something
// is, otherwise the start-up's statuses (Saida.h).
struct TOpcoes;
int ExecutaReprocessamento(int argc, char** argv, int sinais, const TOpcoes& opcoes);
