#include "ServerRoles.h"

#include "AttemptController.h"
#include "core/Schema.h"
#include "core/SchemaAdditions.h"
#include "core/SqlDialect.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace ServerRoles {

namespace {

// What the station reads to prepare and run an exam (results_students for the retake count).
const QStringList StationReads = {
    QStringLiteral("test_groups"),  QStringLiteral("test_group_tests"), QStringLiteral("test_group_students"),
    QStringLiteral("test_banks"),   QStringLiteral("tests"),            QStringLiteral("answers"),
    QStringLiteral("student_groups"), QStringLiteral("students"),       QStringLiteral("system_settings"),
    QStringLiteral("results_students"),
};

// The rows of an attempt; the station appends to all three.
const QStringList AttemptTables = {QStringLiteral("results_students"), QStringLiteral("results_tests"),
                                   QStringLiteral("results_essay")};

// The end values the station writes into its own attempt row (StationQueries::FinishAttempt);
// nothing else of the row, so not even its own attempt can be moved to another student.
const QStringList StationFinishColumns = {QStringLiteral("result_finish_time"), QStringLiteral("result_earned_points"),
                                          QStringLiteral("result_correct_tests"),
                                          QStringLiteral("result_test_finished")};

// The additions' tables: the station keeps its draws and runs for resuming an attempt and
// reads the test groups' options, the students' extra time and the monitor's actions on its
// own attempts; the administrator program keeps them all. Both read the
// additions' version to know whether the features that need them are on.
const QStringList StationAdditionWrites = {QStringLiteral("attempt_draws"), QStringLiteral("attempt_runs")};
const QStringList AdditionDataTables = {QStringLiteral("attempt_draws"), QStringLiteral("attempt_runs"),
                                        QStringLiteral("test_group_options"), QStringLiteral("student_extra_time"),
                                        QStringLiteral("attempt_actions"), QStringLiteral("attempt_signing_keys"),
                                        QStringLiteral("attempt_entries"), QStringLiteral("attempt_kept"),
                                        QStringLiteral("attempt_choices")};
// What a station keeps for its own attempts: the key its journal signs with, the entries
// stored, how many it still keeps, and the answers chosen. Only its own attempts'.
const QHash<QString, QString> KeptTables = {{QStringLiteral("attempt_signing_keys"), QStringLiteral("key_result_id")},
                                            {QStringLiteral("attempt_entries"), QStringLiteral("entry_result_id")},
                                            {QStringLiteral("attempt_kept"), QStringLiteral("kept_result_id")},
                                            {QStringLiteral("attempt_choices"), QStringLiteral("choice_result_id")}};
// The column that ties a row of those tables to its attempt, which the row policies check.
const QHash<QString, QString> AttemptColumnOf = {{QStringLiteral("attempt_draws"), QStringLiteral("draw_result_id")},
                                                 {QStringLiteral("attempt_runs"), QStringLiteral("run_result_id")}};

QString schemaTable(const QString &name)
{
    return QString::fromLatin1(PrivateSchema) + QLatin1Char('.') + name;
}

// Every column but the row ID: the station never picks an ID, the identity does.
QString insertColumnsOf(const QString &table)
{
    QStringList columns;
    for (const Schema::Table &t : Schema::Tables())
        if (table == QLatin1String(t.name))
            for (const Schema::Column &c : t.columns)
                if (c.type != Schema::ColumnType::AutoInc)
                    columns << QString::fromLatin1(c.name).toLower();
    return columns.join(QStringLiteral(", "));
}

// Every column of an additions' table but `except`.
QString additionColumnsOf(const QString &table, const QString &except)
{
    QStringList columns;
    for (const SchemaAdditions::Addition &a : SchemaAdditions::All())
        for (const Schema::Table &t : a.tables)
            if (table == QLatin1String(t.name))
                for (const Schema::Column &c : t.columns)
                    if (except != QLatin1String(c.name))
                        columns << QString::fromLatin1(c.name);
    return columns.join(QStringLiteral(", "));
}

// A trigger function that gives the attempt named by `idColumn` of the new row to the
// session's key. A session without a key (psql, a backup restore) owns nothing it inserts or
// takes over; a key left from before is replaced, never inherited.
QString keyToSessionFunction(const QString &function, const QString &keys, const QString &idColumn)
{
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1 RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                          "SET search_path = pg_catalog, pg_temp AS $$ DECLARE key text := "
                          "current_setting('quorinth.session_key', true); BEGIN "
                          "IF key IS NOT NULL AND key <> '' THEN INSERT INTO %2 (attempt_id, session_key) "
                          "VALUES (NEW.%3, key) ON CONFLICT (attempt_id) DO UPDATE SET session_key = EXCLUDED.session_key; "
                          "ELSE DELETE FROM %2 WHERE attempt_id = NEW.%3; END IF; RETURN NULL; END $$")
        .arg(function, keys, idColumn);
}

