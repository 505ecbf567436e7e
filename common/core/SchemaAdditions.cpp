/*
 * Keeps a numbered list of extra tables beside the main schema and brings a database up to it step
 * by step. The version table holds the number of the last addition applied; a database without
 * that table counts as version 0. Apply walks the list and writes each new number in the same unit
 * as the tables it stands for, so the two cannot disagree. The availability checks compare the
 * stored number with LatestVersion or with the addition that makes a given table, and the row
 * deletion relies on the latter to skip tables the database lacks yet.
 */
#include "core/SchemaAdditions.h"

#include "core/SqlAccess.h"
#include "core/SqlDialect.h"

#include <QSqlRecord>

#include <atomic>

Q_LOGGING_CATEGORY(lcAdditions, "quorinth.additions")

namespace SchemaAdditions {

namespace {
using T = Schema::ColumnType;

// One flag for the whole process, atomic because callers may be on different threads. SayOnce sets
// it and ResetSaidOnceForTests clears it.
std::atomic<bool> &said()
{
    static std::atomic<bool> flag{false};
    return flag;
}

// Expects the table name in the first column of each row. Case is ignored, so an engine that
// reports names in another case still matches.
bool holdsVersionTable(const QList<QSqlRecord> &names)
{
    for (const QSqlRecord &r : names)
        if (r.value(0).toString().compare(QLatin1String(VersionTable), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// max() gives one row even on an empty table; its NULL then reads as 0 through toInt(), the same
// as having no additions.
QString versionSql()
{
    return QStringLiteral("SELECT max(%1) FROM %2").arg(QLatin1String(VersionColumn), QLatin1String(VersionTable));
}

// Tells Apply whether the version row has to be inserted or updated. In the list below this holds
// for addition 1 alone.
bool makesVersionTable(const Addition &addition)
{
    for (const Schema::Table &t : addition.tables)
        if (QLatin1String(t.name) == QLatin1String(VersionTable))
            return true;
    return false;
}

QString missingText(int version)
{
    return QStringLiteral("The database holds additions version %1, this program needs version %2: what needs them "
                          "(resuming an attempt after a station failure, the exam monitor, the students' extra time, "
                          "the answers chosen for the item statistics) is off. "
                          "The administrator program adds them when it opens the database file; on a database "
                          "server run \"quorinthctl init URL\" as the database's owner.")
        .arg(version)
        .arg(LatestVersion);
}
} // namespace

// The additions in ascending version order, which Apply depends on: it skips an entry whose number
// is not above the last one reached, so an entry placed after a higher number would never be
// created. Databases already past a number do not run its statements again, so a change to an
// existing entry reaches new databases only; a further table or column needs a new entry with the
// next number.
const QList<Addition> &All()
{
    // Column entries are positional: name, type, size, NOT NULL, default. {"draw_points",
    // T::Integer, 0, true, "0"} is thus a NOT NULL integer with default 0, its first 0 being the
    // unused size. The list after the columns is the primary key; attempt_actions has none because
    // its AutoInc column serves as the key.
    static const QList<Addition> additions = {
        {1,
         {
             {VersionTable, {{VersionColumn, T::Integer, 0, true}}},
             // What a station drew for an attempt, in order, so that the attempt can be
             // resumed with the same tests and answers.
             {"attempt_draws",
              {{"draw_result_id", T::Integer, 0, true},
               {"draw_position", T::Integer, 0, true},
               {"draw_test_id", T::Integer, 0, true},
               {"draw_answer_ids", T::LongText},
               {"draw_answered", T::Integer, 0, true, "0"},
               {"draw_correct", T::Integer, 0, true, "0"},
               {"draw_points", T::Integer, 0, true, "0"}},
              {"draw_result_id", "draw_position"}},
             // One row per attempt while a station runs it.
             {"attempt_runs",
              {{"run_result_id", T::Integer, 0, true},
               {"run_station", T::LongText, 0, true},
               {"run_token", T::LongText, 0, true},
               {"run_started_at", T::BigInteger, 0, true},
               {"run_beat_at", T::BigInteger, 0, true},
               {"run_used_seconds", T::Integer, 0, true, "0"},
               {"run_resumes", T::Integer, 0, true, "0"},
               {"run_given_back_seconds", T::Integer, 0, true, "0"},
               {"run_closed", T::Integer, 0, true, "0"}},
              {"run_result_id"}},
             {"test_group_options",
              {{"option_test_group_id", T::Integer, 0, true}, {"option_give_back_lost_time", T::Integer, 0, true, "0"}},
              {"option_test_group_id"}},
         }},
        {2,
         {
             // A student's extra time (an accommodation): a percentage of the limits or
             // fixed minutes. No row: none.
             {"student_extra_time",
              {{"extra_student_id", T::Integer, 0, true},
               {"extra_kind", T::Integer, 0, true},
               {"extra_value", T::Integer, 0, true}},
              {"extra_student_id"}},
             // What the exam monitor did to an attempt (time added, ended), in order. The
             // station reads its attempt's rows and acts on them.
             {"attempt_actions",
              {{"action_id", T::AutoInc},
               {"action_result_id", T::Integer, 0, true},
               {"action_at", T::BigInteger, 0, true},
               {"action_account", T::LongText, 0, true},
               {"action_kind", T::Integer, 0, true},
               {"action_minutes", T::Integer, 0, true, "0"},
               {"action_reason", T::LongText, 0, true}}},
         },
         {QStringLiteral("CREATE INDEX IF NOT EXISTS attempt_actions_by_attempt ON attempt_actions (action_result_id)")}},
        {3,
         {
             // The key a station signs its attempt's kept answers with, issued at the start,
             // so answers sent later (by the station or from a copy of its journal) are known
             // to be the station's own.
             {"attempt_signing_keys",
              {{"key_result_id", T::Integer, 0, true}, {"key_secret", T::LongText, 0, true}},
              {"key_result_id"}},
             // Every kept entry stored so far, by its key: one sent again (its first sending
             // lost its answer) is found here and not stored twice.
             {"attempt_entries",
              {{"entry_result_id", T::Integer, 0, true},
               {"entry_test_id", T::Integer, 0, true},
               {"entry_sequence", T::Integer, 0, true}},
              {"entry_result_id", "entry_test_id", "entry_sequence"}},
             // How many answers a station keeps for the attempt, as of its last heartbeat.
             {"attempt_kept",
              {{"kept_result_id", T::Integer, 0, true},
               {"kept_count", T::Integer, 0, true, "0"},
               {"kept_at", T::BigInteger, 0, true}},
              {"kept_result_id"}},
         }},
        {4,
         {
             // What the student gave on each answered choice or ordered test, by answer ID
             // (AnswerChoices), kept for the item statistics' answer counts.
             {"attempt_choices",
              {{"choice_result_id", T::Integer, 0, true},
               {"choice_test_id", T::Integer, 0, true},
               {"choice_given", T::LongText, 0, true}},
              {"choice_result_id", "choice_test_id"}},
         }},
    };
    return additions;
}

// Follows the list, so a table added there is covered by ListingOf without a second place to edit.
QStringList TableNames()
{
    QStringList names;
    for (const Addition &a : All())
        for (const Schema::Table &t : a.tables)
            names << QString::fromLatin1(t.name);
    return names;
}

// Tables come before indexes, since an index statement names a table that must already exist.
QStringList CreateStatements(const Addition &addition, SqlDialect::Engine engine)
{
    QStringList out;
    for (const Schema::Table &t : addition.tables)
        out << Schema::CreateTableStatement(t, engine);
    return out + addition.indexes;
}

// True means the version could be read, not that additions are present. The catalogue is asked
// first because selecting from a missing version table would be an SQL error, which could not be
// told apart from a real failure.
bool ReadVersion(const QSqlDatabase &db, int *version, QString *error)
{
    *version = 0;
    QList<QSqlRecord> names;
    if (!Sql::ReadRows(db, SqlDialect::TableNamesSql(db), {}, &names, error))
        return false;
    // No version table is the normal state of a database without additions: success, with the
    // version left at 0.
    if (!holdsVersionTable(names))
        return true;
    QVariant value;
    if (!Sql::ReadValue(db, versionSql(), {}, &value, error))
        return false;
    *version = value.toInt();
    return true;
}

// The same reading through the unit, so that a decision based on it and the writes that follow
// belong to one transaction.
bool ReadVersion(Sql::WriteUnit &unit, int *version)
{
    *version = 0;
    QList<QSqlRecord> names;
    if (!unit.read(SqlDialect::TableNamesSql(unit.database()), {}, &names))
        return false;
    if (!holdsVersionTable(names))
        return true;
    QVariant value;
    if (!unit.readValue(versionSql(), {}, &value))
        return false;
    *version = value.toInt();
    return true;
}

// Each addition has its own unit, so a failure undoes that one and keeps those before it. `after`
// moves only once a unit has succeeded: from version 1, with addition 3 failing, `before` is 1,
// `after` is 2 and the result is false. Calling it again carries on from there, and on an
// up-to-date database it changes nothing.
bool Apply(const QSqlDatabase &db, int *before, int *after, QString *error)
{
    *before = *after = 0;
    if (!ReadVersion(db, before, error))
        return false;
    *after = *before;
    const SqlDialect::Engine engine = SqlDialect::EngineOf(db);
    for (const Addition &addition : All()) {
        if (addition.version <= *after)
            continue;
        const bool ok = Sql::RunWriteUnit(
            db,
            [&](Sql::WriteUnit &unit) {
                // Another copy may have added it since the version was read.
                int found = 0;
                // Returning false from this function fails the unit, and RunWriteUnit's false then
                // ends the loop's work.
                if (!ReadVersion(unit, &found))
                    return false;
                // Returning true without a statement ends the unit successfully, and `after` still
                // advances. Running the CREATE TABLE statements here would fail on tables that
                // exist.
                if (found >= addition.version)
                    return true;
                for (const QString &sql : CreateStatements(addition, engine))
                    if (!unit.exec(sql))
                        return false;
                const QString table = QLatin1String(VersionTable), column = QLatin1String(VersionColumn);
                // Addition 1 has just created the version table, which is empty, so its number is
                // inserted. Later additions overwrite that row, which keeps the table at a single
                // row: after 1, 2 and 3 it holds just 3.
                return makesVersionTable(addition)
                           ? unit.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, column), {addition.version})
                           : unit.exec(QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, column), {addition.version},
                                       Sql::Rows::One);
            },
            error);
        if (!ok)
            return false;
        *after = addition.version;
    }
    return true;
}

// A version that cannot be read counts as not available, with the engine's error in `why`. `why`
// may be null and is left alone on success.
bool Available(const QSqlDatabase &db, QString *why)
{
    int version = 0;
    QString error;
    if (!ReadVersion(db, &version, &error)) {
        if (why)
            *why = QStringLiteral("The additions' version could not be read: %1").arg(error);
        return false;
    }
    // A higher number passes too, so a database extended by a later program stays usable here.
    if (version >= LatestVersion)
        return true;
    if (why)
        *why = missingText(version);
    return false;
}

// Two answers: the return value says whether the version could be read, `available` whether it is
// high enough. A caller must look at both, as false in `available` alone is no failure.
bool Available(Sql::WriteUnit &unit, bool *available)
{
    int version = 0;
    *available = false;
    if (!ReadVersion(unit, &version))
        return false;
    *available = version >= LatestVersion;
    return true;
}

// The plain-connection counterpart, for callers that must tell an engine error from missing
// additions, which Available(db, why) folds into one false.
bool Holds(const QSqlDatabase &db, bool *holds, QString *error)
{
    int version = 0;
    *holds = false;
    if (!ReadVersion(db, &version, error))
        return false;
    *holds = version >= LatestVersion;
    return true;
}

// Judged by the addition that makes the table, not by LatestVersion: at version 2 attempt_actions
// is held but attempt_entries, from addition 3, is not. A name in no addition gives `holds` false
// with a true return. The comparison is case-sensitive, so pass the name as the list spells it.
bool HoldsTable(Sql::WriteUnit &unit, const QString &table, bool *holds)
{
    *holds = false;
    int version = 0;
    if (!ReadVersion(unit, &version))
        return false;
    for (const Addition &a : All())
        for (const Schema::Table &t : a.tables)
            if (table == QLatin1String(t.name))
                *holds = version >= a.version;
    return true;
}

// Deletes the rows whose `column` is one of `ids`, inside the caller's unit, so they go together
// with whatever else it deletes. False means the unit failed.
bool DeleteRowsOf(Sql::WriteUnit &unit, const QString &table, const QString &column, const QList<int> &ids)
{
    bool held = false;
    if (!HoldsTable(unit, table, &held))
        return false;
    // A table not there yet has no rows to delete, and an empty list would produce "IN ()", which
    // PostgreSQL rejects; both count as success.
    if (!held || ids.isEmpty())
        return true;
    // The IDs are bound, one placeholder each, in list order.
    QVariantList values;
    for (int id : ids)
        values << id;
    // Table and column names come from this program, never from outside.
    return unit.exec(QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)").arg(table, column, Sql::Placeholders(values.size())),
                     values);
}

