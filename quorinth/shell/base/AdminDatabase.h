#pragma once
// The administrator program's connection: opening the database file of a folder, bringing
// old accounts' permission flags up to date, and the schema check of the login.

#include <QSqlDatabase>
#include <QString>

namespace AdminDatabase {

inline constexpr const char *ConnectionName = "quorinth";
QSqlDatabase Connection();

// The database file in `folder` (matched without regard to case).
QString DatabaseFile(const QString &folder);

// Opens folder/Quorinth.mdb (closing an earlier connection first), upgrades accounts stored
// with 28 permission flags, adds the indexes the database lacks (EnsureIndexes) and the
// additions (EnsureAdditions). False on any failure but the indexes and the additions;
// `error` holds the engine's text.
// The pages open their own data when they are shown, so nothing else is read here.
bool OpenDatabase(const QString &folder, QString *error = nullptr);
// Why the database in `folder` cannot be opened when a rollback journal left by an interrupted
// write blocks it, with the way to recover (Database::BlockingJournalExplanation); empty
// otherwise. The login adds it to its message, since choosing another folder is not the cure.
QString BlockingJournal(const QString &folder);
void CloseDatabase();
bool IsOpen();
// The file the connection has open (empty when none): backup and compaction work on this
// file, not on a folder setting changed since.
QString OpenFile();

// "2.5" for the current schema, "Unknown" otherwise and when no database is open.
QString SchemaVersion();

// Creates the schema's indexes that a database of the current schema lacks, in one write unit
// (once, on a database made before an index was added; a large results table takes a few
// seconds then). A database of another version is left alone: the login refuses it. The lists
// work without the indexes, only slower, so opening goes on when this fails (it is logged).
bool EnsureIndexes(const QSqlDatabase &db, QString *error);

// Adds the additions (SchemaAdditions) that a database file of the current schema lacks,
// each in its own write unit, with one line in the log (category quorinth.additions). A
// server is left to its owner and a newer release's additions are left alone; where they
// stay missing the reason is logged once. Opening goes on when this fails: the features that
// need the additions are then off.
bool EnsureAdditions(const QSqlDatabase &db, QString *error);

// Rewrites every account whose flags unscramble to 28 characters with "1" inserted as the
// 8th flag, all in one write unit. `upgraded` receives the number of rows changed.
bool UpgradePermissionFlags(const QSqlDatabase &db, int *upgraded, QString *error);

} // namespace AdminDatabase