// The private schema: attempt ID -> session key, filled by a trigger running as the schema's
// owner, read only by the check the row policies call. Neither uses a sequence: the programs
// read a new attempt's ID with lastval(), which a sequence used in the trigger would replace.
QStringList privateSchemaStatements()
{
    const QString keys = schemaTable(QStringLiteral("attempt_keys"));
    const QString isOwn = schemaTable(QStringLiteral("attempt_is_own(integer)"));
    const QString remember = schemaTable(QStringLiteral("remember_attempt_key()"));
    const QString forget = schemaTable(QStringLiteral("forget_attempt_key()"));
    const QString handOver = schemaTable(QStringLiteral("hand_over_attempt_key()"));
    return {
        QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(QString::fromLatin1(PrivateSchema)),
        QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM PUBLIC").arg(QString::fromLatin1(PrivateSchema)),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (attempt_id integer PRIMARY KEY, session_key text NOT NULL)")
            .arg(keys),
        QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC").arg(keys),
        // Fixed search_path: a caller's own objects cannot stand in for the ones named here.
        QStringLiteral("CREATE OR REPLACE FUNCTION %1 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER "
                       "SET search_path = pg_catalog, pg_temp AS $$ SELECT EXISTS (SELECT 1 FROM %2 k "
                       "WHERE k.attempt_id = $1 AND k.session_key = current_setting('quorinth.session_key', true)) $$")
            .arg(schemaTable(QStringLiteral("attempt_is_own(attempt integer)")), keys),
        keyToSessionFunction(remember, keys, QStringLiteral("id")),
        // A station that takes a lost attempt over (a new run token) takes over its rows too,
        // and the session it was taken from keeps no hold on them.
        keyToSessionFunction(handOver, keys, QStringLiteral("run_result_id")),
        QStringLiteral("CREATE OR REPLACE FUNCTION %1 RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                       "SET search_path = pg_catalog, pg_temp AS $$ BEGIN "
                       "DELETE FROM %2 WHERE attempt_id = OLD.id; RETURN NULL; END $$")
            .arg(forget, keys),
        QStringLiteral("REVOKE ALL ON FUNCTION %1, %2, %3, %4 FROM PUBLIC").arg(isOwn, remember, forget, handOver),
        QStringLiteral("CREATE OR REPLACE TRIGGER quorinth_remember_attempt_key AFTER INSERT ON results_students "
                       "FOR EACH ROW EXECUTE FUNCTION %1")
            .arg(remember),
        QStringLiteral("CREATE OR REPLACE TRIGGER quorinth_forget_attempt_key AFTER DELETE ON results_students "
                       "FOR EACH ROW EXECUTE FUNCTION %1")
            .arg(forget),
        QStringLiteral("CREATE OR REPLACE TRIGGER quorinth_hand_over_attempt_key AFTER UPDATE OF run_token ON attempt_runs "
                       "FOR EACH ROW WHEN (OLD.run_token IS DISTINCT FROM NEW.run_token) EXECUTE FUNCTION %1")
            .arg(handOver),
    };
}

QStringList grantStatements(const Names &names, const QString &database, const QStringList &attemptSequences)
{
    const QString admin = QuoteIdentifier(names.admin);
    const QString station = QuoteIdentifier(names.station);
    const QString both = admin + QStringLiteral(", ") + station;
    QStringList out;
    // From nothing, so a second run leaves exactly what a first one gives.
    for (const Schema::Table &t : Schema::Tables())
        out << QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(QString::fromLatin1(t.name).toLower(), both);
    for (const QString &table : SchemaAdditions::TableNames())
        out << QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(table, both);
    out << QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM %1").arg(both)
        // No DDL for anyone but the owner (already so on a new PostgreSQL 15 database).
        << QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC")
        << QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(QuoteIdentifier(database), both)
        << QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(both);

    for (const Schema::Table &t : Schema::Tables())
        out << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2")
                   .arg(QString::fromLatin1(t.name).toLower(), admin);
    out << QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %1").arg(admin);
    for (const QString &table : AdditionDataTables)
        out << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(table, admin);
    out << QStringLiteral("GRANT SELECT ON %1 TO %2").arg(QLatin1String(SchemaAdditions::VersionTable), both);
    // A run or draw row stays with its attempt: the station cannot move one onto another
    // attempt (a run taken over would otherwise hand that attempt to it).
    for (const QString &table : StationAdditionWrites)
        out << QStringLiteral("GRANT SELECT, INSERT ON %1 TO %2").arg(table, station)
            << QStringLiteral("GRANT UPDATE (%1) ON %2 TO %3")
                   .arg(additionColumnsOf(table, AttemptColumnOf.value(table)), table, station);
    out << QStringLiteral("GRANT SELECT ON test_group_options, student_extra_time, attempt_actions TO %1").arg(station);
    out << QStringLiteral("GRANT SELECT, INSERT ON attempt_signing_keys, attempt_entries, attempt_choices TO %1").arg(station)
        << QStringLiteral("GRANT SELECT, INSERT, UPDATE ON attempt_kept TO %1").arg(station);

    for (const QString &table : StationReads)
        out << QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table, station);
    for (const QString &table : AttemptTables)
        out << QStringLiteral("GRANT INSERT (%1) ON %2 TO %3").arg(insertColumnsOf(table), table, station);
    out << QStringLiteral("GRANT UPDATE (%1) ON results_students TO %2")
               .arg(StationFinishColumns.join(QStringLiteral(", ")), station);
    for (const QString &sequence : attemptSequences)
        out << QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2").arg(sequence, station);
    out << QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2")
               .arg(schemaTable(QStringLiteral("attempt_is_own(integer)")), station);
    return out;
}

