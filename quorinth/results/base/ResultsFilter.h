#pragma once
// The filters of the results page as data: the page's date range and period, and the advanced
// filter's twelve criteria joined by AND or OR. A filter becomes a WHERE clause over
// results_students with every value bound: texts and numbers never enter the statement text,
// operators come only from their list, and a numeric field holding anything but a number is
// refused with a message instead of silently matching nothing.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace ResultsFilter {

// --- the page's period list ----------------------------------------------------------------

enum class Period { None, LastWeek, LastTwoWeeks, LastMonth, LastYear };
// The entries in list order: "", "Last 1 week", "Last 2 weeks", "Last 1 month", "Last 1 year".
QStringList PeriodTexts();
struct DateRange {
    QDate from, to;
};
// From = today minus 7, 14, the days of the current month or 365 days; to = today. None for
// the empty entry (choosing it changes nothing).
std::optional<DateRange> RangeOfPeriod(Period period, const QDate &today);

// --- the advanced filter's criteria --------------------------------------------------------

// The operator lists' entries in order: "", "=", "<>", ">", ">=", "<", "<=".
enum class Compare { None, Equal, NotEqual, Greater, GreaterOrEqual, Less, LessOrEqual };
QStringList CompareTexts();
// The entry for a list text; none for a text not in the list.
std::optional<Compare> CompareOfText(const QString &text);

enum class Completed { Any, Yes, No };
// "", "Yes", "No".
QStringList CompletedTexts();

enum class Relation { And, Or };

struct NumericCriterion {
    Compare compare = Compare::None;
    QString value; // as typed
};

// Unset criteria: invalid dates, Completed::Any, blank texts, Compare::None or a blank value.
struct Criteria {
    QDate dateFrom, dateTo;
    Completed completed = Completed::Any;
    QString studentId, lastName, firstName, group, testGroup;
    NumericCriterion maxPoints, earnedPoints, testsCount, correctTests;
    Relation relation = Relation::And;
};

// The page's own filter: its two dates (either may be unset), always joined by AND.
Criteria PageDates(const QDate &from, const QDate &to);

// What "Clear All" leaves: both dates today, everything else unset, AND.
Criteria Cleared(const QDate &today);

// First step of the advanced Apply: a numeric criterion whose value is blank after trimming
// loses its operator; a value without an operator is emptied. Both show in the window.
void DropIncompleteNumbers(Criteria *criteria);

// --- the WHERE clause ----------------------------------------------------------------------

// `clause` is empty when no criterion is set (every attempt); otherwise a condition over
// results_students columns with one "?" per entry of `values`, in order.
struct Where {
    QString clause;
    QVariantList values;
    bool isEmpty() const { return clause.isEmpty(); }
};

// The conditions in the window's order, joined by the relation. Dates include their whole
// day. Text criteria (set when not blank after trimming) match the column without regard to
// case, non-ASCII letters included, against the text as typed. A numeric criterion takes part
// only with both an operator and a value; a value that is not a number makes this fail with a
// message naming the field, and nothing is listed.
bool BuildWhere(const Criteria &criteria, Where *where, QString *error);

} // namespace ResultsFilter
