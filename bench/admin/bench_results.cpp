// Timings of the results queries on a large history, as the results page will run them:
//   "Apply" without a filter: the count ("Record 1 from M") and the first page of attempts;
//   a filtered "Apply": one student group and one month, count and first page;
//   paging on through the list, a jump to the middle, one attempt's answers and essays.
// The database is made beforehand: quorinthctl demo FOLDER --attempts 1000000
// Each prints min/median/max of RUNS runs (default 7) in milliseconds, then the peak memory.
// Run: BUILD_DIR/bin/bench_results FOLDER [RUNS]

#include "AdminDatabase.h"
#include "BenchTiming.h"
#include "ResultsFilter.h"
#include "ResultsQueries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int PageSize = 50;

void fail(const char *what, const QString &error)
{
    std::fprintf(stderr, "bench_results: %s: %s\n", what, qPrintable(error));
    std::exit(1);
}

void measure(const QSqlDatabase &db, int runs)
{
    QString error;
    auto apply = [&](const ResultsFilter::Criteria &criteria, int *count, QList<ResultsQueries::Attempt> *page) {
        ResultsFilter::Where where;
        if (!ResultsFilter::BuildWhere(criteria, &where, &error))
            fail("building the filter", error);
        if (!ResultsQueries::CountAttempts(db, where, count, &error) ||
            !ResultsQueries::ReadAttemptsAfter(db, where, 0, 0, PageSize, page, &error))
            fail("reading the attempts", error);
        return where;
    };

    int all = 0;
    QList<ResultsQueries::Attempt> page;
    QList<double> times;
    ResultsFilter::Where everything;
    for (int i = 0; i < runs; ++i)
        times << elapsedMs([&] { everything = apply(ResultsFilter::Criteria{}, &all, &page); });
    std::printf("attempts: %d\n", all);
    report("Apply, no filter (count + first page):", times);

    // One group and one month in the middle of the history.
    ResultsFilter::Criteria month;
    month.group = QStringLiteral("Class 7A");
    month.dateFrom = QDate::currentDate().addMonths(-18);
    month.dateFrom.setDate(month.dateFrom.year(), month.dateFrom.month(), 1);
    month.dateTo = month.dateFrom.addMonths(1).addDays(-1);
    int inMonth = 0;
    times.clear();
    for (int i = 0; i < runs; ++i)
        times << elapsedMs([&] { apply(month, &inMonth, &page); });
    std::printf("Class 7A, %s..%s: %d attempts\n", qPrintable(month.dateFrom.toString(Qt::ISODate)),
                qPrintable(month.dateTo.toString(Qt::ISODate)), inMonth);
    report("Apply, one group and one month:", times);

    // Moving on page by page from the start, as scrolling down does.
    apply(ResultsFilter::Criteria{}, &all, &page);
    times.clear();
    for (int i = 0; i < 200 && !page.isEmpty(); ++i) {
        const int after = page.last().id;
        times << elapsedMs([&] {
            if (!ResultsQueries::ReadAttemptsAfter(db, everything, after, 0, PageSize, &page, &error))
                fail("paging", error);
        });
    }
    report("next page of 50:", times);

    times.clear();
    for (int i = 0; i < runs; ++i)
        times << elapsedMs([&] {
            if (!ResultsQueries::ReadAttemptsAfter(db, everything, 0, all / 2, PageSize, &page, &error))
                fail("jumping", error);
        });
    report("jump to the middle (skip half):", times);

    times.clear();
    const int attempt = page.isEmpty() ? 1 : page.first().id;
    for (int i = 0; i < runs; ++i)
        times << elapsedMs([&] {
            QList<ResultsQueries::AnsweredTest> tests;
            QList<ResultsQueries::Essay> essays;
            if (!ResultsQueries::ReadAnsweredTests(db, attempt, &tests, &error) ||
                !ResultsQueries::ReadEssays(db, attempt, &essays, &error))
                fail("reading an attempt's answers", error);
        });
    report("one attempt's answered tests and essays:", times);
    std::printf("peak memory: %s\n", peakMemory().constData());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_results FOLDER [RUNS]  (FOLDER from quorinthctl demo FOLDER --attempts N)\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 7;
    QString error;
    const double open = elapsedMs([&] {
        if (!AdminDatabase::OpenDatabase(folder, &error))
            fail("opening the database", error);
    });
    std::printf("open (missing indexes created): %.0f ms\n", open);
    measure(AdminDatabase::Connection(), runs); // the connection is released before it is closed
    AdminDatabase::CloseDatabase();
    return 0;
}
