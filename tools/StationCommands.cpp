// quorinthctl station-db: the testing station's database folder (its `DB` setting). Lets an
// installer or a start script point the station at a database without opening the settings
// dialog. The settings and the folder check are the station's own (tester/setup/StationSetup).

#include "FolderSettingCommand.h"
#include "StationSettings.h"
#include "StationSetup.h"

int StationDatabaseCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const DatabaseSetup::FolderStore store = StationSetup::Store();
    return FolderSettingCommand({"The station", [] { return StationSettings::Read().db; }, store.usable, store.write},
                                args, out, err);
}
