#pragma once
// Locating and opening the shared database: the file in a folder, or a database on a
// PostgreSQL server (see DatabaseLocation). Every connection of both programs and of the
// command-line tool is opened here, so all of them share one set of engine settings.
//
// An "address" is what Locate() gives for a location: the file's path, or the server URL.

#include <QSqlDatabase>
#include <QString>

#include <functional>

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
// with a reason in `error`. The shared lock is taken before the file is opened. Shared mode:
// rollback journal (no WAL, the file may be on a network share; set only in a file of the
// current schema, another program's file is left as it is), busy timeout, and the
// case-folding function registered (see SqlDialect::FoldCase).
// A server address connects to the server (no lock file: the server is the lock).
bool Open(const QString &connectionName, const QString &address, QString *error = nullptr);

// The rollback journal a write leaves beside the database file until it is complete.
QString JournalFile(const QString &filePath);

// Why the file at `filePath` cannot be opened when the cause is a rollback journal that a write
// stopped half-way left beside it and that this program cannot open for writing (a folder made
// read-only during a write, a journal made by another user): the journal's name, the cause and
// the safe way out (write permission back, so the engine rolls the write back; never deleting
// the journal, which would leave the database half-written). Empty when that is not the cause.
// Open() and OpenWithoutLock() give this text as their error in that case.
QString BlockingJournalExplanation(const QString &filePath);

// Opens like Open() but without the shared "connected" lock. Only for the backup and
// compaction of a database whose exclusive lock the caller holds (the shared lock would
// conflict with it), and for private copies no other program knows of.
bool OpenWithoutLock(const QString &connectionName, const QString &filePath, QString *error = nullptr);

// Creates a new, empty database file and opens it like Open(). Refuses an existing file. A
// server database must exist already (made by its administrator) and hold no tables yet.
bool Create(const QString &connectionName, const QString &address, QString *error = nullptr);

// For tests: called while a file is being opened, between taking the shared lock and opening
// the file itself.
void SetOpenStepHookForTests(std::function<void()> hook);

// Closes and removes the named connection.
void Close(const QString &connectionName);

// Case-insensitive comparison that also holds for non-ASCII letters: the same folding in
// C++ and in SQL (SqlDialect::FoldCase writes the SQL side: the function "fold_case(x)" exists
// on every connection opened here; it is not stored in the file, so other SQLite tools still
// read it).
QString FoldCase(const QString &text);

} // namespace Database
