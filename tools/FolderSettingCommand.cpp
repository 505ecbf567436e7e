/*
 * Either reports or changes one program's stored database folder, reaching the settings only
 * through the callbacks in FolderSetting. It expects at least one argument, and anything but
 * "--show" in first place is taken as the folder to store.
 */
#include "FolderSettingCommand.h"

int FolderSettingCommand(const FolderSetting &setting, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString program = QString::fromLatin1(setting.program);
    QString error;
    if (args[0] == QLatin1String("--show")) {
        const QString folder = setting.read();
        // Printed before any check, so the output always carries the stored value, an empty line
        // when none is set, even if the exit code is 1.
        out << folder << Qt::endl;
        if (folder.isEmpty()) {
            err << program << " has no database folder set." << Qt::endl;
            return 1;
        }
        if (!setting.usable(folder, &error)) {
            err << program << " cannot use its database folder: " << error << Qt::endl;
            return 1;
        }
        return 0;
    }
    // A server URL is kept as it is (its plain form); a folder is made absolute.
    QString folder;
    switch (DatabaseSetup::StoreFolder({setting.usable, setting.write}, args[0], &folder, &error)) {
    case DatabaseSetup::StoreResult::Unusable:
        err << "Not set: " << error << Qt::endl;
        return 1;
    case DatabaseSetup::StoreResult::NotWritten:
        err << error << Qt::endl;
        return 1;
    case DatabaseSetup::StoreResult::Stored:
        break;
    }
    out << program << " uses the database in " << folder << Qt::endl;
    return 0;
}
