// Timings of the attempt's hot paths on this machine, median of repeated runs:
//   draw 200 of 50 banks x 2,000 tests, draw and shuffle one bank of 20,000 tests, draw 200
//   of that bank,
//   show a ten-answer test with formatted text and a picture.
// Run: QT_QPA_PLATFORM=offscreen bench_attempt

#include "StationConnection.h"
#include "TestingSession.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "uTester.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>
#include <QTextBrowser>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
// Times each run on its own and returns the middle one in milliseconds, so one slow first run does
// not shift the figure. There is no warm-up: the first run counts as well. With 15 runs the value
// at index 7 is returned; an even count gives the upper of the two middle values. The count must
// be at least 1, since an empty list has no element to return.
double medianMs(int runs, const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One recursive statement makes all the rows, so a bank of 20,000 tests costs one call and not
// 20,000. The values are bound in the order of the marks: first the upper limit of x, then the
// bank's ID; x itself becomes order_no. The first row does not depend on the limit, so even 0
// tests would insert one.
void fillBank(ContentBuilder &b, int bankId, int tests)
{
    b.exec(QStringLiteral("INSERT INTO tests (order_no, No_ID, test_name, test_type, test_point) "
                          "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
                          "SELECT x, ?, '{\\rtf1 q}', 1, 1 FROM c"),
           {tests, bankId});
}

// The goal sizes are in twips, 1440 to the inch: 96 pixels at 96 per inch give 1440, and 64 give
// 960, so the picture keeps its proportions. The PNG goes in as hex digits, which RTF reads as
// picture data by default.
QString pictureRtf()
{
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setBrush(Qt::blue);
    p.drawEllipse(8, 8, 80, 48);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("{\\pict\\pngblip\\picw96\\pich64\\picwgoal1440\\pichgoal960 ") +
           QString::fromLatin1(png.toHex()) + QLatin1Char('}');
}

// The text goes into the RTF unescaped, so it must hold no loose braces or backslashes; that is
// also what lets a whole picture group be passed as the extra part. Both are filled in by one call
// of arg, so a percent mark in the text is not taken for a place to fill.
QString formattedRtf(const QString &text, const QString &extra = {})
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                          "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"
                          "\\f0\\fs24 {\\b %1} {\\i\\cf1 in italics} {\\f1\\cf2 and another font}\\par "
                          "\\qc second paragraph %2\\par}")
        .arg(text, extra);
}
} // namespace

// The temporary database takes the station's connection name, because the draws below run on
// Station::Connection() and must find the content built here. Any failed check ends the program
// through qFatal, so no median is printed for work that was not done.
int main(int argc, char **argv)
{
    TestEnvironment::Prepare();
    QApplication app(argc, argv);
    TempDatabase db(QString::fromLatin1(Station::ConnectionName));
    ContentBuilder &b = db.builder();

    // A test group of 50 banks x 2,000 tests drawing 200.
    db.db().transaction();
    // All 120,000 tests (50 x 2,000 and 20,000) are inserted in one transaction, which spares a
    // commit for each statement. It is committed before the first draw is timed.
    QList<int> banks;
    for (int i = 0; i < 50; ++i) {
        banks << b.addBank(QStringLiteral("Bank %1").arg(i + 1));
        fillBank(b, banks.last(), 2000);
    }
    // The columns named here replace the builder's defaults, which are to show all tests with a
    // maximum of 0.
    const int wide = b.addTestGroup(QStringLiteral("Wide"), {{QStringLiteral("show_all_tests"), 0}, {QStringLiteral("max_tests"), 200}});
    for (int bank : banks)
        b.linkBank(wide, bank);
    // One bank of 20,000 tests drawn whole and shuffled.
    const int big = b.addBank(QStringLiteral("Big"));
    fillBank(b, big, 20000);
    const int deep = b.addTestGroup(QStringLiteral("Deep"), {{QStringLiteral("show_all_tests"), 1}, {QStringLiteral("shuffle_questions"), 1}});
    b.linkBank(deep, big);
    db.db().commit();

    // No group is loaded from the database: the session's fields are set by hand and have to agree
    // with the row stored above.
    TestingSession s;
    s.group.id = wide;
    s.group.maxTests = 200;
    const double wideMs = medianMs(15, [&] {
        if (!s.DrawTests(Station::Connection()) || s.testsLeft.size() != 200)
            qFatal("draw of 200 failed");
    });
    std::printf("DrawTests 200 of 50 banks x 2,000 tests:      median %8.2f ms\n", wideMs);

    TestingSession all;
    all.group.id = deep;
    all.group.showAllTests = true;
    all.group.shuffleQuestions = true;
    const double deepMs = medianMs(15, [&] {
        if (!all.DrawTests(Station::Connection()) || all.testsLeft.size() != 20000)
            qFatal("draw of 20,000 failed");
    });
    std::printf("DrawTests one bank of 20,000, all, shuffled:  median %8.2f ms\n", deepMs);

    // This uses the group stored as showing all its tests, but asks for 200 through the session's
    // own fields. The size check confirms that the draw was limited.
    TestingSession some;
    some.group.id = deep;
    some.group.maxTests = 200;
    const double someMs = medianMs(15, [&] {
        if (!some.DrawTests(Station::Connection()) || some.testsLeft.size() != 200)
            qFatal("draw of 200 of 20,000 failed");
    });
    std::printf("DrawTests 200 of one bank of 20,000:          median %8.2f ms\n", someMs);

    // A ten-answer test with formatted text and a picture.
    ContentBuilder::Test t;
    t.questionRtf = formattedRtf(QStringLiteral("Which shape is shown?"), pictureRtf());
    t.type = 2;
    // Answers 1, 4, 7 and 10 are marked correct (i = 0, 3, 6, 9).
    for (int i = 0; i < 10; ++i)
        t.answers.append({formattedRtf(QStringLiteral("Answer %1").arg(i + 1)), i % 3 == 0 ? 1 : 0});
    const int pictureBank = b.addBank(QStringLiteral("Pictures"));
    const int testId = b.addTest(pictureBank, t);

    TfrmTester frm;
    TestingSession &ts = frm.session();
    ts.group.id = 0;
    ts.group.name = QStringLiteral("Bench");
    ts.shuffleAnswers = true;
    ts.bankQuotas = {1};
    ts.running = true;
    frm.show();
    // The list and the index are set back before each run, so every run shows the same test from
    // the same state.
    const double showMs = medianMs(25, [&] {
        ts.testsLeft = {testId};
        ts.currentIndex = 0;
        frm.ShowNextTest();
        if (ts.answerCount != 10)
            qFatal("the test was not shown");
    });
    // Checked once after the timed runs, because turning the document into HTML would otherwise be
    // part of the measured time.
    if (!frm.rvTestName->document()->toHtml().contains(QStringLiteral("<img")))
        qFatal("the picture was not shown");
    std::printf("ShowNextTest, ten answers, formatted, picture: median %8.2f ms\n", showMs);
    ts.running = false;
    return 0;
}
