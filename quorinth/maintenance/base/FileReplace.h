#pragma once
// Putting a finished file in place of another so that, whatever happens, the target path
// holds either the old file or the complete new one.

#include <QString>

class QByteArray;
class QFileDevice;

namespace FileReplace {

// Writes the file's data through to the disk (a copy the database engine wrote without
// syncing it, before it takes the original's place).
bool Sync(const QString &path, QString *error);

// Renames `source` over `target` in one step, replacing it (both in the same folder).
// QFile::rename refuses an existing target, and removing the target first would leave a
// moment with no file at all.
bool Replace(const QString &source, const QString &target, QString *error);

// Writes all of `bytes` to `file` (opened unbuffered, so that each failure is seen where it
// happens). A write the system cuts short (a disk filling up) is continued, so the failure
// that stops it is reported with the system's reason ("No space left on device") rather than
// as a short count without one.
bool WriteAll(QFileDevice &file, const QByteArray &bytes, QString *reason);

// Writes an open file's data through to the disk: the last chance for the system to report
// that the data could not be stored.
bool SyncOpen(QFileDevice &file, QString *reason);

} // namespace FileReplace
