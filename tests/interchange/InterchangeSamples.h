#pragma once
// Question files of other projects, with their expected reading, and the IMS schemas: read from
// a folder beside the project when it is there (QUORINTH_INTERCHANGE_SAMPLES overrides the
// place). Optional: the suites skip these checks without it, in every run.

#include <QString>
#include <QtGlobal>

inline QString InterchangeSamplesFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("QUORINTH_INTERCHANGE_SAMPLES");
    return fromEnvironment.isEmpty() ? QStringLiteral(QUORINTH_INTERCHANGE_SAMPLES) : fromEnvironment;
}
