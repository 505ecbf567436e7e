/*
 * Opens a program's per-user settings and writes them out on request, turning a failure into a
 * message for the user.
 */
#include "core/SettingsFile.h"

#include "core/ProgramNames.h"

#include <QCoreApplication>

namespace SettingsFile {

QSettings Open(const char *application)
{
    return QSettings(QSettings::UserScope, QString::fromLatin1(ProgramNames::Organization),
                     QString::fromLatin1(application));
}

bool Flush(QSettings &settings, QString *error)
{
    // QSettings delays its writes, so status() can show a failed one only after this call.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QCoreApplication::translate("SettingsFile", "The settings could not be saved in \"%1\".")
                     .arg(settings.fileName());
    return false;
}

} // namespace SettingsFile
