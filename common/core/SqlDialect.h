#pragma once
// Everything that depends on the database engine, in one place: how a connection is made
// and prepared, case folding in SQL, the catalogue, new row IDs, busy errors and the start
// of a write unit. Callers above this unit write plain SQL with bound values only; a second
// engine is added here without touching them.

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

class QSqlQuery;

namespace SqlDialect {

// Adds a connection for the file at `filePath` (not opened yet). `create`: the file may be
// made; otherwise a missing file is an error, never a new empty database.
QSqlDatabase AddConnection(const QString &connectionName, const QString &filePath, bool create, int busyTimeoutMs);

// Makes an opened connection ready for both programs: the case-folding function, the
// rollback journal (the file may be on a network share), and proof that the file is a
// writable database. `error` says why not.
bool PrepareConnection(QSqlDatabase &db, QString *error);

// Case-insensitive comparison that also holds for non-ASCII letters: `expression` folded in
// SQL exactly as FoldCase folds in C++.
QString FoldCase(const QString &expression);

// Another connection holds the lock the statement needs (the whole write unit may be tried
// again once it is released).
bool IsBusy(const QSqlError &error);

// The statement that starts a write unit and takes the write lock at once, so the unit
// never fails half-way because another writer came first.
QString BeginWriteUnitSql();

// The ID of the row the query has just inserted.
QVariant LastInsertId(const QSqlQuery &query);

// Writes a compacted copy of the open database (no space left by deleted rows, row IDs and
// ID sequences kept) into the new file `targetPath`, which must not exist yet. The copy is a
// consistent snapshot but is not flushed to disk: the caller syncs it before relying on it.
bool CompactInto(const QSqlDatabase &db, const QString &targetPath, QString *error);

// The engine's own check of the whole file: true when it finds nothing wrong; otherwise
// `error` lists what it found (or why the check could not run).
bool CheckIntegrity(const QSqlDatabase &db, QString *error);

// The user tables of an open database, by name, with their columns as (name, listing type)
// where the listing type is the one Schema describes (AUTOINC, INTEGER, WORD,
// WIDESTRING(n), DATETIME, or empty for long text).
struct CatalogueTable {
    QString name;
    QList<QPair<QString, QString>> columns;
};
bool ReadCatalogue(const QSqlDatabase &db, QList<CatalogueTable> *tables, QString *error);

// The declared column type for a Schema column type, and the type the catalogue's declared
// type lists as.
QString ListingTypeOfDeclared(const QString &declared, bool primaryKey, bool tableHasAutoInc);

} // namespace SqlDialect