// Row security on the attempt tables: the administrator program sees and changes every row;
// the station reads attempts (its retake count), appends its own and finishes only those. It
// reads every draw and run (to find a student's unfinished attempt), writes those of its own
// attempts, and may take over the run of an attempt whose station is lost: open, and without a
// heartbeat for the staleness limit by the server's clock, the clock the stations judge it by.
QStringList policyStatements(const Names &names)
{
    const QString admin = QuoteIdentifier(names.admin);
    const QString station = QuoteIdentifier(names.station);
    const QString isOwn = schemaTable(QStringLiteral("attempt_is_own"));
    const QString lostRun = QStringLiteral("run_closed = 0 AND run_beat_at <= floor(extract(epoch FROM clock_timestamp())) - %1")
                                .arg(AttemptController::DefaultStaleAfterSeconds);
    struct Policy {
        const char *name;
        QString table;
        const char *command;
        QString role;
        QString rule;  // USING, and WITH CHECK unless `check` is given
        QString check = {};
    };
    const QList<Policy> policies = {
        {"quorinth_admin_all", QStringLiteral("results_students"), "ALL", admin, QStringLiteral("true")},
        {"quorinth_admin_all", QStringLiteral("results_tests"), "ALL", admin, QStringLiteral("true")},
        {"quorinth_admin_all", QStringLiteral("results_essay"), "ALL", admin, QStringLiteral("true")},
        {"quorinth_station_read", QStringLiteral("results_students"), "SELECT", station, QStringLiteral("true")},
        {"quorinth_station_begin", QStringLiteral("results_students"), "INSERT", station, QStringLiteral("true")},
        {"quorinth_station_finish", QStringLiteral("results_students"), "UPDATE", station, isOwn + QStringLiteral("(id)")},
        {"quorinth_station_answer", QStringLiteral("results_tests"), "INSERT", station, isOwn + QStringLiteral("(no_id)")},
        {"quorinth_station_answer", QStringLiteral("results_essay"), "INSERT", station, isOwn + QStringLiteral("(no_id)")},
        {"quorinth_admin_all", QStringLiteral("attempt_draws"), "ALL", admin, QStringLiteral("true")},
        {"quorinth_admin_all", QStringLiteral("attempt_runs"), "ALL", admin, QStringLiteral("true")},
        {"quorinth_station_read", QStringLiteral("attempt_draws"), "SELECT", station, QStringLiteral("true")},
        {"quorinth_station_read", QStringLiteral("attempt_runs"), "SELECT", station, QStringLiteral("true")},
        {"quorinth_station_draw", QStringLiteral("attempt_draws"), "INSERT", station, isOwn + QStringLiteral("(draw_result_id)")},
        {"quorinth_station_mark", QStringLiteral("attempt_draws"), "UPDATE", station, isOwn + QStringLiteral("(draw_result_id)")},
        {"quorinth_station_start", QStringLiteral("attempt_runs"), "INSERT", station, isOwn + QStringLiteral("(run_result_id)")},
        // Which runs it may change is the whole rule: a run taken over is not yet its own
        // (the trigger hands the attempt over afterwards), and no run changes its attempt.
        {"quorinth_station_continue", QStringLiteral("attempt_runs"), "UPDATE", station,
         QStringLiteral("%1(run_result_id) OR (%2)").arg(isOwn, lostRun), QStringLiteral("true")},
        // A reason given for an action may be personal: a station reads its own attempt's only.
        {"quorinth_admin_all", QStringLiteral("attempt_actions"), "ALL", admin, QStringLiteral("true")},
        {"quorinth_station_orders", QStringLiteral("attempt_actions"), "SELECT", station,
         isOwn + QStringLiteral("(action_result_id)")},
    };
    QList<Policy> all = policies;
    for (auto it = KeptTables.cbegin(); it != KeptTables.cend(); ++it)
        all.append({"quorinth_admin_all", it.key(), "ALL", admin, QStringLiteral("true")});
    for (auto it = KeptTables.cbegin(); it != KeptTables.cend(); ++it)
        all.append({"quorinth_station_kept", it.key(), "ALL", station, QStringLiteral("%1(%2)").arg(isOwn, it.value())});
    QStringList out;
    for (const QString &table : AttemptTables + StationAdditionWrites + QStringList{QStringLiteral("attempt_actions")} +
                                    KeptTables.keys())
        out << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(table);
    for (const Policy &p : std::as_const(all)) {
        const QString command = QString::fromLatin1(p.command);
        const bool reads = command != QLatin1String("INSERT");
        const bool writes = command != QLatin1String("SELECT");
        out << QStringLiteral("DROP POLICY IF EXISTS %1 ON %2").arg(QString::fromLatin1(p.name), p.table)
            << QStringLiteral("CREATE POLICY %1 ON %2 FOR %3 TO %4%5%6")
                   .arg(QString::fromLatin1(p.name), p.table, command, p.role,
                        reads ? QStringLiteral(" USING (%1)").arg(p.rule) : QString(),
                        writes ? QStringLiteral(" WITH CHECK (%1)").arg(p.check.isEmpty() ? p.rule : p.check)
                               : QString());
    }
    return out;
}

