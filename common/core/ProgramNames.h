#pragma once
// Names both programs and the command-line tool must agree on: where settings live, the
// captions of messages, and the single-instance keys.

namespace ProgramNames {
inline constexpr const char *Organization = "Corvane";
inline constexpr const char *AdminApplication = "Quorinth"; // settings application and message caption
inline constexpr const char *StationApplication = "Tester"; // settings application and message caption
inline constexpr const char *AdminInstanceKey = "Corvane.Quorinth";
inline constexpr const char *StationInstanceKey = "Corvane.Tester";
// The desktop entries' and icons' names (packaging/): the window manager matches the windows
// to their menu entries by these.
inline constexpr const char *AdminDesktopId = "org.corvane.Quorinth";
inline constexpr const char *StationDesktopId = "org.corvane.QuorinthStation";
} // namespace ProgramNames

#include <QString>

namespace ProgramNames {
inline QString AdminCaption() { return QString::fromLatin1(AdminApplication); }
inline QString StationCaption() { return QString::fromLatin1(StationApplication); }
} // namespace ProgramNames
