// The results without windows: the page's dates and periods and the advanced filter's twelve
// criteria as bound conditions (AND and OR, quotes and non-ASCII names, numbers refused when
// they are not numbers), the attempt list read a page at a time, deleting attempts with their
// answers as one unit, and essay scoring that writes the essay row alone.

#include "AdminDatabase.h"
#include "ResultsFilter.h"
#include "ResultsQueries.h"
#include "core/AttemptActions.h"
#include "core/Schema.h"
#include "core/SchemaAdditions.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestServer.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"

#include <QSqlQuery>

#include <functional>

using ResultsFilter::Compare;
using ResultsFilter::Completed;
using ResultsFilter::Criteria;
using ResultsFilter::Relation;
using ResultsFilter::Where;

namespace {
// One row of the exam monitor's log, as the monitor writes it.
void addAction(TempDatabase &db, int attemptId, AttemptActions::Kind kind, int minutes, const QString &reason = {})
{
    // The time is the same constant for every row, so rows added here differ in order of insertion
    // but not in time. A null QString would be bound as SQL NULL, so the default reason is turned
    // into an empty text first.
    db.builder().exec(QStringLiteral("INSERT INTO attempt_actions (action_result_id, action_at, action_account, action_kind, "
                                     "action_minutes, action_reason) VALUES (?, 1765000000, 'admin', ?, ?, ?)"),
                      {attemptId, int(kind), minutes, reason.isNull() ? QStringLiteral("") : reason});
}


// Builds one attempt for the tests below. The four totals are read by position as maximum points,
// earned points, tests count and correct tests, so the list needs at least four entries; a shorter
// one fails in at(). The times are fixed at 9:00 to 9:30 because no criterion looks at them.
ContentBuilder::Attempt attempt(const QDate &date, const QString &first, const QString &last, const QString &studentId,
                                const QString &group, const QString &testGroup, QList<int> totals, bool finished)
{
    ContentBuilder::Attempt a;
    a.date = date;
    a.startTime = QTime(9, 0);
    a.finishTime = QTime(9, 30);
    a.firstName = first;
    a.lastName = last;
    a.studentId = studentId;
    a.group = group;
    a.testGroupName = testGroup;
    a.maxPoints = totals.at(0);
    a.earnedPoints = totals.at(1);
    a.testsCount = totals.at(2);
    a.correctTests = totals.at(3);
    a.finished = finished;
    return a;
}

// Five attempts whose values tell every criterion apart. Totals: max, earned, count, correct.
struct FiveAttempts {
    TempDatabase db;
    // The IDs come from what addAttempt returned, so no test relies on the database numbering its
    // rows 1 to 5.
    QList<int> ids; // ids[0] is attempt 1
    FiveAttempts()
    {
        // The dates are out of step with the insertion order on purpose: attempt 5 has the
        // earliest date, 28 February, and attempt 4 the latest, 1 April. A list sorted by date
        // would therefore differ from one sorted by ID. Changing any value here shifts the
        // expected numbers in the tests that use these attempts.
        const QList<ContentBuilder::Attempt> rows = {
            attempt({2026, 3, 1}, QStringLiteral("Ann"), QStringLiteral("O'Brien"), QStringLiteral("S1"),
                    QStringLiteral("Alpha"), QStringLiteral("Algebra"), {10, 8, 5, 4}, true),
            attempt({2026, 3, 15}, QStringLiteral("Émile"), QStringLiteral("Ärger"), QStringLiteral("S2"),
                    QStringLiteral("Beta"), QStringLiteral("Geometry"), {20, 5, 10, 2}, false),
            attempt({2026, 3, 31}, QStringLiteral("Bob"), QStringLiteral("Smith"), QStringLiteral("S3"),
                    QStringLiteral("Alpha"), QStringLiteral("Geometry"), {30, 30, 6, 6}, true),
            attempt({2026, 4, 1}, QStringLiteral("Cleo"), QStringLiteral("Smith"), QStringLiteral("S4"),
                    QStringLiteral("Gamma"), QStringLiteral("Algebra"), {10, 0, 5, 0}, false),
            attempt({2026, 2, 28}, QStringLiteral("Dan"), QStringLiteral("Jones"), QStringLiteral("S5"),
                    QStringLiteral("Beta"), QStringLiteral("Algebra"), {15, 12, 3, 3}, true),
        };
        for (const auto &row : rows)
            ids << db.builder().addAttempt(row);
    }
    // The IDs of attempts numbered 1..5.
    QList<int> numbered(const QList<int> &numbers) const
    {
        // Numbers count from 1 and the list from 0, hence n - 1. The order given is kept, and the
        // tests compare whole lists, so expected numbers have to be written in the order the
        // attempts were added.
        QList<int> out;
        for (int n : numbers)
            out << ids.at(n - 1);
        return out;
    }
};

// Every attempt the filter lists, through the paged read.
QList<int> listedIds(const QSqlDatabase &db, const Where &where)
{
    // Starting after ID 0 with nothing skipped means from the first row, and the limit of 1000 is
    // far above the five attempts, so one page holds the whole list. A failure ends the run with
    // qFatal because QVERIFY returns without a value and so cannot be used in a function that
    // returns a list.
    QList<ResultsQueries::Attempt> attempts;
    QString error;
    if (!ResultsQueries::ReadAttemptsAfter(db, where, 0, 0, 1000, &attempts, &error))
        qFatal("reading attempts failed: %s", qPrintable(error));
    QList<int> ids;
    for (const auto &a : attempts)
        ids << a.id;
    return ids;
}

Where whereOf(const Criteria &criteria)
{
    // Meant for criteria that must be accepted: a refusal ends the whole run. The test of refused
    // numbers calls BuildWhere itself for that reason.
    Where where;
    QString error;
    if (!ResultsFilter::BuildWhere(criteria, &where, &error))
        qFatal("filter refused: %s", qPrintable(error));
    return where;
}

QString rtf(const QString &text)
{
    return RichText::PlainTextToRtf(text);
}

QStringList indexNames(TempDatabase &db)
{
    // Sorted by name, so that listings taken before and after an index is dropped and made again
    // can be compared as lists. sqlite_master exists in SQLite only, which limits this helper to
    // tests on the file engine.
    QStringList names;
    QSqlQuery q(db.db());
    q.exec(QStringLiteral("select name from sqlite_master where type='index' and name like 'idx_results%' order by name"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// How the engine means to run a statement, one line per step.
QString planOf(TempDatabase &db, const QString &sql, const QVariantList &values)
{
    // Values are bound by position, so they must come in the order of the statement's question
    // marks. The statement is only planned, not carried out: a delete passed in here removes
    // nothing. Column 3 of SQLite's plan rows is the readable step, where the name of a used index
    // appears.
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("explain query plan ") + sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("plan failed");
    QStringList steps;
    while (q.next())
        steps << q.value(3).toString();
    return steps.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot whose name ends in _data
// supplies the rows for the slot of the same name without it. A test that needs a database makes
// its own, so none depends on rows another has left and they can be run singly.
class ResultsBaseTest : public QObject
{
    Q_OBJECT

private slots:
    void periodsGiveTheirDays()
    {
        // 31 March is the awkward day for a month back, since February has no 31st. 10 February is
        // there to show which rule is used for the month.
        const QDate march31(2026, 3, 31);
        const QDate feb10(2026, 2, 10);
        struct Case {
            ResultsFilter::Period period;
            QDate today, from;
        };
        using P = ResultsFilter::Period;
        // A month goes back by as many days as today's own month has. From 31 March that is 31
        // days, giving 28 February; from 10 February it is 28 days, giving 13 January, where a
        // calendar step would give 10 January. The weeks are 7 and 14 days back, and the year
        // lands on the same date of the year before.
        for (const Case &c : {Case{P::LastWeek, march31, {2026, 3, 24}}, Case{P::LastTwoWeeks, march31, {2026, 3, 17}},
                              Case{P::LastMonth, march31, {2026, 2, 28}}, Case{P::LastMonth, feb10, {2026, 1, 13}},
                              Case{P::LastYear, march31, {2025, 3, 31}}}) {
            const auto range = ResultsFilter::RangeOfPeriod(c.period, c.today);
            QVERIFY(range);
            QCOMPARE(range->from, c.from);
            QCOMPARE(range->to, c.today);
        }
        // No period gives an empty optional, so a caller has to test the result before reading its
        // dates.
        QVERIFY(!ResultsFilter::RangeOfPeriod(P::None, march31));
        QCOMPARE(ResultsFilter::PeriodTexts().size(), 5);
    }

    void pageDatesIncludeTheirWholeDays()
    {
        FiveAttempts f;
        // "Last 1 month" on 31 March: from 28 February (attempt 5 on that day counts) to today.
        const auto month = ResultsFilter::RangeOfPeriod(ResultsFilter::Period::LastMonth, QDate(2026, 3, 31));
        // Attempt 4, dated 1 April, is the one left out: it lies one day past the end. Attempt 5
        // lies exactly on the first day and attempt 3 exactly on the last, so both ends are shown
        // to be included.
        QCOMPARE(listedIds(f.db.db(), whereOf(ResultsFilter::PageDates(month->from, month->to))),
                 f.numbered({1, 2, 3, 5}));
        // One day from and to: that day's attempts.
        QCOMPARE(listedIds(f.db.db(), whereOf(ResultsFilter::PageDates({2026, 3, 15}, {2026, 3, 15}))), f.numbered({2}));
        // Both dates empty, as after the program's start: every attempt.
        const Where all = whereOf(ResultsFilter::PageDates({}, {}));
        // With no dates there is no condition at all, and the query functions take an empty Where
        // as every attempt. The same holds for the deletes, where an empty Where means deleting
        // the whole list.
        QVERIFY(all.isEmpty());
        QCOMPARE(listedIds(f.db.db(), all), f.ids);
        // A stored time of day does not push an attempt out of its day.
        f.db.builder().exec(QStringLiteral("update results_students set result_date='2026-03-15 23:59:59.000' where ID=?"),
                            {f.ids.at(1)});
        QCOMPARE(listedIds(f.db.db(), whereOf(ResultsFilter::PageDates({2026, 3, 15}, {2026, 3, 15}))), f.numbered({2}));
    }

    void twelveCriteriaWithAndAndOr()
    {
        FiveAttempts f;
        using Set = std::function<void(Criteria &)>;
        // Each case fills in its criteria through a function and names the attempts expected under
        // each relation. The numbers are those of FiveAttempts, counted from 1.
        struct Case {
            const char *name;
            Set set;
            QList<int> withAnd, withOr;
        };
        // A case with one criterion expects the same attempts under both relations, as there is
        // nothing to join. Texts are typed in another case than stored to show that case is
        // ignored. The names with Ä and É matter most there, since SQLite's built-in case folding
        // covers ASCII letters only. An operator whose value is blank adds no condition, so all
        // five attempts stay listed.
        const QList<Case> cases = {
            {"date from", [](Criteria &c) { c.dateFrom = {2026, 3, 15}; }, {2, 3, 4}, {2, 3, 4}},
            {"date to", [](Criteria &c) { c.dateTo = {2026, 3, 15}; }, {1, 2, 5}, {1, 2, 5}},
            {"completed yes", [](Criteria &c) { c.completed = Completed::Yes; }, {1, 3, 5}, {1, 3, 5}},
            {"completed no", [](Criteria &c) { c.completed = Completed::No; }, {2, 4}, {2, 4}},
            {"student id", [](Criteria &c) { c.studentId = QStringLiteral("s3"); }, {3}, {3}},
            {"last name", [](Criteria &c) { c.lastName = QStringLiteral("SMITH"); }, {3, 4}, {3, 4}},
            {"quote in a name", [](Criteria &c) { c.lastName = QStringLiteral("o'brien"); }, {1}, {1}},
            {"non-ASCII last name", [](Criteria &c) { c.lastName = QStringLiteral("äRGER"); }, {2}, {2}},
            {"non-ASCII first name", [](Criteria &c) { c.firstName = QStringLiteral("ÉMILE"); }, {2}, {2}},
            {"group", [](Criteria &c) { c.group = QStringLiteral("alpha"); }, {1, 3}, {1, 3}},
            {"test group", [](Criteria &c) { c.testGroup = QStringLiteral("geometry"); }, {2, 3}, {2, 3}},
            {"max points >=", [](Criteria &c) { c.maxPoints = {Compare::GreaterOrEqual, QStringLiteral("20")}; }, {2, 3}, {2, 3}},
            {"max points <>", [](Criteria &c) { c.maxPoints = {Compare::NotEqual, QStringLiteral(" 10 ")}; }, {2, 3, 5}, {2, 3, 5}},
            {"earned points >", [](Criteria &c) { c.earnedPoints = {Compare::Greater, QStringLiteral("5")}; }, {1, 3, 5}, {1, 3, 5}},
            {"earned points < decimal", [](Criteria &c) { c.earnedPoints = {Compare::Less, QStringLiteral("5.5")}; }, {2, 4}, {2, 4}},
            {"tests count <=", [](Criteria &c) { c.testsCount = {Compare::LessOrEqual, QStringLiteral("5")}; }, {1, 4, 5}, {1, 4, 5}},
            {"correct tests =", [](Criteria &c) { c.correctTests = {Compare::Equal, QStringLiteral("6")}; }, {3}, {3}},
            {"operator without value", [](Criteria &c) { c.correctTests = {Compare::Equal, QStringLiteral("  ")}; },
             {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
            {"last name and completed",
             [](Criteria &c) {
                 // Smith matches attempts 3 and 4, and finished matches 1, 3 and 5. Both hold for
                 // 3 alone; either holds for 1, 3, 4 and 5.
                 c.lastName = QStringLiteral("smith");
                 c.completed = Completed::Yes;
             },
             {3}, {1, 3, 4, 5}},
            {"group and max points",
             [](Criteria &c) {
                 // Beta matches 2 and 5, and at least 20 points matches 2 and 3, so AND leaves 2
                 // and OR gives 2, 3 and 5.
                 c.group = QStringLiteral("BETA");
                 c.maxPoints = {Compare::GreaterOrEqual, QStringLiteral("20")};
             },
             {2}, {2, 3, 5}},
            {"both dates",
             [](Criteria &c) {
                 // The two dates are separate criteria, not one range. From 1 March matches 1 to
                 // 4, and up to 31 March matches 1, 2, 3 and 5. AND gives the days between; OR
                 // gives all five, since every date meets at least one of the two.
                 c.dateFrom = {2026, 3, 1};
                 c.dateTo = {2026, 3, 31};
             },
             {1, 2, 3}, {1, 2, 3, 4, 5}},
            {"test group, earned and correct",
             [](Criteria &c) {
                 // Three criteria at once: Algebra matches 1, 4 and 5, while fewer than 5 points
                 // earned and 0 correct tests each match attempt 4 alone.
                 c.testGroup = QStringLiteral("Algebra");
                 c.earnedPoints = {Compare::Less, QStringLiteral("5")};
                 c.correctTests = {Compare::Equal, QStringLiteral("0")};
             },
             {4}, {1, 4, 5}},
            {"student id and first name",
             [](Criteria &c) {
                 // Each criterion matches a different attempt, 1 and 3, so AND lists nothing. The
                 // loop below relies on expected lists that may be empty.
                 c.studentId = QStringLiteral("S1");
                 c.firstName = QStringLiteral("bob");
             },
             {}, {1, 3}},
            {"a name that tries to end the text",
             [](Criteria &c) { c.lastName = QStringLiteral("x' OR '1'='1"); }, {}, {}},
        };
        // The last case holds a quote and an OR. As a bound value it is one long name that nobody
        // has, so the list is empty; pasted into the statement it would turn into a condition that
        // is true for every row.
        for (const Case &c : cases) {
            for (const Relation relation : {Relation::And, Relation::Or}) {
                // Fresh criteria for each run, so that nothing set by one case or relation reaches
                // the next. The relation is set after the case's own function has run.
                Criteria criteria;
                c.set(criteria);
                criteria.relation = relation;
                const QList<int> expected = f.numbered(relation == Relation::And ? c.withAnd : c.withOr);
                const QList<int> got = listedIds(f.db.db(), whereOf(criteria));
                // The message carries the case's name and relation, because a bare failure inside
                // this double loop would not tell which combination went wrong.
                QVERIFY2(got == expected, qPrintable(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(c.name),
                                                                                   relation == Relation::And
                                                                                       ? QStringLiteral("AND")
                                                                                       : QStringLiteral("OR"))));
                // Starts at -1, a count that cannot be right, so a CountAttempts that returned
                // true without setting it would fail even where 0 is expected.
                int count = -1;
                QString error;
                QVERIFY(ResultsQueries::CountAttempts(f.db.db(), whereOf(criteria), &count, &error));
                QCOMPARE(count, expected.size());
                // The key bound joins the whole filter, OR included.
                if (expected.isEmpty())
                    continue;
                // AND binds tighter than OR in SQL, so the filter needs brackets before the ID
                // bound is added. Take Beta OR at least 20 points, which lists 2, 3 and 5: reading
                // on after 2 must give 3 and 5. Without brackets the bound would join only one
                // side, and attempt 2 could come back through the other.
                QList<ResultsQueries::Attempt> rest;
                QVERIFY(ResultsQueries::ReadAttemptsAfter(f.db.db(), whereOf(criteria), expected.first(), 0, 10, &rest,
                                                          &error));
                QCOMPARE(rest.size(), expected.size() - 1);
                std::optional<int> row;
                QVERIFY(ResultsQueries::RowOfAttempt(f.db.db(), whereOf(criteria), expected.last(), &row, &error));
                // Row numbers count from 0, so the last of three listed attempts is row 2.
                QCOMPARE(row, std::optional<int>(int(expected.size()) - 1));
            }
        }
    }

    void textInANumericFieldIsRefused()
    {
        // The field is a pointer to a member of Criteria, which lets one loop body put the bad
        // value into a different numeric field each time. The label is the field's caption, colon
        // included, as the message quotes it.
        struct Case {
            ResultsFilter::NumericCriterion Criteria::*field;
            const char *label;
            QString value;
        };
        // The values fail in different ways: a word, a number followed by more text, a number with
        // a stray quote, and "nan", which C-style number parsing would accept. Each must be
        // refused as a whole, and no leading number may be used.
        for (const Case &c : {Case{&Criteria::maxPoints, "Max Points:", QStringLiteral("ten")},
                              Case{&Criteria::earnedPoints, "Earned Points:", QStringLiteral("5 or 1=1")},
                              Case{&Criteria::testsCount, "Tests Count:", QStringLiteral("3'")},
                              Case{&Criteria::correctTests, "Correct Tests:", QStringLiteral("nan")}}) {
            Criteria criteria;
            // A usable criterion stands beside the bad one. The refusal has to drop the whole
            // filter and may not go on with the last name alone.
            criteria.lastName = QStringLiteral("Smith");
            criteria.*c.field = {Compare::Equal, c.value};
            // Filled beforehand to show that a refusal empties the result. An empty Where also
            // stands for every attempt, so a caller has to go by the returned false and must not
            // run a query with what is left here.
            Where where;
            where.clause = QStringLiteral("stale");
            QString error;
            QVERIFY(!ResultsFilter::BuildWhere(criteria, &where, &error));
            QCOMPARE(error, QStringLiteral("The value \"%1\" of \"%2\" is not a number.")
                                .arg(c.value.trimmed(), QString::fromLatin1(c.label)));
            QVERIFY(where.isEmpty());
        }
    }

    void incompleteNumbersAreDropped()
    {
        // A criterion needs both an operator and a value. The blank value loses its operator, the
        // 7 without an operator loses its value, and the complete "< 4" stays as it was.
        Criteria c;
        c.maxPoints = {Compare::Greater, QStringLiteral("   ")};
        c.earnedPoints = {Compare::None, QStringLiteral("7")};
        c.testsCount = {Compare::Less, QStringLiteral("4")};
        ResultsFilter::DropIncompleteNumbers(&c);
        QCOMPARE(c.maxPoints.compare, Compare::None);
        QCOMPARE(c.earnedPoints.value, QString());
        QCOMPARE(c.testsCount.compare, Compare::Less);
        QCOMPARE(c.testsCount.value, QStringLiteral("4"));
    }

    void operatorsComeFromTheirList()
    {
        QCOMPARE(ResultsFilter::CompareTexts(), (QStringList{QString(), QStringLiteral("="), QStringLiteral("<>"),
                                                             QStringLiteral(">"), QStringLiteral(">="),
                                                             QStringLiteral("<"), QStringLiteral("<=")}));
        // A text's place in the list is the number of its enum value, with the empty text first
        // for no comparison. Adding or moving an operator in only one of the two would pair texts
        // with the wrong comparison.
        for (int i = 0; i < ResultsFilter::CompareTexts().size(); ++i)
            QCOMPARE(ResultsFilter::CompareOfText(ResultsFilter::CompareTexts().at(i)), static_cast<Compare>(i));
        // An operator cannot be sent to the database as a bound value, so a text may become one
        // only by matching the list exactly. Near misses such as "==" and "=<" yield nothing
        // instead of a best guess.
        for (const char *other : {"==", "like", "; drop table results_students", "=<"})
            QVERIFY(!ResultsFilter::CompareOfText(QString::fromLatin1(other)));
    }

    void clearAllLeavesTodayAndAnd()
    {
        const QDate today(2026, 5, 4);
        const Criteria c = ResultsFilter::Cleared(today);
        // Clearing sets both dates to today, so a cleared filter lists today's attempts. It
        // differs from two empty dates, which list everything.
        QCOMPARE(c.dateFrom, today);
        QCOMPARE(c.dateTo, today);
        QCOMPARE(c.relation, Relation::And);
        QCOMPARE(c.completed, Completed::Any);
        QVERIFY(c.lastName.isEmpty() && c.maxPoints.value.isEmpty());
    }

    void attemptsAreReadAPageAtATime()
    {
        TempDatabase db;
        // One transaction around the 250 inserts; otherwise each statement would be committed by
        // itself, which is slow on a file.
        db.builder().exec(QStringLiteral("BEGIN"));
        QList<int> finished, all;
        for (int i = 0; i < 250; ++i) {
            // Even numbers are finished, which makes 125 of 250, and every second row fails the
            // filter. The dates start again after 40 days, so attempt 40 has the same date as
            // attempt 0 and date order is not ID order.
            const bool done = i % 2 == 0;
            const int id = db.builder().addAttempt(attempt(QDate(2026, 1, 1).addDays(i % 40), QStringLiteral("F%1").arg(i),
                                                           QStringLiteral("L%1").arg(i), QStringLiteral("S%1").arg(i),
                                                           QStringLiteral("G"), QStringLiteral("T"), {i, i / 2, 5, 1},
                                                           done));
            all << id;
            if (done)
                finished << id;
        }
        db.builder().exec(QStringLiteral("COMMIT"));
        Criteria criteria;
        criteria.completed = Completed::Yes;
        const Where where = whereOf(criteria);

        int count = 0;
        QString error;
        QVERIFY(ResultsQueries::CountAttempts(db.db(), where, &count, &error));
        QCOMPARE(count, finished.size());
        QVERIFY(ResultsQueries::CountAttempts(db.db(), Where{}, &count, &error));
        QCOMPARE(count, all.size());

        const auto idsOf = [](const QList<ResultsQueries::Attempt> &rows) {
            QList<int> ids;
            for (const auto &a : rows)
                ids << a.id;
            return ids;
        };
        QList<ResultsQueries::Attempt> page;
        // Forward from the start, page after page by the last ID read.
        QList<int> walked;
        // IDs are positive, so 0 lies before the first row.
        int after = 0;
        // The 125 finished attempts come as pages of 40, 40, 40 and 5, and the fifth read returns
        // an empty page, which ends the loop. Each page starts after the last ID read, not at a
        // row offset, so unfinished attempts in between cost nothing in the count. The list walked
        // must show no gap and no repeat at the page borders.
        do {
            QVERIFY(ResultsQueries::ReadAttemptsAfter(db.db(), where, after, 0, 40, &page, &error));
            QVERIFY(page.size() <= 40);
            walked << idsOf(page);
            // last() may not be called on an empty list, and the final page is empty.
            if (!page.isEmpty())
                after = page.last().id;
        } while (!page.isEmpty());
        QCOMPARE(walked, finished);
        // A jump from a known row: skip rows after it.
        QVERIFY(ResultsQueries::ReadAttemptsAfter(db.db(), where, finished.at(9), 20, 5, &page, &error));
        QCOMPARE(idsOf(page), finished.mid(30, 5));
        // Backwards: the end of the list, and the rows before a known one, both in ID order.
        QVERIFY(ResultsQueries::ReadAttemptsBefore(db.db(), where, 0, 0, 10, &page, &error));
        QCOMPARE(idsOf(page), finished.mid(finished.size() - 10));
        // The rows before index 50 end at 49. Skipping five leaves 44 as the nearest, and ten rows
        // back from there are 35 to 44.
        QVERIFY(ResultsQueries::ReadAttemptsBefore(db.db(), where, finished.at(50), 5, 10, &page, &error));
        QCOMPARE(idsOf(page), finished.mid(35, 10));
        // Row numbers for "Record N from M" and for a remembered attempt.
        std::optional<int> row;
        QVERIFY(ResultsQueries::RowOfAttempt(db.db(), where, finished.at(77), &row, &error));
        QCOMPARE(row, std::optional<int>(77));
        // An attempt outside the filter is no error: the call succeeds and empties the row. The 77
        // from the call before must not survive, or the page would point to a row that belongs to
        // another attempt.
        QVERIFY(ResultsQueries::RowOfAttempt(db.db(), where, all.at(1), &row, &error)); // not finished
        QVERIFY(!row);
        // The rows carry their values.
        QVERIFY(ResultsQueries::ReadAttemptsAfter(db.db(), Where{}, all.at(2), 0, 1, &page, &error));
        QCOMPARE(page.size(), 1);
        const ResultsQueries::Attempt &a = page.first();
        QCOMPARE(a.id, all.at(3));
        QCOMPARE(a.date, QDate(2026, 1, 4));
        QCOMPARE(a.startTime, QTime(9, 0));
        QCOMPARE(a.lastName, QStringLiteral("L3"));
        QCOMPARE(a.maxPoints, 3);
        QCOMPARE(a.earnedPoints, 1);
        QVERIFY(!a.finished);
    }

    void answersAndEssaysOfOneAttempt()
    {
        TempDatabase db;
        ContentBuilder::Attempt a = attempt({2026, 3, 1}, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("S"),
                                            QStringLiteral("G"), QStringLiteral("T"), {3, 2, 3, 2}, true);
        // The leading values of a test are whether it was answered correctly, its points and the
        // seconds spent. The two tests differ in all of them and in their banks, so rows returned
        // in the wrong order or columns read crosswise would show.
        a.tests = {{true, 2, 75, rtf(QStringLiteral("First")), QStringLiteral("Bank 1")},
                   {false, 1, 5, rtf(QStringLiteral("Second")), QStringLiteral("Bank 2")}};
        a.essays = {{rtf(QStringLiteral("Essay")), rtf(QStringLiteral("My answer")), 4}};
        const int id = db.builder().addAttempt(a);
        db.builder().addAttempt(a); // another attempt's rows are not listed
        QList<ResultsQueries::AnsweredTest> tests;
        QList<ResultsQueries::Essay> essays;
        QString error;
        QVERIFY(ResultsQueries::ReadAnsweredTests(db.db(), id, &tests, &error));
        QCOMPARE(tests.size(), 2);
        QVERIFY(tests.at(0).correct && !tests.at(1).correct);
        QCOMPARE(tests.at(0).seconds, 75);
        QCOMPARE(tests.at(0).point, 2);
        QCOMPARE(RichText::RichFieldPlainText(tests.at(1).testName), QStringLiteral("Second"));
        QCOMPARE(tests.at(1).testBank, QStringLiteral("Bank 2"));
        QVERIFY(ResultsQueries::ReadEssays(db.db(), id, &essays, &error));
        QCOMPARE(essays.size(), 1);
        // The essay carries the ID of its attempt, which tells it apart from the equal essay of
        // the second attempt.
        QCOMPARE(essays.at(0).attemptId, id);
        QCOMPARE(essays.at(0).points, 4);
        // An essay counts as not checked until a score has been saved for it.
        QVERIFY(!essays.at(0).checkedUp);
        QCOMPARE(RichText::RichFieldPlainText(essays.at(0).answer), QStringLiteral("My answer"));
    }

    void deletingTakesTheAnswersAlong()
    {
        // Four attempts with one answered test and one essay each make every count easy to follow:
        // one deleted attempt takes one row from each of the three tables.
        TempDatabase db;
        ContentBuilder::Attempt a = attempt({2026, 3, 1}, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("S"),
                                            QStringLiteral("G"), QStringLiteral("T"), {3, 2, 3, 2}, true);
        a.tests = {{true, 1, 5, rtf(QStringLiteral("Q")), QStringLiteral("Bank")}};
        a.essays = {{rtf(QStringLiteral("E")), rtf(QStringLiteral("A")), 1}};
        QList<int> ids;
        for (int i = 0; i < 4; ++i) {
            a.group = i < 2 ? QStringLiteral("Gone") : QStringLiteral("Kept");
            ids << db.builder().addAttempt(a);
        }
        QString error;
        // Deleting by ID takes the first attempt only, although the second has the same group. The
        // totals fall from 4 to 3, and no answer or essay of the deleted ID is left behind.
        QVERIFY(ResultsQueries::DeleteAttempts(db.db(), {ids.at(0)}, &error));
        QCOMPARE(db.count(QStringLiteral("results_students")), 3);
        QCOMPARE(db.count(QStringLiteral("results_tests"), QStringLiteral("No_ID=%1").arg(ids.at(0))), 0);
        QCOMPARE(db.count(QStringLiteral("results_essay"), QStringLiteral("No_ID=%1").arg(ids.at(0))), 0);
        QCOMPARE(db.count(QStringLiteral("results_tests")), 3);
        // By the filter: the other "gone" one, with its rows; the kept ones stay whole.
        Criteria criteria;
        criteria.group = QStringLiteral("gone");
        QVERIFY(ResultsQueries::DeleteListedAttempts(db.db(), whereOf(criteria), &error));
        // The filter now matches only the second attempt, as the first is gone already. The two
        // kept attempts still have both their answered tests and both their essays.
        QCOMPARE(db.count(QStringLiteral("results_students")), 2);
        QCOMPARE(db.count(QStringLiteral("results_tests")), 2);
        QCOMPARE(db.count(QStringLiteral("results_essay")), 2);
        QCOMPARE(db.count(QStringLiteral("results_tests"), QStringLiteral("No_ID=%1").arg(ids.at(1))), 0);
    }

    // What a station kept to resume an attempt goes with the attempt, in the same unit.
    // A database of the first additions (a server not brought up to date) still loses its
    // attempts' runs and draws with them.
    void deletingOnAnEarlierAdditionsVersion()
    {
        TempDatabase db;
        // The tables are made from the first entry of the additions alone, and the version row is
        // written by hand to match. SchemaAdditions::Apply is not used, because the test needs a
        // database that stops at this version. The delete must work with just these tables
        // present.
        for (const QString &sql :
             SchemaAdditions::CreateStatements(SchemaAdditions::All().first(), SqlDialect::EngineOf(db.db())))
            db.builder().exec(sql);
        db.builder().exec(QStringLiteral("INSERT INTO schema_additions (additions_version) VALUES (1)"));
        const ContentBuilder::Attempt a = attempt({2026, 3, 1}, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("S"),
                                                  QStringLiteral("G"), QStringLiteral("T"), {3, 2, 3, 2}, false);
        const int id = db.builder().addAttempt(a);
        db.builder().exec(QStringLiteral("INSERT INTO attempt_runs (run_result_id, run_station, run_token, run_started_at, "
                                         "run_beat_at) VALUES (?, 'PC', 't', 1, 2)"),
                          {id});
        QString error;
        QVERIFY2(ResultsQueries::DeleteAttempts(db.db(), {id}, &error), qPrintable(error));
        QCOMPARE(db.count(QStringLiteral("attempt_runs")), 0);
    }

    void deletingTakesTheStationsResumeRowsAlong()
    {
        TempDatabase db;
        int before = 0, after = 0;
        QString error;
        QVERIFY2(SchemaAdditions::Apply(db.db(), &before, &after, &error), qPrintable(error));
        ContentBuilder::Attempt a = attempt({2026, 3, 1}, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("S"),
                                            QStringLiteral("G"), QStringLiteral("T"), {3, 2, 3, 2}, false);
        QList<int> ids;
        // Each attempt gets two draws, one run and two monitor actions, so the tables start with
        // 8, 4 and 8 rows. One deleted attempt leaves 6, 3 and 6, and the second leaves 4, 2 and
        // 4.
        for (int i = 0; i < 4; ++i) {
            a.group = i < 2 ? QStringLiteral("Gone") : QStringLiteral("Kept");
            ids << db.builder().addAttempt(a);
            for (int position = 0; position < 2; ++position)
                db.builder().exec(QStringLiteral("INSERT INTO attempt_draws (draw_result_id, draw_position, draw_test_id) "
                                                 "VALUES (?, ?, 1)"),
                                  {ids.last(), position});
            db.builder().exec(QStringLiteral("INSERT INTO attempt_runs (run_result_id, run_station, run_token, "
                                             "run_started_at, run_beat_at) VALUES (?, 'PC', 't', 1, 2)"),
                              {ids.last()});
            addAction(db, ids.last(), AttemptActions::Kind::AddTime, 10);
            addAction(db, ids.last(), AttemptActions::Kind::End, 0);
        }
        // The counts for the deleted ID show that its own rows went; the totals show that nobody
        // else's did.
        QVERIFY2(ResultsQueries::DeleteAttempts(db.db(), {ids.at(0)}, &error), qPrintable(error));
        QCOMPARE(db.count(QStringLiteral("attempt_draws"), QStringLiteral("draw_result_id=%1").arg(ids.at(0))), 0);
        QCOMPARE(db.count(QStringLiteral("attempt_runs"), QStringLiteral("run_result_id=%1").arg(ids.at(0))), 0);
        QCOMPARE(db.count(QStringLiteral("attempt_draws")), 6);
        QCOMPARE(db.count(QStringLiteral("attempt_runs")), 3);
        QCOMPARE(db.count(QStringLiteral("attempt_actions"), QStringLiteral("action_result_id=%1").arg(ids.at(0))), 0);
        QCOMPARE(db.count(QStringLiteral("attempt_actions")), 6);

        Criteria criteria;
        criteria.group = QStringLiteral("gone");
        QVERIFY2(ResultsQueries::DeleteListedAttempts(db.db(), whereOf(criteria), &error), qPrintable(error));
        QCOMPARE(db.count(QStringLiteral("attempt_draws")), 4);
        QCOMPARE(db.count(QStringLiteral("attempt_runs")), 2);
        QCOMPARE(db.count(QStringLiteral("attempt_runs"), QStringLiteral("run_result_id=%1").arg(ids.at(1))), 0);
        QCOMPARE(db.count(QStringLiteral("attempt_actions")), 4);
        QCOMPARE(db.count(QStringLiteral("attempt_actions"), QStringLiteral("action_result_id=%1").arg(ids.at(1))), 0);

        // A failure later in the unit keeps them with their attempt.
        db.refuseWrites(QStringLiteral("delete"), QStringLiteral("results_students"), QStringLiteral("refused"));
        QVERIFY(!ResultsQueries::DeleteAttempts(db.db(), {ids.at(2)}, &error));
        QVERIFY(!ResultsQueries::DeleteListedAttempts(db.db(), Where{}, &error));
        QCOMPARE(db.count(QStringLiteral("attempt_draws")), 4);
        QCOMPARE(db.count(QStringLiteral("attempt_runs")), 2);
        QCOMPARE(db.count(QStringLiteral("attempt_actions")), 4);
    }

    // The attempt's detail lists what the exam monitor did to it, in the order done.
    void monitorActionsAreListed_data()
    {
        QTest::addColumn<bool>("additions");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QStringList>("endings");
        // The additions are optional: without their tables the read has to succeed with an empty
        // list, just as it does when nothing was done to the attempt.
        QTest::newRow("a database without the additions") << false << QList<int>{} << QStringList{};
        QTest::newRow("nothing done") << true << QList<int>{} << QStringList{};
        // Only the ends of the lines are given, from the account onwards, so what stands before it
        // is not checked. Both forms of the minutes are covered, "10 minutes" and "1 minute", and
        // an ended attempt shows no minutes.
        QTest::newRow("time added, then ended")
            << true << QList<int>{int(AttemptActions::Kind::AddTime), int(AttemptActions::Kind::AddTime), int(AttemptActions::Kind::End)}
            << QStringList{QStringLiteral(" admin: 10 minutes added (reason 1)"), QStringLiteral(" admin: 1 minute added (reason 2)"),
                           QStringLiteral(" admin: ended from the monitor (reason 3)")};
    }
    void monitorActionsAreListed()
    {
        QFETCH(bool, additions);
        QFETCH(QList<int>, kinds);
        QFETCH(QStringList, endings);
        TempDatabase db;
        QString error;
        int before = 0, after = 0;
        if (additions)
            QVERIFY2(SchemaAdditions::Apply(db.db(), &before, &after, &error), qPrintable(error));
        const ContentBuilder::Attempt a = attempt({2026, 3, 1}, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("S"),
                                                  QStringLiteral("G"), QStringLiteral("T"), {3, 2, 3, 2}, true);
        const int id = db.builder().addAttempt(a);
        const int other = db.builder().addAttempt(a);
        // The first action gets 10 minutes and the later ones 1, which is what the expected texts
        // for plural and singular rest on.
        int minutes = 10;
        for (int i = 0; i < kinds.size(); ++i) {
            addAction(db, id, AttemptActions::Kind(kinds.at(i)), minutes, QStringLiteral("reason %1").arg(i + 1));
            addAction(db, other, AttemptActions::Kind::AddTime, 5); // another attempt's: not listed
            minutes = 1;
        }
        // The list starts with a line in it, so a reader that only appended, or that returned
        // early without clearing it, would leave one line too many.
        QStringList lines{QStringLiteral("left over")};
        QVERIFY2(ResultsQueries::ReadMonitorActions(db.db(), id, &lines, &error), qPrintable(error));
        // The sizes are compared first because the loop below reads both lists with the same
        // index. As all the actions carry the same time, the order expected there is the order in
        // which they were added.
        QCOMPARE(lines.size(), endings.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines.at(i).endsWith(endings.at(i)), qPrintable(lines.at(i)));
    }

    // A resumed attempt is one attempt, marked with how it was continued.
    void resumedAttemptsAreMarked_data()
    {
        QTest::addColumn<bool>("additions");
        QTest::addColumn<int>("resumes");
        QTest::addColumn<int>("givenBack");
        QTest::addColumn<QString>("text");
        QTest::newRow("a database without the additions") << false << 0 << 0 << QString();
        QTest::newRow("never resumed") << true << 0 << 0 << QString();
        QTest::newRow("resumed, nothing given back") << true << 1 << 0 << QStringLiteral("Resumed once");
        QTest::newRow("minutes given back") << true << 1 << 180 << QStringLiteral("Resumed once, 3 min given back");
        // Seconds are rounded up to whole minutes: 61 gives 2 minutes and 5 gives 1, while 180 is
        // exactly 3. With 0 seconds the part about minutes is left out altogether.
        QTest::newRow("seconds round up") << true << 2 << 61 << QStringLiteral("Resumed twice, 2 min given back");
        QTest::newRow("many times") << true << 4 << 5 << QStringLiteral("Resumed 4 times, 1 min given back");
    }
    void resumedAttemptsAreMarked()
    {
        QFETCH(bool, additions);
        QFETCH(int, resumes);
        QFETCH(int, givenBack);
        QFETCH(QString, text);
        TempDatabase db;
        QString error;
        int before = 0, after = 0;
        if (additions)
            QVERIFY2(SchemaAdditions::Apply(db.db(), &before, &after, &error), qPrintable(error));
        const int id = db.builder().addAttempt(attempt({2026, 3, 1}, QStringLiteral("A"), QStringLiteral("B"),
                                                       QStringLiteral("S"), QStringLiteral("G"), QStringLiteral("T"),
                                                       {3, 2, 3, 2}, true));
        // The run row can be added only where its table exists. "Never resumed" still has such a
        // row, with 0 resumes, and must give the same empty text as a database without the table.
        if (additions)
            db.builder().exec(QStringLiteral("INSERT INTO attempt_runs (run_result_id, run_station, run_token, "
                                             "run_started_at, run_beat_at, run_resumes, run_given_back_seconds) "
                                             "VALUES (?, 'PC', 't', 1, 2, ?, ?)"),
                              {id, resumes, givenBack});
        ResultsQueries::Resumption resumption;
        QVERIFY2(ResultsQueries::ReadResumption(db.db(), id, &resumption, &error), qPrintable(error));
        QCOMPARE(ResultsQueries::ResumptionText(resumption), text);
    }

    void deleteThatFailsMidwayLeavesEverything()
    {
        TempDatabase db;
        ContentBuilder::Attempt a = attempt({2026, 3, 1}, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("S"),
                                            QStringLiteral("G"), QStringLiteral("T"), {3, 2, 3, 2}, true);
        a.tests = {{true, 1, 5, rtf(QStringLiteral("Q")), QStringLiteral("Bank")}};
        a.essays = {{rtf(QStringLiteral("E")), rtf(QStringLiteral("A")), 1}};
        const int first = db.builder().addAttempt(a);
        // Two attempts with one answered test and one essay each, so every table starts with two
        // rows.
        const int second = db.builder().addAttempt(a);
        // The answered tests go first; the essays' statement then fails.
        db.refuseWrites(QStringLiteral("delete"), QStringLiteral("results_essay"), QStringLiteral("refused"));
        QString error;
        QVERIFY(!ResultsQueries::DeleteAttempts(db.db(), {first, second}, &error));
        // The message of the database reaches the caller, so the failure can be shown with its
        // real cause.
        QVERIFY2(error.contains(QStringLiteral("refused")), qPrintable(error));
        QVERIFY(!ResultsQueries::DeleteListedAttempts(db.db(), Where{}, &error));
        QCOMPARE(db.count(QStringLiteral("results_students")), 2);
        // This count is the telling one: the answered tests had been deleted before the essays'
        // statement failed, and they are back only if that step was undone too.
        QCOMPARE(db.count(QStringLiteral("results_tests")), 2);
        QCOMPARE(db.count(QStringLiteral("results_essay")), 2);
    }

    void scoringWritesTheEssayAlone()
    {
        TempDatabase db;
        ContentBuilder::Attempt a = attempt({2026, 3, 1}, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("S"),
                                            QStringLiteral("G"), QStringLiteral("T"), {9, 4, 3, 2}, true);
        a.essays = {{rtf(QStringLiteral("E1")), rtf(QStringLiteral("A1")), 5},
                    {rtf(QStringLiteral("E2")), rtf(QStringLiteral("A2")), 5}};
        const int id = db.builder().addAttempt(a);
        // The attempt's totals and its finished mark are joined into one text, so a single
        // comparison before and after covers all five columns.
        const QString attemptRow = QStringLiteral(
            "select result_max_points||'/'||result_earned_points||'/'||result_tests_count||'/'||result_correct_tests"
            "||'/'||result_test_finished from results_students where ID=?");
        const QString before = db.scalar(attemptRow, {id}).toString();
        // Any write to the attempt row would fail the save.
        db.refuseWrites(QStringLiteral("update"), QStringLiteral("results_students"), QStringLiteral("attempt"));
        QList<ResultsQueries::Essay> essays;
        QString error;
        QVERIFY(ResultsQueries::ReadEssays(db.db(), id, &essays, &error));
        QCOMPARE(essays.size(), 2);

        // Higher than the essay's points, negative, and an empty field stored as 0.
        for (const QString &typed : {QStringLiteral("7"), QStringLiteral("-2"), QString()}) {
            // Set to a value that none of the texts gives, so a score left untouched would be
            // noticed, above all for the empty text that has to become 0.
            int score = -100;
            QVERIFY(ResultsQueries::ScoreOfText(typed, &score));
            const ResultsQueries::EssayScore saved{rtf(QStringLiteral("A1 marked")), rtf(QStringLiteral("Good")), score};
            QVERIFY2(ResultsQueries::SaveEssayScore(db.db(), essays.at(0).id, saved, &error), qPrintable(error));
            std::optional<ResultsQueries::Essay> stored;
            QVERIFY(ResultsQueries::ReadEssay(db.db(), essays.at(0).id, &stored, &error));
            QVERIFY(stored);
            QCOMPARE(stored->score, typed.isEmpty() ? 0 : typed.toInt());
            // Saving marks the essay as checked even when the score is 0, which tells a scored 0
            // apart from an essay nobody has looked at.
            QVERIFY(stored->checkedUp);
            QCOMPARE(RichText::RichFieldPlainText(stored->answer), QStringLiteral("A1 marked"));
            QCOMPARE(RichText::RichFieldPlainText(stored->comments), QStringLiteral("Good"));
        }
        // The attempt's earned points stay as they were: an essay's score is kept with the essay
        // and is not added to the totals.
        QCOMPARE(db.scalar(attemptRow, {id}).toString(), before);
        // The second essay of the same attempt shows that the save was bound to the essay's own
        // ID, not to the attempt's.
        std::optional<ResultsQueries::Essay> other;
        QVERIFY(ResultsQueries::ReadEssay(db.db(), essays.at(1).id, &other, &error));
        QVERIFY(!other->checkedUp);
        QCOMPARE(other->score, 0);
        QCOMPARE(RichText::RichFieldPlainText(other->answer), QStringLiteral("A2"));

        // An essay another copy deleted: the save fails and says so.
        db.builder().exec(QStringLiteral("delete from results_essay where ID=?"), {essays.at(1).id});
        // An update that matches no row is no error to the database, so the save has to notice for
        // itself that nothing was written. Otherwise the score would be lost without a word.
        QVERIFY(!ResultsQueries::SaveEssayScore(db.db(), essays.at(1).id, {QVariant(), QVariant(), 1}, &error));
        QCOMPARE(error, Sql::RowGoneMessage());
    }

    void scoreFieldTexts()
    {
        struct Case {
            QString text;
            bool ok;
            int score;
        };
        // An empty or blank text is a valid 0, and spaces around a number are ignored. Only whole
        // numbers count, so "1.5" is refused and not rounded. 99999999999 is refused because it
        // does not fit an int, whose largest value is 2147483647 at 32 bits.
        for (const Case &c : {Case{QString(), true, 0}, Case{QStringLiteral("  "), true, 0}, Case{QStringLiteral("12"), true, 12},
                              Case{QStringLiteral(" -3 "), true, -3}, Case{QStringLiteral("abc"), false, 0},
                              Case{QStringLiteral("1.5"), false, 0}, Case{QStringLiteral("99999999999"), false, 0}}) {
            int score = -100;
            QCOMPARE(ResultsQueries::ScoreOfText(c.text, &score), c.ok);
            // The score is compared only for accepted texts; what it holds after a refusal is not
            // laid down, so callers should not read it then.
            if (c.ok)
                QCOMPARE(score, c.score);
        }
    }

    void openingAddsMissingIndexesWithoutChangingTheVersion()
    {
        // What follows rests on sqlite_master and SQLite's query plans, so it can run on the file
        // engine only.
        QUORINTH_FILE_ENGINE_ONLY("a server's indexes are made with its schema");
        TempDatabase db;
        // The listing of a newly made database serves as the model: after the indexes are dropped
        // and the database is opened again, the same names have to return.
        const QStringList made = indexNames(db);
        QVERIFY(made.contains(QStringLiteral("idx_results_students_date")));
        QVERIFY(made.contains(QStringLiteral("idx_results_tests_No_ID")));
        QVERIFY(made.contains(QStringLiteral("idx_results_essay_No_ID")));
        // A database made before these indexes existed: same listing, same version.
        for (const QString &name : made)
            db.builder().exec(QStringLiteral("drop index ") + name);
        // The version is still recognised with the indexes gone. That matters because opening adds
        // them only to a database whose version it knows.
        QCOMPARE(Schema::VersionOf(db.db()), QStringLiteral("2.5"));
        QString error;
        QVERIFY2(AdminDatabase::OpenDatabase(db.folder(), &error), qPrintable(error));
        QCOMPARE(indexNames(db), made);
        QCOMPARE(AdminDatabase::SchemaVersion(), QStringLiteral("2.5"));
        // The administrator's connection is shared by the whole program, so it is closed before
        // the file is changed again and opened a second time below.
        AdminDatabase::CloseDatabase();

        // The filtered list and an attempt's rows are found through them.
        Where where = whereOf(ResultsFilter::PageDates({2026, 3, 1}, {2026, 3, 31}));
        // The plan is asked for with the clause and values the filter really builds. A condition
        // that wrapped the date column in a function could return the same rows and yet stop
        // SQLite from using the index, which would fail here.
        QVERIFY(planOf(db, QStringLiteral("select count(*) from results_students where ") + where.clause, where.values)
                    .contains(QStringLiteral("idx_results_students_date")));
        // Deleting an attempt looks up its rows in both tables by No_ID. Without these indexes
        // each such delete would read the whole table.
        for (const char *table : {"results_tests", "results_essay"})
            QVERIFY(planOf(db, QStringLiteral("delete from %1 where No_ID=?").arg(QString::fromLatin1(table)), {1})
                        .contains(QStringLiteral("_No_ID")));

        // Another version is left alone (the login refuses it).
        db.builder().exec(QStringLiteral("drop index idx_results_students_date"));
        db.builder().exec(QStringLiteral("create table stray (ID INTEGER)"));
        QVERIFY2(AdminDatabase::OpenDatabase(db.folder(), &error), qPrintable(error));
        QCOMPARE(AdminDatabase::SchemaVersion(), QStringLiteral("Unknown"));
        QVERIFY(!indexNames(db).contains(QStringLiteral("idx_results_students_date")));
        AdminDatabase::CloseDatabase();
    }
};

// The test class is defined in a .cpp file, so the output of moc has to be included after it, in
// the line below; without that the code Q_OBJECT declares would have no definition.
QUORINTH_TEST_MAIN(ResultsBaseTest)
#include "test_admin_base_results.moc"
