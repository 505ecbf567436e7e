// Timings of the item statistics on a large history, as the statistics window and
// quorinthctl item-analysis run them (the results read, then analysed):
//   the test group with the most finished attempts, unfiltered;
//   the same test group in one month of the history (the results page's period filter).
// Each prints min/median/max of RUNS runs (default 5) in milliseconds, split into the read and
// the analysis, then the process's peak memory.
// The database is made beforehand: quorinthctl demo FOLDER --attempts 1000000
// Run: BUILD_DIR/bin/bench_item_analysis FOLDER [RUNS]

#include "AdminDatabase.h"
#include "BenchTiming.h"
#include "ItemAnalysisData.h"
#include "ItemStatistics.h"
#include "ResultsFilter.h"
#include "richtext/RichText.h"

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <cstdio>

namespace {

void fail(const char *what, const QString &error)
{
    std::fprintf(stderr, "bench_item_analysis: %s: %s\n", what, qPrintable(error));
    std::exit(1);
}

void measure(const QSqlDatabase &db, const char *what, const ResultsFilter::Criteria &criteria, int runs)
{
    QString error;
    ResultsFilter::Where where;
    if (!ResultsFilter::BuildWhere(criteria, &where, &error))
        fail("building the filter", error);
    QList<ItemAnalysisData::TestGroupChoice> groups;
    if (!ItemAnalysisData::ListTestGroups(db, where, &groups, &error) || groups.isEmpty())
        fail("listing the test groups", error.isEmpty() ? QStringLiteral("no finished attempts") : error);
    const auto most = std::max_element(groups.cbegin(), groups.cend(),
                                       [](const auto &a, const auto &b) { return a.attempts < b.attempts; });
    QList<double> reads, analyses, wholes;
    ItemStatistics::Analysis analysis;
    qsizetype marks = 0;
    for (int i = 0; i < runs; ++i) {
        ItemStatistics::Input input;
        double read = 0, analyse = 0;
        wholes << elapsedMs([&] {
            read = elapsedMs([&] {
                if (!ItemAnalysisData::ReadInput(db, where, most->id, RichText::RichFieldPlainText, &input, &error))
                    fail("reading the attempts", error);
            });
            analyse = elapsedMs([&] { analysis = ItemStatistics::Analyse(input); });
        });
        reads << read;
        analyses << analyse;
        marks = 0;
        for (const auto &a : std::as_const(input.attempts))
            marks += a.marks.size();
    }
    std::printf("%s: \"%s\", %d attempts analysed, %lld marks, %lld items\n", what, qPrintable(most->name),
                analysis.test.attempts, qlonglong(marks), qlonglong(analysis.items.size()));
    report("  read + analysis:", wholes);
    report("  of which the read:", reads);
    report("  of which the analysis:", analyses);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_item_analysis FOLDER [RUNS]  (FOLDER from quorinthctl demo FOLDER --attempts N)\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 5;
    QString error;
    if (!AdminDatabase::OpenDatabase(folder, &error))
        fail("opening the database", error);
    {
        const QSqlDatabase db = AdminDatabase::Connection();
        measure(db, "the test group with the most attempts", ResultsFilter::Criteria{}, runs);
        // One month in the middle of the history.
        ResultsFilter::Criteria month;
        month.dateFrom = QDate::currentDate().addMonths(-18);
        month.dateFrom.setDate(month.dateFrom.year(), month.dateFrom.month(), 1);
        month.dateTo = month.dateFrom.addMonths(1).addDays(-1);
        measure(db, "one month", month, runs);
    }
    std::printf("peak memory: %s\n", peakMemory().constData());
    AdminDatabase::CloseDatabase();
    return 0;
}
