// The Test Results page on a large history, as an administrator feels it, each timing
// including the repaint of the page:
//   "Apply" without a filter until the grid shows the first rows and "Record 1 from M";
//   a filtered "Apply" (one student group and one month);
//   moving through the grid: Down (the answers below follow), Page Down, End and a jump to the
//   middle with the scroll bar;
// then the peak memory of the process.
// The database is made beforehand: quorinthctl demo FOLDER --attempts 1000000
// Run: QT_QPA_PLATFORM=offscreen BUILD_DIR/bin/bench_results_page FOLDER [RUNS]

#include "AdminDatabase.h"
#include "BenchTiming.h"
#include "ResultsListModels.h"
#include "fixtures/TestEnvironment.h"
#include "uTestResults.h"
#include "ui/OptionalDateEdit.h"
#include "ui/RecordGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "bench_results_page: %s: %s\n", what, qPrintable(detail));
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::Prepare();
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_results_page FOLDER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 7;
    QString error;
    if (!AdminDatabase::OpenDatabase(QString::fromLocal8Bit(argv[1]), &error))
        fail("opening the database", error);
    {
        AdminSession session;
        AdminPageContext context;
        context.session = &session;
        TfrmTestResults page(context);
        page.resize(1280, 800);
        page.show();
        QApplication::processEvents();

        QList<double> times;
        for (int i = 0; i < runs; ++i)
            times << elapsedMs([&] {
                page.PageShown();
                page.repaint();
            });
        std::printf("%s\n", qPrintable(page.lblRecNo->text()));
        if (!page.lblRecNo->text().startsWith(QStringLiteral("Record 1 from ")))
            fail("the list did not open", page.lblRecNo->text());
        report("Apply, no filter, painted:", times);

        ResultsFilter::Criteria month;
        month.group = QStringLiteral("Class 7A");
        month.dateFrom = QDate::currentDate().addMonths(-18);
        month.dateFrom.setDate(month.dateFrom.year(), month.dateFrom.month(), 1);
        month.dateTo = month.dateFrom.addMonths(1).addDays(-1);
        times.clear();
        for (int i = 0; i < runs; ++i)
            times << elapsedMs([&] {
                if (!page.ApplyCriteria(month))
                    fail("the filtered list did not open", {});
                page.repaint();
            });
        std::printf("Class 7A in one month: %s\n", qPrintable(page.lblRecNo->text()));
        report("Apply, one group and one month, painted:", times);

        // The whole list again: the advanced filter left its month in the page's dates.
        page.edtFrom->clear();
        page.edtTo->clear();
        page.PageShown();
        RecordGrid *grid = page.dbgStudents;
        grid->setFocus();
        auto keyTimes = [&](Qt::Key key, int count) {
            QList<double> t;
            for (int i = 0; i < count; ++i)
                t << elapsedMs([&] {
                    QTest::keyClick(grid, key);
                    page.repaint();
                });
            return t;
        };
        report("Down (answers follow), painted:", keyTimes(Qt::Key_Down, 100));
        report("Page Down, painted:", keyTimes(Qt::Key_PageDown, 100));
        report("End (last attempt), painted:", keyTimes(Qt::Key_End, 1) + keyTimes(Qt::Key_Home, 1));
        times.clear();
        QScrollBar *bar = grid->verticalScrollBar();
        for (int i = 0; i < runs; ++i)
            times << elapsedMs([&] {
                bar->setValue(bar->maximum() / 2 + i * 1000);
                grid->viewport()->repaint();
            });
        report("scroll bar to the middle, painted:", times);
        std::printf("pages held by the list: %d of %d rows\n", page.Attempts()->heldPages(), page.Attempts()->rowCount());
    }
    std::printf("peak memory: %s\n", peakMemory().constData());
    AdminDatabase::CloseDatabase();
    return 0;
}
