#pragma once
// Everything that depends on the database engine, in one place: how a connection is made
// and prepared, case folding in SQL, the catalogue, new row IDs, busy and lost-connection
// errors and the start of a write unit. Callers above this unit write plain SQL with bound
// values only. Two engines: the SQLite file of a classroom, and a PostgreSQL server for
// larger sites; the open connection tells which one it is.

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QSqlQuery;
struct DatabaseLocation;

namespace SqlDialect {

enum class Engine { File, Server };
Engine EngineOf(const QSqlDatabase &db);
inline bool IsServer(const QSqlDatabase &db) { return EngineOf(db) == Engine::Server; }

// The path of an open file database's file (a connection names it as a URI); empty for a
// server or a connection that is not open.
QString FilePathOf(const QSqlDatabase &db);

// Adds a connection for the file at `filePath` (not opened yet). `create`: the file may be
// made; otherwise a missing file is an error, never a new empty database.
QSqlDatabase AddConnection(const QString &connectionName, const QString &filePath, bool create, int busyTimeoutMs);

// Adds a connection to the server database of `location` (not opened yet). The password is
// never set here: the client library reads it from ~/.pgpass or PGPASSWORD.
QSqlDatabase AddServerConnection(const QString &connectionName, const DatabaseLocation &location);

// Makes an opened connection ready for both programs without changing the database. File:
// the case-folding function and proof that the file is a writable database. Server: the session settings and the key that marks the attempts this
// program writes as its own. `error` says why not.
bool PrepareConnection(QSqlDatabase &db, QString *error);

// Makes the server connection `db` carry `key` as its session key instead of the process's own
// until it is made again, as another program's connection would (a test standing in for another
// station). Nothing for a file.
void UseSessionKey(const QSqlDatabase &db, const QString &key);

// Puts a file into the rollback journal mode every copy of the programs shares (no WAL: the
// file may be on a network share). The mode is stored in the file, so only for a file known
// to be ours (the current schema, or a new file). A server: nothing to do.
bool UseSharedJournal(QSqlDatabase &db, QString *error);

// True when the file at `filePath` opens but the engine cannot read it because a rollback
// journal beside it (left by a write that stopped half-way) cannot be opened for writing, so
// the unfinished write cannot be rolled back. Files only.
bool JournalBlocksReading(const QString &filePath);

// Runs `sql` on `query` with `values` bound in order. A statement without values runs as it
// is: a server cannot prepare every statement (CREATE, ALTER, SET), and there is nothing to bind.
bool ExecBound(QSqlQuery &query, const QString &sql, const QVariantList &values);

// A row handed on by Sql::ReadEachRaw: its values read straight from the engine's row, without
// a QVariant per value (for reads of millions of rows). Valid only during the call.
class RawRow
{
public:
    virtual ~RawRow() = default;
    virtual bool isNull(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    // A text column's UTF-8 bytes (empty for NULL).
    virtual QByteArrayView utf8(int column) const = 0;
    virtual QVariant value(int column) const = 0;
};

// Runs `sql` with `values` bound in order on a file's connection through the engine's own
// interface and hands on each row. False with the engine's text; rows handed on stay handed on.
bool ReadFileRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                  const std::function<void(const RawRow &)> &row, QString *error);

// Case-insensitive comparison that also holds for non-ASCII letters: `expression` folded in
// SQL exactly as FoldCase folds in C++ (a function of the connection on a file, a function
// stored with the schema on a server).
QString FoldCase(const QString &expression);

// Another connection holds the lock the statement needs, or the server found the unit in
// conflict with another (the whole write unit may be tried again).
bool IsBusy(const QSqlDatabase &db, const QSqlError &error);

// The server is gone (restarted, network lost): the connection must be made again before
// anything else runs on it. Never true for a file.
bool IsConnectionLost(const QSqlDatabase &db);
// The database cannot be reached or written for a reason that is no statement's fault: a file
// that cannot be opened, read or grown (a share gone, a disk full, a medium gone read-only), a
// server out of resources or shutting down. Work that can wait should wait for it.
bool IsOutage(const QSqlDatabase &db, const QSqlError &error);

// Closes and opens the connection again, prepared as at first. False while the server
// cannot be reached (`error` says why).
bool Reconnect(QSqlDatabase &db, QString *error);

// The statement that starts a write unit. File: takes the write lock at once, so the unit
// never fails half-way because another writer came first. Server: a serializable unit, so
// it means the same (a conflict reads as busy and the unit is tried again); a unit of one
// statement needs no more than that statement's own atomicity (no serializable bookkeeping
// shared by every station).
QString BeginWriteUnitSql(const QSqlDatabase &db, bool oneStatement = false);

// The statement that gives the running unit's transaction ID, so that a unit whose COMMIT got
// no answer can be looked up after reconnecting; empty for a file (it never loses an answer).
QString TransactionIdSql(const QSqlDatabase &db);
// The statement that tells, for such an ID bound as its one value, "committed", "aborted" or
// "in progress".
QString TransactionStatusSql(const QSqlDatabase &db);

// The statement that starts reading one consistent snapshot of the whole database (a copy,
// a backup): a file's first read takes the shared lock and holds writers off until the end;
// a server's snapshot isolation lets them go on.
QString BeginSnapshotSql(const QSqlDatabase &db);

// The last ID the table's sequence handed out (none when it never did: a file's
// sqlite_sequence row, a server's identity sequence).
bool ReadIdSequence(const QSqlDatabase &db, const QString &table, std::optional<qint64> *last, QString *error);

// The statements, with their values, that make the table's next ID follow `last` (none: the
// sequence starts afresh). Run them in the write unit that copies the rows.
QList<QPair<QString, QVariantList>> SetIdSequenceStatements(const QSqlDatabase &db, const QString &table,
                                                            std::optional<qint64> last);

// The ID of the row the query has just inserted on `db`.
QVariant LastInsertId(const QSqlDatabase &db, const QSqlQuery &query);

// Writes a compacted copy of the open database (no space left by deleted rows, row IDs and
// ID sequences kept) into the new file `targetPath`, which must not exist yet. The copy is a
// consistent snapshot but is not flushed to disk: the caller syncs it before relying on it.
// Files only: a server compacts its own tables (VACUUM).
bool CompactInto(const QSqlDatabase &db, const QString &targetPath, QString *error);

// The engine's own check of the whole file: true when it finds nothing wrong; otherwise
// `error` lists what it found (or why the check could not run). Files only.
bool CheckIntegrity(const QSqlDatabase &db, QString *error);

// The user tables of an open database, by name, with their columns as (name, listing type)
// where the listing type is the one Schema describes (AUTOINC, INTEGER, WORD,
// WIDESTRING(n), DATETIME, or "undefined" for long text). A server gives names in lower case.
struct CatalogueTable {
    QString name;
    QList<QPair<QString, QString>> columns;
};
bool ReadCatalogue(const QSqlDatabase &db, QList<CatalogueTable> *tables, QString *error);

// A statement (no bound values) giving the names of the user tables in its one column, for a
// cheap check inside a write unit of which tables exist (a server: those the login may see).
QString TableNamesSql(const QSqlDatabase &db);

// The declared column type for a Schema column type, and the type the catalogue's declared
// type lists as.
QString ListingTypeOfDeclared(const QString &declared, bool primaryKey, bool tableHasAutoInc);

} // namespace SqlDialect
