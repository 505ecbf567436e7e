// The "Exam Monitor" page offscreen on a fixture database: its place in the navigation behind
// the results' view permission, the attempts listed and read again, the commands only for
// those who may edit test groups, "Add Time" with its checks and keys, "End Attempt" behind its
// question, and the page reading only while shown.

#include "AdminDatabase.h"
#include "LoggedInProgram.h"
#include "MonitorFixture.h"
#include "MonitorModel.h"
#include "PermissionFlags.h"
#include "core/AttemptActions.h"
#include "core/SchemaAdditions.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "uAddTime.h"
#include "uExamMonitor.h"
#include "ui/MessageDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

using P = Permissions::Permission;

// Runs the monitor page against two unfinished attempts, Adams and Berg, which init() writes
// straight into the database. A test logs in, builds the page with context() and calls PageShown()
// to fill the model; only then can choose() select an attempt for a command. Results are read from
// the page, from the recorded messages and from the rows in attempt_actions. The navigation test
// goes through the real login and main window instead.
class MonitorWindowsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // One session serves all tests and init() does not reset it, so every test that uses context()
    // logs in first.
    AdminSession session;
    // Permissions denied on top of what the account may do. The check made in context() reads this
    // list at each call, so a change also reaches a page already built.
    QList<P> refused;
    // Attempt ids in the order they were started: 0 is Adams, 1 is Berg.
    QList<int> ids;
    int exam = 0;

    // The page borrows the session and this object through the context, so it must not outlive
    // them; the tests keep their pages as locals.
    AdminPageContext context()
    {
        AdminPageContext c;
        c.session = &session;
        c.permit = [this](P p) { return !refused.contains(p); };
        return c;
    }
    // Logs in with an empty password. A failed check leaves only this helper, not the test that
    // called it.
    void logIn(const QString &user)
    {
        QCOMPARE(session.CheckLogin(AdminDatabase::Connection(), user, QString()), AdminSession::LoginResult::Accepted);
    }
    // Counts the logged actions of one kind over all attempts, so 2 can mean one action on each of
    // two attempts.
    int actions(AttemptActions::Kind kind)
    {
        return db->count(QStringLiteral("attempt_actions"), QStringLiteral("action_kind=%1").arg(int(kind)));
    }
    // Adds an attempt to the selection. The model's row is mapped through the filter because the
    // table shows the filtered order, so the attempt has to be listed and not filtered out. Select
    // without Clear keeps earlier choices: two calls choose two attempts.
    static void choose(TfrmExamMonitor &page, int attemptId)
    {
        const MonitorModel *model = page.Model();
        const QModelIndex at = page.Filter()->mapFromSource(model->index(model->RowOf(attemptId), 0));
        page.monitorTable->selectionModel()->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private Q_SLOTS:
    void init()
    {
        db = std::make_unique<TempDatabase>();
        ApplyAdditions(*db);
        QString error;
        QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
        refused.clear();
        ids.clear();
        exam = db->builder().addTestGroup(QStringLiteral("Exam"));
        db->builder().addAccount({QStringLiteral("viewer"), {}, false, flagsWith({P::ViewTestResults}), 1});
        // Differs from the viewer only by EditTestGroups, so a difference in the buttons can come
        // from that permission alone.
        db->builder().addAccount({QStringLiteral("proctor"), {}, false, flagsWith({P::ViewTestResults, P::EditTestGroups}), 1});
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (const QString &name : {QStringLiteral("Adams"), QStringLiteral("Berg")}) {
            RunningAttempt r;
            r.testGroupId = exam;
            r.lastName = name;
            // Five minutes ago.
            r.startedAt = now - 300;
            r.beatAt = now + 3600; // stays fresh however slow the run
            ids << StartAttempt(db->db(), r);
        }
    }
    // The connection is closed first, while the database it is open on still exists.
    void cleanup()
    {
        AdminDatabase::CloseDatabase();
        db.reset();
    }

    void theNavigationOpensItForThoseWhoSeeResults()
    {
        QCOMPARE(AdminSession::PagePermission(AdminSession::Page::ExamMonitor), P::ViewTestResults);
        MessageDialogHook hook;
        db->builder().exec(QStringLiteral("UPDATE users_admin SET user_first_page=1 WHERE user_login_name='admin'"));
        PointSettingsAt(db->folder());
        std::unique_ptr<AdminWindows> w;
        auto *page = LogInAndOpen<TfrmExamMonitor>(w, AdminSession::Page::ExamMonitor, QStringLiteral("admin"));
        QVERIFY(page);
        // The monitor has index 4 in the navigation list and in mnuPages alike; index 3 below is
        // just some other page.
        QCOMPARE(w->frmAdmin->lbNavigation->item(4)->text(), QStringLiteral("Exam Monitor"));
        QCOMPARE(w->frmAdmin->lblTitle->text(), QStringLiteral("Exam Monitor"));
        QCOMPARE(w->frmAdmin->pgPages->currentWidget(), page);
        QCOMPARE(page->monitorTable->objectName(), QStringLiteral("monitorTable"));
        QCOMPARE(page->monitorTable->accessibleName(), QStringLiteral("Exam monitor"));
        QCOMPARE(page->Model()->rowCount(), 2);
        QVERIFY(page->Refreshing());
        // Another page stops the reading; coming back reads at once and starts it again.
        w->frmAdmin->mnuPages[3]->trigger();
        QVERIFY(!page->Refreshing());
        w->frmAdmin->mnuPages[4]->trigger();
        QVERIFY(page->Refreshing());
        w->frmAdmin->ClosePages();
        QVERIFY(!page->Refreshing());
        // Closing the pages does more than stop the reading: the two attempts are dropped from the
        // model as well.
        QCOMPARE(page->Model()->rowCount(), 0);
        QVERIFY(hook.texts().isEmpty());
        w.reset();
    }

    void commandsOnlyForThoseWhoMayEditTestGroups_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("administrator") << QStringLiteral("admin") << true;
        QTest::newRow("may edit test groups") << QStringLiteral("proctor") << true;
        QTest::newRow("may view results only") << QStringLiteral("viewer") << false;
    }
    // All three accounts see both attempts. Only the buttons differ, and even for those with the
    // right they stay disabled until an attempt is chosen.
    void commandsOnlyForThoseWhoMayEditTestGroups()
    {
        QFETCH(QString, user);
        QFETCH(bool, enabled);
        logIn(user);
        TfrmExamMonitor page(context());
        page.PageShown();
        QCOMPARE(page.Model()->rowCount(), 2);
        QVERIFY(!page.btnAddTime->isEnabled() && !page.btnEndAttempt->isEnabled()); // nothing chosen
        choose(page, ids.at(0));
        QCOMPARE(page.btnAddTime->isEnabled(), enabled);
        QCOMPARE(page.btnEndAttempt->isEnabled(), enabled);
        QCOMPARE(page.btnAddTime->text(), QStringLiteral("Add Time..."));
        QCOMPARE(page.btnEndAttempt->text(), QStringLiteral("End Attempt..."));
    }

    void addTimeAsksForAReasonAndLogsEachChosenAttempt()
    {
        MessageDialogHook hook;
        logIn(QStringLiteral("proctor"));
        TfrmExamMonitor page(context());
        page.show();
        page.PageShown();
        choose(page, ids.at(0));
        choose(page, ids.at(1));
        // Compared as a list, so the order of the attempts counts as well as which are chosen.
        QCOMPARE(page.ChosenAttempts(), ids);
        page.btnAddTime->click();
        // The dialog belongs to the page and is used again: the same pointer serves the second
        // opening below.
        TfrmAddTime *dialog = page.frmAddTime;
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add Time"));
        QCOMPARE(dialog->spnMinutes->accessibleName(), QStringLiteral("Minutes"));
        QCOMPARE(dialog->spnMinutes->value(), 10);
        QCOMPARE(dialog->spnMinutes->minimum(), 1);
        QCOMPARE(dialog->spnMinutes->maximum(), 600);
        QCOMPARE(dialog->edtReason->accessibleName(), QStringLiteral("Reason"));

        // OK without a reason: refused, said, the dialog stays.
        hook.answer(DialogResult::OK);
        dialog->btnOK->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Please enter the reason for adding time.")});
        QCOMPARE(actions(AttemptActions::Kind::AddTime), 0);

        // Enter in the reason field is OK.
        dialog->spnMinutes->setValue(25);
        dialog->edtReason->setText(QStringLiteral("power cut"));
        QTest::keyClick(dialog->edtReason, Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
        // One row for each of the two chosen attempts, and the next check finds the same minutes,
        // account and reason in both.
        QCOMPARE(actions(AttemptActions::Kind::AddTime), 2);
        QCOMPARE(db->count(QStringLiteral("attempt_actions"),
                           QStringLiteral("action_minutes=25 and action_account='proctor' and action_reason='power cut'")),
                 2);
        // The one request is the earlier refusal.
        QCOMPARE(hook.requests().size(), 1); // nothing more to tell

        // Escape cancels: nothing more is logged.
        page.btnAddTime->click();
        QVERIFY(dialog->isVisible());
        // The reason from the last time is not carried over into a new opening.
        QCOMPARE(dialog->edtReason->text(), QString());
        dialog->edtReason->setText(QStringLiteral("again"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(actions(AttemptActions::Kind::AddTime), 2);
    }

    void addTimeTellsOfAnAttemptFinishedMeanwhile()
    {
        MessageDialogHook hook;
        logIn(QStringLiteral("admin"));
        TfrmExamMonitor page(context());
        page.show();
        page.PageShown();
        choose(page, ids.at(1));
        page.btnAddTime->click();
        // Finishes the attempt in the database while the dialog is open. The page still lists it
        // as running, so the change can only be noticed when OK is carried out.
        db->builder().exec(QStringLiteral("update results_students set result_finish_time='10:00:00.000' where ID=?"),
                           {ids.at(1)});
        page.frmAddTime->edtReason->setText(QStringLiteral("late start"));
        hook.answer(DialogResult::OK);
        page.frmAddTime->btnOK->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Berg Ada: the attempt has ended meanwhile; nothing was changed.")});
        QCOMPARE(actions(AttemptActions::Kind::AddTime), 0);
        // Two attempts were listed, and Adams remains.
        QCOMPARE(page.Model()->rowCount(), 1); // read again: it has gone
    }

    // The same choice is used twice: No must leave it untouched and log nothing, and Yes then logs
    // one action.
    void endAsksFirst()
    {
        MessageDialogHook hook;
        logIn(QStringLiteral("admin"));
        TfrmExamMonitor page(context());
        page.PageShown();
        choose(page, ids.at(0));
        hook.answer(DialogResult::No);
        page.btnEndAttempt->click();
        QCOMPARE(hook.requests().at(0).kind, MessageKind::Confirmation);
        QCOMPARE(hook.requests().at(0).text, QStringLiteral("End the attempt of Adams Ada?"));
        QCOMPARE(actions(AttemptActions::Kind::End), 0);
        hook.answer(DialogResult::Yes);
        page.btnEndAttempt->click();
        QCOMPARE(actions(AttemptActions::Kind::End), 1);
        // One question per click and no further message after the end was logged.
        QCOMPARE(hook.requests().size(), 2);
        // Unlike a finished attempt, one ended from here keeps its row and shows the new state.
        const int row = page.Model()->RowOf(ids.at(0));
        QCOMPARE(page.Model()->index(row, MonitorModel::StateColumn).data().toString(),
                 QStringLiteral("ended by the monitor"));
    }

    // The administrator's account has the right, so only the context's check can refuse. A click
    // on a disabled button does nothing, so the test holds whether the page disables the commands
    // or turns them down when called.
    void aRefusedCommandDoesNothing()
    {
        logIn(QStringLiteral("admin"));
        refused = {P::EditTestGroups};
        TfrmExamMonitor page(context());
        page.PageShown();
        choose(page, ids.at(0));
        page.btnEndAttempt->click();
        page.btnAddTime->click();
        QVERIFY(!page.frmAddTime->isVisible());
        // Counts every kind of action, so neither command may have left a row.
        QCOMPARE(db->count(QStringLiteral("attempt_actions")), 0);
    }

    void withoutTheAdditionsItSaysWhyAndListsNothing()
    {
        MessageDialogHook hook;
        // A second database beside the one from init(). It is a local and is destroyed before
        // cleanup() runs, which is why the test closes the connection itself at its end.
        TempDatabase bare(QStringLiteral("bare"));
        AdminDatabase::CloseDatabase();
        QString error;
        QVERIFY2(AdminDatabase::OpenDatabase(bare.folder(), &error), qPrintable(error));
        // Opening a file adds them: taken back to the first addition there, as a server the
        // program may not change stays (on a server they are not added at all).
        QString why;
        if (SchemaAdditions::Available(bare.db(), &why)) {
            bare.builder().exec(QStringLiteral("drop table attempt_actions"));
            bare.builder().exec(QStringLiteral("drop table student_extra_time"));
            bare.builder().exec(QStringLiteral("update schema_additions set additions_version=1"));
        }
        // Confirms the starting point: without this, a page that lists nothing might have another
        // cause.
        QVERIFY(!SchemaAdditions::Available(bare.db(), &why));
        // Only now, because the login is checked over the connection that is open at the time.
        logIn(QStringLiteral("admin"));
        TfrmExamMonitor page(context());
        page.PageShown();
        QCOMPARE(page.Model()->rowCount(), 0);
        QVERIFY(page.lblMonitorStatus->text().startsWith(QStringLiteral("The exam monitor is off: ")));
        QVERIFY(!page.btnAddTime->isEnabled() && !page.btnEndAttempt->isEnabled());
        QVERIFY(hook.texts().isEmpty()); // said on the page, not in a dialog every few seconds
        AdminDatabase::CloseDatabase(); // before its database goes
    }

    void filterChoicesFollowTheAttempts()
    {
        logIn(QStringLiteral("admin"));
        TfrmExamMonitor page(context());
        page.PageShown();
        // Both attempts belong to the same test group and student group, so each box has just one
        // entry besides (All).
        QCOMPARE(page.cbTestGroup->count(), 2); // (All), Exam
        QCOMPARE(page.cbStudentGroup->count(), 2); // (All), 7A
        RunningAttempt other;
        other.testGroupId = db->builder().addTestGroup(QStringLiteral("Quiz"));
        other.testGroupName = QStringLiteral("Quiz");
        other.group = QStringLiteral("8B");
        other.startedAt = QDateTime::currentSecsSinceEpoch() - 60;
        // One minute ago plus an hour, so the beat lies 59 minutes ahead and stays fresh.
        other.beatAt = other.startedAt + 3600;
        const int id = StartAttempt(db->db(), other);
        // Reads at once, so the test need not wait for the page's own next reading.
        page.Refresh();
        QCOMPARE(page.Model()->rowCount(), 3);
        page.cbTestGroup->setCurrentIndex(page.cbTestGroup->findText(QStringLiteral("Quiz")));
        // The filter narrows what the table shows, while the model keeps all 3 attempts.
        QCOMPARE(page.Filter()->rowCount(), 1);
        QCOMPARE(page.Filter()->index(0, 0).data(MonitorModel::IdRole).toInt(), id);
        // Back to (All), so that the student group is tested alone: 7A leaves Adams and Berg.
        page.cbTestGroup->setCurrentIndex(0);
        page.cbStudentGroup->setCurrentIndex(page.cbStudentGroup->findText(QStringLiteral("7A")));
        QCOMPARE(page.Filter()->rowCount(), 2);

        // A student typed in without a group: "(none)" shows him alone.
        db->builder().exec(QStringLiteral("update results_students set result_group=NULL where ID=?"), {id});
        // The choice (none) is looked up only after this reading, the first to meet an attempt
        // without a group.
        page.Refresh();
        page.cbStudentGroup->setCurrentIndex(page.cbStudentGroup->findText(QStringLiteral("(none)")));
        QCOMPARE(page.Filter()->rowCount(), 1);
        QCOMPARE(page.Filter()->index(0, 0).data(MonitorModel::IdRole).toInt(), id);
        page.cbStudentGroup->setCurrentIndex(0);
        // With both boxes at (All), the attempt without a group is listed among the others.
        QCOMPARE(page.Filter()->rowCount(), 3);
    }
};

QUORINTH_TEST_MAIN(MonitorWindowsTest)
#include "test_admin_monitor_windows.moc"
