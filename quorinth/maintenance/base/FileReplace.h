#pragma once
// Putting a finished file in place of another so that, whatever happens, the target path
// holds either the old file or the complete new one.

#include <QString>

namespace FileReplace {

// Writes the file's data through to the disk (a copy the database engine wrote without
// syncing it, before it takes the original's place).
bool Sync(const QString &path, QString *error);

// Renames `source` over `target` in one step, replacing it (both in the same folder).
// QFile::rename refuses an existing target, and removing the target first would leave a
// moment with no file at all.
bool Replace(const QString &source, const QString &target, QString *error);

} // namespace FileReplace
