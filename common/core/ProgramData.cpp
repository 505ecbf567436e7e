/*
 * Finds a data folder by trying two places relative to the program before the system's data
 * folders.
 */
#include "ProgramData.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ProgramData {

QString Folder(const QString &programFolder, const QString &name)
{
    const QDir program(programFolder);
    // Order decides: a folder beside the program wins over an installed one, and isDir() passes
    // over a plain file of that name.
    for (const QString &candidate : {program.filePath(name), program.filePath(QStringLiteral("../share/quorinth/") + name)})
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("quorinth/") + name,
                                  QStandardPaths::LocateDirectory);
}

} // namespace ProgramData
