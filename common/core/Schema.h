#pragma once
// The shared database's tables, as data: the one place that knows every table and column.
// Creating a database and describing an open one both derive from this table.

#include "core/SqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace Schema {

enum class ColumnType { AutoInc, Integer, Word, WideString, DateTime, LongText };

struct Column {
    const char *name;
    ColumnType type;
    int size = 0; // characters, for WideString only
};

struct Table {
    const char *name;
    QList<Column> columns;
};

// The thirteen tables in listing order (alphabetical), columns in defined order.
const QList<Table> &Tables();

// The size in characters of a WideString column; 0 for other columns and unknown names.
int ColumnSize(const QString &table, const QString &column);

// SQL that creates the whole schema on an empty database of the engine. Sizes and the 0..255
// range of WORD columns are refused by the engine itself (CHECK constraints on a file, the
// column types on a server).
QStringList CreateStatements(SqlDialect::Engine engine = SqlDialect::Engine::File);

// The indexes of the schema (part of CreateStatements), each created only when missing, so
// a database made before an index was added gets it too. The schema listing names tables and
// columns only: indexes never change the version.
QStringList IndexStatements(SqlDialect::Engine engine = SqlDialect::Engine::File);

// Schema listing of an open database: "table(" then "  column TYPE," ... "  last TYPE)".
// Engine tables (sqlite_*) are not user tables and are left out.
QString ListingOf(const QSqlDatabase &db, QString *error = nullptr);

// The listing this release's schema produces.
QString CurrentListing();

// "2.5" when the listing equals the current one, otherwise "Unknown". Earlier releases'
// listings are not carried, so such databases read as "Unknown" and are refused alike.
QString VersionOfListing(const QString &listing);
QString VersionOf(const QSqlDatabase &db);

inline constexpr const char *CurrentVersion = "2.5";
inline constexpr const char *UnknownVersion = "Unknown";

} // namespace Schema
