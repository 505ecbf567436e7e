/*
 * Sets the desktop file name and window icon from one id.
 */
#include "ProgramIcon.h"

#include <QGuiApplication>
#include <QIcon>

void SetProgramIdentity(QGuiApplication &app, const char *desktopId)
{
    // Without this call the linker may drop them, leaving the fallback below blank.
    Q_INIT_RESOURCE(program_icons); // the icons live in this static library
    const QString id = QString::fromLatin1(desktopId);
    app.setDesktopFileName(id);
    app.setWindowIcon(QIcon::fromTheme(id, QIcon(QStringLiteral(":/icons/%1.svg").arg(id))));
}
