// The whole station on the offscreen platform: start, wizard, list mode and typed mode,
// every test answered, the result window, "Choose new test", a second student, and the rows
// the attempts leave in the database.

#include "AnswerJournal.h"
#include "AnswerOutbox.h"
#include "AttemptController.h"
#include "StationConnection.h"
#include "StationSettings.h"
#include "StationWindows.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "ui/uAbout.h"
#include "uAdminLogin.h"
#include "uStationSettings.h"
#include "uDM.h"
#include "uPrepare.h"
#include "uResult.h"
#include "uTester.h"
#include "ui/MessageDialogs.h"
#include "ui/WheelAsArrowKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Both the database setup and answerRightly() use this one text, because the essay is recognised
// by an exact match with the question on screen.
const QString Essay = QStringLiteral("Describe a circle.");

// Answers the test on screen rightly (the essay with a text), as a student would.
void answerRightly(TfrmTester &frm)
{
    // The question is reduced to trimmed plain text, so formatting in the view does not disturb
    // the comparisons below.
    const QString question = frm.rvTestName->toPlainText().trimmed();
    if (question == Essay) {
        frm.rvEssayAnswer->setPlainText(QStringLiteral("It is round; \"quoted\" and 'single'."));
    } else if (question.startsWith(QStringLiteral("Two plus two"))) {
        // Rows count from 0, so this is the second answer, "4". The prefix above fits both "Two
        // plus two?" and "Two plus two, again?", so one branch serves both students.
        frm.row(1).rbAns->click();
    } else if (question.startsWith(QStringLiteral("Which are even"))) {
        frm.row(0).chbAns->setChecked(true);
        frm.row(2).chbAns->setChecked(true);
    } else if (question.startsWith(QStringLiteral("Order"))) {
        const QStringList correct{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
        for (int row = 0; row < 3; ++row) {
            // The number to choose comes from the text a row shows, not from where the row stands:
            // the row with "three" has index 2 in the list and gets 3, wherever it is on screen.
            const int position = int(correct.indexOf(frm.row(row).rvAns->toPlainText().trimmed())) + 1;
            QComboBox *box = frm.row(row).cbOrder;
            // The number is looked up after the popup has been opened, so the lookup also works
            // for a box that fills its list on opening.
            box->showPopup();
            const int index = box->findText(QString::number(position));
            box->hidePopup();
            // A failed check returns from this helper only, before the answer is submitted; the
            // calling case carries on unless it asks QTest::currentTestFailed().
            QVERIFY2(index >= 0, "order number not offered");
            box->setCurrentIndex(index);
        }
    } else {
        QFAIL(qPrintable(QStringLiteral("unexpected question: ") + question));
    }
    frm.tbtnAnswer->click();
}

} // namespace

// The cases operate the station through its own widgets and signals, then check which windows show
// and what the database holds. They share one settings store, so a case that needs a database
// clears the store and points "DB" at its own temporary folder before it makes the station. The
// message hook is also made before the station and therefore outlives it.
class StationWholeTest : public QObject
{
    Q_OBJECT

    template<class T> static T *child(QWidget *w, const char *name) { return w->findChild<T *>(QString::fromLatin1(name)); }

private Q_SLOTS:
    // Installed once on the application object, before the first case; the wheel step in
    // twoStudentsTakeTheirTests() goes through it.
    void initTestCase() { InstallWheelAsArrowKeys(*QCoreApplication::instance()); }

