#pragma once
// The programs the administrator program starts beside itself: the station ("Launch Tester")
// and a desktop calculator ("Calculator"). Neither gets arguments; a missing one is no error.

#include <QString>
#include <QStringList>

#include <functional>

namespace ExternalPrograms {

// The desktop calculators tried, first found wins.
QStringList CalculatorCandidates();
// The first of `candidates` that `find` (a PATH lookup) locates; empty when none is there.
QString FirstFound(const QStringList &candidates, const std::function<QString(const QString &)> &find);

// The station beside this program's executable; false when it could not be started.
bool LaunchTester();
// The first calculator found, detached; false (and nothing shown) when there is none.
bool LaunchCalculator();

} // namespace ExternalPrograms