bool exec(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    const bool ok = SqlDialect::ExecBound(q, sql, values);
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

QVariant readValue(QSqlQuery &q, const QString &sql, const QVariantList &values, bool *ok, QString *error)
{
    *ok = exec(q, sql, values, error);
    return *ok && q.next() ? q.value(0) : QVariant();
}

bool createMissingRoles(QSqlQuery &q, const Names &names, QStringList *created, QString *error)
{
    for (const QString &role : {names.admin, names.station}) {
        bool ok = false;
        const QVariant bypasses = readValue(
            q, QStringLiteral("SELECT rolsuper OR rolbypassrls FROM pg_roles WHERE rolname = ?"), {role}, &ok, error);
        if (!ok)
            return false;
        if (bypasses.isNull()) {
            // A site gives logins the role (GRANT) or sets LOGIN and a password itself.
            if (!exec(q, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(QuoteIdentifier(role)), {}, error))
                return false;
            created->append(role);
        } else if (role == names.station && bypasses.toBool()) {
            if (error)
                *error = QStringLiteral("The role \"%1\" is a superuser or bypasses row security; a station role "
                                        "must not.").arg(role);
            return false;
        }
    }
    return true;
}

bool applyInTransaction(QSqlQuery &q, const Names &names, QStringList *created, QString *error)
{
    if (!createMissingRoles(q, names, created, error))
        return false;
    bool ok = false;
    const QString database = readValue(q, QStringLiteral("SELECT current_database()"), {}, &ok, error).toString();
    if (!ok)
        return false;
    QStringList sequences;
    for (const QString &table : AttemptTables) {
        // Already quoted where needed.
        sequences << readValue(q, QStringLiteral("SELECT pg_get_serial_sequence(?, 'id')"), {table}, &ok, error).toString();
        if (!ok)
            return false;
        if (sequences.last().isEmpty()) {
            if (error) *error = QStringLiteral("The table %1 has no ID sequence.").arg(table);
            return false;
        }
    }
    for (const QString &sql : privateSchemaStatements() + grantStatements(names, database, sequences) +
                                  policyStatements(names))
        if (!exec(q, sql, {}, error))
            return false;
    return true;
}

} // namespace

Names DefaultNames(const QString &database)
{
    return {database + QStringLiteral("_admin"), database + QStringLiteral("_station")};
}

bool CheckName(const QString &name, QString *error)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    QString why;
    if (!plain.match(name).hasMatch())
        why = QStringLiteral("\"%1\" is not a plain role name (lower-case letters, digits and \"_\", not starting "
                             "with a digit, at most 63 characters).").arg(name);
    else if (name.startsWith(QLatin1String("pg_")))
        why = QStringLiteral("\"%1\" is not a usable role name: names starting with \"pg_\" are the server's.").arg(name);
    if (why.isEmpty())
        return true;
    if (error)
        *error = why;
    return false;
}

QString QuoteIdentifier(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

bool Apply(const QSqlDatabase &db, const Names &names, QStringList *created, QString *error)
{
    created->clear();
    QSqlDatabase conn = db;
    if (!conn.transaction()) {
        if (error) *error = conn.lastError().text();
        return false;
    }
    QSqlQuery q(conn);
    if (!applyInTransaction(q, names, created, error)) {
        q.finish();
        conn.rollback();
        created->clear();
        return false;
    }
    q.finish();
    if (!conn.commit()) {
        if (error) *error = conn.lastError().text();
        created->clear();
        return false;
    }
    return true;
}

} // namespace ServerRoles
