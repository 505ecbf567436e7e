// The testing window driven as a student would: answering each test type, feedback and
// explanations, bypass and stop, the clocks, and what lands in the database.

#include "AttemptFixture.h"
#include "ui/ErrorReport.h"
#include "core/Database.h"
#include "core/SqlDates.h"
#include "fixtures/TestEnvironment.h"
#include "EmptyDocumentProbe.h"

#include <QScrollArea>
#include <QSet>
#include <QSplitter>
#include <QToolButton>

#include <atomic>
#include <future>
#include <thread>

namespace {
// The first letter matters: answerEachType finds right answers on screen by a leading R and takes
// the rest for wrong. A leading asterisk, as in "*R1", marks an answer as correct when the test is
// added and is not part of the text shown, so these constants carry no mark of their own.
const QString R1 = QStringLiteral("R1"), R2 = QStringLiteral("R2"), W1 = QStringLiteral("W1"), W2 = QStringLiteral("W2");
// Hands the column name back unchanged. Whether an option is switched on depends on the value
// beside it, so {on("bypass_questions"), 0} turns bypassing off.
QString on(const QString &column) { return column; }
} // namespace

// Each test builds its own AttemptFixture, so no attempt or stored row carries over to the next
// one. A typical test fills a bank, makes a group from it, begins an attempt and works the real
// widgets, then compares the recorded messages, the window with its session, and the database
// rows. Countdowns are advanced by calling the timer slots directly, so sixty seconds pass without
// waiting. A slot ending in _data supplies rows for the slot of the same name, which Qt runs once
// per row.
class TestAttemptTesting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- starting ---------------------------------------------------------------------

    void nothingToTakeWritesNothing()
    {
        AttemptFixture f;
        const int group = f.addGroup({}); // no banks
        // The reply has to be queued before the call that opens the message, because the message
        // is shown and answered inside BeginAttempt. The same order holds wherever hook.answer is
        // used below.
        f.hook.answer(DialogResult::OK);
        QVERIFY(!f.frm.BeginAttempt(f.group(group), f.student, 0));
        QCOMPARE(f.hook.requests().size(), 1);
        QCOMPARE(f.hook.requests()[0].caption, QStringLiteral("Quorinth"));
        QCOMPARE(f.hook.requests()[0].text, QStringLiteral("There are no tests to take."));
        QCOMPARE(f.hook.requests()[0].kind, MessageKind::Warning);
        // An attempt that cannot start must leave no row behind, otherwise it would count as one
        // the student had begun.
        QCOMPARE(f.db.count(QStringLiteral("results_students")), 0);
        QVERIFY(!f.frm.isVisible());
    }

    // Refusing at the ready question is the last way out without a trace: the attempt row is
    // written only once the student has accepted, and the group clock must not be running either.
    void cancelAtReadyWritesNothing()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {R1, W1});
        const int group = f.addGroup({bank});
        f.hook.answer(DialogResult::Cancel);
        QVERIFY(!f.frm.BeginAttempt(f.group(group), f.student, 0));
        QCOMPARE(f.hook.texts(), QStringList{QStringLiteral("Are you ready to begin testing?")});
        QCOMPARE(f.hook.requests()[0].caption, QStringLiteral("Tester"));
        QCOMPARE(f.hook.requests()[0].buttons, mbOKCancel);
        QCOMPARE(f.db.count(QStringLiteral("results_students")), 0);
        QVERIFY(!f.frm.isVisible());
        QVERIFY(!f.frm.tmrSpentTestGroup->isActive());
    }

    // Checks the whole state right after the start: captions, the counter, the visible rows, the
    // clocks and the new attempt row. Two tests are added so that the counter and
    // result_tests_count have a total other than 1.
    void startShowsTheFirstTest()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("First"), {W1, R1, W2, QStringLiteral("W3")});
        f.db.addChoiceTest(bank, 1, QStringLiteral("Second"), {R1, W1});
        const int group = f.addGroup({bank}, {{on("bypass_questions"), 0}});
        QVERIFY(f.begin(group));
        QVERIFY(f.frm.isVisible());
        QCOMPARE(f.frm.windowTitle(), QStringLiteral("Tester"));
        QCOMPARE(f.frm.lblTestGroup->text(), QStringLiteral("Exam 1"));
        QCOMPARE(f.frm.spnlUser->text(), QStringLiteral("Student: Jane Doe"));
        QCOMPARE(f.frm.spnlTests->text(), QStringLiteral("Test: 1 from 2"));
        // With bypassing off, both the toolbar button and the menu item must go, since either one
        // alone would still let the student skip a test.
        QVERIFY(!f.frm.tbtnBypass->isVisible());
        QVERIFY(!f.frm.findChild<QAction *>(QStringLiteral("mnuBypass"))->isVisible());
        QCOMPARE(f.question(), QStringLiteral("First"));
        // Four answers in ID order, six rows hidden, the area 4 x 50 pixels high.
        QCOMPARE(f.shownRows(), 4);
        QCOMPARE((QStringList{f.answerText(0), f.answerText(1), f.answerText(2), f.answerText(3)}),
                 (QStringList{W1, R1, W2, QStringLiteral("W3")}));
        QCOMPARE(f.frm.pnlAnswersText->height(), 200);
        QCOMPARE(f.frm.gbAnswers->title(), QStringLiteral("Answers"));
        // Each row holds a radio, a check box and an order panel, and a single choice test may
        // show only the first. isHidden reads the widget's own flag, so the check does not depend
        // on whether its parents are on screen.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(!f.frm.row(i).pnlRadioAns->isHidden());
            QVERIFY(f.frm.row(i).pnlChbAns->isHidden());
            QVERIFY(f.frm.row(i).pnlCbOrder->isHidden());
            QCOMPARE(f.frm.row(i).rbAns->accessibleName(), QStringLiteral("Answer %1").arg(i + 1));
        }
        // The two clocks for time spent run in every attempt, with or without a limit; tmrTests is
        // the countdown and needs one.
        QVERIFY(f.frm.tmrSpentTestGroup->isActive());
        QVERIFY(f.frm.tmrSpentTest->isActive());
        QVERIFY(!f.frm.tmrTests->isActive()); // no limit, no countdown
        // The attempt row exists from the start with result_test_finished at 0, and the end of the
        // attempt updates that same row. An attempt that is cut off therefore still shows up as
        // unfinished.
        QCOMPARE(f.db.count(QStringLiteral("results_students")), 1);
        QCOMPARE(f.attemptValue("result_tests_count").toInt(), 2);
        QCOMPARE(f.attemptValue("result_test_finished").toInt(), 0);
    }

    // ---- answering each type ------------------------------------------------------------

    void answerEachType_data()
    {
        QTest::addColumn<int>("type");
        // How the answer is given: "extra" ticks all the right answers plus the first wrong one,
        // "some" ticks only the first right one, and "wrong" picks a wrong row or, for an ordered
        // test, swaps the first two numbers.
        QTest::addColumn<QString>("how"); // right, wrong, extra, some
        QTest::addColumn<bool>("correct");
        QTest::newRow("single right") << 1 << "right" << true;
        QTest::newRow("single wrong") << 1 << "wrong" << false;
        QTest::newRow("multiple right") << 2 << "right" << true;
        QTest::newRow("multiple plus a wrong one") << 2 << "extra" << false;
        QTest::newRow("multiple only some") << 2 << "some" << false;
        QTest::newRow("ordered right") << 4 << "right" << true;
        QTest::newRow("ordered two swapped") << 4 << "wrong" << false;
    }
    void answerEachType()
    {
        QFETCH(int, type);
        QFETCH(QString, how);
        QFETCH(bool, correct);
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("Bank One"));
        if (type == 1)
            f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {W1, QStringLiteral("*R1"), W2, QStringLiteral("W3")}, 4);
        else if (type == 2)
            f.db.addChoiceTest(bank, 2, QStringLiteral("Q"), {QStringLiteral("*R1"), W1, QStringLiteral("*R2"), W2}, 4);
        else
            f.db.addOrderedTest(bank, QStringLiteral("Q"), {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")}, {2, 0, 1}, 4);
        // Both feedback options are on, so a wrong answer must also name the right rows. That text
        // can only be checked against the order on screen, because the answers are shuffled.
        const int group = f.addGroup({bank}, {{on("shuffle_answers"), 1}, {on("notify_correct_answer"), 1}, {on("show_correct_answer"), 1}});

        // Over several seeds the answers land in different rows; the feedback names the rows as shown.
        QVERIFY(f.begin(group, 11));
        // The shuffled order is read back from the window instead of being assumed. If R1 and R2
        // stand in the second and fourth rows, rightRows becomes "2", "4"; if an ordered test
        // shows P3, P1, P2, positions becomes "3", "1", "2", which is the number each row needs.
        const int rows = f.shownRows();
        QCOMPARE(rows, type == 4 ? 3 : 4);
        QSet<QString> texts;
        QStringList rightRows, positions;
        for (int i = 0; i < rows; ++i) {
            const QString text = f.answerText(i);
            texts.insert(text);
            if (text.startsWith(QLatin1Char('R')))
                rightRows << QString::number(i + 1);
            if (text.startsWith(QLatin1Char('P')))
                positions << text.mid(1);
        }
        // A set drops duplicates, so equal sizes prove that the shuffle neither repeated nor lost
        // an answer.
        QCOMPARE(texts.size(), rows); // each answer shown once

        if (type == 1) {
            // The loop keeps the last row of each kind, which is enough here: any wrong row will
            // do and there is only one right one.
            int wrongRow = -1, rightRow = -1;
            for (int i = 0; i < rows; ++i)
                (f.answerText(i).startsWith(QLatin1Char('R')) ? rightRow : wrongRow) = i;
            f.frm.row(how == QLatin1String("right") ? rightRow : wrongRow).rbAns->click();
        } else if (type == 2) {
            bool extraDone = false, someDone = false;
            // For rows R1, W1, R2, W2, "right" ticks the first and third, "extra" adds W1 and
            // stops there, and "some" leaves R2 unticked because someDone was set at R1. A
            // multiple choice answer counts as correct only if the ticks match exactly; there is
            // no partial credit.
            for (int i = 0; i < rows; ++i) {
                const bool right = f.answerText(i).startsWith(QLatin1Char('R'));
                bool tick = right;
                if (how == QLatin1String("extra") && !right && !extraDone)
                    tick = extraDone = true;
                if (how == QLatin1String("some") && right && someDone)
                    tick = false;
                if (right)
                    someDone = true;
                f.frm.row(i).chbAns->setChecked(tick);
            }
        } else {
            // With positions 3, 1, 2 the wrong variant enters 1, 3, 2. Every box is still filled
            // with a different number, so the answer is complete and is judged instead of being
            // refused as missing.
            QStringList chosen = positions;
            if (how == QLatin1String("wrong"))
                chosen.swapItemsAt(0, 1);
            for (int i = 0; i < rows; ++i)
                QVERIFY(f.choose(i, chosen[i]));
        }

        // The argument matches the number of messages the press brings up, here just the feedback.
        // Tests that expect no message call answer() without one.
        f.answer(1);
        // Choice tests list the numbers of the right rows, counted from 1, while ordered tests
        // list the number belonging to each row from top to bottom.
        const QString expectedFeedback =
            correct ? QStringLiteral("Your answer is correct.")
                    : QStringLiteral("Your answer is not correct. Right answer(s): ") +
                          (type == 4 ? positions : rightRows).join(QStringLiteral(", "));
        QCOMPARE(f.hook.texts().last(), expectedFeedback);
        QCOMPARE(f.hook.requests().last().kind, MessageKind::Confirmation);
        QCOMPARE(f.hook.requests().last().caption, QStringLiteral("Tester"));

        QSqlQuery q(Station::Connection());
        QVERIFY(q.exec(QStringLiteral("SELECT result_correct, result_point, result_test_bank, result_test_name, No_ID FROM results_tests")));
        QVERIFY(q.next());
        // The row stores the verdict and the worth of the test separately, so a wrong answer has
        // result_correct 0 and still result_point 4. Earned points must therefore be taken from
        // the correct rows only, as the attempt totals below show with 4 or 0.
        QCOMPARE(q.value(0).toInt(), correct ? 1 : 0);
        QCOMPARE(q.value(1).toInt(), 4); // the points whether right or not
        QCOMPARE(q.value(2).toString(), QStringLiteral("Bank One"));
        QCOMPARE(RichText::RichFieldPlainText(q.value(3)), QStringLiteral("Q"));
        QCOMPARE(q.value(4).toInt(), f.frm.session().attemptId);
        // One press of Answer must store exactly one row; a second one would count the test twice.
        QVERIFY(!q.next());
        QCOMPARE(f.db.count(QStringLiteral("results_essay")), 0);

        // The only test was answered: the attempt is finished and the result shows.
        QCOMPARE(f.attemptValue("result_test_finished").toInt(), 1);
        // The totals reach the attempt row in the same press that answered the last test, with no
        // further step by the student.
        QCOMPARE(f.attemptValue("result_correct_tests").toInt(), correct ? 1 : 0);
        QCOMPARE(f.attemptValue("result_earned_points").toInt(), correct ? 4 : 0);
        QVERIFY(!f.attemptValue("result_finish_time").isNull());
        QVERIFY(f.result.isVisible());
        QVERIFY(!f.frm.isVisible());
        QVERIFY(!f.frm.tmrSpentTestGroup->isActive());
    }

    // With show_correct_answer off the feedback stops after the verdict and names no rows. The
    // second test keeps the attempt going after this answer.
    void feedbackWithoutTheRightAnswer()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {QStringLiteral("*R1"), W1});
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q2"), {QStringLiteral("*R1"), W1});
        const int group = f.addGroup({bank}, {{on("notify_correct_answer"), 1}, {on("show_correct_answer"), 0}});
        QVERIFY(f.begin(group));
        f.frm.row(1).rbAns->click();
        f.answer(1);
        QCOMPARE(f.hook.texts().last(), QStringLiteral("Your answer is not correct."));
    }

    // A half filled ordered test is treated as not answered at all. The press is refused before
    // anything is stored, and the choice already made, the running clocks and the remaining time
    // must survive it.
    void nothingChosenKeepsTheTest()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addOrderedTest(bank, QStringLiteral("Q"), {QStringLiteral("P1"), QStringLiteral("P2")});
        const int group = f.addGroup({bank}, {{on("time_limit"), 1}, {on("test_group_time_limit"), 0}, {on("test_time_limit"), 1},
                                              {on("test_time_limit_value"), QStringLiteral("30")}});
        QVERIFY(f.begin(group));
        QVERIFY(f.choose(0, QStringLiteral("1"))); // one of two boxes left empty
        // One tick by hand takes the countdown from 30 to 29, so a restart of the clock after the
        // warning would show up as 30 below.
        f.frm.tmrTestsTimer();
        f.answer(1);
        QCOMPARE(f.hook.texts().last(), QStringLiteral("Please select the answer."));
        QCOMPARE(f.hook.requests().last().kind, MessageKind::Warning);
        QVERIFY(f.frm.tmrTests->isActive());
        QVERIFY(f.frm.tmrSpentTest->isActive());
        QCOMPARE(f.frm.session().secondsLeft, 29); // the countdown goes on where it was
        QCOMPARE(f.frm.row(0).cbOrder->currentText(), QStringLiteral("1"));
        QCOMPARE(f.db.count(QStringLiteral("results_tests")), 0);
        QVERIFY(f.frm.isVisible());
    }

    // An essay needs a person to mark it, so it goes to results_essay with the checked flag and
    // score at 0 and adds nothing to the running totals, even though it is worth 5 points.
    void essayIsRecordedNotScored()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addEssayTest(bank, QStringLiteral("Describe it"), 5);
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {QStringLiteral("*R1"), W1}, 3);
        const int group = f.addGroup({bank});
        QVERIFY(f.begin(group));
        QCOMPARE(f.frm.gbAnswers->title(), QStringLiteral("Answer"));
        QVERIFY(!f.frm.pnlEssay->isHidden());
        QCOMPARE(f.shownRows(), 0);
        f.frm.rvEssayAnswer->setPlainText(QStringLiteral("It is round."));
        f.frm.mnuAnswer->trigger(); // the menu item runs the same command
        QCOMPARE(f.db.count(QStringLiteral("results_tests")), 0);
        QSqlQuery q(Station::Connection());
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM results_essay")) && q.next());
        QCOMPARE(q.value("No_ID").toInt(), f.frm.session().attemptId);
        // The answer is stored as rich text and not as typed, so readers of this column have to
        // convert it, as the next check does.
        QVERIFY(q.value("result_essay_answer").toString().startsWith(QStringLiteral("{\\rtf")));
        QCOMPARE(RichText::RichFieldPlainText(q.value("result_essay_answer")), QStringLiteral("It is round."));
        QCOMPARE(RichText::RichFieldPlainText(q.value("result_essay_question")), QStringLiteral("Describe it"));
        QCOMPARE(q.value("result_essay_checkedup").toInt(), 0);
        QCOMPARE(q.value("result_essay_score").toInt(), 0);
        QCOMPARE(q.value("result_essay_points").toInt(), 5);
        QVERIFY(q.value("result_essay_comments").isNull());
        QCOMPARE(f.frm.session().correctCount, 0);
        QCOMPARE(f.frm.session().earnedPoints, 0);
        QCOMPARE(f.question(), QStringLiteral("Q"));
        // The essay box is shared by all the tests of an attempt and must be emptied when the next
        // one is shown, or this text could end up under another question.
        QVERIFY(f.frm.rvEssayAnswer->toPlainText().isEmpty());
    }

    void layoutFollowsTheWindow_data()
    {
        QTest::addColumn<int>("answers");
        QTest::addColumn<bool>("scrollBarRoom");
        // Rows take 50 pixels each, so two need 100 and fit, while ten need 500, more than the
        // answer area has in a window 520 pixels high. Only the second case has to leave room for
        // a scroll bar.
        QTest::newRow("two rows fit") << 2 << false;
        QTest::newRow("ten rows scroll") << 10 << true;
    }
    void layoutFollowsTheWindow()
    {
        QFETCH(int, answers);
        QFETCH(bool, scrollBarRoom);
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        QStringList texts{QStringLiteral("*R1")};
        for (int i = 1; i < answers; ++i)
            texts << QStringLiteral("W%1").arg(i);
        f.db.addChoiceTest(bank, 2, QStringLiteral("Q"), texts);
        QVERIFY(f.begin(f.addGroup({bank})));
        QCOMPARE(f.frm.minimumSize(), QSize(450, 450));
        f.frm.resize(700, 520);
        // The resize reaches the child widgets through events, so they must be processed before
        // any size is read.
        QCoreApplication::processEvents();
        const QList<int> sizes = f.frm.splTester->sizes();
        // The first pane takes about 43 percent of the splitter. The division drops the fraction
        // and panes have whole pixel sizes, hence the tolerance of one point.
        QVERIFY(qAbs(sizes[0] * 100 / (sizes[0] + sizes[1]) - 43) <= 1); // placed when first shown
        QCOMPARE(f.frm.pnlAnswerTypes->height(), answers * 50);
        // Rows start 48 pixels apart although the area counts 50 for each, so ten rows give a
        // height of 500 with the last one starting 432 pixels below the first.
        QCOMPARE(f.frm.row(1).pnlAns->y() - f.frm.row(0).pnlAns->y(), 48);
        const int inner = f.frm.scbAnswers->width() - 2 * f.frm.scbAnswers->frameWidth();
        // The text column gets what remains of the scroll area after its frame, 60 pixels and, if
        // the rows scroll, 17 more. An inner width of 660 would give 600 without the scroll bar
        // and 583 with it.
        QCOMPARE(f.frm.pnlAnswersText->width(), inner - 60 - (scrollBarRoom ? 17 : 0));
        // A second width shows that the column is worked out again on every resize and not just
        // when the test is first shown.
        f.frm.resize(900, 520);
        QCoreApplication::processEvents();
        QCOMPARE(f.frm.pnlAnswersText->width(),
                 f.frm.scbAnswers->width() - 2 * f.frm.scbAnswers->frameWidth() - 60 - (scrollBarRoom ? 17 : 0));
    }

    // Choosing one row must clear the others, because a single choice test is judged on one chosen
    // row. The rule has to hold for the mouse and the keyboard alike.
    void radioButtonsExcludeEachOther()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {QStringLiteral("*R1"), W1, W2});
        QVERIFY(f.begin(f.addGroup({bank})));
        f.frm.row(0).rbAns->click();
        f.frm.row(1).rbAns->click();
        QVERIFY(!f.frm.row(0).rbAns->isChecked());
        QVERIFY(f.frm.row(1).rbAns->isChecked());
        f.frm.row(1).rbAns->click(); // pressing it again keeps it
        QVERIFY(f.frm.row(1).rbAns->isChecked());
        f.frm.row(1).rbAns->setFocus();
        QTest::keyClick(f.frm.row(2).rbAns, Qt::Key_Space);
        QVERIFY(f.frm.row(2).rbAns->isChecked());
        QVERIFY(!f.frm.row(1).rbAns->isChecked());
    }

    // Each position number can be used once, so a box offers only the numbers no other box holds,
    // plus its own and an empty entry.
    void orderBoxesOfferFreeNumbers()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addOrderedTest(bank, QStringLiteral("Q"), {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")});
        QVERIFY(f.begin(f.addGroup({bank})));
        QVERIFY(f.choose(0, QStringLiteral("2")));
        // Opens and closes the list before reading it, so the entries are the ones a student would
        // see on opening the box at that moment.
        auto items = [&](int row) {
            QComboBox *box = f.frm.row(row).cbOrder;
            box->showPopup();
            box->hidePopup();
            QStringList list;
            for (int i = 0; i < box->count(); ++i)
                list << box->itemText(i);
            return list;
        };
        // Row 0 holds 2, so row 1 is left with 1 and 3. Row 0 itself still lists 2, otherwise
        // opening its list would lose the current choice.
        QCOMPARE(items(1), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("3")}));
        QCOMPARE(items(0), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(f.frm.row(0).cbOrder->currentText(), QStringLiteral("2"));
        QVERIFY(!f.frm.row(0).cbOrder->isEditable());
        QVERIFY(f.choose(0, QString())); // the empty entry gives the number back
        QCOMPARE(items(1), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    }

    // ---- explanations and introductions -----------------------------------------------

    void explanationFollowsTheAnswer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("answerRight");
        QTest::addColumn<QString>("shown"); // empty: no viewer
        // Mode 1 shows the same text whatever the answer, mode 2 picks the text by whether the
        // answer was right, and mode 0 shows nothing.
        QTest::newRow("mode 1, right") << 1 << true << "Because.";
        QTest::newRow("mode 1, wrong") << 1 << false << "Because.";
        QTest::newRow("mode 2, right") << 2 << true << "Because.";
        QTest::newRow("mode 2, wrong") << 2 << false << "Not quite.";
        QTest::newRow("mode 0") << 0 << true << "";
    }
    void explanationFollowsTheAnswer()
    {
        QFETCH(int, mode);
        QFETCH(bool, answerRight);
        QFETCH(QString, shown);
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        ContentBuilder::Test t;
        t.questionRtf = RichText::PlainTextToRtf(QStringLiteral("Q"));
        // The number beside each answer is its correct flag. No shuffling is asked for, so row 0
        // is the right answer and row 1 the wrong one.
        t.answers = {{RichText::PlainTextToRtf(R1), 1}, {RichText::PlainTextToRtf(W1), 0}};
        t.explanationMode = mode;
        t.explanationRightRtf = RichText::PlainTextToRtf(QStringLiteral("Because."));
        t.explanationWrongRtf = RichText::PlainTextToRtf(QStringLiteral("Not quite."));
        f.db.builder().addTest(bank, t);
        f.db.addChoiceTest(bank, 1, QStringLiteral("Next"), {R1, W1});
        QVERIFY(f.begin(f.addGroup({bank}, {{on("show_question_explanation"), 1}})));
        f.frm.row(answerRight ? 0 : 1).rbAns->click();
        QString seenCaption, seenText;
        bool wasModal = false;
        // The callback must be set up before Answer is pressed, because the modal viewer holds up
        // that call until it is closed. In mode 0 nothing is set up and seenText stays empty,
        // which is the value the table expects.
        if (!shown.isEmpty())
            AttemptFixture::whenModalOpens(f.frm.viewerWindow(), [&] {
                seenCaption = f.frm.viewerWindow()->windowTitle();
                seenText = f.frm.viewerWindow()->rvView->toPlainText().trimmed();
                wasModal = f.frm.viewerWindow()->isModal();
            });
        f.answer();
        QCOMPARE(seenText, shown);
        if (!shown.isEmpty()) {
            QCOMPARE(seenCaption, QStringLiteral("Question Explanation"));
            QVERIFY(wasModal);
        }
        // The next test appears only after the explanation has been closed, and the answer has
        // been stored once by then.
        QCOMPARE(f.question(), QStringLiteral("Next"));
        QCOMPARE(f.db.count(QStringLiteral("results_tests")), 1);
    }

    // Unlike an explanation, an introduction opens beside the test and is not modal, so the
    // student can keep reading it while choosing an answer.
    void introductionOpensBesideTheTest()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        ContentBuilder::Test t;
        t.questionRtf = RichText::PlainTextToRtf(QStringLiteral("With intro"));
        t.answers = {{RichText::PlainTextToRtf(R1), 1}, {RichText::PlainTextToRtf(W1), 0}};
        t.introductionRtf = RichText::PlainTextToRtf(QStringLiteral("Read this first."));
        f.db.builder().addTest(bank, t);
        // The same structure is used again, so the second test differs only in its question and
        // its introduction. An introduction made from an empty text counts as none: its button
        // panel is hidden and the viewer stays shut.
        t.questionRtf = RichText::PlainTextToRtf(QStringLiteral("Empty intro"));
        t.introductionRtf = RichText::PlainTextToRtf(QString());
        f.db.builder().addTest(bank, t);
        QVERIFY(f.begin(f.addGroup({bank}, {{on("show_question_introduction"), 1}})));
        RichTextViewer *rv = f.frm.viewerWindow();
        QVERIFY(!f.frm.pnlBottom->isHidden());
        QVERIFY(rv->isVisible());
        QVERIFY(!rv->isModal());
        QCOMPARE(rv->windowTitle(), QStringLiteral("Question Instruction"));
        QCOMPARE(rv->rvView->toPlainText().trimmed(), QStringLiteral("Read this first."));
        QCOMPARE(f.frm.btnQuestionIntroDuction->text(), QStringLiteral("Question Introduction"));
        f.frm.row(0).rbAns->click();
        f.answer();
        QVERIFY(!rv->isVisible()); // closed by Answer
        QCOMPARE(f.question(), QStringLiteral("Empty intro"));
        QVERIFY(f.frm.pnlBottom->isHidden());
        QVERIFY(!rv->isVisible());
    }

    // ---- bypass and stop ---------------------------------------------------------------

    void bypassMovesTheTestBehind()
    {
        // A bypassed test goes to the end of the queue and nothing is recorded for it. From A, B,
        // C the queue becomes B, C, A, then C, A, B, then A, B, C again, which gives the questions
        // seen below.
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        for (const char *name : {"A", "B", "C"})
            f.db.addChoiceTest(bank, 1, QString::fromLatin1(name), {QStringLiteral("*R1"), W1});
        QVERIFY(f.begin(f.addGroup({bank}, {{on("bypass_questions"), 1}})));
        QVERIFY(f.frm.tbtnBypass->isVisible());
        QStringList seen{f.question()};
        for (int i = 0; i < 3; ++i) {
            f.frm.tbtnBypass->click();
            seen << f.question();
        }
        QCOMPARE(seen, (QStringList{"A", "B", "C", "A"}));
        // Four tests have been displayed by now, but the counter stops at the total of 3.
        QCOMPARE(f.frm.spnlTests->text(), QStringLiteral("Test: 3 from 3")); // never above the total
        QCOMPARE(f.db.count(QStringLiteral("results_tests")), 0);

        // Answer A and B; bypassing the only test left shows it again.
        f.frm.row(0).rbAns->click();
        f.answer();
        QCOMPARE(f.question(), QStringLiteral("B"));
        f.frm.row(0).rbAns->click();
        f.answer();
        QCOMPARE(f.question(), QStringLiteral("C"));
        // With one test left, moving it to the end puts it straight back in front. The attempt
        // must neither end here nor show an empty window.
        f.frm.tbtnBypass->click();
        QCOMPARE(f.question(), QStringLiteral("C"));
        QCOMPARE(f.frm.spnlTests->text(), QStringLiteral("Test: 3 from 3"));
    }

    // The counter follows the tests displayed, not the tests answered. Bypassing 1 leaves 2, 3, 4,
    // 5, 1; after answering 2 and 3 the fourth display is test 4, so it reads 4 although only two
    // answers are stored.
    void bypassThenAnswerCountsDisplays()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        for (const char *name : {"1", "2", "3", "4", "5"})
            f.db.addChoiceTest(bank, 1, QString::fromLatin1(name), {QStringLiteral("*R1"), W1});
        QVERIFY(f.begin(f.addGroup({bank}, {{on("bypass_questions"), 1}})));
        f.frm.tbtnBypass->click();
        for (int i = 0; i < 2; ++i) {
            f.frm.row(0).rbAns->click();
            f.answer();
        }
        QCOMPARE(f.question(), QStringLiteral("4"));
        QCOMPARE(f.frm.spnlTests->text(), QStringLiteral("Test: 4 from 5"));
    }

    // Stopping early keeps what was answered. The tests are worth 1, 2 and 3 points and the second
    // answer is wrong, so the attempt ends with 2 correct and 1 + 3 = 4 points.
    void stopAfterThreeAnswers()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        for (int i = 1; i <= 5; ++i)
            f.db.addChoiceTest(bank, 1, QString::number(i), {QStringLiteral("*R1"), W1}, i);
        QVERIFY(f.begin(f.addGroup({bank})));
        for (int row : {0, 1, 0}) { // right, wrong, right: tests worth 1, 2, 3
            f.frm.row(row).rbAns->click();
            f.answer();
        }
        // The first press is declined and must change nothing; the second is accepted and ends the
        // attempt.
        f.hook.answer(DialogResult::Cancel);
        f.frm.tbtnStop->click();
        QVERIFY(f.frm.isVisible());
        QVERIFY(f.frm.session().running);

        f.hook.answer(DialogResult::OK);
        f.frm.tbtnStop->click();
        QCOMPARE(f.hook.texts().last(), QStringLiteral("Testing is not completed. You wish to quit?"));
        QCOMPARE(f.hook.requests().last().buttons, mbOKCancel);
        QCOMPARE(f.db.count(QStringLiteral("results_tests")), 3);
        QCOMPARE(f.attemptValue("result_correct_tests").toInt(), 2);
        QCOMPARE(f.attemptValue("result_earned_points").toInt(), 4);
        // A stopped attempt has a finish time but keeps result_test_finished at 0, which tells it
        // apart from one that was completed or ran out of time.
        QCOMPARE(f.attemptValue("result_test_finished").toInt(), 0);
        QVERIFY(!f.attemptValue("result_finish_time").isNull());
        QVERIFY(!f.frm.isVisible());
        QVERIFY(f.result.isVisible());
        QVERIFY(!f.frm.tmrSpentTestGroup->isActive() && !f.frm.tmrSpentTest->isActive() && !f.frm.tmrTests->isActive());
    }

    // Closing the window is another way to stop, so it asks first. close() returns false when the
    // student declines, because the window refuses the close event, and true once the attempt has
    // been ended.
    void closingAsksFirst()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {QStringLiteral("*R1"), W1});
        QVERIFY(f.begin(f.addGroup({bank})));
        f.hook.answer(DialogResult::Cancel);
        QVERIFY(!f.frm.close());
        QVERIFY(f.frm.isVisible());
        f.hook.answer(DialogResult::OK);
        QVERIFY(f.frm.close());
        QVERIFY(!f.frm.isVisible());
        QVERIFY(f.result.isVisible());
        QCOMPARE(f.attemptValue("result_test_finished").toInt(), 0);
        QCOMPARE(f.db.count(QStringLiteral("results_tests")), 0);
    }

    // ---- clocks -------------------------------------------------------------------------

    void perTestTimeOut_data()
    {
        QTest::addColumn<bool>("essay");
        QTest::newRow("choice ticked right") << false;
        QTest::newRow("essay typed") << true;
    }
    void perTestTimeOut()
    {
        QFETCH(bool, essay);
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        if (essay)
            f.db.addEssayTest(bank, QStringLiteral("Q"), 2);
        else
            f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {QStringLiteral("*R1"), W1}, 2);
        f.db.addChoiceTest(bank, 1, QStringLiteral("Next"), {QStringLiteral("*R1"), W1});
        // The limit is set per test and not for the whole group, and the value counts seconds.
        // Feedback is switched on to show that a time-out gives none.
        const int group = f.addGroup({bank}, {{on("time_limit"), 1}, {on("test_group_time_limit"), 0}, {on("test_time_limit"), 1},
                                              {on("test_time_limit_value"), QStringLiteral("30")}, {on("notify_correct_answer"), 1}});
        QVERIFY(f.begin(group));
        QCOMPARE(f.frm.spnlTestTime->text(), QStringLiteral("Time remains: 00:00:30"));
        QVERIFY(f.frm.tmrTests->isActive());
        if (essay)
            f.frm.rvEssayAnswer->setPlainText(QStringLiteral("half an answer"));
        else
            f.frm.row(0).rbAns->click(); // the right answer, but too late
        // Thirty ticks bring the display to zero, but the test is not over yet: the last second is
        // still shown in full and the time-out comes with the next tick.
        for (int tick = 1; tick <= 30; ++tick) {
            f.frm.tmrTestsTimer();
            f.frm.tmrSpentTestTimer();
        }
        QCOMPARE(f.frm.spnlTestTime->text(), QStringLiteral("Time remains: 00:00:00"));
        QVERIFY(f.frm.spnlTestGroupTime->text().isEmpty());
        QVERIFY(f.hook.requests().size() == 1); // only "ready?" so far
        // This clock has to move before the countdown does, because the time-out stores the row at
        // once. In the other order the recorded time would be 30 and not 31.
        f.frm.tmrSpentTestTimer(); // the 31st second
        f.hook.answer(DialogResult::OK);
        f.frm.tmrTestsTimer(); // the 31st tick: time is up, no feedback follows
        QCOMPARE(f.hook.texts().last(), QStringLiteral("Time for this test is over."));
        QCOMPARE(f.hook.requests().last().kind, MessageKind::Warning);
        // Only the ready question and the time-out message have appeared, so the feedback was
        // suppressed.
        QCOMPARE(f.hook.requests().size(), 2);
        if (essay) {
            QSqlQuery q(Station::Connection());
            QVERIFY(q.exec(QStringLiteral("SELECT result_essay_answer FROM results_essay")) && q.next());
            // Text typed but not handed in is dropped: the essay row is written with an empty
            // answer.
            QCOMPARE(RichText::RichFieldPlainText(q.value(0)), QString());
        } else {
            QSqlQuery q(Station::Connection());
            QVERIFY(q.exec(QStringLiteral("SELECT result_correct, result_point, result_time FROM results_tests")) && q.next());
            // The right answer was ticked, yet a time-out records the test as wrong with no earned
            // points. Its worth of 2 is stored all the same.
            QCOMPARE(q.value(0).toInt(), 0);
            QCOMPARE(q.value(1).toInt(), 2);
            QCOMPARE(SqlDates::ReadSecondsOfDay(q.value(2)), 31);
        }
        QCOMPARE(f.frm.session().correctCount, 0);
        QCOMPARE(f.frm.session().earnedPoints, 0);
        // The time-out belongs to one test only. If this flag stayed set, the next answer would be
        // treated as late too.
        QVERIFY(!f.frm.session().timedOut);
        QCOMPARE(f.question(), QStringLiteral("Next"));
        QCOMPARE(f.frm.spnlTestTime->text(), QStringLiteral("Time remains: 00:00:30"));
        QVERIFY(f.frm.tmrTests->isActive());
        QCOMPARE(f.frm.session().testSeconds, 0);
    }

    void wholeAttemptTimeOut()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("First"), {QStringLiteral("*R1"), W1}, 2);
        f.db.addChoiceTest(bank, 1, QStringLiteral("Second"), {QStringLiteral("*R1"), W1}, 3);
        // Both kinds of limit are switched on, and the one for the whole group wins: its value of
        // 1 is a minute, and the display for a single test stays empty.
        const int group = f.addGroup({bank}, {{on("time_limit"), 1}, {on("test_group_time_limit"), 1}, {on("test_time_limit"), 1},
                                              {on("test_group_time_limit_value"), QStringLiteral("1")}});
        QVERIFY(f.begin(group));
        QCOMPARE(f.frm.spnlTestGroupTime->text(), QStringLiteral("Time remains: 00:01:00"));
        QVERIFY(f.frm.spnlTestTime->text().isEmpty());
        f.frm.row(0).rbAns->click();
        f.answer();
        // When the whole attempt times out, the test on screen is not recorded at all, unlike a
        // test that reaches its own limit. That is why only one row and 2 points are found below.
        f.frm.row(0).rbAns->click(); // ticked but never answered
        for (int tick = 1; tick <= 60; ++tick) {
            f.frm.tmrTestsTimer();
            f.frm.tmrSpentTestGroupTimer();
        }
        // The clock for time spent now stands at 65 seconds, but the result must not show more
        // than the limit allowed, so it reads one minute.
        for (int extra = 0; extra < 5; ++extra) // seconds counted while a message was open
            f.frm.tmrSpentTestGroupTimer();
        QCOMPARE(f.frm.spnlTestGroupTime->text(), QStringLiteral("Time remains: 00:00:00"));
        f.hook.answer(DialogResult::OK);
        f.frm.tmrTestsTimer();
        QCOMPARE(f.hook.texts().last(), QStringLiteral("Time is over."));
        QCOMPARE(f.db.count(QStringLiteral("results_tests")), 1);
        // Running out of time counts as finishing the attempt, whereas stopping or closing it
        // leaves this at 0.
        QCOMPARE(f.attemptValue("result_test_finished").toInt(), 1);
        QCOMPARE(f.attemptValue("result_correct_tests").toInt(), 1);
        QCOMPARE(f.attemptValue("result_earned_points").toInt(), 2);
        QVERIFY(f.result.isVisible());
        QVERIFY(!f.frm.isVisible());
        QCOMPARE(f.result.lblTime->text(), QStringLiteral("Spent Time: 00:01:00"));
        QVERIFY(!f.frm.tmrTests->isActive() && !f.frm.tmrSpentTestGroup->isActive());
    }

    // The general time limit is on, but neither the group nor the test kind is chosen. That has to
    // mean no limit, and not a countdown that starts from zero and ends the attempt at once.
    void noCountdownWithoutAKind()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {QStringLiteral("*R1"), W1});
        QVERIFY(f.begin(f.addGroup({bank}, {{on("time_limit"), 1}, {on("test_group_time_limit"), 0}, {on("test_time_limit"), 0}})));
        QCOMPARE(f.frm.session().timeMode, TimeMode::None);
        QVERIFY(!f.frm.tmrTests->isActive());
        QVERIFY(f.frm.spnlTestTime->text().isEmpty());
        QVERIFY(f.frm.spnlTestGroupTime->text().isEmpty());
    }

    // ---- data written by other tools ----------------------------------------------------

    void brokenTestsStayAnswerable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("rowsShown");
        QTest::addColumn<bool>("tick"); // tick the first row before answering
        QTest::addColumn<int>("recordedCorrect");
        // The window has ten answer rows, so the last two of twelve answers are not shown. The
        // right one must be among the ten even after shuffling, or the test could not be answered
        // correctly.
        QTest::newRow("twelve answers") << 1 << 12 << 10 << true << 1;
        QTest::newRow("single choice with one answer") << 1 << 1 << 1 << true << 1;
        QTest::newRow("choice without answers") << 2 << 0 << 0 << false << 0;
        QTest::newRow("unknown type") << 9 << 2 << 2 << false << 0;
        // A type of -1 stands for NULL: the test is added as a single choice and its columns are
        // cleared afterwards.
        QTest::newRow("type NULL") << -1 << 2 << 2 << false << 0;
    }
    void brokenTestsStayAnswerable()
    {
        QFETCH(int, type);
        QFETCH(int, answers);
        QFETCH(int, rowsShown);
        QFETCH(bool, tick);
        QFETCH(int, recordedCorrect);
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        QStringList texts;
        for (int i = 0; i < answers; ++i)
            texts << (i == 0 ? QStringLiteral("*R1") : QStringLiteral("W%1").arg(i));
        const int test = f.db.addChoiceTest(bank, type < 0 ? 1 : type, QStringLiteral("Q"), texts, 2);
        // The points and the name are cleared along with the type, so recording the answer has to
        // cope with all three being NULL.
        if (type < 0)
            f.db.builder().exec(QStringLiteral("UPDATE tests SET test_type=NULL, test_point=NULL, test_name=NULL WHERE ID=?"), {test});
        QVERIFY(f.begin(f.addGroup({bank}, {{on("shuffle_answers"), 1}})));
        QCOMPARE(f.shownRows(), rowsShown);
        if (tick) {
            for (int i = 0; i < rowsShown; ++i)
                if (f.answerText(i) == R1)
                    f.frm.row(i).rbAns->click();
        }
        // In the last three cases Answer is pressed with nothing chosen and must still store a
        // wrong answer. Refusing it, as nothingChosenKeepsTheTest expects of a sound test, would
        // leave the student stuck on a question that cannot be answered.
        f.answer();
        QCOMPARE(f.db.count(QStringLiteral("results_tests")), 1);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT result_correct FROM results_tests")).toInt(), recordedCorrect);
        QCOMPARE(f.attemptValue("result_test_finished").toInt(), 1);
    }

    // The result row holds at most 255 points, so 300 is cut to 255 there instead of failing the
    // write. The totals of the attempt are kept apart from that column and still count the full
    // 300.
    void pointsAboveTheColumnStillRecord()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {QStringLiteral("*R1"), W1}, 300);
        QVERIFY(f.begin(f.addGroup({bank})));
        f.frm.row(0).rbAns->click();
        f.answer();
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT result_point FROM results_tests")).toInt(), 255);
        QCOMPARE(f.attemptValue("result_earned_points").toInt(), 300);
        QCOMPARE(f.attemptValue("result_max_points").toInt(), 300);
    }

    // The tests are drawn when the attempt begins, so one can vanish from the database before its
    // turn comes. Moving on from A has to skip the missing B and show C, without an error or an
    // empty question.
    void testDeletedSinceTheDrawIsPassedOver()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("A"), {QStringLiteral("*R1"), W1});
        const int b = f.db.addChoiceTest(bank, 1, QStringLiteral("B"), {QStringLiteral("*R1"), W1});
        f.db.addChoiceTest(bank, 1, QStringLiteral("C"), {QStringLiteral("*R1"), W1});
        QVERIFY(f.begin(f.addGroup({bank})));
        f.db.builder().exec(QStringLiteral("DELETE FROM tests WHERE ID=?"), {b});
        f.frm.row(0).rbAns->click();
        f.answer();
        QCOMPARE(f.question(), QStringLiteral("C"));
    }

    void busyDatabaseWaitsAndStores()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {QStringLiteral("*R1"), W1});
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q2"), {QStringLiteral("*R1"), W1});
        QVERIFY(f.begin(f.addGroup({bank})));

        // Another station holds the write lock for a while.
        std::promise<void> locked;
        std::thread other([path = f.db.filePath(), &locked] {
            {
                QString error;
                Database::Open(QStringLiteral("other"), path, &error);
                QSqlDatabase db = QSqlDatabase::database(QStringLiteral("other"));
                QSqlQuery q(db);
                q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
                q.exec(QStringLiteral("INSERT INTO student_groups (group_name) VALUES ('other station')"));
                // Signalled only after the exclusive transaction has begun and written, so the
                // answer below is certain to meet a locked database and not to slip in ahead of
                // it.
                locked.set_value();
                QThread::msleep(800);
                q.exec(QStringLiteral("COMMIT"));
            }
            Database::Close(QStringLiteral("other"));
        });
        locked.get_future().wait();
        f.frm.row(0).rbAns->click();
        // The lock is held for about 800 milliseconds, so this write has to wait for it and not
        // fail at the first refusal.
        f.answer();
        // The join comes before the first check because QCOMPARE leaves the function on failure,
        // and destroying a thread that has not been joined ends the program.
        other.join();
        QCOMPARE(f.db.count(QStringLiteral("results_tests")), 1);
        QCOMPARE(f.db.count(QStringLiteral("student_groups"), QStringLiteral("group_name='other station'")), 1);
        QCOMPARE(f.question(), QStringLiteral("Q2"));
    }

    void databaseErrorKeepsTheAnswer()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {QStringLiteral("*R1"), W1}, 3);
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q2"), {QStringLiteral("*R1"), W1});
        QVERIFY(f.begin(f.addGroup({bank}, {{on("notify_correct_answer"), 1}})));
        // With the table renamed, storing the answer fails while the rest of the database goes on
        // working.
        f.db.builder().exec(QStringLiteral("ALTER TABLE results_tests RENAME TO results_tests_away"));
        f.frm.row(0).rbAns->click();
        // The expected log message must be announced before it is written, and the test fails if
        // it never comes.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("results_tests"))); // logged
        f.answer(2); // the feedback, then the error report
        QCOMPARE(f.hook.requests().last().kind, MessageKind::Error);
        QCOMPARE(f.hook.texts().last(), DatabaseErrorText()); // not the engine's words
        QCOMPARE(f.question(), QStringLiteral("Q"));
        QVERIFY(f.frm.row(0).rbAns->isChecked());
        // The totals may only grow once the row is stored. If they grew before, the second try
        // below would count the same answer twice.
        QCOMPARE(f.frm.session().correctCount, 0);
        QVERIFY(f.frm.tmrSpentTest->isActive());
        QVERIFY(f.frm.session().running);
        QCOMPARE(f.attemptValue("result_test_finished").toInt(), 0);

        f.db.builder().exec(QStringLiteral("ALTER TABLE results_tests_away RENAME TO results_tests"));
        // The student's tick is still in place, so pressing Answer again is enough. The feedback
        // appears once more, and the test then counts once, with its 3 points.
        f.answer(1);
        QCOMPARE(f.db.count(QStringLiteral("results_tests")), 1);
        QCOMPARE(f.frm.session().correctCount, 1);
        QCOMPARE(f.frm.session().earnedPoints, 3);
        QCOMPARE(f.question(), QStringLiteral("Q2"));
    }

    // Here the answer itself is stored and only the closing update fails. The student is told
    // about the error but still gets the result window, and is not left in a test window with
    // nothing more to answer.
    void databaseErrorAtTheEndStillShowsTheResult()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("Q"), {QStringLiteral("*R1"), W1});
        QVERIFY(f.begin(f.addGroup({bank})));
        // The attempt row cannot take its end values.
        f.db.refuseWrites(QStringLiteral("update"), QStringLiteral("results_students"), QStringLiteral("refused"));
        f.frm.row(0).rbAns->click();
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("refused")));
        f.answer(1);
        QCOMPARE(f.hook.requests().last().kind, MessageKind::Error);
        QCOMPARE(f.hook.texts().last(), DatabaseErrorText()); // not the engine's words
        QVERIFY(f.result.isVisible());
        QVERIFY(!f.frm.isVisible());
        // The attempt row stays as it was at the start. Having no finish time, it differs from an
        // attempt the student stopped, which has one.
        QCOMPARE(f.attemptValue("result_test_finished").toInt(), 0);
        QVERIFY(f.attemptValue("result_finish_time").isNull());
        QCOMPARE(f.db.count(QStringLiteral("results_tests")), 1);
    }
};

// The .moc include after this line is needed because the class with Q_OBJECT is declared in a
// source file and not in a header; without it the generated meta-object code would be missing at
// link time.
QUORINTH_TEST_MAIN(TestAttemptTesting)
#include "test_attempt_testing.moc"
