#pragma once
// `zentroq --confere-encerrantes`: the back office's report of totalizer
// breaks over what MvAbast holds. It never starts the acquisition core (that
// takes the data folder's lock and the concentrator's port): it reads the
// database settings the core reads and only selects, so it runs while the
// program runs on a served database. One line per break and per nozzle on
// standard output, the reason of a failure on standard error.
//
// Statuses, as a report's: 0 no break, 1 breaks found, 3 (or 8) settings,
// 9 the database could not be read. A report cut short never says 1: a stop
// signal (`sinais`, the signalfd of SIGTERM and SIGINT, blocked by the
// caller) is read between two nozzles, said on standard error, and ends the
// process by that signal.
struct TPeriodoEncerrantes;
int ExecutaConfereEncerrantes(int argc, char** argv, int sinais, const TPeriodoEncerrantes& periodo);
