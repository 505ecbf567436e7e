// The result window at the end of an attempt: its lines, its heights and its two buttons.

#include "AttemptFixture.h"
#include "fixtures/TestEnvironment.h"

#include <QSignalSpy>

namespace {
// Lets a test name an option column as a plain literal where the option map needs a QString key.
QString on(const char *column) { return QString::fromLatin1(column); }
}

// Each test builds its own AttemptFixture, so database, testing window and result window start
// anew and no test depends on the order of the others.
class TestAttemptResult : public QObject
{
    Q_OBJECT

    // Five tests worth 3, 2, 2, 2, 3 (12 in all); the first answered right, the second wrong,
    // then Stop.
    void stopAfterTwo(AttemptFixture &f, bool mistakes, bool points)
    {
        const int bank = f.db.addBank(QStringLiteral("B"));
        // The weights make the totals distinct: 3 earned for the first test alone, 3+2+2+2+3 = 12
        // as the maximum.
        for (int p : {3, 2, 2, 2, 3})
            f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {QStringLiteral("*R"), QStringLiteral("W")}, p);
        QVERIFY(f.begin(f.addGroup({bank}, {{on("show_mistakes"), mistakes ? 1 : 0}, {on("show_points"), points ? 1 : 0}})));
        // Row 0 holds *R, the answer marked right by its star; row 1 further down holds W. This
        // relies on answers being shown in the order they were added.
        f.frm.row(0).rbAns->click();
        f.answer();
        f.frm.row(1).rbAns->click();
        f.answer();
        // The reply to the dialog has to be in place before the click, because Stop runs through
        // to the result window inside click().
        f.hook.answer(DialogResult::OK);
        f.frm.tbtnStop->click();
        QVERIFY(f.result.isVisible());
    }

