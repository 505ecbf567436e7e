#pragma once
// Locating and opening the shared database: the file in a folder, or a database on a
// PostgreSQL server (see DatabaseLocation). Every connection of both programs and of the
// command-line tool is opened here, so all of them share one set of engine settings.
//
// An "address" is what Locate() gives for a location: the file's path, or the server URL.

#include <QSqlDatabase>
#include <QString>

namespace Database {

inline constexpr const char *FileName = "Quorinth.mdb";

// How long a writer waits for another process's lock before giving up.
inline constexpr int BusyTimeoutMs = 30000;

// The address of the database at `location`. A folder: the file `name` in it, matched without
// regard to case (the station asks for "quorinth.mdb"; the file is "Quorinth.mdb"); when no
// file matches, the path as asked; a trailing separator is accepted. A server URL: the URL in
// its plain form (an invalid one as given, so that opening it says why).
QString Locate(const QString &location, const QString &name = QString::fromLatin1(FileName));

// True when `address` (or a location) names a database server rather than a folder or file.
bool IsServerAddress(const QString &address);

// Opens an existing database on the named connection (replacing an earlier one of the same
// name). A file is never created: a missing, unreadable, read-only or non-database file fails
// with a reason in `error`. Shared mode: rollback journal (no WAL, the file may be on a network
// share), busy timeout, and the case-folding function registered (see SqlDialect::FoldCase).
// A server address connects to the server (no lock file: the server is the lock).
bool Open(const QString &connectionName, const QString &address, QString *error = nullptr);

// Opens like Open() but without the shared "connected" lock. Only for the backup and
// compaction of a database whose exclusive lock the caller holds (the shared lock would
// conflict with it), and for private copies no other program knows of.
bool OpenWithoutLock(const QString &connectionName, const QString &filePath, QString *error = nullptr);

// Creates a new, empty database file and opens it like Open(). Refuses an existing file. A
// server database must exist already (made by its administrator) and hold no tables yet.
bool Create(const QString &connectionName, const QString &address, QString *error = nullptr);

// Closes and removes the named connection.
void Close(const QString &connectionName);

// Case-insensitive comparison that also holds for non-ASCII letters: the same folding in
// C++ and in SQL (SqlDialect::FoldCase writes the SQL side: the function "fold_case(x)" exists
// on every connection opened here; it is not stored in the file, so other SQLite tools still
// read it).
QString FoldCase(const QString &text);

} // namespace Database
