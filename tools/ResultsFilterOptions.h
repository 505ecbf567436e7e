#pragma once
// The options that narrow the attempts of a quorinthctl command the way the results page's
// filter does: --from DATE, --to DATE (yyyy-MM-dd) and --group NAME (a student group).

#include "ResultsFilter.h"

#include <QString>
#include <QTextStream>

namespace ResultsFilterOptions {

enum class Taken { No, Yes, Bad };

// Reads the option at `args[*i]` with its value into `criteria` and moves `*i` past it. No:
// not one of these options, or one without its value (nothing read: the caller shows its
// usage); Bad: said why on `err` ("quorinthctl COMMAND: ...").
Taken Take(const QString &command, const QStringList &args, qsizetype *i, ResultsFilter::Criteria *criteria,
           QTextStream &err);

// After every option: false, having said why, when --from is after --to.
bool DatesInOrder(const QString &command, const ResultsFilter::Criteria &criteria, QTextStream &err);

} // namespace ResultsFilterOptions
