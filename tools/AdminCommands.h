#pragma once
// quorinthctl commands of the administrator program: its database folder, backup and
// compaction for scripts.

#include <QStringList>
#include <QTextStream>

namespace AdminCommands {

// Exit code when the database is in use (some program is connected to it).
inline constexpr int InUseExitCode = 3;

// "--show": prints DBPath; exit 1 when it is unset or not a usable database.
// FOLDER: stores FOLDER (made absolute) as DBPath when it holds a usable database.
int DatabaseFolder(const QStringList &args, QTextStream &out, QTextStream &err);
// FOLDER TARGET [--overwrite]
int Backup(const QStringList &args, QTextStream &out, QTextStream &err);
// FOLDER
int Compact(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace AdminCommands
