#pragma once
// The program as an unattended service: the acquisition core alone under a
// QCoreApplication (no window, no tray, no display needed), every dialog in
// the error log, readiness, status and a watchdog for systemd, and a stop
// request honoured at any moment, start-up included.
//
// `sinais`: a signalfd for SIGTERM and SIGINT, which the caller has blocked
// in every thread. Returns the program's exit status (Saida.h).
struct TOpcoes;
int ExecutaServico(int argc, char** argv, int sinais, const TOpcoes& opcoes);
