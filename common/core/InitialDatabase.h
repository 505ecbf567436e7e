#pragma once
// Building a new database: the schema, the one system_settings row and the first account.

#include <QString>

namespace InitialDatabase {

inline constexpr const char *FirstAdminLogin = "admin";

// Creates `folder`/Quorinth.mdb. Refuses an existing file. On failure the half-made file
// is removed and `error` says why. A server URL instead: the schema and first rows in its
// existing, empty database, all in one unit (nothing is left on failure).
bool Create(const QString &folder, QString *error = nullptr);

// The same on an already open, empty connection (used by Create and by test fixtures).
bool Populate(const QString &connectionName, QString *error = nullptr);

} // namespace InitialDatabase
