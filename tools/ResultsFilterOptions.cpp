/*
 * Lets commands share the parsing of their filter options. A command calls Take in its argument
 * loop, handles what Take declines, and calls DatesInOrder once at the end, because the two dates
 * may come in either order.
 */
#include "ResultsFilterOptions.h"

#include <QRegularExpression>

namespace ResultsFilterOptions {

namespace {
// A date exactly as yyyy-MM-dd: the one form that reads the same in every locale.
bool readDate(const QString &command, const QString &option, const QString &text, QDate *date, QTextStream &err)
{
    // The pattern fixes the digits and fromString checks the calendar: "2025-2-3" fails the first,
    // "2025-02-30" the second. Both leave *date invalid.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    *date = form.match(text).hasMatch() ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd")) : QDate();
    if (date->isValid())
        return true;
    err << "quorinthctl " << command << ": " << option << " takes a date as yyyy-MM-dd, not \"" << text << "\""
        << Qt::endl;
    return false;
}
} // namespace

Taken Take(const QString &command, const QStringList &args, qsizetype *i, ResultsFilter::Criteria *criteria,
           QTextStream &err)
{
    const QString &option = args[*i];
    if (!QStringList{QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--group")}.contains(option) ||
        *i + 1 >= args.size())
        return Taken::No;
    // The value is taken as it stands, even if it begins with "--". The index moves before the
    // date is checked, so it has also moved on Bad.
    const QString &value = args[*i + 1];
    *i += 2;
    if (option == QLatin1String("--from"))
        return readDate(command, option, value, &criteria->dateFrom, err) ? Taken::Yes : Taken::Bad;
    if (option == QLatin1String("--to"))
        return readDate(command, option, value, &criteria->dateTo, err) ? Taken::Yes : Taken::Bad;
    criteria->group = value;
    return Taken::Yes;
}

bool DatesInOrder(const QString &command, const ResultsFilter::Criteria &criteria, QTextStream &err)
{
    const QDate &from = criteria.dateFrom, &to = criteria.dateTo;
    // A missing date leaves that side open, and equal dates pass as a single day.
    if (!from.isValid() || !to.isValid() || from <= to)
        return true;
    err << "quorinthctl " << command << ": --from " << from.toString(Qt::ISODate) << " is after --to "
        << to.toString(Qt::ISODate) << Qt::endl;
    return false;
}

} // namespace ResultsFilterOptions
