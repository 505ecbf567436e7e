#pragma once
// The commands of quorinthctl, callable from tests without starting a process.

#include <QStringList>
#include <QTextStream>

// Runs one command line (without the program name). Writes results to `out`, messages to
// `err`, returns the process exit code.
int RunCtlCommand(const QStringList &args, QTextStream &out, QTextStream &err);
