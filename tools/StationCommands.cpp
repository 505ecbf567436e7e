// quorinthctl station-db: the testing station's database folder (its `DB` setting). Lets an
// installer or a start script point the station at a database without opening the settings
// dialog. The settings and the folder check are the station's own.

#include "FolderSettingCommand.h"
#include "StationSettings.h"
#include "uDM.h"

namespace {

// The database of the current schema (the station reads tables of that schema only), and
// the same test the station runs on a folder: the file opens as a writable database and its
// test groups can be read.
bool usableFolder(const QString &folder, QString *error)
{
    if (!FolderHoldsCurrentSchema(folder, error))
        return false;
    Tdm dm;
    if (dm.TestDatabaseFolder(folder))
        return true;
    *error = dm.lastError();
    return false;
}

} // namespace

int StationDatabaseCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return FolderSettingCommand({"The station", [] { return StationSettings::Read().db; }, usableFolder,
                                 [](const QString &folder, QString *error) {
                                     return StationSettings::WriteDatabaseFolder(folder, error);
                                 }},
                                args, out, err);
}
