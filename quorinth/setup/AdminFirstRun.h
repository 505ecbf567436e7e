#pragma once
// The administrator program's first start without windows: with no database set, the
// first-run window offers four ways to one, each the code of a quorinthctl command (init,
// admin-db, demo), followed by admin-db's check and store.

#include "core/DatabaseSetup.h"

#include <QString>

namespace AdminFirstRun {

enum class Choice {
    CreateNew,     // init FOLDER, then admin-db FOLDER
    OpenExisting,  // admin-db FOLDER
    ConnectServer, // admin-db URL
    Demonstration, // demo FOLDER, then admin-db FOLDER
};

// The program's DBPath setting as a store for DatabaseSetup::StoreFolder (admin-db uses it).
DatabaseSetup::FolderStore Store();

// True while no database is set (DBPath missing or empty). A database that was set and is now
// missing or unusable is not a first start: the login says so, as it always did.
bool NeedsChoice();

// The folder offered for a choice that makes a database: ~/Quorinth, ~/Quorinth-demo; empty
// for the others.
QString SuggestedFolder(Choice choice);

// Carries out the choice on `location` (a folder, or the server URL) and points the program at
// the database; `stored` receives the setting's value. False with `error` saying why; a
// database made before the failure is left in place (it is complete).
bool Apply(Choice choice, const QString &location, QString *stored, QString *error);

} // namespace AdminFirstRun
