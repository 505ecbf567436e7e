#include "core/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

namespace Database {

namespace {

void foldCaseFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(argv[0]));
    const int bytes = sqlite3_value_bytes16(argv[0]);
    const QString folded = FoldCase(QString::fromUtf16(text, bytes / 2));
    sqlite3_result_text16(ctx, folded.utf16(), int(folded.size() * 2), SQLITE_TRANSIENT);
}

bool setUp(QSqlDatabase &db, QString *error)
{
    const QVariant handle = db.driver()->handle();
    sqlite3 *raw = handle.isValid() ? *static_cast<sqlite3 *const *>(handle.data()) : nullptr;
    if (!raw || sqlite3_create_function_v2(raw, "fold_case", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                           foldCaseFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = QStringLiteral("The database engine could not be prepared.");
        return false;
    }
    // Both programs write; a file the system only lets us read is refused here rather than
    // at the first answer a student gives.
    if (sqlite3_db_readonly(raw, "main") == 1) {
        if (error) *error = QStringLiteral("The database file is read-only.");
        return false;
    }
    QSqlQuery q(db);
    // Reading the catalogue proves the file is a database, not just any file.
    for (const char *sql : {"PRAGMA journal_mode=DELETE", "PRAGMA foreign_keys=OFF",
                            "SELECT count(*) FROM sqlite_master"}) {
        if (!q.exec(QString::fromLatin1(sql))) {
            if (error) *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

bool openWith(const QString &connectionName, const QString &filePath, bool create, QString *error)
{
    Close(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    // URI form so that a missing file is an error instead of a new empty database.
    const QString uri = QStringLiteral("file:%1?mode=%2")
                            .arg(QString::fromUtf8(QUrl::toPercentEncoding(QDir::fromNativeSeparators(filePath), "/:")),
                                 create ? QStringLiteral("rwc") : QStringLiteral("rw"));
    db.setDatabaseName(uri);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    bool ok = db.open();
    if (!ok && error)
        *error = db.lastError().text();
    ok = ok && setUp(db, error);
    if (!ok) {
        db = QSqlDatabase(); // release the handle before removing the connection
        Close(connectionName);
    }
    return ok;
}

} // namespace

QString LocateFile(const QString &folder, const QString &name)
{
    const QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact))
        return QDir::cleanPath(exact);
    const QStringList entries = dir.entryList({name}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(dir.filePath(entry));
    return QDir::cleanPath(exact);
}

bool Open(const QString &connectionName, const QString &filePath, QString *error)
{
    if (!QFileInfo(filePath).isFile()) {
        if (error) *error = QStringLiteral("The database file \"%1\" does not exist.").arg(filePath);
        return false;
    }
    return openWith(connectionName, filePath, false, error);
}

bool Create(const QString &connectionName, const QString &filePath, QString *error)
{
    if (QFileInfo::exists(filePath)) {
        if (error) *error = QStringLiteral("The file \"%1\" already exists; it was left unchanged.").arg(filePath);
        return false;
    }
    return openWith(connectionName, filePath, true, error);
}

void Close(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QString FoldCase(const QString &text)
{
    return text.toCaseFolded();
}

QString FoldCaseSql(const QString &expression)
{
    return QStringLiteral("fold_case(%1)").arg(expression);
}

} // namespace Database
