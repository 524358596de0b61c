#pragma once
// Who asked the program to stop. A stop signal from anyone ends it with
// status 0, so without this line a service stopped by some unrelated
// process looked as if it had ended by itself. The window and the service
// write it once for every stop signal they read from their signalfd.
#include <QString>

#include <functional>

struct signalfd_siginfo;

// "Parada pedida: SIGTERM enviado pelo processo 1234 (usuário root): /bin/kill -TERM 5678"
//
// The sender's command line is read from `raizProc` (the real one is /proc):
// a sender that already ended but is not reaped yet is named by its parent's
// command line; one gone altogether, or whose PID now belongs to another
// user's process, is said to be gone. One line whatever the command line
// holds, and at most a few hundred characters of it.
QString DescrevePedidoParada(const signalfd_siginfo& info, const QString& raizProc = QStringLiteral("/proc"));

// Reads every stop signal waiting on the signalfd `fd` (non-blocking) and
// hands one line for each to `registra`; how many there were.
int LePedidosParada(int fd, const std::function<void(const QString&)>& registra);

// Sleeps up to `ms`, returning as soon as a stop signal waits to be read on
// the signalfd `fd` (true then; it is not read here). Without a signalfd it
// only sleeps.
bool EsperaPedidoParada(int fd, int ms);
