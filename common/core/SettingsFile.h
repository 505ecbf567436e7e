#pragma once
// The per-user settings of our programs (organisation "Corvane"; on Windows the registry key
// \Software\Corvane\<application> of the current user): opening them, and writing them out
// with a failure the user can act on.

#include <QSettings>
#include <QString>

namespace SettingsFile {

// User scope; on reading, QSettings falls back to the machine-wide values.
QSettings Open(const char *application);

// Writes pending values at once. False when they could not be stored (for example an
// unwritable settings file); `error` then names the file.
bool Flush(QSettings &settings, QString *error);

} // namespace SettingsFile
