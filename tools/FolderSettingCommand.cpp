/*
 * Reports or stores the database location of one program, whose own read, usable and write
 * functions arrive in the setting. Both paths ask usable before they report success, and a new
 * location reaches write only after that check. FolderHoldsCurrentSchema is a separate test that
 * opens a database under its own connection name just long enough to read the schema version.
 */
#include "FolderSettingCommand.h"

#include "core/Database.h"
#include "core/Schema.h"

#include <QDir>
#include <QFileInfo>

bool FolderHoldsCurrentSchema(const QString &folder, QString *error)
{
    const QString connection = QStringLiteral("quorinthctl-folder-check");
    if (!Database::Open(connection, Database::Locate(folder), error))
        return false;
    // The false argument keeps Qt from reopening a closed connection here. The version is held as
    // a string, so the connection can be closed before the comparison.
    const QString version = Schema::VersionOf(QSqlDatabase::database(connection, false));
    Database::Close(connection);
    if (version == QLatin1String(Schema::CurrentVersion))
        return true;
    *error = QStringLiteral("the database is of version %1, not %2.").arg(version, QLatin1String(Schema::CurrentVersion));
    return false;
}

int FolderSettingCommand(const FolderSetting &setting, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString program = QString::fromLatin1(setting.program);
    QString error;
    if (args[0] == QLatin1String("--show")) {
        const QString folder = setting.read();
        // Printed before the checks, so an unset folder still gives an empty line on out.
        out << folder << Qt::endl;
        if (folder.isEmpty()) {
            err << program << " has no database folder set." << Qt::endl;
            return 1;
        }
        if (!setting.usable(folder, &error)) {
            err << program << " cannot use its database folder: " << error << Qt::endl;
            return 1;
        }
        return 0;
    }
    // A server URL is kept as it is (its plain form); a folder is made absolute.
    const QString folder = Database::IsServerAddress(args[0]) ? Database::Locate(args[0])
                                                              : QDir::toNativeSeparators(QFileInfo(args[0]).absoluteFilePath());
    if (!setting.usable(folder, &error)) {
        err << "Not set: " << error << Qt::endl;
        return 1;
    }
    if (!setting.write(folder, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    out << program << " uses the database in " << folder << Qt::endl;
    return 0;
}
