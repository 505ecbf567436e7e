#pragma once
// The version of both programs, the command-line tool and the packages: project(... VERSION)
// in the top-level CMakeLists.txt feeds the QUORINTH_VERSION_* definitions, and everything
// that shows a version reads it here.

#include <QString>

namespace ProgramVersion {

// "2.5.0.1": major, minor, patch, build.
inline QString Text()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(QUORINTH_VERSION_MAJOR)
        .arg(QUORINTH_VERSION_MINOR)
        .arg(QUORINTH_VERSION_PATCH)
        .arg(QUORINTH_VERSION_BUILD);
}

} // namespace ProgramVersion
