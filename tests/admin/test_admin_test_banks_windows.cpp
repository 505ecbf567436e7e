// The Test Banks window, the bank dialog and the Move To dialog, offscreen on fixture databases:
// adding and editing with the name check, deleting with its question and the positions closing
// up, moving with the enabling at the ends, Select and the closing signals, refused permissions,
// and moving a test to another bank.

#include "LoggedInProgram.h"
#include "PermissionFlags.h"
#include "AdminDatabase.h"
#include "AdminWindows.h"
#include "AuthoringListModels.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "uAddTestBank.h"
#include "uMoveToTestBank.h"
#include "uTestBanks.h"
#include "ui/MessageDialogs.h"
#include "ui/RecordGrid.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using P = Permissions::Permission;

namespace {
const QString EnterName = QStringLiteral("Please enter Test Bank name.");

// Filled by position in the tests, so the order of the fields matters: {true, false, true, true,
// true} is the first of several banks, where only Move Up is off.
struct Enabling {
    bool select, moveUp, moveDown, edit, remove;
};
} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one, so
// every test starts on its own database. The functions above the slots section are helpers and are
// not run as tests.
class TestBanksWindowsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;

    // Names by position, as stored.
    QStringList bankNames()
    {
        QStringList names;
        // The count is the upper limit for the positions, so comparing the result also checks that
        // numbering runs from 1 without gaps. With A at 1 and C at 3 the count is 2, position 3 is
        // never asked for, and C would be missing from the list.
        const int n = db->count(QStringLiteral("test_banks"));
        for (int position = 1; position <= n; ++position)
            names << db->scalar(QStringLiteral("select test_bank_name from test_banks where order_no=?"), {position})
                         .toString();
        return names;
    }
    // Reads the rows the window holds, not the database. Comparing this with bankNames() shows
    // whether the grid followed a change that was written.
    QStringList gridNames(TfrmTestBanks &window)
    {
        QStringList names;
        for (const AuthoringQueries::Bank &bank : window.Model()->rows())
            names << bank.name;
        return names;
    }
    // Checks each tool button together with its menu action, since both must offer the same
    // command. Add is not in the list because it does not depend on a highlighted bank; its test
    // checks it separately.
    void checkEnabling(TfrmTestBanks &w, const Enabling &e)
    {
        const QList<std::tuple<QToolButton *, QAction *, bool>> pairs{
            {w.tbtnSelectTestBank, w.mnuSelect, e.select}, {w.tbtnMoveUp, w.mnuMoveUp, e.moveUp},
            {w.tbtnMoveDown, w.mnuMoveDown, e.moveDown},   {w.tbtnEditTestBank, w.mnuEdit, e.edit},
            {w.tbtnDeleteTestBank, w.mnuDelete, e.remove}};
        for (const auto &[button, action, enabled] : pairs) {
            // A failed check returns from this helper only. The calling test is marked as failed
            // but goes on with its next line.
            QVERIFY2(button->isEnabled() == enabled, qPrintable(button->objectName()));
            QVERIFY2(action->isEnabled() == enabled, qPrintable(action->objectName()));
        }
    }
    int testPosition(int testId)
    {
        return db->scalar(QStringLiteral("select order_no from tests where ID=?"), {testId}).toInt();
    }
    // The bank of a test is kept in No_ID of its row, so a move shows as a changed value here.
    int testBank(int testId)
    {
        return db->scalar(QStringLiteral("select No_ID from tests where ID=?"), {testId}).toInt();
    }

