/*
 * Builds a new database and fills in the rows the programs start from. Create prepares the place,
 * either a server database or a new file in a folder, opens a named connection through
 * Database::Create and hands it to Populate. Populate does its work in one transaction, so its
 * tables and rows appear together or not at all. Create closes the connection on success and
 * failure alike.
 */
#include "core/InitialDatabase.h"

#include "core/Database.h"
#include "core/Md5.h"
#include "core/Schema.h"
#include "core/SqlDialect.h"
#include "core/Scramble.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace InitialDatabase {

namespace {
bool exec(QSqlQuery &q, QString *error)
{
    if (q.exec())
        return true;
    if (error) *error = q.lastError().text();
    return false;
}
} // namespace

bool Populate(const QString &connectionName, QString *error)
{
    // Looks up the connection by name, so the caller must have registered it and remains its
    // owner.
    QSqlDatabase db = QSqlDatabase::database(connectionName);
    if (!db.transaction()) {
        if (error) *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // SQLite and PostgreSQL both run CREATE TABLE inside a transaction, so the rollback also
    // removes tables made before the failing statement.
    for (const QString &sql : Schema::CreateStatements(SqlDialect::EngineOf(db))) {
        if (!q.exec(sql)) {
            if (error) *error = q.lastError().text();
            db.rollback();
            return false;
        }
    }
    q.prepare(QStringLiteral("INSERT INTO system_settings (StudentGroup_S, StudentGroup_P, Student_S, Student_P) "
                             "VALUES (?, ?, ?, ?)"));
    // Bound by position: the order must follow the column list, singular before plural.
    for (const char *word : {"Group", "Groups", "Student", "Students"})
        q.addBindValue(QString::fromLatin1(word));
    if (!exec(q, error)) {
        db.rollback();
        return false;
    }
    // The same string is stored as the login and passed to both Scramble calls below; the three
    // must agree.
    const QString login = QString::fromLatin1(FirstAdminLogin);
    q.prepare(QStringLiteral("INSERT INTO users_admin (user_active, user_login_name, user_first_page, "
                             "user_use_password, user_password, user_permissions, admin_tier1) "
                             "VALUES (1, ?, 0, 0, ?, ?, ?)"));
    q.addBindValue(login);
    q.addBindValue(HashPassword(QString()));
    // One '1' per permission, PermissionCount in all, scrambled before it is stored.
    q.addBindValue(Scramble::ScrambleText(QString(Scramble::PermissionCount, QLatin1Char('1')), login));
    q.addBindValue(Scramble::ScrambleRole(Scramble::Role::Administrator, login));
    if (!exec(q, error)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        if (error) *error = db.lastError().text();
        return false;
    }
    return true;
}

bool Create(const QString &folder, QString *error)
{
    // A server address has no folder to make and no file to remove, so undoing a failure rests on
    // Populate's transaction.
    if (Database::IsServerAddress(folder)) {
        const QString connection = QStringLiteral("quorinth-initial-database");
        const bool ok = Database::Create(connection, folder, error) && Populate(connection, error);
        Database::Close(connection);
        return ok;
    }
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("The folder \"%1\" could not be created.").arg(folder);
        return false;
    }
    const QString existing = Database::Locate(folder);
    // Must come before Database::Create: the clean-up below deletes the file at path, which may
    // only be one made here.
    if (QFile::exists(existing)) {
        if (error) *error = QStringLiteral("The database \"%1\" already exists; it was left unchanged.").arg(existing);
        return false;
    }
    const QString path = QDir(folder).filePath(QString::fromLatin1(Database::FileName));
    const QString connection = QStringLiteral("quorinth-initial-database");
    bool ok = Database::Create(connection, path, error) && Populate(connection, error);
    // Closed before the removal, since Windows does not delete a file that SQLite holds open.
    Database::Close(connection);
    if (!ok)
        QFile::remove(path);
    return ok;
}

} // namespace InitialDatabase