void SayOnce(const QString &why)
{
    // exchange() sets the flag and returns its former value in one step, so of several threads
    // arriving together just one logs. Later calls stay silent even when their reason differs.
    if (!said().exchange(true))
        qCInfo(lcAdditions).noquote() << why;
}

// For callers that simply do without the additions when they are missing: the reason goes to the
// log instead of back to them.
bool AvailableOrSayWhy(const QSqlDatabase &db)
{
    QString why;
    if (Available(db, &why))
        return true;
    SayOnce(why);
    return false;
}

// Lets the next SayOnce log again, since the flag otherwise lasts as long as the process.
void ResetSaidOnceForTests()
{
    said() = false;
}

// Lists just the additions' tables, the ones Schema::ListingOf leaves out. Empty text comes back
// when the catalogue cannot be read, but also for a database without additions, so `error` has to
// tell the two apart.
QString ListingOf(const QSqlDatabase &db, QString *error)
{
    QList<SqlDialect::CatalogueTable> tables;
    if (!SqlDialect::ReadCatalogue(db, &tables, error))
        return {};
    const QStringList names = TableNames();
    // What is filtered is the list read from the catalogue, so a table the database lacks is
    // simply absent from the listing.
    tables.removeIf([&](const SqlDialect::CatalogueTable &t) { return !names.contains(t.name, Qt::CaseInsensitive); });
    return Schema::ListingOfTables(tables);
}

} // namespace SchemaAdditions
