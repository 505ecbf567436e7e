/*
 * Opens a folder's database for a command in three steps, each with its own message on failure:
 * find the file, open it, compare its schema version.
 */
#include "CtlDatabase.h"

#include "core/Database.h"
#include "core/Schema.h"

#include <QFileInfo>

namespace CtlDatabase {

bool OpenCurrent(const QString &folder, const QString &connection, QTextStream &err)
{
    const QString file = Database::Locate(folder);
    // A server address names no local file, so only a path is checked on disk.
    if (!Database::IsServerAddress(file) && !QFileInfo(file).isFile()) {
        err << "There is no database file in \"" << folder << "\"." << Qt::endl;
        return false;
    }
    QString error;
    if (!Database::Open(connection, file, &error)) {
        err << "Could not open the database: " << error << Qt::endl;
        return false;
    }
    const QString version = Schema::VersionOf(QSqlDatabase::database(connection));
    if (version != QLatin1String(Schema::CurrentVersion)) {
        err << "The database is of version " << version << ", not " << Schema::CurrentVersion << "." << Qt::endl;
        // Closed here because a caller that gets false has no connection to close.
        Database::Close(connection);
        return false;
    }
    return true;
}

} // namespace CtlDatabase
