#pragma once
// Tables added beside the 2.5 schema for features the 2.5 tables have no place for (resuming
// an attempt after a station failure, the test groups' further options, the exam monitor's
// actions, the students' extra time, answers a station kept while offline, the answers chosen). The 2.5 tables and
// columns never change, so a program of the previous release still opens and uses the
// database, and the schema version stays "2.5" (Schema::ListingOf leaves these tables out).
//
// The additions carry their own version, the one row of schema_additions. They are added in
// order, each (its tables and the version row) in one write unit, so a failure leaves the
// previous version as it was. A program that finds them missing keeps working with the
// features that need them switched off, and says why once.

#include "core/Schema.h"

#include <QList>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcAdditions)

namespace Sql {
class WriteUnit;
}

namespace SchemaAdditions {

// The version of the newest addition this release knows.
inline constexpr int LatestVersion = 4;

inline constexpr const char *VersionTable = "schema_additions";
inline constexpr const char *VersionColumn = "additions_version";

struct Addition {
    int version;
    QList<Schema::Table> tables; // the first addition's include the version table
    QStringList indexes = {};    // CREATE INDEX statements both engines read alike
};

// Every addition, oldest first.
const QList<Addition> &All();

// The names of every table the additions make, the version table among them.
QStringList TableNames();

// The statements that create one addition's tables and indexes on the engine (without the
// version row).
QStringList CreateStatements(const Addition &addition, SqlDialect::Engine engine);

// The additions' version of the database: 0 when it has none.
bool ReadVersion(const QSqlDatabase &db, int *version, QString *error);
// The same inside a write unit (on a server a failed read would end the unit's transaction,
// so the version table is looked up in the catalogue first).
bool ReadVersion(Sql::WriteUnit &unit, int *version);

// Adds the additions the database lacks, in order, one write unit each. Nothing to do (all
// present, or a newer release's version) is success. `before` and `after` receive the version
// found and the one left. On a failure the last addition completed stays.
bool Apply(const QSqlDatabase &db, int *before, int *after, QString *error);

// True when the database holds every addition this release knows (or a newer release's).
// Otherwise `why` says what is missing and how to add it, or the engine's text.
bool Available(const QSqlDatabase &db, QString *why);
// The same inside a write unit: false when the read failed (the unit fails with it).
bool Available(Sql::WriteUnit &unit, bool *available);

// Whether the database holds every addition, without saying anything: false in `*holds` is
// not a failure. False only when the version could not be read.
bool Holds(const QSqlDatabase &db, bool *holds, QString *error);

// Whether the database holds the addition that makes `table` (an earlier version holds the
// earlier additions' tables). False only when the version could not be read.
bool HoldsTable(Sql::WriteUnit &unit, const QString &table, bool *holds);

// Deletes, in the unit that deletes 2.5 rows, the rows of an additions' table that belong to
// them (`column` holds their IDs). Nothing to do where the database lacks that table.
bool DeleteRowsOf(Sql::WriteUnit &unit, const QString &table, const QString &column, const QList<int> &ids);

// Logs `why` (category quorinth.additions) the first time it is called in this process and
// never again, so a feature switched off is explained once, not on every use.
void SayOnce(const QString &why);
// Available() that says why once when not.
bool AvailableOrSayWhy(const QSqlDatabase &db);
// For tests: the next SayOnce speaks again.
void ResetSaidOnceForTests();

// The listing of the additions' tables the database holds (as Schema::ListingOf lists the 2.5
// tables), empty when it holds none.
QString ListingOf(const QSqlDatabase &db, QString *error);

} // namespace SchemaAdditions
