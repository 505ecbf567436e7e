#pragma once
// quorinthctl run as a program by the suites of this folder (QUORINTHCTL_PATH is set by their
// CMake entry): its exit code and both outputs.

#include <QProcess>
#include <QString>
#include <QStringList>

struct Run {
    int exitCode = -1; // -1 when it did not end normally within two minutes
    QString out;
    QString err;
};

inline Run ctl(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORINTHCTL_PATH), args);
    Run r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
