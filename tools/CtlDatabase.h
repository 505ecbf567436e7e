#pragma once
// The database of a FOLDER argument, opened for a quorinthctl command the way the
// administrator program's login does: the file must be there and of the current schema.

#include <QString>
#include <QTextStream>

namespace CtlDatabase {

// Opens FOLDER's database on `connection`. On failure says why on `err` (no file, cannot be
// opened, another version) and leaves nothing open.
bool OpenCurrent(const QString &folder, const QString &connection, QTextStream &err);

} // namespace CtlDatabase
