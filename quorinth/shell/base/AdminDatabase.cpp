/*
 * Keeps the administrator program's one named database connection and brings a database up to date
 * as it is opened. OpenDatabase closes any earlier connection, opens the file and upgrades the
 * stored permission flags, then tries to add the indexes and additions. A failed flag upgrade
 * closes the database again, while the last two may fail without stopping it. The open file's path
 * is kept beside the connection, so both must be opened and closed through these functions to stay
 * in step.
 */
#include "AdminDatabase.h"

#include "AccountQueries.h"
#include "core/Database.h"
#include "core/Schema.h"
#include "core/SchemaAdditions.h"
#include "core/SqlDialect.h"
#include "core/Scramble.h"
#include "core/SqlAccess.h"

namespace AdminDatabase {

namespace {
QString &openFile()
{
    static QString file;
    return file;
}
} // namespace

QSqlDatabase Connection()
{
    // The false keeps Qt from opening a closed connection on lookup, so IsOpen reports the state
    // without changing it.
    return QSqlDatabase::database(QString::fromLatin1(ConnectionName), false);
}

QString DatabaseFile(const QString &folder)
{
    return Database::Locate(folder);
}

bool OpenDatabase(const QString &folder, QString *error)
{
    CloseDatabase();
    const QString file = DatabaseFile(folder);
    QString reason;
    // Gives the calls below a text to write to and read when the caller passed none.
    if (!error)
        error = &reason;
    if (!Database::Open(QString::fromLatin1(ConnectionName), file, error))
        return Sql::Fail(error, *error, QStringLiteral("opening the database"));
    int upgraded = 0;
    if (!UpgradePermissionFlags(Connection(), &upgraded, error)) {
        CloseDatabase();
        return false;
    }
    // Kept apart from `error`, so a caller that gets true is not handed the text of a step that
    // may fail.
    QString indexError;
    EnsureIndexes(Connection(), &indexError);
    QString additionsError;
    EnsureAdditions(Connection(), &additionsError);
    // Set last: after a failed open the path stays empty, as CloseDatabase left it.
    openFile() = file;
    return true;
}

bool EnsureAdditions(const QSqlDatabase &db, QString *error)
{
    // A server's tables are made by its owner (quorinthctl init URL); this program's role
    // may not. Another schema version is not ours to add to.
    if (SqlDialect::IsServer(db) || Schema::VersionOf(db) != QLatin1String(Schema::CurrentVersion)) {
        SchemaAdditions::AvailableOrSayWhy(db);
        return true;
    }
    int before = 0, after = 0;
    if (!SchemaAdditions::Apply(db, &before, &after, error)) {
        SchemaAdditions::SayOnce(QStringLiteral("The additions could not be added to %1: %2")
                                     .arg(db.databaseName(), error ? *error : QString()));
        return false;
    }
    // Logged only when something changed: 0 to 1 is reported, 1 to 1 is not.
    if (after != before)
        qCInfo(lcAdditions).noquote() << QStringLiteral("Added the additions to %1 (version %2 -> %3)")
                                             .arg(db.databaseName())
                                             .arg(before)
                                             .arg(after);
    return true;
}

bool EnsureIndexes(const QSqlDatabase &db, QString *error)
{
    // A server's indexes are made with its schema, by the schema's owner.
    if (SqlDialect::IsServer(db) || Schema::VersionOf(db) != QLatin1String(Schema::CurrentVersion))
        return true;
    return Sql::RunWriteUnit(
        db,
        [](Sql::WriteUnit &unit) {
            for (const QString &sql : Schema::IndexStatements())
                if (!unit.exec(sql))
                    return false;
            return true;
        },
        error);
}

QString BlockingJournal(const QString &folder)
{
    return Database::BlockingJournalExplanation(DatabaseFile(folder));
}

void CloseDatabase()
{
    Database::Close(QString::fromLatin1(ConnectionName));
    openFile().clear();
}

bool IsOpen()
{
    return Connection().isOpen();
}

QString OpenFile()
{
    return IsOpen() ? openFile() : QString();
}

QString SchemaVersion()
{
    return IsOpen() ? Schema::VersionOf(Connection()) : QString::fromLatin1(Schema::UnknownVersion);
}

bool UpgradePermissionFlags(const QSqlDatabase &db, int *upgraded, QString *error)
{
    *upgraded = 0;
    return Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            *upgraded = 0; // a retried unit counts afresh
            QList<AccountQueries::StoredFlags> rows;
            if (!AccountQueries::ReadAllFlags(unit, &rows))
                return false;
            for (const AccountQueries::StoredFlags &row : rows) {
                // An empty result means there is nothing to rewrite for this account. With five
                // accounts and two non-empty results, two rows are written and `upgraded` ends at
                // 2.
                const QString upgradedFlags = Scramble::UpgradedPermissions(row.scrambledFlags, row.loginName);
                if (upgradedFlags.isEmpty())
                    continue;
                if (!AccountQueries::WriteFlags(unit, row.id, upgradedFlags))
                    return false;
                ++*upgraded;
            }
            return true;
        },
        error);
}

} // namespace AdminDatabase
