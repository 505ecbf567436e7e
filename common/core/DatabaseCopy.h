#pragma once
// Copying a whole database between two open connections, file to server or server to file:
// every row of every table with its ID, and the ID sequences, so that the copy hands out the
// same next IDs as the original. And a per-table summary (rows, checksum, sequence) computed
// the same way on both engines, so that a correct copy summarises equal to its original.

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace DatabaseCopy {

struct TableSummary {
    QString table;                   // the Schema name
    qint64 rows = 0;
    QByteArray checksum;             // SHA-256 (hex) over the rows' values in ID order
    std::optional<qint64> sequence;  // the last ID handed out; none when the table never had one

    bool operator==(const TableSummary &) const = default;
};

// Rows read and written per statement at most (fewer for wide tables, so that no statement
// binds more than a few thousand values on either engine).
inline constexpr int BatchRows = 500;

// Copies every table of Schema from `source` to `target` in ID order. The source is read as
// one consistent snapshot (a read-only repeatable-read transaction on a server; one read
// transaction on a file); the target is written in one write unit, so it holds all of it or
// nothing. `createSchema`: the unit first creates the schema on the (empty) target;
// otherwise the target's tables must exist and be empty. Afterwards the target's ID
// sequences continue where the source's do, even past rows deleted at the end of a table.
// `copied` (may be null) receives the source's summary, read in the same snapshot.
bool Copy(const QSqlDatabase &source, const QSqlDatabase &target, bool createSchema, QList<TableSummary> *copied,
          QString *error);

// The summary of every Schema table of `db`, in Schema order, read as one snapshot.
bool Summarize(const QSqlDatabase &db, QList<TableSummary> *summaries, QString *error);

// The ID sequence of each Schema table: the last ID it handed out, or none when it never
// handed one out (file: the table's sqlite_sequence row; server: the identity's sequence).
bool ReadSequences(const QSqlDatabase &db, QList<std::optional<qint64>> *sequences, QString *error);

} // namespace DatabaseCopy
