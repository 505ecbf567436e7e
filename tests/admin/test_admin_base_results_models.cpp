// The results page's grids without windows: the attempt list read a page at a time in ID
// order from wherever the view looks (forwards, backwards, far jumps, both ends), never holding
// every row, failing visibly when the database goes; and the two detail lists with their
// rich columns as plain text.

#include "AdminDatabase.h"
#include "ResultsListModels.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestServer.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>

namespace {

// Derives the varying fields from n, so a test can work out what a row should show. n = 1 gives 2
// January 2026, finish 9:30:01, L0001, 1 point and not finished; n = 2 gives 3 January, L0002, 2
// points and finished. The insert in initTestCase repeats the name, points, correct-test and
// finished formulas in SQL, so a change here has to be made there too.
ContentBuilder::Attempt numbered(int n, const QString &group)
{
    ContentBuilder::Attempt a;
    a.date = QDate(2026, 1, 1).addDays(n % 300);
    a.startTime = QTime(9, 0);
    a.finishTime = QTime(9, 30, n % 60);
    a.firstName = QStringLiteral("First");
    // Padded to four digits, so 7 becomes L0007. initTestCase builds its expected names with the
    // same padding.
    a.lastName = QStringLiteral("L%1").arg(n, 4, 10, QLatin1Char('0'));
    a.studentId = QStringLiteral("S%1").arg(n);
    a.group = group;
    a.testGroupName = QStringLiteral("Exam");
    a.maxPoints = 10;
    a.earnedPoints = n % 11;
    a.testsCount = 5;
    a.correctTests = n % 6;
    a.finished = n % 2 == 0;
    return a;
}

// Reads through data(), as a view would, so asking for a row may make the model fetch that row's
// page. An invalid value turns into an empty string, which is how aFailedReadClosesOrReports
// recognises a row that could not be read.
QString lastNameAt(const AttemptListModel &model, int row)
{
    return model.data(model.index(row, AttemptListModel::LastNameColumn)).toString();
}

} // namespace

// QtTest runs initTestCase once, and the tests that only read share its database and the two lists
// of expected names. A test that breaks the table or needs attempts of its own makes a local
// TempDatabase instead, so the order of the tests does not matter.
class ResultsModelsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // Last names of the attempts in ID order, and those of group "Odd".
    QStringList all, odd;

