#pragma once
// The program's icon on every window and its desktop entry's name, so the desktop shows the
// menu entry's icon and groups the windows under it.

class QGuiApplication;

// `desktopId`: ProgramNames::AdminDesktopId or StationDesktopId. The icon comes from the icon
// theme when installed (hicolor), otherwise from the copy built into the program.
void SetProgramIdentity(QGuiApplication &app, const char *desktopId);
