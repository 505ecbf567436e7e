// The test bank printout: what the choices show and where the bank block puts its rows, how
// blocks fall onto pages, what the report reads (counts, sums, type names, order), and the PDF
// it draws read back as text (title, questions in order, crossed boxes, page numbers).
#include "PrintoutLayout.h"
#include "PrintoutQueries.h"
#include "TestBankReport.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestServer.h"
#include "fixtures/TestEnvironment.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using PrintoutLayout::BankField;

Q_DECLARE_METATYPE(PrintoutChoices)

namespace {

// "N@top" per shown row, e.g. "Name@5 Author@25".
QString rowsText(const PrintoutLayout::BankBlock &block)
{
    static const QStringList names = {"Name", "Author", "Description", "TestCount", "Score"};
    QStringList parts;
    for (const PrintoutLayout::BankRow &row : block.rows)
        parts << QStringLiteral("%1@%2").arg(names[int(row.field)]).arg(row.top);
    return parts.join(QLatin1Char(' '));
}

PrintoutChoices bankFields(bool name, bool author, bool description, bool count, bool score)
{
    PrintoutChoices c;
    c.bankName = name;
    c.bankAuthor = author;
    c.bankDescription = description;
    c.testsCount = count;
    c.bankScore = score;
    return c;
}

bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The text of a PDF (or of one page, from 1), in its layout: one printed line per line. Fonts
// draw "fi" and the like as ligatures; the compatibility form spells them out again.
QString pdfText(const QString &path, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Answer text -> whether its box is crossed, from the answer lines ("X 2.  text" or "1.  text").
QMap<QString, bool> answerMarks(const QString &text)
{
    static const QRegularExpression line(QStringLiteral("^\\s*(X)?\\s*\\d+\\.\\s+(\\S.*?)\\s*$"));
    QMap<QString, bool> marks;
    for (const QString &l : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            marks.insert(m.captured(2), m.hasCaptured(1) && !m.captured(1).isEmpty());
    }
    return marks;
}

int pageCount(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(60000))
        return -1;
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(QString::fromUtf8(p.readAllStandardOutput())).captured(1).toInt();
}

struct Printed {
    bool ok = false;
    QString error;
    TestBankReport::Summary summary;
};

Printed printToPdf(const QSqlDatabase &db, const PrintoutChoices &choices, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    Printed p;
    p.ok = TestBankReport::Print(db, choices, &printer, &p.summary, &p.error);
    return p;
}

} // namespace

class AdminPrintoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bankBlockRows_data()
    {
        QTest::addColumn<PrintoutChoices>("choices");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("ruleTop"); // -1: no rule
        QTest::addColumn<int>("height");
        QTest::newRow("name, author, score") << bankFields(true, true, false, false, true)
                                             << "Name@5 Author@25 Score@45" << 45 << 70;
        QTest::newRow("description only") << bankFields(false, false, true, false, false) << "Description@5" << -1
                                          << 50;
        QTest::newRow("name and count") << bankFields(true, false, false, true, false) << "Name@5 TestCount@25" << -1
                                        << 50;
        // Both below two rows: the rule ends over the score.
        QTest::newRow("all five") << bankFields(true, true, true, true, true)
                                  << "Name@5 Author@25 Description@45 TestCount@85 Score@105" << 105 << 130;
        // The count has one row above it (no rule), the score two.
        QTest::newRow("name, count, score") << bankFields(true, false, false, true, true)
                                            << "Name@5 TestCount@25 Score@45" << 45 << 70;
        QTest::newRow("description and count") << bankFields(false, false, true, true, false)
                                                << "Description@5 TestCount@45" << 45 << 70;
        QTest::newRow("score only") << bankFields(false, false, false, false, true) << "Score@5" << -1 << 30;
    }
    void bankBlockRows()
    {
        QFETCH(PrintoutChoices, choices);
        QFETCH(QString, rows);
        QFETCH(int, ruleTop);
        QFETCH(int, height);
        const PrintoutLayout::BankBlock block = PrintoutLayout::BankBlockLayout(choices);
        QVERIFY(block.shown);
        QCOMPARE(rowsText(block), rows);
        QCOMPARE(block.ruleTop.value_or(-1), ruleTop);
        QCOMPARE(block.height, height);
    }

    // Without a bank field the block is gone, the title stays the template's and the answer
    // count follows the answers' choice only while answers print.
    void partsTheChoicesShow()
    {
        PrintoutChoices c = bankFields(false, false, false, false, false);
        c.title = QStringLiteral("Mid-term");
        PrintoutLayout::PrintedParts p = PrintoutLayout::PartsOf(c);
        QVERIFY(!PrintoutLayout::BankBlockLayout(c).shown);
        QVERIFY(!p.bankBlock);
        QCOMPARE(p.title, QStringLiteral("Custom Report"));

        c.bankAuthor = true;
        c.answers = false;
        c.answersCount = true;
        p = PrintoutLayout::PartsOf(c);
        QCOMPARE(p.title, QStringLiteral("Mid-term"));
        QVERIFY(!p.answers);
        QVERIFY(!p.answersCount); // the bank block hid it and answers leave it so

        c.answers = true;
        c.rightAnswers = false;
        p = PrintoutLayout::PartsOf(c);
        QVERIFY(p.answers && p.answersCount && !p.rightAnswers);

        // Question text off: its blocks go, the running number keeps showing.
        c.questionText = false;
        c.questionNo = false;
        c.questionType = true;
        p = PrintoutLayout::PartsOf(c);
        QVERIFY(p.questionNo);
        QVERIFY(!p.question && !p.questionType && !p.questionPoints && !p.questionIntroduction);
    }

    void blocksOnPages_data()
    {
        QTest::addColumn<QList<double>>("heights");
        QTest::addColumn<QString>("pieces"); // page:top+offset/height per piece, blocks split by "|"
        QTest::newRow("fits") << QList<double>{40, 60} << "0:0+0/40|0:40+0/60";
        QTest::newRow("moves to the next page") << QList<double>{60, 50} << "0:0+0/60|1:0+0/50";
        QTest::newRow("taller than a page, cut where it is")
            << QList<double>{60, 250} << "0:0+0/60|0:60+0/40 1:0+40/100 2:0+140/100 3:0+240/10";
        QTest::newRow("taller than a page, too little room left")
            << QList<double>{90, 250} << "0:0+0/90|1:0+0/100 2:0+100/100 3:0+200/50";
        QTest::newRow("exactly a page") << QList<double>{100, 100} << "0:0+0/100|1:0+0/100";
    }
    void blocksOnPages()
    {
        QFETCH(QList<double>, heights);
        QFETCH(QString, pieces);
        PrintoutLayout::PageFlow flow(100);
        QStringList blocks;
        for (double h : heights) {
            QStringList parts;
            for (const PrintoutLayout::Piece &p : flow.place(h))
                parts << QStringLiteral("%1:%2+%3/%4").arg(p.page).arg(p.top).arg(p.offset).arg(p.height);
            blocks << parts.join(QLatin1Char(' '));
        }
        QCOMPARE(blocks.join(QLatin1Char('|')), pieces);
    }

    // Cuts move up to the nearest line boundary (every 30 units here); a boundary at the
    // slice's start would leave the page empty and is not taken.
    void cutsBetweenLines()
    {
        PrintoutLayout::PageFlow flow(100);
        flow.place(60);
        QStringList parts;
        for (const PrintoutLayout::Piece &p : flow.place(250, [](double y) { return std::floor(y / 30) * 30; }))
            parts << QStringLiteral("%1:%2+%3/%4").arg(p.page).arg(p.top).arg(p.offset).arg(p.height);
        QCOMPARE(parts.join(QLatin1Char(' ')), QStringLiteral("0:60+0/30 1:0+30/90 2:0+120/90 3:0+210/40"));

        PrintoutLayout::PageFlow tall(100);
        parts.clear();
        for (const PrintoutLayout::Piece &p : tall.place(150, [](double) { return 0.0; }))
            parts << QStringLiteral("%1:%2+%3/%4").arg(p.page).arg(p.top).arg(p.offset).arg(p.height);
        QCOMPARE(parts.join(QLatin1Char(' ')), QStringLiteral("0:0+0/100 1:0+100/50"));
    }

    void pageBreakOnlyAfterContent()
    {
        PrintoutLayout::PageFlow flow(100);
        flow.breakPage();
        QCOMPARE(flow.place(10).first().page, 0);
        flow.breakPage();
        flow.breakPage();
        QCOMPARE(flow.place(10).first().page, 1);
        QCOMPARE(flow.pageCount(), 2);
    }

    // A test's number row never ends a page alone: it goes over with the block after it
    // whenever that block would not start on the same page (page 100 high, 60 used).
    void keptWithTheNextBlock_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("next");
        QTest::addColumn<int>("firstPage");
        QTest::newRow("both fit") << 10.0 << 30.0 << 0;
        QTest::newRow("the next fits a page but not here") << 10.0 << 40.0 << 1;
        QTest::newRow("the first itself does not fit") << 45.0 << 0.0 << 1;
        QTest::newRow("the next is cut anyway, room enough") << 10.0 << 150.0 << 0;
        QTest::newRow("the next is cut, too little room") << 20.0 << 150.0 << 1;
    }
    void keptWithTheNextBlock()
    {
        QFETCH(double, first);
        QFETCH(double, next);
        QFETCH(int, firstPage);
        PrintoutLayout::PageFlow flow(100);
        flow.place(60);
        flow.keepTogether(first, next);
        QCOMPARE(flow.place(first).first().page, firstPage);
        QCOMPARE(flow.place(next).first().page, firstPage);
    }

    // Counts and sums per bank, the chosen banks by position, an empty choice read without a
    // statement, tests by position with their answer counts and type names.
    void reads()
    {
        TempDatabase db;
        const int first = db.builder().addBank(QStringLiteral("First"), QStringLiteral("Ann"), QStringLiteral("Notes"));
        const int empty = db.addBank(QStringLiteral("Empty"));
        const int single = db.addChoiceTest(first, 1, QStringLiteral("S"), {"a", "*b"}, 2);
        const int multiple = db.addChoiceTest(first, 2, QStringLiteral("M"), {"*a", "*b", "c"}, 3);
        const int essay = db.addEssayTest(first, QStringLiteral("E"), 5);
        const int ordered = db.addOrderedTest(first, QStringLiteral("O"), {"x", "y"}, {}, 4);
        // The essay moves to the front: position decides, not ID.
        db.scalar(QStringLiteral("update tests set order_no=0 where ID=?"), {essay});

        PrintoutChoices c;
        c.banks = PrintoutChoices::Banks::Chosen;
        c.chosenBankIds = {empty, first};
        QList<PrintoutQueries::PrintedBank> banks;
        QString error;
        QVERIFY2(PrintoutQueries::ReadBanks(db.db(), c, &banks, &error), qPrintable(error));
        QCOMPARE(banks.size(), 2);
        QCOMPARE(banks[0].id, first);
        QCOMPARE(banks[0].author, QStringLiteral("Ann"));
        QCOMPARE(banks[0].description, QStringLiteral("Notes"));
        QCOMPARE(banks[0].testCount, 4);
        QCOMPARE(banks[0].score, 14);
        QCOMPARE(banks[1].testCount, 0);
        QCOMPARE(banks[1].score, 0);

        c.chosenBankIds.clear();
        QSqlDatabase closed = db.db(); // an empty choice must not need the database
        closed.close();
        QVERIFY(PrintoutQueries::ReadBanks(closed, c, &banks, &error));
        QVERIFY(banks.isEmpty());
        QVERIFY(closed.open());

        c.banks = PrintoutChoices::Banks::Current;
        c.currentBankId = empty;
        QVERIFY(PrintoutQueries::ReadBanks(db.db(), c, &banks, &error));
        QCOMPARE(banks.size(), 1);
        QCOMPARE(banks[0].name, QStringLiteral("Empty"));

        QList<PrintoutQueries::PrintedTest> tests;
        QVERIFY2(PrintoutQueries::ReadTests(db.db(), first, &tests, &error), qPrintable(error));
        QCOMPARE(tests.size(), 4);
        const QList<int> ids{essay, single, multiple, ordered};
        const QStringList types{"Essay", "Single Choice", "Multiple Choice", "Ordered Answer Set"};
        const QList<int> counts{0, 2, 3, 2};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tests[i].id, ids[i]);
            QCOMPARE(tests[i].typeName, types[i]);
            QCOMPARE(tests[i].answerCount, counts[i]);
        }
        QCOMPARE(PrintoutQueries::TypeName(7), QString());
        QCOMPARE(PrintoutQueries::TypeName(QVariant()), QString());
    }

    void crossedBoxes()
    {
        QVERIFY(PrintoutQueries::IsCrossed(1));
        for (const QVariant &v : {QVariant(0), QVariant(2), QVariant(-1), QVariant(), QVariant(QStringLiteral("x"))})
            QVERIFY2(!PrintoutQueries::IsCrossed(v), qPrintable(v.toString()));
    }

    // Nothing chosen to print, an empty custom list and a database without banks: the message,
    // and no file.
    void nothingToShow()
    {
        TempDatabase db;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("none.pdf"));
        PrintoutChoices c = bankFields(false, false, false, false, false);
        c.questionText = false;
        c.answers = false;
        QVERIFY(c.NothingToShow());
        Printed p = printToPdf(db.db(), c, path);
        QVERIFY(!p.ok);
        QCOMPARE(p.error, QStringLiteral("Nothing to show!"));

        p = printToPdf(db.db(), PrintoutChoices(), path); // no bank in the database
        QCOMPARE(p.error, QStringLiteral("Nothing to show!"));

        db.addBank(QStringLiteral("B"));
        PrintoutChoices none;
        none.banks = PrintoutChoices::Banks::Chosen;
        p = printToPdf(db.db(), none, path);
        QVERIFY(!p.ok);
        QCOMPARE(p.error, QStringLiteral("Nothing to show!"));
        QVERIFY(!QFile::exists(path));

        // A database that cannot be read says so, not that nothing would show. (A closed server
        // connection is made again, as after a lost one.)
        QUORINTH_FILE_ENGINE_ONLY("a closed file connection stays closed");
        QSqlDatabase closed = db.db();
        closed.close();
        p = printToPdf(closed, PrintoutChoices(), path);
        QVERIFY(!p.ok);
        QVERIFY2(!p.error.isEmpty() && p.error != QStringLiteral("Nothing to show!"), qPrintable(p.error));
        QVERIFY(!QFile::exists(path));
        QVERIFY(closed.open());
    }

    // The whole report read back: the title (quotes and all) and bank fields, questions in
    // position order, crosses on right answers only, an ordered set crossed at position 1
    // only, ten answers and an essay with none, each bank on its own page, "N / M" on every
    // page.
    void pdfReadBack()
    {
        QUORINTH_REQUIRE_INPUT(havePdfToText(), "pdftotext and pdfinfo", "install poppler-utils");
        TempDatabase db;
        const int geometry = db.builder().addBank(QStringLiteral("Geometry"), QStringLiteral("M. Weber"));
        db.addChoiceTest(geometry, 1, QStringLiteral("Angles of a triangle add up to?"), {"ninety", "*one-eighty"}, 2);
        QStringList ten;
        for (int i = 1; i <= 10; ++i)
            ten << (i % 3 == 0 ? QStringLiteral("*choice%1").arg(i) : QStringLiteral("choice%1").arg(i));
        db.addChoiceTest(geometry, 2, QStringLiteral("Pick the multiples of three"), ten, 3);
        db.addEssayTest(geometry, QStringLiteral("Describe a trapezoid"), 5);
        // Stored out of order: only the answer placed first gets a cross.
        db.addOrderedTest(geometry, QStringLiteral("Order by corners"), {"triangle", "square", "pentagon"}, {2, 0, 1});
        const int grammar = db.builder().addBank(QStringLiteral("Grammar"), QStringLiteral("A. Brown"));
        db.addChoiceTest(grammar, 1, QStringLiteral("Past tense of go"), {"goed", "*went"});

        PrintoutChoices c;
        c.title = QStringLiteral("Term's \"final\" bank");
        c.testsCount = true;
        c.bankScore = true;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("banks.pdf"));
        const Printed printed = printToPdf(db.db(), c, path);
        QVERIFY2(printed.ok, qPrintable(printed.error));
        QCOMPARE(printed.summary.banks, 2);
        QCOMPARE(printed.summary.tests, 5);

        const QString text = pdfText(path);
        QVERIFY(text.contains(c.title));
        QVERIFY(text.contains(QStringLiteral("M. Weber")));
        static const QRegularExpression score(QStringLiteral("Test Count:\\s+4\\s*\\n\\s*Score:\\s+11"));
        QVERIFY2(score.match(text).hasMatch(), qPrintable(text));
        qsizetype at = 0;
        for (const QString &q : QStringList{"Angles of a triangle", "Pick the multiples", "Describe a trapezoid",
                                 "Order by corners", "Past tense of go"}) {
            const qsizetype found = text.indexOf(q, at);
            QVERIFY2(found > at, qPrintable(q));
            at = found;
        }
        // Answers in ID order (as stored), not in their right order.
        const qsizetype pentagon = text.indexOf(QStringLiteral("pentagon"));
        QVERIFY(pentagon > 0 && pentagon < text.indexOf(QStringLiteral("triangle\n"), pentagon));
        QVERIFY(text.indexOf(QStringLiteral("triangle\n"), pentagon) < text.indexOf(QStringLiteral("square"), pentagon));
        QVERIFY(text.contains(QStringLiteral("Ordered Answer Set")));
        QVERIFY(text.contains(QStringLiteral("Question Points:")));
        QVERIFY(!text.contains(QStringLiteral("Answers Count:")));

        const QMap<QString, bool> marks = answerMarks(text);
        QMap<QString, bool> expected{{"ninety", false}, {"one-eighty", true}, {"triangle", true},
                                     {"square", false},  {"pentagon", false},  {"goed", false},
                                     {"went", true}};
        for (int i = 1; i <= 10; ++i)
            expected.insert(QStringLiteral("choice%1").arg(i), i % 3 == 0);
        QCOMPARE(marks, expected);

        const int pages = pageCount(path);
        QCOMPARE(printed.summary.pages, pages);
        QVERIFY(pages >= 2);
        // The second bank opens the last page.
        QVERIFY(pdfText(path, pages).contains(QStringLiteral("Grammar")));
        QVERIFY(!pdfText(path, pages - 1).contains(QStringLiteral("Grammar")));
        for (int page = 1; page <= pages; ++page) {
            const QRegularExpression number(QStringLiteral("\\b%1\\s*/\\s*%2\\s*$").arg(page).arg(pages));
            QVERIFY2(number.match(pdfText(path, page).trimmed()).hasMatch(), qPrintable(QString::number(page)));
        }

        // Without "Right Answer" every box stays empty; with "Answers Count" the counts show.
        c.rightAnswers = false;
        c.answersCount = true;
        QVERIFY(printToPdf(db.db(), c, path).ok);
        const QString plain = pdfText(path);
        for (bool crossed : answerMarks(plain))
            QVERIFY(!crossed);
        static const QRegularExpression tenCount(QStringLiteral("Answers Count:\\s+10\\b"));
        static const QRegularExpression noneCount(QStringLiteral("Answers Count:\\s+0\\b"));
        QVERIFY(tenCount.match(plain).hasMatch());
        QVERIFY(noneCount.match(plain).hasMatch());
    }

    // A bank whose tests fill several pages, the first with a question longer than a page: each
    // page numbered, every question and every line of the long one printed once and in order
    // (a cut through a line would print it on both pages), and the page count the footer
    // states is the file's.
    void longBankOverPages()
    {
        QUORINTH_REQUIRE_INPUT(havePdfToText(), "pdftotext and pdfinfo", "install poppler-utils");
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("Long"));
        QStringList longQuestion;
        for (int line = 1; line <= 120; ++line)
            longQuestion << QStringLiteral("Long line %1 of the first question").arg(line);
        db.addEssayTest(bank, longQuestion.join(QLatin1Char('\n')));
        // And one holding a table longer than a page: cut between its rows.
        QString table = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Table question\\par\n");
        QStringList cells;
        for (int row = 1; row <= 100; ++row) {
            table += QStringLiteral("\\trowd\\cellx2000\\cellx4000\\pard\\intbl Cell %1 left\\cell\\pard\\intbl "
                                    "right\\cell\\row\n")
                         .arg(row);
            cells << QStringLiteral("Cell %1 left").arg(row);
        }
        ContentBuilder::Test tableTest;
        tableTest.questionRtf = table + QStringLiteral("\\pard After the table\\par}");
        tableTest.type = 3;
        db.builder().addTest(bank, tableTest);
        db.db().transaction();
        for (int i = 1; i <= 60; ++i)
            db.addChoiceTest(bank, 1, QStringLiteral("Question number %1 here").arg(i), {"*yes", "no", "maybe"});
        db.db().commit();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.pdf"));
        const Printed printed = printToPdf(db.db(), PrintoutChoices(), path);
        QVERIFY2(printed.ok, qPrintable(printed.error));
        const int pages = pageCount(path);
        QVERIFY(pages > 3);
        QCOMPARE(printed.summary.pages, pages);
        QString all;
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfText(path, page);
            QVERIFY(QRegularExpression(QStringLiteral("\\b%1\\s*/\\s*%2\\s*$").arg(page).arg(pages))
                        .match(text.trimmed())
                        .hasMatch());
            all += text;
        }
        QStringList expected = longQuestion + cells;
        for (int i = 1; i <= 60; ++i)
            expected << QStringLiteral("Question number %1 here").arg(i);
        qsizetype at = -1;
        for (const QString &q : expected) {
            const qsizetype found = all.indexOf(q);
            QVERIFY2(found > at && all.indexOf(q, found + 1) < 0, qPrintable(q));
            at = found;
        }
    }
};

QUORINTH_TEST_MAIN(AdminPrintoutTest)
#include "test_admin_printout.moc"
