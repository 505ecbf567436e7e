/*
 * Joins the folder check and the settings writer into one store, which PointAt hands to
 * DatabaseSetup::StoreFolder.
 */
#include "StationSetup.h"

#include "StationSettings.h"
#include "uDM.h"

namespace StationSetup {

bool UsableFolder(const QString &folder, QString *error)
{
    if (!DatabaseSetup::FolderHoldsCurrentSchema(folder, error))
        return false;
    // A temporary module tests on a second connection; its message must be copied out before it is
    // destroyed.
    Tdm dm;
    if (dm.TestDatabaseFolder(folder))
        return true;
    *error = dm.lastError();
    return false;
}

DatabaseSetup::FolderStore Store()
{
    return {UsableFolder, [](const QString &folder, QString *error) { return StationSettings::WriteDatabaseFolder(folder, error); }};
}

bool NeedsChoice()
{
    // A setting of blanks alone counts as unset.
    return StationSettings::Read().db.trimmed().isEmpty();
}

DatabaseSetup::StoreResult PointAt(const QString &location, QString *stored, QString *error)
{
    return DatabaseSetup::StoreFolder(Store(), location, stored, error);
}

} // namespace StationSetup
