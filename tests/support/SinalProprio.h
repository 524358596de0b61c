#pragma once
// A signal to a program the test started, sent only once the test has
// checked the PID is still that program's. QProcess answers processId() 0
// once it knows the program ended, and kill() with PID 0 signals the whole
// process group, the test runner included; and a child that ended and was
// collected leaves its PID free for any other process. Its parent being this
// process rules both out: a PID taken again belongs to someone else's child.
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

inline bool SinalizaProprio(const QProcess& programa, int sinal)
{
    const qint64 pid = programa.processId();
    if (programa.state() == QProcess::NotRunning || pid <= 0)
        return false;
    // /proc/PID/stat: "PID (name) STATE PPID ...", the name may hold anything.
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(f, stat);
    const std::string::size_type fim = stat.rfind(')');
    if (fim == std::string::npos)
        return false;
    char estado = 0;
    long pai = 0;
    if (std::sscanf(stat.c_str() + fim + 1, " %c %ld", &estado, &pai) != 2 || pai != ::getpid())
        return false;
    return ::kill(static_cast<pid_t>(pid), sinal) == 0;
}