private Q_SLOTS:
    void init()
    {
        db = std::make_unique<TempDatabase>();
        QString error;
        // The windows under test work on the database opened here, while the helpers read through
        // the fixture. Both look at the same folder, so a check sees what a window has written.
        QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
    }
    void cleanup()
    {
        // Close before the reset: the fixture that owns the database must outlive the connection
        // to it.
        AdminDatabase::CloseDatabase();
        db.reset();
    }

    void addAndEditThroughTheDialog()
    {
        MessageDialogHook hook;
        // Built without a permission callback, in which case the commands are not refused. The
        // test on refused commands passes a real one.
        TfrmTestBanks window({});
        QSignalSpy closedAfterChanges(&window, &TfrmTestBanks::closedAfterChanges);
        window.ShowFor(0);
        QCOMPARE(window.windowTitle(), QStringLiteral("Test Banks"));
        QVERIFY(window.tbtnAddTestBank->isEnabled() && window.mnuAdd->isEnabled());
        // With no banks there is no row to act on, so all five commands are off and only Add
        // remains.
        checkEnabling(window, {false, false, false, false, false});

        window.tbtnAddTestBank->click();
        // The window keeps one dialog for both adding and editing, which is why this pointer is
        // used again for the edit steps below.
        TfrmAddTestBank *dialog = window.frmAddTestBank;
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add Test Bank"));
        QCOMPARE(dialog->focusWidget(), dialog->edtTestBankName);

        // A name of blanks only is refused; the dialog keeps what was typed.
        dialog->edtTestBankName->setText(QStringLiteral("   "));
        dialog->edtTestBankAuthor->setText(QStringLiteral("Ann"));
        dialog->memTestBankDescription->setPlainText(QStringLiteral("Basics"));
        // The answer has to be queued before the click, because the message comes up while click()
        // is still running.
        hook.answer(DialogResult::OK);
        dialog->btnOk->click();
        QCOMPARE(hook.texts(), QStringList{EnterName});
        QCOMPARE(hook.requests().last().kind, MessageKind::Warning);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->focusWidget(), dialog->edtTestBankName);
        QCOMPARE(dialog->edtTestBankAuthor->text(), QStringLiteral("Ann"));
        QCOMPARE(db->count(QStringLiteral("test_banks")), 0);

        // Surrounding blanks are stored as typed; the first bank gets position 1.
        dialog->edtTestBankName->setText(QStringLiteral(" Algebra "));
        QTest::keyClick(dialog->edtTestBankName, Qt::Key_Return); // Ok is the default button
        QVERIFY(!dialog->isVisible());
        QCOMPARE(bankNames(), QStringList{QStringLiteral(" Algebra ")});
        QCOMPARE(db->scalar(QStringLiteral("select test_bank_author from test_banks")).toString(),
                 QStringLiteral("Ann"));
        QVERIFY(window.Changed());
        QCOMPARE(window.edtAuthor->text(), QStringLiteral("Ann"));
        QCOMPARE(window.memDescription->toPlainText(), QStringLiteral("Basics"));
        // A single bank is both first and last, so neither move is offered, while Select, Edit and
        // Delete are.
        checkEnabling(window, {true, false, false, true, true});

        // Enter in the grid edits (not Select); an emptied name keeps the dialog and its input.
        QTest::keyClick(window.dbgTestBanks, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Test Bank"));
        QCOMPARE(dialog->edtTestBankName->text(), QStringLiteral(" Algebra "));
        QCOMPARE(dialog->memTestBankDescription->toPlainText(), QStringLiteral("Basics"));
        dialog->edtTestBankName->clear();
        dialog->edtTestBankAuthor->setText(QStringLiteral("Bob"));
        // The hook collects texts until it is cleared. Without this the earlier warning would
        // still be in the list and the comparison with one text would fail.
        hook.clear();
        hook.answer(DialogResult::OK);
        dialog->btnOk->click();
        QCOMPARE(hook.texts(), QStringList{EnterName});
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->edtTestBankAuthor->text(), QStringLiteral("Bob"));
        dialog->edtTestBankName->setText(QStringLiteral("Geometry"));
        dialog->btnOk->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(bankNames(), QStringList{QStringLiteral("Geometry")});
        QCOMPARE(window.edtAuthor->text(), QStringLiteral("Bob"));
        // Still one row: the edit changed the existing bank and did not add a second one.
        QCOMPARE(db->count(QStringLiteral("test_banks")), 1);

        // Esc in the dialog writes nothing.
        window.mnuEdit->trigger();
        dialog->edtTestBankName->setText(QStringLiteral("Changed"));
        QTest::keyClick(dialog->edtTestBankName, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(bankNames(), QStringList{QStringLiteral("Geometry")});

        // Esc in the window closes it; the editor learns the banks changed.
        QTest::keyClick(window.dbgTestBanks, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QCOMPARE(closedAfterChanges.size(), 1);
        QCOMPARE(hook.unanswered(), 0);
    }

    // Three tests with seven answers are set up: one test with two answers in A, and two tests
    // with two and three answers in B. Deleting B must take its tests and answers along and leave
    // those of A.
    void deleteAsksAndClosesUpThePositions()
    {
        const int a = db->addBank(QStringLiteral("A"));
        const int b = db->addBank(QStringLiteral("B"));
        db->addBank(QStringLiteral("C"));
        db->addBank(QStringLiteral("D"));
        db->addChoiceTest(a, 1, QStringLiteral("Kept"), {QStringLiteral("*x"), QStringLiteral("y")});
        db->addChoiceTest(b, 1, QStringLiteral("Q1"), {QStringLiteral("*x"), QStringLiteral("y")});
        db->addChoiceTest(b, 2, QStringLiteral("Q2"),
                          {QStringLiteral("*x"), QStringLiteral("*y"), QStringLiteral("z")});
        const int group = db->builder().addTestGroup(QStringLiteral("Exam"));
        db->builder().linkBank(group, b);

        MessageDialogHook hook;
        TfrmTestBanks window({});
        QSignalSpy deleted(&window, &TfrmTestBanks::currentBankDeleted);
        window.ShowFor(b); // the editor has B open: its row is highlighted
        // Grid rows count from 0 and stored positions from 1, so B at position 2 is row 1.
        QCOMPARE(window.dbgTestBanks->currentRow(), 1);
        QVERIFY(!window.Changed());

        hook.answer(DialogResult::Cancel);
        window.tbtnDeleteTestBank->click();
        // The text is compared exactly, including the order of the line break characters before
        // the bank name.
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Delete Test Bank?\n\rB")});
        QCOMPARE(hook.requests().last().kind, MessageKind::Confirmation);
        QCOMPARE(hook.requests().last().buttons, mbOKCancel);
        QCOMPARE(db->count(QStringLiteral("test_banks")), 4);
        // A cancelled question must not count as a change, or closing the window would report one.
        QVERIFY(!window.Changed());

        hook.answer(DialogResult::OK);
        window.mnuDelete->trigger();
        QCOMPARE(bankNames(), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}));
        QCOMPARE(gridNames(window), bankNames());
        // Of the three tests only the one in A is left, and of the seven answers its two, so
        // nothing of B stays behind and nothing of A is lost.
        QCOMPARE(db->count(QStringLiteral("tests")), 1);
        QCOMPARE(db->count(QStringLiteral("answers")), 2);
        // The row linking the group to B is expected to stay after the bank itself is gone.
        QCOMPARE(db->count(QStringLiteral("test_group_tests")), 1);
        // The signal is sent because B is the bank that was passed to ShowFor().
        QCOMPARE(deleted.size(), 1);
        QVERIFY(window.Changed());
        // The highlight keeps its row number and not its bank: C has closed up into row 1, so a
        // second Delete would act on C.
        QCOMPARE(window.dbgTestBanks->currentRow(), 1); // now C
        QCOMPARE(window.focusWidget(), window.dbgTestBanks);

        // Another bank than the editor's: the editor is not told.
        hook.answer(DialogResult::OK);
        window.tbtnDeleteTestBank->click();
        QCOMPARE(bankNames(), (QStringList{QStringLiteral("A"), QStringLiteral("D")}));
        QCOMPARE(deleted.size(), 1);

        // Removed by another copy meanwhile: reported, and the list shows what is there now.
        QCOMPARE(window.Model()->row(window.dbgTestBanks->currentRow()).name, QStringLiteral("D"));
        // Deleted directly in the database, so the window still shows D and offers to delete it.
        db->builder().exec(QStringLiteral("delete from test_banks where test_bank_name='D'"));
        hook.clear();
        hook.answer(DialogResult::OK);
        // Two answers are needed here: one for the question and one for the error message that
        // follows it.
        hook.answer(DialogResult::OK);
        window.tbtnDeleteTestBank->click();
        QCOMPARE(hook.texts(),
                 (QStringList{QStringLiteral("Delete Test Bank?\n\rD"), QStringLiteral("Error on deleting.")}));
        QCOMPARE(hook.requests().last().kind, MessageKind::Error);
        QCOMPARE(gridNames(window), QStringList{QStringLiteral("A")});
        QCOMPARE(hook.unanswered(), 0);
        window.reject();
    }

    void moveUpAndDownWithTheEnds()
    {
        const int a = db->addBank(QStringLiteral("A"));
        db->addBank(QStringLiteral("B"));
        const int c = db->addBank(QStringLiteral("C"));
        MessageDialogHook hook;
        TfrmTestBanks window({});
        QSignalSpy closedAfterChanges(&window, &TfrmTestBanks::closedAfterChanges);
        window.ShowFor(0);
        QCOMPARE(window.dbgTestBanks->currentRow(), 0);
        // ShowFor(0) names no existing bank, so the first row is highlighted and Move Up is off.
        checkEnabling(window, {true, false, true, true, true});
        window.dbgTestBanks->setCurrentRow(1);
        checkEnabling(window, {true, true, true, true, true});
        window.dbgTestBanks->setCurrentRow(2);
        checkEnabling(window, {true, true, false, true, true});

        // The last bank goes up and stays highlighted.
        window.tbtnMoveUp->click();
        QCOMPARE(bankNames(), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
        QCOMPARE(gridNames(window), bankNames());
        QCOMPARE(window.dbgTestBanks->currentRow(), 1);
        // Checked by id as well as by row: the highlight went along with C from row 2 to row 1, so
        // a second Move Up carries the same bank on to the top.
        QCOMPARE(window.Model()->row(1).id, c);
        QVERIFY(window.Changed());
        window.mnuMoveUp->trigger();
        QCOMPARE(bankNames(), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(window.dbgTestBanks->currentRow(), 0);
        checkEnabling(window, {true, false, true, true, true});

        // At the top Move Up does nothing even when called.
        window.MoveUp();
        QCOMPARE(bankNames(), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));

        window.dbgTestBanks->setCurrentRow(1);
        window.tbtnMoveDown->click();
        QCOMPARE(bankNames(), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
        QCOMPARE(window.dbgTestBanks->currentRow(), 2);
        QCOMPARE(window.Model()->row(2).id, a);
        checkEnabling(window, {true, true, false, true, true});
        // A is already in the last row, so this call must leave the order as it is, like Move Up
        // at the top.
        window.MoveDown();
        QCOMPARE(bankNames(), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
        // Neither the moves nor the two calls at the ends may show a message.
        QVERIFY(hook.requests().isEmpty());

        window.tbtnClose->click();
        QVERIFY(!window.isVisible());
        QCOMPARE(closedAfterChanges.size(), 1);
    }

    void selectHandsTheBankToTheEditor()
    {
        db->addBank(QStringLiteral("A"));
        const int b = db->addBank(QStringLiteral("B"));
        TfrmTestBanks window({});
        QSignalSpy selected(&window, &TfrmTestBanks::bankSelected);
        QSignalSpy closedAfterChanges(&window, &TfrmTestBanks::closedAfterChanges);

        // Browsing only: closing tells the editor nothing.
        window.ShowFor(0);
        window.dbgTestBanks->setCurrentRow(1);
        window.mnuClose->trigger();
        QVERIFY(!window.isVisible());
        QCOMPARE(closedAfterChanges.size(), 0);

        // Select after a change: the bank goes to the editor, and the change flag is cleared.
        window.ShowFor(0);
        window.dbgTestBanks->setCurrentRow(1);
        window.tbtnMoveUp->click();
        QVERIFY(window.Changed());
        window.tbtnSelectTestBank->click();
        QVERIFY(!window.isVisible());
        QCOMPARE(selected.size(), 1);
        // The signal carries the id of the bank, not its row. B has moved to row 0 by now, and its
        // id still identifies it.
        QCOMPARE(selected.first().first().toInt(), b);
        // Although there was a change, only bankSelected is sent; the two signals do not both come
        // from one closing.
        QCOMPARE(closedAfterChanges.size(), 0);
    }

    void refusedCommandsSayNotEnoughRights()
    {
        const int a = db->addBank(QStringLiteral("A"));
        // The account may view banks and create tests, but has none of the rights to add, edit or
        // delete a bank. So the window can be used while those commands are refused.
        db->builder().addAccount({QStringLiteral("kim"), {}, false, flagsWith({P::ViewTestBanks, P::CreateTests}), 1});
        AdminDatabase::CloseDatabase(); // the login opens it
        // The settings must point at the fixture folder before Start(), so that the login finds
        // this database and the account in it.
        PointSettingsAt(db->folder());
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        w.frmLogin->edtUser->setText(QStringLiteral("kim"));
        w.frmLogin->btnOK->click();
        QVERIFY(!w.frmLogin->isVisible());
        QVERIFY(hook.requests().isEmpty());

        // The callback holds a reference to w, so w must outlive the window. Being declared first,
        // it is destroyed last.
        TfrmTestBanks window([&w](P p) { return w.Permit(p); });
        window.ShowFor(a);
        // One answer for each refusal: Add, Edit, Enter in the grid, which also edits, and Delete.
        for (int i = 0; i < 4; ++i)
            hook.answer(DialogResult::OK);
        window.tbtnAddTestBank->click();
        window.tbtnEditTestBank->click();
        QTest::keyClick(window.dbgTestBanks, Qt::Key_Return);
        window.tbtnDeleteTestBank->click();
        // Four equal texts also show that Delete was refused before its question was asked.
        QCOMPARE(hook.texts(), QStringList(4, QStringLiteral("You have not enough rights.")));
        QCOMPARE(hook.requests().last().kind, MessageKind::Warning);
        QVERIFY(!window.frmAddTestBank->isVisible());
        QCOMPARE(bankNames(), QStringList{QStringLiteral("A")});

        // Select and the moves need no permission.
        QSignalSpy selected(&window, &TfrmTestBanks::bankSelected);
        window.tbtnSelectTestBank->click();
        QCOMPARE(selected.size(), 1);
        // Still the four earlier texts, so Select added no message.
        QCOMPARE(hook.texts().size(), 4);
    }

    void moveToListsTheOtherBanksAndMovesTheTest()
    {
        const int source = db->addBank(QStringLiteral("Source"));
        const int target = db->addBank(QStringLiteral("Target"));
        db->addBank(QStringLiteral("Third"));
        QList<int> moved, stay;
        for (int i = 1; i <= 3; ++i)
            moved << db->addEssayTest(source, QStringLiteral("S%1").arg(i));
        for (int i = 1; i <= 4; ++i)
            stay << db->addEssayTest(target, QStringLiteral("T%1").arg(i));
        MessageDialogHook hook;
        TfrmMoveToTestBank dialog;
        QSignalSpy done(&dialog, &TfrmMoveToTestBank::moved);

        // Close (and Esc) leave the test where it is.
        QVERIFY(dialog.ShowFor(moved[1], source));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Move To"));
        // Three banks exist, but the one the test is in is left out, so two remain to choose from.
        QCOMPARE(dialog.cbTestBanks->count(), 2);
        QCOMPARE(dialog.cbTestBanks->itemText(0), QStringLiteral("Target"));
        QCOMPARE(dialog.cbTestBanks->itemText(1), QStringLiteral("Third"));
        QCOMPARE(dialog.cbTestBanks->itemData(0).toInt(), target);
        // Nothing is chosen beforehand, and OK stays off until the user picks a bank, so a test
        // cannot be moved by confirming at once.
        QCOMPARE(dialog.cbTestBanks->currentIndex(), -1);
        QVERIFY(!dialog.btnOK->isEnabled());
        QTest::keyClick(dialog.cbTestBanks, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(testBank(moved[1]), source);

        // Choosing a bank offers OK; OK moves the test to its end, the source closes up.
        QVERIFY(dialog.ShowFor(moved[1], source));
        QVERIFY(!dialog.btnOK->isEnabled());
        dialog.cbTestBanks->setCurrentIndex(0);
        QVERIFY(dialog.btnOK->isEnabled());
        dialog.btnOK->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().first().toInt(), target);
        QCOMPARE(testBank(moved[1]), target);
        // The target had four tests, so the moved one is appended at 4 + 1 = 5.
        QCOMPARE(testPosition(moved[1]), 5);
        QCOMPARE(testPosition(moved[0]), 1);
        // The third test of the source goes from position 3 to 2, filling the place of the one
        // that left; the first keeps position 1.
        QCOMPARE(testPosition(moved[2]), 2);
        // The tests already in the target keep their positions 1 to 4; the index counts from 0,
        // hence i + 1.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(testPosition(stay[i]), i + 1);
        QVERIFY(hook.requests().isEmpty());
    }

    void moveToWithoutAnotherBankSaysSo()
    {
        const int only = db->addBank(QStringLiteral("Only"));
        const int test = db->addEssayTest(only, QStringLiteral("Q"));
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        TfrmMoveToTestBank dialog;
        // ShowFor() shows the message itself and returns false without opening the dialog, so the
        // answer had to be queued before this call.
        QVERIFY(!dialog.ShowFor(test, only));
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("There is no other Test Bank to move this test.")});
        QCOMPARE(hook.requests().last().kind, MessageKind::Warning);
        QCOMPARE(hook.requests().last().caption, QStringLiteral("Quorinth"));
        QVERIFY(!dialog.isVisible());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included at
// the end, after the class is complete.
QUORINTH_TEST_MAIN(TestBanksWindowsTest)
#include "test_admin_test_banks_windows.moc"
