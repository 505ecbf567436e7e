#pragma once
// What the administrator program's benchmarks share: timing one piece of work, printing
// min/median/max of several runs, and the process's peak memory.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <functional>

inline double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

inline void report(const char *what, QList<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-52s min %9.2f  median %9.2f  max %9.2f ms\n", what, times.first(), times.at(times.size() / 2),
                times.last());
}

// VmHWM of /proc/self/status, or "unknown".
inline QByteArray peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "unknown";
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed();
    return "unknown";
}
