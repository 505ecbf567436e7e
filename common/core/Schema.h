#pragma once
// The shared database's tables, as data: the one place that knows every table and column.
// Creating a database and describing an open one both derive from this table.

#include "core/SqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace Schema {

// BigInteger: a 64-bit whole number (seconds since the epoch); the 2.5 tables have none.
enum class ColumnType { AutoInc, Integer, Word, WideString, DateTime, LongText, BigInteger };

struct Column {
    const char *name;
    ColumnType type;
    int size = 0; // characters, for WideString only
    // Constraints of the additions' tables (the 2.5 tables have none): NOT NULL, and a
    // DEFAULT given as SQL text both engines read alike (a number).
    bool notNull = false;
    const char *defaultValue = nullptr;
};

struct Table {
    const char *name;
    QList<Column> columns;
    // A primary key over these columns (the additions' tables); the 2.5 tables' key is their
    // AutoInc column.
    QList<const char *> primaryKey = {};
};

// The thirteen tables in listing order (alphabetical), columns in defined order.
const QList<Table> &Tables();

// The size in characters of a WideString column; 0 for other columns and unknown names.
int ColumnSize(const QString &table, const QString &column);

// SQL that creates the whole schema on an empty database of the engine. Sizes and the 0..255
// range of WORD columns are refused by the engine itself (CHECK constraints on a file, the
// column types on a server).
QStringList CreateStatements(SqlDialect::Engine engine = SqlDialect::Engine::File);

// The CREATE TABLE statement of one table on the engine, as CreateStatements makes it.
QString CreateTableStatement(const Table &table, SqlDialect::Engine engine);

// The indexes of the schema (part of CreateStatements), each created only when missing, so
// a database made before an index was added gets it too. The schema listing names tables and
// columns only: indexes never change the version.
QStringList IndexStatements(SqlDialect::Engine engine = SqlDialect::Engine::File);

// Schema listing of an open database: "table(" then "  column TYPE," ... "  last TYPE)".
// Engine tables (sqlite_*) are not user tables and are left out, and so are the tables the
// additions name (SchemaAdditions): they sit beside the 2.5 tables without changing them, so
// a database with them is still of version 2.5. Any other table changes the listing.
QString ListingOf(const QSqlDatabase &db, QString *error = nullptr);

// The same listing of the given catalogue tables (server names mean the schema's spelling).
QString ListingOfTables(QList<SqlDialect::CatalogueTable> tables);

// The listing this release's schema produces.
QString CurrentListing();

// "2.5" when the listing equals the current one, otherwise "Unknown". Earlier releases'
// listings are not carried, so such databases read as "Unknown" and are refused alike.
QString VersionOfListing(const QString &listing);
QString VersionOf(const QSqlDatabase &db);

inline constexpr const char *CurrentVersion = "2.5";
inline constexpr const char *UnknownVersion = "Unknown";

} // namespace Schema
