#pragma once
// The station's database setting without windows: what `quorinthctl station-db` checks and
// stores, and what the station's first-run window does through the same functions.

#include "core/DatabaseSetup.h"

#include <QString>

namespace StationSetup {

// The database of the current schema (the station reads tables of that schema only), and the
// same test the station runs on a folder: the file opens as a writable database and its test
// groups can be read.
bool UsableFolder(const QString &folder, QString *error);

// The station's `DB` setting as a store for DatabaseSetup::StoreFolder.
DatabaseSetup::FolderStore Store();

// The first start: no database folder set yet.
bool NeedsChoice();

// Points the station at `location` (a folder or a server URL), as station-db does.
DatabaseSetup::StoreResult PointAt(const QString &location, QString *stored, QString *error);

} // namespace StationSetup
