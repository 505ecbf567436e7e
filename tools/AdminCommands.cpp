// quorinthctl admin-db, backup and compact: the administrator program's database folder
// (its DBPath setting), and backup and compaction for scripts, through the same functions
// and the same lock as the program's Tools menu. A server URL in place of FOLDER: its
// backup is a database file of the server's snapshot; its compaction is left to the server.

#include "AdminCommands.h"

#include "AdminFirstRun.h"
#include "AdminSettings.h"
#include "DatabaseMaintenance.h"
#include "FolderSettingCommand.h"
#include "core/Database.h"

#include <QDir>
#include <QFileInfo>

namespace AdminCommands {

namespace {

// The database file of FOLDER (or the server URL given instead), or an empty string after
// saying there is none.
QString databaseIn(const QString &folder, QTextStream &err)
{
    const QString file = Database::Locate(folder);
    if (Database::IsServerAddress(file))
        return file;
    if (QFileInfo(file).isFile())
        return file;
    err << "There is no database file in \"" << folder << "\"." << Qt::endl;
    return QString();
}

QString lines(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

int DatabaseFolder(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // The check and the store the first-run window uses as well: the database opens and has
    // the current schema, then DBPath.
    const DatabaseSetup::FolderStore store = AdminFirstRun::Store();
    return FolderSettingCommand({"Quorinth", [] { return AdminSettings::DatabaseFolder(); }, store.usable, store.write},
                                args, out, err);
}

int Backup(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const bool overwrite = args.size() == 3 && args[2] == QLatin1String("--overwrite");
    if (args.size() == 3 && !overwrite) {
        err << "usage: quorinthctl backup FOLDER TARGET [--overwrite]" << Qt::endl;
        return 2;
    }
    const QString database = databaseIn(args[0], err);
    if (database.isEmpty())
        return 1;
    QString error;
    switch (DatabaseMaintenance::BackupDatabase(database, args[1], overwrite, &error)) {
    case DatabaseMaintenance::Result::Done:
        out << DatabaseMaintenance::Texts::BackupDone << Qt::endl
            << "  " << QDir::toNativeSeparators(DatabaseMaintenance::BackupFilePath(args[1])) << Qt::endl;
        return 0;
    case DatabaseMaintenance::Result::InUse:
        err << DatabaseMaintenance::Texts::BackupInUse << Qt::endl;
        return InUseExitCode;
    case DatabaseMaintenance::Result::TargetExists:
        err << error << " Add --overwrite to replace it." << Qt::endl;
        return 1;
    case DatabaseMaintenance::Result::TargetIsDatabase:
    case DatabaseMaintenance::Result::Failed:
    case DatabaseMaintenance::Result::LeftToServer:
        break;
    }
    err << DatabaseMaintenance::Texts::BackupFailed << " " << error << Qt::endl;
    return 1;
}

int Compact(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString database = databaseIn(args[0], err);
    if (database.isEmpty())
        return 1;
    QString error;
    DatabaseMaintenance::Sizes sizes;
    switch (DatabaseMaintenance::CompactDatabase(database, &sizes, &error)) {
    case DatabaseMaintenance::Result::Done:
        out << lines(DatabaseMaintenance::CompactionReport(sizes)) << Qt::endl;
        return 0;
    case DatabaseMaintenance::Result::InUse:
        err << DatabaseMaintenance::Texts::CompactInUse << Qt::endl;
        return InUseExitCode;
    case DatabaseMaintenance::Result::LeftToServer:
        out << error << Qt::endl;
        return 0;
    default:
        break;
    }
    err << DatabaseMaintenance::Texts::CompactFailed << " " << error << Qt::endl;
    return 1;
}

} // namespace AdminCommands