private Q_SLOTS:
    void initTestCase()
    {
        db = std::make_unique<TempDatabase>();
        // 4000 attempts (80 pages, more than a model holds): the first as the station stores
        // it, the others copied from it with their own name, group and totals. "Odd" lists
        // every other attempt.
        db->builder().addAttempt(numbered(1, QStringLiteral("Odd")));
        // The recursion yields 2 to 4000, and joining it to the single row with ID 1 gives 3999
        // copies, so the first attempt must have been stored under ID 1 or nothing is inserted.
        // QString::arg replaces only the lowest-numbered marker, here %1; the modulo terms %2, %6
        // and %11 look like markers too and survive because arg is called just once. A second arg
        // call would damage them.
        db->builder().exec(QStringLiteral(
            "with recursive n(i) as (select 2 union all select i+1 from n where i<4000) "
            "insert into results_students (test_group_ID, SID, result_date, result_start_time, result_finish_time, "
            "result_student_ID, result_last_name, result_first_name, result_group, result_test_group_name, "
            "result_max_points, result_earned_points, result_tests_count, result_correct_tests, result_test_finished) "
            "select t.test_group_ID, t.SID, t.result_date, t.result_start_time, t.result_finish_time, 'S'||i, "
            "'L' || %1, t.result_first_name, case when i%2=1 then 'Odd' else 'Even' end, "
            "t.result_test_group_name, 10, i%11, 5, i%6, (i+1)%2 from n, results_students t where t.ID=1")
                               .arg(TestServer::Enabled() ? QStringLiteral("lpad(i::text, 4, '0')")
                                                          : QStringLiteral("printf('%04d', i)")));
        // Position r in "all" is attempt r + 1, and position r in "odd" is attempt 2r + 1, so
        // odd.at(500) is L1001. The comparisons by row rely on the inserted IDs following the same
        // order.
        for (int n = 1; n <= 4000; ++n) {
            all << QStringLiteral("L%1").arg(n, 4, 10, QLatin1Char('0'));
            if (n % 2)
                odd << all.last();
        }
    }
    void cleanupTestCase() { db.reset(); }

    void rowsComeInIdOrderWhereverTheViewLooks_data()
    {
        QTest::addColumn<QString>("walk");
        QTest::addColumn<bool>("onlyOdd");
        QTest::newRow("forwards") << "forwards" << false;
        QTest::newRow("backwards from the end") << "backwards" << false;
        QTest::newRow("random jumps") << "random" << false;
        QTest::newRow("random jumps, filtered") << "random" << true;
        QTest::newRow("backwards, filtered") << "backwards" << true;
    }
    void rowsComeInIdOrderWhereverTheViewLooks()
    {
        QFETCH(QString, walk);
        QFETCH(bool, onlyOdd);
        ResultsFilter::Criteria criteria;
        // Lower case on purpose against the stored "Odd": the test expects all 2000 odd rows, so
        // the group filter has to match regardless of case.
        if (onlyOdd)
            criteria.group = QStringLiteral("odd");
        ResultsFilter::Where where;
        QString error;
        QVERIFY(ResultsFilter::BuildWhere(criteria, &where, &error));
        const QStringList &expected = onlyOdd ? odd : all;

        AttemptListModel model;
        QVERIFY2(model.open(db->db(), where, &error), qPrintable(error));
        // The row count must be right straight after open(), before any row has been asked for,
        // since a view sizes its scroll bar from it.
        QCOMPARE(model.rowCount(), expected.size());
        QList<int> rows;
        for (int r = 0; r < expected.size(); ++r)
            rows << r;
        if (walk == QLatin1String("backwards"))
            std::reverse(rows.begin(), rows.end());
        if (walk == QLatin1String("random")) {
            // A fixed seed makes the jumps the same on each run, so a failure can be repeated.
            QRandomGenerator random(7);
            // Overwrites the ascending rows with as many random ones; some rows then come up twice
            // and others not at all. bounded() excludes its upper limit, so the result is a valid
            // row.
            for (int &r : rows)
                r = int(random.bounded(expected.size()));
            // Random picks may miss the ends, so the first, last and middle rows are added
            // explicitly.
            rows << 0 << int(expected.size()) - 1 << int(expected.size()) / 2;
        }
        // The page limit is checked after each single read, so old pages have to be dropped during
        // the read that exceeds the limit, not at some later moment.
        for (int r : rows) {
            QCOMPARE(lastNameAt(model, r), expected.at(r));
            QVERIFY(model.heldPages() <= AttemptListModel::HeldPages);
        }
        // Never every row: a walk over the whole list keeps only the pages looked at lately.
        if (expected.size() > AttemptListModel::HeldPages * AttemptListModel::PageSize)
            QVERIFY(model.heldPages() * AttemptListModel::PageSize < expected.size());
    }

    // The list as the results page uses it, with Qt's model checker watching every signal and
    // answer: each use ends on the rows it should show.
    void staysAConsistentModelInUse_data()
    {
        QTest::addColumn<QString>("use");
        QTest::newRow("reload, other filter, reload") << "reload";
        QTest::newRow("paging forward and back") << "paging";
        QTest::newRow("pages dropped") << "dropped";
        QTest::newRow("rows near the end") << "end";
        QTest::newRow("a filter with no rows") << "empty";
        QTest::newRow("closed and opened") << "closed";
        QTest::newRow("formats and words changed") << "formats";
    }
    void staysAConsistentModelInUse()
    {
        QFETCH(QString, use);
        // Ends the program on a bad filter instead of using QVERIFY, because QVERIFY returns
        // without a value and so cannot be used in a lambda that returns one.
        auto whereOf = [](const QString &group) {
            ResultsFilter::Criteria criteria;
            criteria.group = group;
            ResultsFilter::Where where;
            QString error;
            if (!ResultsFilter::BuildWhere(criteria, &where, &error))
                qFatal("%s", qPrintable(error));
            return where;
        };
        AttemptListModel model;
        // Attached before the first open(), so it also sees the signals of that reset. Declared
        // after the model, it is destroyed before it. In QtTest mode a broken model rule counts as
        // a failure of the running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QString error;
        QVERIFY2(model.open(db->db(), {}, &error), qPrintable(error));
        // A branch that leaves the model on another filter changes this list to match; the checks
        // after the branches compare the model with it.
        QStringList expected = all;
        // Rounds up so that a partly filled last page counts: with 50 rows a page, (4000 + 49) /
        // 50 gives 80.
        const int pages = int((all.size() + AttemptListModel::PageSize - 1) / AttemptListModel::PageSize);

        // Opens the model again without closing it first: the new filter has to replace the rows
        // and any pages held from the old one. It ends unfiltered, so the expected list stays as
        // it was.
        if (use == QLatin1String("reload")) {
            QCOMPARE(lastNameAt(model, 1234), all.at(1234));
            QVERIFY(model.open(db->db(), whereOf(QStringLiteral("odd")), &error));
            QCOMPARE(lastNameAt(model, 500), odd.at(500));
            QVERIFY(model.open(db->db(), {}, &error));
        } else if (use == QLatin1String("paging")) {
            for (int page = 0; page < 10; ++page)
                QCOMPARE(lastNameAt(model, page * AttemptListModel::PageSize), all.at(page * AttemptListModel::PageSize));
            // Going back it reads the last row of each page, where going forward it read the
            // first. For page 9 that is row 499, L0500, so a page boundary off by one shows up.
            for (int page = 9; page >= 0; --page)
                QCOMPARE(lastNameAt(model, page * AttemptListModel::PageSize + 49), all.at(page * AttemptListModel::PageSize + 49));
        } else if (use == QLatin1String("dropped")) {
            // More pages than are held, twice over: the first ones go and come back.
            for (int round = 0; round < 2; ++round) {
                for (int page = 0; page < pages; ++page) {
                    const int row = page * AttemptListModel::PageSize + 7;
                    QCOMPARE(lastNameAt(model, row), all.at(row));
                }
            }
            QCOMPARE(model.heldPages(), AttemptListModel::HeldPages);
            // Row 60 is on page 1 (60 / 50), one of the first visited in the round, so L0061
            // should come from a page that had to be read again.
            QCOMPARE(lastNameAt(model, 60), all.at(60));
        } else if (use == QLatin1String("end")) {
            // 120 rows back from the end are rows 3999 to 3880, which cross two page boundaries
            // and reach into page 77.
            for (int row = model.rowCount() - 1; row >= model.rowCount() - 120; --row)
                QCOMPARE(lastNameAt(model, row), all.at(row));
            QVERIFY(!model.index(model.rowCount(), 0).isValid());
        } else if (use == QLatin1String("empty")) {
            // A filter that matches nothing is a successful open: the model counts as open, with
            // no rows and no page held.
            QVERIFY(model.open(db->db(), whereOf(QStringLiteral("nobody")), &error));
            QVERIFY(model.isOpen());
            expected.clear();
            QVERIFY(!model.index(0, 0).isValid());
            QCOMPARE(model.heldPages(), 0);
        } else if (use == QLatin1String("closed")) {
            model.close();
            QVERIFY(!model.isOpen());
            expected.clear();
            QVERIFY(model.open(db->db(), whereOf(QStringLiteral("odd")), &error));
            expected = odd;
        } else if (use == QLatin1String("formats")) {
            // Row 3000 is read first, so a page is already held when the formats and words change;
            // the new date format must show without another open().
            QCOMPARE(lastNameAt(model, 3000), all.at(3000));
            model.setFormats(QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm"));
            model.setStudentWords(QStringLiteral("Pupil"), QStringLiteral("Class"));
            QCOMPARE(model.data(model.index(0, AttemptListModel::DateColumn)).toString(), QStringLiteral("2026-01-02"));
        }
        QCOMPARE(model.rowCount(), expected.size());
        QCOMPARE(model.columnCount(), int(AttemptListModel::ColumnCount));
        // first() and last() must not be called on an empty list, which is what the filter without
        // rows leaves here.
        if (!expected.isEmpty()) {
            QCOMPARE(lastNameAt(model, 0), expected.first());
            QCOMPARE(lastNameAt(model, int(expected.size()) - 1), expected.last());
        }
        QVERIFY(model.heldPages() <= AttemptListModel::HeldPages);
    }

    void cellsShowTheAttempt()
    {
        AttemptListModel model;
        model.setFormats(QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm"));
        model.setStudentWords(QStringLiteral("Pupil"), QStringLiteral("Class"));
        QString error;
        QVERIFY(model.open(db->db(), {}, &error));
        auto cell = [&](int row, int column, int role = Qt::DisplayRole) { return model.data(model.index(row, column), role); };
        // Attempt 1: 2 January, finished at 9:30:01, not completed; attempt 2 completed,
        // earned 2.
        QCOMPARE(cell(1, AttemptListModel::NumberColumn).toString(), QStringLiteral("2"));
        QCOMPARE(cell(0, AttemptListModel::DateColumn).toString(), QStringLiteral("02.01.2026"));
        // The stored finish time is 9:30:01; the seconds disappear only through the format.
        QCOMPARE(cell(0, AttemptListModel::FinishTimeColumn).toString(), QStringLiteral("09:30"));
        QCOMPARE(cell(1, AttemptListModel::CompletedColumn, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(cell(0, AttemptListModel::CompletedColumn, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!cell(1, AttemptListModel::CompletedColumn).isValid()); // a box, no text
        QCOMPARE(cell(1, AttemptListModel::GroupColumn).toString(), QStringLiteral("Even"));
        QCOMPARE(cell(1, AttemptListModel::EarnedPointsColumn).toInt(), 2);
        // The student word gets " ID" appended for this column, while the group word is used as
        // the whole header.
        QCOMPARE(model.headerData(AttemptListModel::StudentIdColumn, Qt::Horizontal).toString(), QStringLiteral("Pupil ID"));
        QCOMPARE(model.headerData(AttemptListModel::GroupColumn, Qt::Horizontal).toString(), QStringLiteral("Class"));
        QCOMPARE(model.idAt(1), db->scalar(QStringLiteral("select ID from results_students order by ID limit 1 offset 1")).toInt());
        // Rows outside the list give 0 instead of failing. The detail lists treat 0 as no attempt
        // and become empty, as detailListsShowPlainTextInIdOrder checks.
        QCOMPARE(model.idAt(-1), 0);
        QCOMPARE(model.idAt(model.rowCount()), 0);
    }

    void aFailedReadClosesOrReports()
    {
        TempDatabase local(QStringLiteral("failing"));
        // 120 rows make three pages, and row 110 lies on the third, which nothing has asked for
        // when the table is renamed.
        for (int n = 1; n <= 120; ++n)
            local.builder().addAttempt(numbered(n, QStringLiteral("G")));
        AttemptListModel model;
        QString error;
        QVERIFY(model.open(local.db(), {}, &error));
        // Connected after the successful open(), so the count covers only the reads that follow.
        QSignalSpy failed(&model, &AttemptListModel::readFailed);
        // The table goes away under the list: a page not held yet shows empty and says so.
        QSqlQuery(local.db()).exec(QStringLiteral("alter table results_students rename to gone"));
        QVERIFY(lastNameAt(model, 110).isEmpty());
        QCOMPARE(failed.count(), 1);
        // No row was read before the table went, so this passes only because open() itself had
        // already fetched the first page.
        QCOMPARE(lastNameAt(model, 0), QStringLiteral("L0001")); // the held page still shows
        // A failed open() does not fall back to the rows shown before: the model ends closed, with
        // no rows and with the error text set.
        QVERIFY(!model.open(local.db(), {}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!model.isOpen());
        QCOMPARE(model.rowCount(), 0);
    }

    void detailListsShowPlainTextInIdOrder()
    {
        TempDatabase local(QStringLiteral("details"));
        ContentBuilder::Attempt a = numbered(1, QStringLiteral("G"));
        // The 75 seconds of the first test are what the list shows as 01:15. The umlauts check
        // that non-ASCII text survives the way into RTF and back.
        a.tests = {{true, 3, 75, RichText::PlainTextToRtf(QStringLiteral("Größe?")), QStringLiteral("Bank A")},
                   {false, 0, 5, RichText::PlainTextToRtf(QStringLiteral("Second")), QStringLiteral("Bank B")}};
        a.essays = {{RichText::PlainTextToRtf(QStringLiteral("Write about Ärger")), RichText::PlainTextToRtf(QStringLiteral("x")), 7}};
        const int id = local.builder().addAttempt(a);
        const int other = local.builder().addAttempt(numbered(2, QStringLiteral("G")));
        // The conversion from rich to plain text is handed to both detail models as a function, so
        // they show whatever it returns for a stored field.
        const PlainTextOfField plain = [](const QVariant &v) { return RichText::RichFieldPlainText(v); };

        AnsweredTestListModel tests(plain);
        tests.setTimeFormat(QStringLiteral("mm:ss"));
        QVERIFY(tests.reload(local.db(), id));
        QCOMPARE(tests.rowCount(), 2);
        auto t = [&](int row, int column, int role = Qt::DisplayRole) { return tests.data(tests.index(row, column), role); };
        QCOMPARE(t(0, AnsweredTestListModel::TestNameColumn).toString(), QStringLiteral("Größe?"));
        QCOMPARE(t(0, AnsweredTestListModel::TimeColumn).toString(), QStringLiteral("01:15"));
        QCOMPARE(t(0, AnsweredTestListModel::CorrectColumn, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(t(1, AnsweredTestListModel::CorrectColumn, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(t(1, AnsweredTestListModel::TestBankColumn).toString(), QStringLiteral("Bank B"));

        EssayListModel essays(plain);
        QVERIFY(essays.reload(local.db(), id));
        QCOMPARE(essays.rowCount(), 1);
        QCOMPARE(essays.data(essays.index(0, EssayListModel::QuestionColumn)).toString(), QStringLiteral("Write about Ärger"));
        QCOMPARE(essays.data(essays.index(0, EssayListModel::PointsColumn)).toInt(), 7);
        // The essay has 7 points and still shows as not checked, so this box must not be worked
        // out from the points.
        QCOMPARE(essays.data(essays.index(0, EssayListModel::CheckedUpColumn), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        // Another attempt, and no attempt at all, empty both lists.
        QVERIFY(tests.reload(local.db(), other) && essays.reload(local.db(), other));
        QCOMPARE(tests.rowCount() + essays.rowCount(), 0);
        // Loads the attempt with two tests again first, so that the reload with ID 0 has rows to
        // remove.
        QVERIFY(tests.reload(local.db(), id) && tests.reload(local.db(), 0));
        QCOMPARE(tests.rowCount(), 0);
    }
};

// The class is declared in a .cpp file, so the output of moc has to be included after it; without
// that the Q_OBJECT members are left undefined and the program does not link.
QUORINTH_TEST_MAIN(ResultsModelsTest)
#include "test_admin_base_results_models.moc"
