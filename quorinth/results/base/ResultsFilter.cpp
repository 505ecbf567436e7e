/*
 * Turns the choices of the results page's filters into one parenthesised SQL condition plus the
 * values bound to it. BuildWhere passes the criteria through a local Builder, which appends a
 * condition and its value together, so placeholders and values stay in step. Column names and
 * operators are fixed in the code; what the user typed reaches the statement only as a bound
 * value. The list texts are tied to their enums by position, so a list and its enum must change
 * together.
 */
#include "ResultsFilter.h"

#include "core/SqlDates.h"
#include "core/SqlDialect.h"

#include <QLocale>

#include <cmath>

namespace ResultsFilter {

namespace {
// The statement's operator for each list entry; the only texts that reach the SQL.
QString operatorSql(Compare compare)
{
    switch (compare) {
    case Compare::None: break;
    case Compare::Equal: return QStringLiteral("=");
    case Compare::NotEqual: return QStringLiteral("<>");
    case Compare::Greater: return QStringLiteral(">");
    case Compare::GreaterOrEqual: return QStringLiteral(">=");
    case Compare::Less: return QStringLiteral("<");
    case Compare::LessOrEqual: return QStringLiteral("<=");
    }
    // Reached for None, which Builder::number filters out before it asks for an operator.
    return {};
}

// A number as the user may type it (sign, decimals with the user's or a plain point);
// whole numbers are bound as integers so they compare exactly with the integer columns.
std::optional<QVariant> numberOf(const QString &typed)
{
    const QString text = typed.trimmed();
    bool ok = false;
    // Tried first so that 80 is bound as an integer. A text like 2.5 fails here, as does a whole
    // number beyond 64 bits, and both go on to the double reading below.
    const qlonglong whole = QLocale::c().toLongLong(text, &ok);
    if (ok)
        return QVariant(whole);
    for (const QLocale &locale : {QLocale(), QLocale::c()}) {
        const double real = locale.toDouble(text, &ok);
        if (ok && std::isfinite(real))
            return QVariant(real);
    }
    return std::nullopt;
}

struct Builder {
    QStringList conditions;
    QVariantList values;

    // The only place that fills the two lists: one condition with one "?" for one value, in the
    // same order.
    void add(const QString &condition, const QVariant &value)
    {
        conditions << condition;
        values << value;
    }
    void text(const char *column, const QString &typed)
    {
        // Trimming only decides whether the criterion is set; the bound value keeps its outer
        // spaces.
        if (typed.trimmed().isEmpty())
            return;
        add(SqlDialect::FoldCase(QString::fromLatin1(column)) + QLatin1Char('=') +
                SqlDialect::FoldCase(QStringLiteral("?")),
            typed);
    }
    // False means the value could not be read as a number; an unset criterion adds nothing and
    // returns true.
    bool number(const char *column, const char *label, const NumericCriterion &c, QString *error)
    {
        if (c.compare == Compare::None || c.value.trimmed().isEmpty())
            return true;
        const std::optional<QVariant> value = numberOf(c.value);
        if (!value) {
            if (error)
                *error = QStringLiteral("The value \"%1\" of \"%2\" is not a number.")
                             .arg(c.value.trimmed(), QString::fromLatin1(label));
            return false;
        }
        add(QString::fromLatin1(column) + operatorSql(c.compare) + QLatin1Char('?'), *value);
        return true;
    }
};
} // namespace

QStringList PeriodTexts()
{
    return {QString(), QStringLiteral("Last 1 week"), QStringLiteral("Last 2 weeks"), QStringLiteral("Last 1 month"),
            QStringLiteral("Last 1 year")};
}

std::optional<DateRange> RangeOfPeriod(Period period, const QDate &today)
{
    int days = 0;
    switch (period) {
    case Period::None: return std::nullopt;
    case Period::LastWeek: days = 7; break;
    case Period::LastTwoWeeks: days = 14; break;
    // The length of today's month, not of the one before: 15 March goes back 31 days, to 12
    // February in a common year.
    case Period::LastMonth: days = today.daysInMonth(); break;
    case Period::LastYear: days = 365; break;
    }
    return DateRange{today.addDays(-days), today};
}

QStringList CompareTexts()
{
    // Must keep the order of Compare, because CompareOfText casts the position: ">=" stands at 4,
    // which is GreaterOrEqual.
    return {QString(), QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"), QStringLiteral(">="),
            QStringLiteral("<"), QStringLiteral("<=")};
}

std::optional<Compare> CompareOfText(const QString &text)
{
    const qsizetype index = CompareTexts().indexOf(text);
    // An unknown text differs from the empty one, which is found at 0 and gives Compare::None.
    if (index < 0)
        return std::nullopt;
    return static_cast<Compare>(index);
}

QStringList CompletedTexts()
{
    return {QString(), QStringLiteral("Yes"), QStringLiteral("No")};
}

Criteria PageDates(const QDate &from, const QDate &to)
{
    Criteria c;
    c.dateFrom = from;
    c.dateTo = to;
    return c;
}

Criteria Cleared(const QDate &today)
{
    // BuildWhere turns two equal dates into a one-day span, from today up to but not including
    // tomorrow.
    return PageDates(today, today);
}

void DropIncompleteNumbers(Criteria *criteria)
{
    for (NumericCriterion *c : {&criteria->maxPoints, &criteria->earnedPoints, &criteria->testsCount,
                                &criteria->correctTests}) {
        // Afterwards an operator other than None implies a value that is not blank.
        if (c->value.trimmed().isEmpty())
            c->compare = Compare::None;
        else if (c->compare == Compare::None)
            c->value.clear();
    }
}

// On false, `where` has already been reset, and an empty Where means every attempt, so the result
// must be checked before `where` is used.
bool BuildWhere(const Criteria &c, Where *where, QString *error)
{
    *where = {};
    Builder b;
    // result_date holds the day (the station writes the date alone): from the start of the
    // first day up to, not including, the day after the last, so a stored time of day would
    // still fall inside its day.
    if (c.dateFrom.isValid())
        b.add(QStringLiteral("result_date>=?"), SqlDates::DateValue(c.dateFrom));
    if (c.dateTo.isValid())
        b.add(QStringLiteral("result_date<?"), SqlDates::DateValue(c.dateTo.addDays(1)));
    if (c.completed != Completed::Any)
        b.add(QStringLiteral("result_test_finished=?"), c.completed == Completed::Yes ? 1 : 0);
    b.text("result_student_ID", c.studentId);
    b.text("result_last_name", c.lastName);
    b.text("result_first_name", c.firstName);
    b.text("result_group", c.group);
    b.text("result_test_group_name", c.testGroup);
    // The chain stops at the first unreadable number, so the message names the first such field in
    // this order.
    if (!b.number("result_max_points", "Max Points:", c.maxPoints, error) ||
        !b.number("result_earned_points", "Earned Points:", c.earnedPoints, error) ||
        !b.number("result_tests_count", "Tests Count:", c.testsCount, error) ||
        !b.number("result_correct_tests", "Correct Tests:", c.correctTests, error))
        return false;
    if (b.conditions.isEmpty())
        return true;
    // The parentheses matter because ResultsQueries appends " AND ID>?" and the like: without
    // them, AND would bind tighter than the filter's OR and rows outside the filter would be
    // listed.
    const QString relation = c.relation == Relation::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
    where->clause = QLatin1Char('(') + b.conditions.join(relation) + QLatin1Char(')');
    where->values = b.values;
    return true;
}

} // namespace ResultsFilter