private Q_SLOTS:
    void linesAndHeights_data()
    {
        QTest::addColumn<bool>("mistakes");
        QTest::addColumn<bool>("points");
        QTest::addColumn<int>("panelHeight");
        // The panel is 70 high with neither optional line, and each visible line adds 20: 70+20 =
        // 90 for one, 70+20+20 = 110 for both.
        QTest::newRow("neither") << false << false << 70;
        QTest::newRow("mistakes only") << true << false << 90;
        QTest::newRow("points only") << false << true << 90;
        QTest::newRow("both") << true << true << 110;
    }
    void linesAndHeights()
    {
        QFETCH(bool, mistakes);
        QFETCH(bool, points);
        QFETCH(int, panelHeight);
        AttemptFixture f;
        stopAfterTwo(f, mistakes, points);
        TfrmResult &r = f.result;
        QCOMPARE(r.windowTitle(), QStringLiteral("Result"));
        QCOMPARE(r.pnlTestGroup->text(), QStringLiteral("Exam 1"));
        QCOMPARE(r.lblTestGroup->text(), QStringLiteral("Test Group: Exam 1"));
        QCOMPARE(r.lblTime->text(), QStringLiteral("Spent Time: 00:00:00"));
        // isVisible() is true only when the window itself is on screen too, so these two checks
        // rely on stopAfterTwo having got as far as the open result window.
        QCOMPARE(r.lblCorrect->isVisible(), mistakes);
        QCOMPARE(r.lblPoints->isVisible(), points);
        // The total is the five tests of the attempt, not the two that were answered before Stop.
        if (mistakes)
            QCOMPARE(r.lblCorrect->text(), QStringLiteral("Correct answers: 1 from 5"));
        if (points)
            QCOMPARE(r.lblPoints->text(), QStringLiteral("Points earned: 3 from 12"));
        QCOMPARE(r.pnlResults->height(), panelHeight);

        // Lines 20 pixels apart, the points line in the correct-answers line's place when that is hidden.
        QCOMPARE(r.lblTime->y() - r.lblTestGroup->y(), 20);
        if (mistakes)
            QCOMPARE(r.lblCorrect->y() - r.lblTime->y(), 20);
        // With both lines, points stand 40 below the time, after the correct-answers line at 20;
        // alone they move up to 20.
        if (points)
            QCOMPARE(r.lblPoints->y() - r.lblTime->y(), mistakes ? 40 : 20);

        // Everything below moves with the panel: no empty line remains.
        QCOMPARE(r.pnlData->y(), r.pnlResults->geometry().bottom() + 1 + 8);
        QVERIFY(r.btnClose->y() > r.pnlData->geometry().bottom());
        // QRect::bottom() is y + height - 1, so the + 1 gives the first free pixel, and 8 is the
        // margin kept below the buttons.
        const int expectedWindowHeight = r.btnClose->geometry().bottom() + 1 + 8;
        QCOMPARE(r.height(), expectedWindowHeight);
        QCOMPARE(r.lblGroup->text(), QStringLiteral("Group: Class 1"));
        QCOMPARE(r.lblStudent->text(), QStringLiteral("Student: Jane Doe"));
    }

    // Compares whole windows rather than the panel: the 110 - 70 = 40 pixels must reach the window
    // height in full.
    void bothLinesMakeTheWindowFortyPixelsTaller()
    {
        int noneHeight = 0;
        {
            // The inner scope destroys the first fixture before the second is built; only its
            // height outlives it.
            AttemptFixture none;
            stopAfterTwo(none, false, false);
            noneHeight = none.result.height();
        }
        AttemptFixture both;
        stopAfterTwo(both, true, true);
        QCOMPARE(both.result.height() - noneHeight, 40);
    }

    // An essay earns nothing at the end of the attempt but still counts as a test and in the
    // maximum: 5+3 = 8 points possible, 3 earned, 1 correct from 2.
    void essayPointsCountInTheMaximumOnly()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addEssayTest(bank, QStringLiteral("Essay"), 5);
        f.db.addChoiceTest(bank, 1, QStringLiteral("Choice"), {QStringLiteral("*R"), QStringLiteral("W")}, 3);
        QVERIFY(f.begin(f.addGroup({bank})));
        f.frm.rvEssayAnswer->setPlainText(QStringLiteral("My essay"));
        f.answer();
        f.frm.row(0).rbAns->click();
        f.answer();
        // No Stop here: answering the last test is enough to open the result window.
        QVERIFY(f.result.isVisible());
        QCOMPARE(f.result.lblPoints->text(), QStringLiteral("Points earned: 3 from 8"));
        QCOMPARE(f.result.lblCorrect->text(), QStringLiteral("Correct answers: 1 from 2"));
        // The stored attempt must agree with the texts in the window, and it is marked finished
        // because every test was answered.
        QCOMPARE(f.attemptValue("result_max_points").toInt(), 8);
        QCOMPARE(f.attemptValue("result_earned_points").toInt(), 3);
        QCOMPARE(f.attemptValue("result_test_finished").toInt(), 1);
    }

    void listedStudentAndDesignation()
    {
        AttemptFixture f;
        // The designation is changed before begin(), so that it is in place when the windows build
        // their texts.
        f.db.builder().exec(QStringLiteral("UPDATE system_settings SET Student_S='Pupil'"));
        const int sg = f.db.builder().addStudentGroup(QStringLiteral("Form 3B"));
        const int sid = f.db.builder().addStudent(sg, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("A-17"));
        // The identity lists the last name before the first, while addStudent takes the first name
        // first; the windows show "Ann Lee".
        f.student = {sid, QStringLiteral("A-17"), QStringLiteral("Lee"), QStringLiteral("Ann"), QStringLiteral("Form 3B")};
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {QStringLiteral("*R"), QStringLiteral("W")});
        QVERIFY(f.begin(f.addGroup({bank}, {{on("fill_students"), 1}})));
        QCOMPARE(f.frm.spnlUser->text(), QStringLiteral("Pupil: Ann Lee"));
        // SID stores the database key of the listed student, result_student_ID the visible number
        // "A-17".
        QCOMPARE(f.attemptValue("SID").toInt(), sid);
        QCOMPARE(f.attemptValue("result_student_ID").toString(), QStringLiteral("A-17"));
        QCOMPARE(f.attemptValue("result_group").toString(), QStringLiteral("Form 3B"));
        f.frm.row(0).rbAns->click();
        f.answer();
        QCOMPARE(f.result.lblGroup->text(), QStringLiteral("Group: Form 3B"));
        QCOMPARE(f.result.lblStudent->text(), QStringLiteral("Pupil: Ann Lee"));
    }

    void buttons()
    {
        AttemptFixture f;
        stopAfterTwo(f, true, true);
        QCOMPARE(f.result.focusWidget(), f.result.btnClose);
        QCOMPARE(f.result.btnChooseTest->text(), QStringLiteral("Choose new test"));
        QCOMPARE(f.result.btnClose->text(), QStringLiteral("Close"));

        // Both spies exist before the first click, so a button that emits the wrong signal is
        // caught as well.
        QSignalSpy choose(&f.result, &TfrmResult::chooseNewTestRequested);
        QSignalSpy end(&f.result, &TfrmResult::stationEndRequested);
        f.result.btnChooseTest->click();
        QCOMPARE(choose.size(), 1);
        QCOMPARE(end.size(), 0);
        QVERIFY(!f.result.isVisible());

        // The first button hid the window, so it is shown again before the second one is tried.
        f.result.show();
        f.result.btnClose->click();
        QCOMPARE(end.size(), 1);
        QVERIFY(!f.result.isVisible());
    }

    // Reuses the same windows for a second attempt. The first one left 1 correct answer and 3
    // points, so any carried-over state would show in the counters or texts.
    void aNewAttemptStartsClean()
    {
        AttemptFixture f;
        stopAfterTwo(f, true, true);
        // Copied now, since begin() puts another attempt into the session.
        const int firstAttempt = f.frm.session().attemptId;
        f.result.btnChooseTest->click();
        const int bank = f.db.addBank(QStringLiteral("Second bank"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("Only"), {QStringLiteral("*R"), QStringLiteral("W")}, 7);
        QVERIFY(f.begin(f.addGroup({bank})));
        QVERIFY(f.frm.session().attemptId != firstAttempt);
        QCOMPARE(f.frm.spnlTests->text(), QStringLiteral("Test: 1 from 1"));
        QCOMPARE(f.frm.session().correctCount, 0);
        QCOMPARE(f.frm.session().earnedPoints, 0);
        // The wrong answer to the only test ends the attempt with 0 from 1 and 0 from 7.
        f.frm.row(1).rbAns->click();
        f.answer();
        QCOMPARE(f.result.lblCorrect->text(), QStringLiteral("Correct answers: 0 from 1"));
        QCOMPARE(f.result.lblPoints->text(), QStringLiteral("Points earned: 0 from 7"));
    }
};

QUORINTH_TEST_MAIN(TestAttemptResult)
#include "test_attempt_result.moc"