    void twoStudentsTakeTheirTests()
    {
        TempDatabase db(QStringLiteral("fixture"));
        const int bank = db.addBank(QStringLiteral("Numbers"));
        db.addChoiceTest(bank, 1, QStringLiteral("Two plus two?"), {QStringLiteral("3"), QStringLiteral("*4")}, 2);
        db.addChoiceTest(bank, 2, QStringLiteral("Which are even?"),
                         {QStringLiteral("*2"), QStringLiteral("3"), QStringLiteral("*8")}, 3);
        // The texts have to match the list in answerRightly(), which works out the order numbers
        // from them.
        db.addOrderedTest(bank, QStringLiteral("Order from small to large"),
                          {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}, {2, 0, 1}, 4);
        db.addEssayTest(bank, Essay, 5);
        const int smallBank = db.addBank(QStringLiteral("Warm-up"));
        // Begins like the first bank's question on purpose: answerRightly() goes by the prefix,
        // and the right answer is again in the second row.
        db.addChoiceTest(smallBank, 1, QStringLiteral("Two plus two, again?"), {QStringLiteral("3"), QStringLiteral("*4")}, 1);
        ContentBuilder &b = db.builder();
        const int klass = b.addStudentGroup(QStringLiteral("Class 7a"));
        b.addStudent(klass, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("A-1"));
        const int bob = b.addStudent(klass, QStringLiteral("Bob"), QStringLiteral("O'Neil"), QStringLiteral("A-2"));
        const int quiz = b.addTestGroup(QStringLiteral("Quiz"));
        b.linkBank(quiz, bank);
        b.linkStudentGroup(quiz, klass);
        // With fill_students at 0 the wizard asks for a typed name instead of offering a list of
        // students; Quiz keeps the default and gets the list.
        const int practice = b.addTestGroup(QStringLiteral("Practice"), {{QStringLiteral("fill_students"), 0}});
        b.linkBank(practice, smallBank);
        {
            // The inner block ends the QSettings object, which writes its values out, before the
            // station is made. clear() removes what an earlier case stored, such as a default test
            // group.
            QSettings s(QStringLiteral("Corvane"), QStringLiteral("Tester"));
            s.clear();
            s.setValue(QStringLiteral("DB"), db.folder());
        }

        MessageDialogHook hook;
        StationWindows station;
        // Connected before Start(), so an end requested too early would be counted as well.
        QSignalSpy end(&station, &StationWindows::stationEndRequested);
        TfrmPrepare *w = station.frmPrepare;
        station.Start();
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Tester"));
        auto *groups = child<QTableView>(w, "dbgTestGroups");
        // Quiz and Practice. Nothing is selected before Next is clicked, so the wizard goes on
        // with the first row, Quiz, as the stored test_group_ID confirms further down.
        QCOMPARE(groups->model()->rowCount(), 2);

        // First student: list mode.
        child<QPushButton>(w, "btnNext")->click();
        QCOMPARE(w->currentPage(), TfrmPrepare::wpDefinedStudent);
        auto *students = child<QTableView>(w, "dbgStudents");
        QCOMPARE(students->currentIndex().row(), 0);
        // One notch of the wheel moves the selection by one row.
        const QPoint at = students->viewport()->rect().center();
        // An angle delta of -120 is one notch towards the user, since Qt counts in eighths of a
        // degree and a usual notch is 15 degrees. The event goes to the viewport, where a scroll
        // area receives its wheel events.
        QWheelEvent notch(at, students->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(students->viewport(), &notch);
        QCOMPARE(students->currentIndex().row(), 1); // Bob
        // The reply has to be queued before the click, because the question is asked and answered
        // inside click().
        hook.answer(DialogResult::OK); // "Are you ready to begin testing?"
        child<QPushButton>(w, "btnFinish")->click();
        QCOMPARE(hook.texts().last(), QStringLiteral("Are you ready to begin testing?"));
        QVERIFY(w->isHidden());
        QVERIFY(station.frmTester->isVisible());
        // Four is the number of tests in the bank. The limit keeps a testing window that never
        // closes from looping forever, and the tests may come in any order because answerRightly()
        // goes by their text.
        for (int i = 0; i < 4 && station.frmTester->isVisible(); ++i) {
            answerRightly(*station.frmTester);
            // Without this, a failure inside the helper would be followed by more answers and by
            // misleading later failures.
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(!station.frmTester->isVisible());
        QVERIFY(station.frmResult->isVisible());
        QCOMPARE(station.frmResult->lblCorrect->text(), QStringLiteral("Correct answers: 3 from 4"));
        // The tests are worth 2 + 3 + 4 + 5 = 14. The essay's 5 count towards the maximum but are
        // not earned here, which leaves 9 points and 3 correct answers from 4.
        QCOMPARE(station.frmResult->lblPoints->text(), QStringLiteral("Points earned: 9 from 14"));
        QCOMPARE(station.frmResult->lblStudent->text(), QStringLiteral("Student: Bob O'Neil"));

        // "Choose new test": the wizard again, on its first page, with the list reloaded.
        b.addTestGroup(QStringLiteral("Added during the attempt"));
        station.frmResult->btnChooseTest->click();
        QVERIFY(station.frmResult->isHidden());
        QVERIFY(w->isVisible());
        QCOMPARE(w->currentPage(), TfrmPrepare::wpChoose);
        QCOMPARE(groups->model()->rowCount(), 3);

        // Second student: typed mode, with quotes and SQL characters in the name.
        groups->setCurrentIndex(groups->model()->index(1, 1));
        child<QPushButton>(w, "btnNext")->click();
        QCOMPARE(w->currentPage(), TfrmPrepare::wpEnterStudent);
        // Pasted into an SQL literal, this name would close it and begin a DELETE. The two rows
        // counted below and the unchanged name show that it is stored as plain text.
        const QString first = QStringLiteral("Zoë'); DELETE FROM results_students; --");
        child<QLineEdit>(w, "edtNewFirstName")->setText(first);
        // The trailing space is part of the check: the stored last name must still have it.
        child<QLineEdit>(w, "edtNewLastName")->setText(QStringLiteral("\"Smith\" "));
        child<QLineEdit>(w, "edtNewGroup")->setText(QStringLiteral("7%b"));
        hook.answer(DialogResult::OK);
        child<QPushButton>(w, "btnFinish")->click();
        QVERIFY(station.frmTester->isVisible());
        // One call is enough, since Practice draws on a bank with a single test.
        answerRightly(*station.frmTester);
        QVERIFY(station.frmResult->isVisible());
        QCOMPARE(station.frmResult->lblGroup->text(), QStringLiteral("Group: 7%b"));

        // Closing the result window ends the station.
        QCOMPARE(end.count(), 0);
        station.frmResult->btnClose->click();
        QCOMPARE(end.count(), 1);
        QCOMPARE(hook.requests().size(), 2); // only the two "Are you ready" questions

        // What the two attempts left in the database.
        QCOMPARE(db.count(QStringLiteral("results_students")), 2);
        QSqlQuery q(db.db());
        // Ordered by ID, so Bob's attempt comes first and the typed student's second; the value()
        // indexes below follow this column list.
        QVERIFY(q.exec(QStringLiteral("SELECT ID, test_group_ID, SID, result_first_name, result_last_name, result_student_ID, "
                                      "result_group, result_test_finished, result_correct_tests, result_earned_points, "
                                      "result_max_points, result_tests_count FROM results_students ORDER BY ID")));
        QVERIFY(q.next());
        const int attempt1 = q.value(0).toInt();
        QCOMPARE(q.value(1).toInt(), quiz);
        QCOMPARE(q.value(2).toInt(), bob);
        QCOMPARE(q.value(3).toString(), QStringLiteral("Bob"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("O'Neil"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("A-2"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("Class 7a"));
        QCOMPARE(q.value(7).toInt(), 1);
        QCOMPARE(q.value(8).toInt(), 3);
        QCOMPARE(q.value(9).toInt(), 9);
        QCOMPARE(q.value(10).toInt(), 14);
        QCOMPARE(q.value(11).toInt(), 4);
        QVERIFY(q.next());
        const int attempt2 = q.value(0).toInt();
        QCOMPARE(q.value(1).toInt(), practice);
        // A typed student has no record among the students, so -1 stands in place of an ID.
        QCOMPARE(q.value(2).toInt(), -1);
        QCOMPARE(q.value(3).toString(), first);
        QCOMPARE(q.value(4).toString(), QStringLiteral("\"Smith\" "));
        // QString() compares equal to an empty text, so this passes for NULL and for '' alike.
        QCOMPARE(q.value(5).toString(), QString());
        QCOMPARE(q.value(6).toString(), QStringLiteral("7%b"));
        QCOMPARE(q.value(7).toInt(), 1);
        QCOMPARE(q.value(8).toInt(), 1);

        // Bob's four answers are split: three rows here and the essay in results_essay. No_ID
        // holds the attempt's ID from results_students.
        QCOMPARE(db.count(QStringLiteral("results_tests"), QStringLiteral("No_ID=%1").arg(attempt1)), 3);
        QCOMPARE(db.count(QStringLiteral("results_tests"), QStringLiteral("No_ID=%1 AND result_correct=1").arg(attempt1)), 3);
        QCOMPARE(db.count(QStringLiteral("results_tests"), QStringLiteral("No_ID=%1").arg(attempt2)), 1);
        QCOMPARE(db.count(QStringLiteral("results_essay"), QStringLiteral("No_ID=%1").arg(attempt1)), 1);
        QCOMPARE(db.count(QStringLiteral("results_essay"), QStringLiteral("No_ID=%1").arg(attempt2)), 0);
        const QString essay = db.scalar(QStringLiteral("SELECT result_essay_answer FROM results_essay WHERE No_ID=?"),
                                        {attempt1}).toString();
        // Compared through RichFieldPlainText(), so that any formatting stored around the text
        // does not matter; the quotes must come back unchanged.
        QVERIFY2(RichText::RichFieldPlainText(essay).contains(QStringLiteral("It is round; \"quoted\" and 'single'.")),
                 qPrintable(essay));
    }

    // The start makes the wizard alone; the testing and result windows wait for the first
    // attempt, the settings windows for their command.
    void theStartMakesOnlyTheWizard()
    {
        TempDatabase db(QStringLiteral("fixture"));
        db.builder().addTestGroup(QStringLiteral("Quiz"));
        {
            QSettings s(QStringLiteral("Corvane"), QStringLiteral("Tester"));
            s.clear();
            s.setValue(QStringLiteral("DB"), db.folder());
        }
        MessageDialogHook hook;
        // Windows, not the menus of the wizard's menu bar.
        const auto windows = [] {
            int n = 0;
            // topLevelWidgets() includes hidden widgets, so a window that was made but not yet
            // shown would be counted too.
            for (QWidget *w : QApplication::topLevelWidgets())
                n += !qobject_cast<QMenu *>(w);
            return n;
        };
        // Only the difference is checked later, so top-level widgets that already exist do not
        // count.
        const int before = windows();
        StationWindows station;
        station.Start();
        QVERIFY(station.frmPrepare->isVisible());
        QCOMPARE(station.dm->adsTestGroups.size(), 1);
        QCOMPARE(windows() - before, 1);
        // made() asks without creating. Reaching through frmTester-> would itself make the window
        // and spoil the check.
        QVERIFY(!station.frmTester.made() && !station.frmResult.made() && !station.frmAbout.made());
        QVERIFY(!station.frmAdminLogin.made() && !station.frmSettings.made());
        // Another copy started: the wizard comes forward, nothing else is made for it.
        station.BringRunningWindowToFront();
        QVERIFY(!station.frmTester.made() && !station.frmAdminLogin.made());
        QVERIFY(hook.requests().isEmpty());
    }

    // A station that died with answers in its journal: started again, it sends them before the
    // wizard offers anything and says so in the wizard's status bar.
    void aJournalLeftByAnEarlierRunIsSentFirst()
    {
        TempDatabase db(QStringLiteral("fixture"));
        QVERIFY(db.addAdditions());
        const int bank = db.addBank(QStringLiteral("Numbers"));
        db.addChoiceTest(bank, 1, QStringLiteral("Two plus two?"), {QStringLiteral("3"), QStringLiteral("*4")});
        // Only one of the two tests gets answered, so the attempt breaks off unfinished.
        db.addChoiceTest(bank, 1, QStringLiteral("Three plus three?"), {QStringLiteral("*6"), QStringLiteral("7")});
        const int quiz = db.builder().addTestGroup(QStringLiteral("Quiz"), {{QStringLiteral("show_all_tests"), 1}});
        db.builder().linkBank(quiz, bank);
        QSqlQuery q(db.db());
        q.exec(QStringLiteral("select * from test_groups where ID=%1").arg(quiz));
        QVERIFY(q.next());
        const TestGroupRow group = TestGroupRow::FromRecord(q.record());
        // Ends the select, so it does not stay open while the attempt uses the same connection.
        q.finish();
        {
            // The earlier run: its first answer kept while the database was out of reach.
            AnswerJournal journal;
            QString error;
            // Opened at the default path, where the station will look for it. The surrounding
            // block destroys the attempt, the outbox and then the journal before the station is
            // made.
            QVERIFY2(journal.Open(AnswerJournal::DefaultPath(), &error), qPrintable(error));
            bool cut = false;
            // cut is captured by reference: once it is true, the outbox and the attempt both get
            // an invalid connection, as if the database had gone.
            const auto connection = [&] { return cut ? QSqlDatabase() : db.db(); };
            AnswerOutbox outbox(&journal, connection, [&] { return db.folder(); });
            AttemptController attempt(connection);
            attempt.setOutbox(&outbox);
            QVERIFY2(attempt.Draw(group, {-1, QStringLiteral("T-1"), QStringLiteral("Typed"), QStringLiteral("Tom"),
                                          QStringLiteral("Guests")},
                                  0, &error),
                     qPrintable(error));
            attempt.PrepareClocks();
            QVERIFY2(attempt.Start(&error), qPrintable(error));
            // Only now, because drawing and starting the attempt still need the database; showing
            // a test and recording an answer must work without it.
            cut = true;
            QCOMPARE(attempt.ShowNext(&error), AttemptController::Next::Shown);
            // Record() succeeds although the database is gone, and the answer goes to the journal.
            // Whether it is right does not matter, as only its arrival is counted.
            QVERIFY(attempt.Record(attempt.CheckAnswer({QStringLiteral("1"), QStringLiteral("0")}), QString(), &error));
            QCOMPARE(journal.PendingCount(), 1);
        }
        // Nothing has reached the table yet, so the one row found after Start() can only be the
        // station's doing.
        QCOMPARE(db.count(QStringLiteral("results_tests")), 0);
        {
            QSettings s(QStringLiteral("Corvane"), QStringLiteral("Tester"));
            s.clear();
            s.setValue(QStringLiteral("DB"), db.folder());
        }
        MessageDialogHook hook;
        StationWindows station;
        station.Start();
        QCOMPARE(db.count(QStringLiteral("results_tests")), 1);
        QCOMPARE(station.frmPrepare->statusBar()->currentMessage(),
                 QStringLiteral("1 answer kept on this computer was sent to the database."));
        // The journal's answer is no longer waiting, so it would not be sent a second time.
        QCOMPARE(station.outbox()->pending(), 0);
        QVERIFY(hook.requests().isEmpty());
    }

    void aboutFromTheWizardAndTheTestingWindow()
    {
        StationWindows station;
        // Needs neither a database nor Start(). The call returns while the window is open, which
        // lets the case check it and close it.
        station.frmPrepare->mnuAboutClick();
        QVERIFY(station.frmAbout->isVisible());
        QVERIFY(station.frmAbout->isModal());
        station.frmAbout->accept();
        // The second way in, through the testing window's signal. The first window was accepted
        // before this, so the visibility check below proves a new opening.
        Q_EMIT station.frmTester->aboutRequested();
        QVERIFY(station.frmAbout->isVisible());
        station.frmAbout->accept();
    }

    void settingsChangeTakesEffectAtOnce()
    {
        // The two databases hold one and two test groups, so the size of adsTestGroups tells which
        // of them is open.
        TempDatabase first(QStringLiteral("fixture1"));
        first.builder().addTestGroup(QStringLiteral("Only in the first"));
        TempDatabase second(QStringLiteral("fixture2"));
        second.builder().addTestGroup(QStringLiteral("In the second"));
        second.builder().addTestGroup(QStringLiteral("Default"), {{QStringLiteral("fill_students"), 0}});
        {
            QSettings s(QStringLiteral("Corvane"), QStringLiteral("Tester"));
            s.clear();
            s.setValue(QStringLiteral("DB"), first.folder());
        }
        MessageDialogHook hook;
        StationWindows station;
        QSignalSpy end(&station, &StationWindows::stationEndRequested);
        station.Start();
        QCOMPARE(station.dm->adsTestGroups.size(), 1);

        station.frmPrepare->findChild<QAction *>(QStringLiteral("mnuProgramSettings"))->trigger();
        QVERIFY(station.frmAdminLogin->isVisible());
        child<QLineEdit>(station.frmAdminLogin, "edtPassword")->setText(QStringLiteral("907"));
        child<QPushButton>(station.frmAdminLogin, "btnOK")->click();
        QVERIFY(station.frmSettings->isVisible());
        child<QLineEdit>(station.frmSettings, "edtLocation")->setText(second.folder());
        child<QCheckBox>(station.frmSettings, "chbDefaultTestGroup")->click();
        child<QLineEdit>(station.frmSettings, "edtDefaultTestGroup")->setText(QStringLiteral("Default"));
        child<QPushButton>(station.frmSettings, "btnOK")->click();
        QVERIFY(!station.frmSettings->isVisible());
        // The wizard's start ran again: new database, default test group in typed mode.
        QCOMPARE(station.dm->adsTestGroups.size(), 2);
        // This page is reached without clicking Next: the default group is chosen by its name, and
        // its fill_students of 0 leads to typed mode.
        QCOMPARE(station.frmPrepare->currentPage(), TfrmPrepare::wpEnterStudent);
        QVERIFY(hook.requests().isEmpty());

        // Three wrong passwords end the station.
        station.frmPrepare->mnuProgramSettingsClick();
        for (int i = 0; i < 3; ++i) {
            // Each wrong password brings up a message, the third included, so a reply is queued on
            // every round.
            hook.answer(DialogResult::OK);
            child<QLineEdit>(station.frmAdminLogin, "edtPassword")->setText(QStringLiteral("nope"));
            child<QPushButton>(station.frmAdminLogin, "btnOK")->click();
        }
        // One request after three tries, not one for each wrong password.
        QCOMPARE(end.count(), 1);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below for its slots to be found and linked.
QUORINTH_TEST_MAIN(StationWholeTest)
#include "test_station_whole.moc"
