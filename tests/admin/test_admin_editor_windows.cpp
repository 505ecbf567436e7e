// The test editor window offscreen on fixture databases: the bank selector, the list with its
// status pane, the enabling of every command in each state, writing, saving (refused and
// done), cancelling, deleting with its question, moving in and between banks, the refusals
// while a test is being written, and a test another copy removed during editing.

#include "AdminDatabase.h"
#include "AuthoringForms.h"
#include "AuthoringListModels.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "uEditor.h"
#include "uExplanation.h"
#include "uMoveToTestBank.h"
#include "uRVEditor.h"
#include "uTestBanks.h"
#include "uTestForm.h"
#include "ui/MessageDialogs.h"
#include "ui/RecordGrid.h"
#include "ui/RichTextEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QTextCursor>

using P = Permissions::Permission;
using Type = TestAuthoring::TestType;
using State = EditorCommands::State;

namespace {
// Expected dialog texts are written out here instead of being taken from the editor, so a changed
// wording in the application fails the tests that compare them with hook.texts().
const QString SelectRight = QStringLiteral("Select the right answer(s).");
const QString LeaveFirst = QStringLiteral("Please save or discard changes.");

// Passed as a function to MakeTestForm and also called directly for introductions and
// explanations, so all texts in these forms are converted the same way.
QString rtf(const QString &text)
{
    return RichText::PlainTextToRtf(text);
}

// Which of the window's commands are enabled, in the order of the Part's toolbar.
struct Commands {
    // The order of these flags is a contract: commandsOf() and the Commands literals in the tests
    // fill them by position. Swapping two of them, or inserting one in the middle, still compiles
    // but compares the wrong commands, so change the struct, commandsOf(), describe() and the
    // literals together.
    bool newTest, edit, save, remove, moveUp, moveDown, previous, next, cancel, moveTo, writingTools, navigation;
    bool operator==(const Commands &) const = default;
};
// Reads the live enabled state of the window's actions and widgets. The last two flags each join
// several controls: writingTools needs the introduction action and the test type menu, navigation
// needs the banks action, the selector and the grid. A false there means that at least one of them
// is off, not that all are.
Commands commandsOf(const TfrmEditor &w)
{
    return {w.mnuNewTest->isEnabled(), w.mnuEditTest->isEnabled(), w.mnuSaveTest->isEnabled(),
            w.mnuDeleteTest->isEnabled(), w.mnuMoveUp->isEnabled(), w.mnuMoveDown->isEnabled(),
            w.mnuPrior->isEnabled(), w.mnuNext->isEnabled(), w.mnuCancel->isEnabled(), w.mnuMoveTo->isEnabled(),
            w.mnuQuestionIntroduction->isEnabled() && w.mnuTestType->menuAction()->isEnabled(),
            w.mnuTestBanks->isEnabled() && w.cbTestBanks->isEnabled() && w.dbgTests->isEnabled()};
}
// Each arg() call fills the lowest numbered placeholder still left, so the calls must keep the
// order of the struct. Flags print as 1 or 0, for example "new 1 edit 0", which makes a failed
// comparison readable.
QString describe(const Commands &c)
{
    return QStringLiteral("new %1 edit %2 save %3 delete %4 up %5 down %6 prior %7 next %8 cancel %9 moveTo %10 "
                          "writing %11 navigation %12")
        .arg(c.newTest).arg(c.edit).arg(c.save).arg(c.remove).arg(c.moveUp).arg(c.moveDown).arg(c.previous)
        .arg(c.next).arg(c.cancel).arg(c.moveTo).arg(c.writingTools).arg(c.navigation);
}
// Being a macro, it makes a failure report the line of the calling test and return from that test.
// A Commands literal has to be put in parentheses by the caller, because the preprocessor would
// otherwise split it at its commas. The window argument is evaluated twice.
#define CHECK_COMMANDS(window, expected)                                                                       \
    QVERIFY2(commandsOf(window) == (expected), qPrintable(describe(commandsOf(window))))
// A rich column of a stored test as plain text.
QString storedText(TempDatabase &db, int testId, const char *column)
{
    // A column name cannot be bound as a value, so it is put into the SQL text and must come from
    // a literal in the tests; the ID is bound.
    return RichText::RichFieldPlainText(
        db.scalar(QStringLiteral("select %1 from tests where ID=?").arg(QLatin1String(column)), {testId}));
}
} // namespace

// Each slot drives a real TfrmEditor through its actions, widgets and keys, then checks three
// things against each other: what the window shows, what the list model holds and what the
// database stores. The fixture writes through db->db() while the editor works through
// AdminDatabase on the same folder, which also lets a test play a second copy of the program.
// Dialog answers are queued in a MessageDialogHook before the action that asks.
class EditorWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // IDs of the two banks that init() creates afresh for each test; a test that needs a third
    // bank adds it itself.
    int bankA = 0, bankB = 0;

    // Adds a single-choice test "name" (answer 1 right) at the end of `bank`.
    int addTest(int bank, const QString &name, int points = 1)
    {
        // The final 0 makes SaveTest add a test instead of replacing one. The name becomes the
        // question text, which is what the list and storedNames() show, and the points travel as
        // text, as they do in the form.
        const auto result = TestAuthoring::SaveTest(
            db->db(), MakeTestForm(Type::SingleChoice, {1, 0}, QString::number(points), name, rtf), bank, 0);
        // QVERIFY cannot be used here: it leaves the function with a bare return, and this one
        // returns an int. qFatal ends the whole run instead, so no test goes on with a missing
        // fixture. The failure details are optional and are checked before they are read.
        if (!result.done())
            qFatal("adding a test failed: %s", qPrintable(result.failure ? result.failure->text : QString()));
        return result.id;
    }
    // Reads the model behind the grid, not the database. Comparing it with storedNames() shows
    // whether the window refreshed its list after a change.
    QStringList listedNames(TfrmEditor &w)
    {
        QStringList names;
        for (int row = 0; row < w.TestList()->rowCount(); ++row)
            names << w.TestList()->data(w.TestList()->index(row, TestListModel::TestColumn)).toString();
        return names;
    }
    QStringList storedNames(int bank)
    {
        QStringList names;
        // Asks for the positions 1 to n one by one instead of sorting by order_no, so broken
        // numbering shows up. Two tests numbered 1 and 3 are asked for as 1 and 2: position 2
        // finds no row and the test at 3 is missing from the result.
        const int n = db->count(QStringLiteral("tests"), QStringLiteral("No_ID=%1").arg(bank));
        for (int position = 1; position <= n; ++position)
            names << RichText::RichFieldPlainText(
                db->scalar(QStringLiteral("select test_name from tests where No_ID=? and order_no=?"), {bank, position}));
        return names;
    }
    void choose(TfrmEditor &w, int bankId)
    {
        // findData gives -1 for a bank that the selector does not hold. The QVERIFY below leaves
        // only this helper, so the calling test is marked as failed but still runs on.
        const int item = w.cbTestBanks->findData(bankId);
        QVERIFY(item >= 0);
        w.cbTestBanks->setCurrentIndex(item);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user.
        // Without this emit the selector would show the bank while the editor had not been told of
        // the choice.
        Q_EMIT w.cbTestBanks->activated(item);
    }
    // The editor as an author opens it: a session started, shown, the bank chosen.
    void openOn(TfrmEditor &w, int bankId)
    {
        // The bank comes last because choose() looks it up in the selector, which must be filled
        // by then.
        w.SessionStarted();
        w.show();
        choose(w, bankId);
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so tests share no rows
    // and may count whole tables. If the opening fails here, the test itself is skipped.
    void init()
    {
        db = std::make_unique<TempDatabase>();
        bankA = db->addBank(QStringLiteral("Algebra"));
        bankB = db->addBank(QStringLiteral("Biology"));
        QString error;
        QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
    }
    void cleanup()
    {
        // The application's connection is closed before the fixture database under it is
        // destroyed. The editors are local to the tests and are already gone by now.
        AdminDatabase::CloseDatabase();
        db.reset();
    }

    void bankSelectorListsBanksAndNone()
    {
        addTest(bankB, QStringLiteral("Cells"), 3);
        addTest(bankB, QStringLiteral("Leaves"), 4);
        TfrmEditor w;
        w.SessionStarted();
        w.show();
        // Two banks from init() plus the "-- none --" entry.
        QCOMPARE(w.cbTestBanks->count(), 3);
        QCOMPARE(w.cbTestBanks->itemText(0), QStringLiteral("-- none --"));
        QCOMPARE(w.cbTestBanks->itemText(2), QStringLiteral("Biology"));
        QCOMPARE(w.spnlMode->text(), QStringLiteral("Browse"));
        // With no bank open only navigation, the last flag, is on: the author can do nothing but
        // choose a bank.
        CHECK_COMMANDS(w, (Commands{false, false, false, false, false, false, false, false, false, false, false, true}));

        // An empty bank: only New among the test commands, row 0 of 0, no score.
        choose(w, bankA);
        QCOMPARE(w.windowTitle(), QStringLiteral("Test Editor - [Algebra]"));
        // The panel reads as the current row, a colon and the number of rows, with rows counted
        // from 1; 0 stands for no current row.
        QCOMPARE(w.spnlNo->text(), QStringLiteral("0: 0"));
        QVERIFY(w.frmTestForm->lblTestBankScoreView->text().isEmpty());
        CHECK_COMMANDS(w, (Commands{true, false, false, false, false, false, false, false, false, false, false, true}));

        // A bank of two: the first is current and shown; the score is the sum of the points.
        choose(w, bankB);
        QCOMPARE(listedNames(w), (QStringList{QStringLiteral("Cells"), QStringLiteral("Leaves")}));
        QCOMPARE(w.spnlNo->text(), QStringLiteral("1: 2"));
        // 3 points for Cells and 4 for Leaves make 7.
        QCOMPARE(w.frmTestForm->lblTestBankScoreView->text(), QStringLiteral("Test Bank Score: 7"));
        QCOMPARE(w.frmTestForm->rvTest->document()->toPlainText(), QStringLiteral("Cells"));
        QVERIFY(w.frmTestForm->rvTest->isViewOnly());
        // On the first of two rows, Up and Previous are off while Down and Next are on; after the
        // Down key below, the two pairs change places. Save, Cancel and the writing tools stay off
        // throughout browsing.
        CHECK_COMMANDS(w, (Commands{true, true, false, true, false, true, false, true, false, true, false, true}));
        QTest::keyClick(w.dbgTests, Qt::Key_Down);
        QCOMPARE(w.spnlNo->text(), QStringLiteral("2: 2"));
        QCOMPARE(w.frmTestForm->rvTest->document()->toPlainText(), QStringLiteral("Leaves"));
        CHECK_COMMANDS(w, (Commands{true, true, false, true, true, false, true, false, false, true, false, true}));

        // "-- none --": the list and the form empty, the caption back, every test command off.
        w.cbTestBanks->setCurrentIndex(0);
        // Done by hand instead of through choose(), which looks for a bank's ID; the first entry
        // stands for no bank.
        Q_EMIT w.cbTestBanks->activated(0);
        QCOMPARE(w.windowTitle(), QStringLiteral("Test Editor"));
        QCOMPARE(w.TestList()->rowCount(), 0);
        QVERIFY(w.frmTestForm->rvTest->document()->isEmpty());
        CHECK_COMMANDS(w, (Commands{false, false, false, false, false, false, false, false, false, false, false, true}));
    }

    void newTestIsCheckedSavedAndListedLast()
    {
        addTest(bankA, QStringLiteral("First"));
        addTest(bankA, QStringLiteral("Second"));
        MessageDialogHook hook;
        TfrmEditor w;
        openOn(w, bankA);

        w.mnuNewTest->trigger();
        QCOMPARE(w.EditState(), State::Insert);
        QCOMPARE(w.spnlMode->text(), QStringLiteral("Insert"));
        QVERIFY(!w.frmTestForm->rvTest->isViewOnly());
        QVERIFY(w.frmTestForm->rvTest->document()->isEmpty());
        // A new test starts with two answer slots. Two is also the lower limit, which is why
        // Delete Answer is off below while Add Answer is on.
        QCOMPARE(w.frmTestForm->typedForm().answers.size(), 2);
        // While writing, the picture is reversed: only Save, Cancel and the writing tools are on,
        // and navigation is locked so that the list cannot move away from the unsaved test.
        CHECK_COMMANDS(w, (Commands{false, false, true, false, false, false, false, false, true, false, true, false}));
        QVERIFY(w.mnuAddAnswer->isEnabled());
        QVERIFY(!w.mnuDeleteAnswer->isEnabled());
        // as_const keeps the loop from detaching the shared Qt container.
        for (QMenu *menu : std::as_const(w.richTextMenus))
            QVERIFY(menu->menuAction()->isVisible());

        // The question with a bold word, typed; no answer marked yet: refused, still writing.
        QTextCursor cursor(w.frmTestForm->rvTest->document());
        cursor.insertText(QStringLiteral("Which is "));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(QStringLiteral("prime"), bold);
        // The plain format is given explicitly because the cursor would otherwise carry on with
        // the bold of the word before it.
        cursor.insertText(QStringLiteral("?"), QTextCharFormat());
        w.frmTestForm->answerSlot(0).rvAns->textEdit()->setPlainText(QStringLiteral("7"));
        w.frmTestForm->answerSlot(1).rvAns->textEdit()->setPlainText(QStringLiteral("8"));
        // The answer is queued first, since the question is asked and answered inside the
        // trigger() call below.
        hook.answer(DialogResult::OK);
        w.mnuSaveTest->trigger();
        QCOMPARE(hook.texts(), QStringList{SelectRight});
        QCOMPARE(w.EditState(), State::Insert);
        // Still the two tests from the fixture: the refused save wrote nothing.
        QCOMPARE(db->count(QStringLiteral("tests")), 2);

        // Marked and saved: the third position, the list shows it current, browsing again.
        w.frmTestForm->answerSlot(0).rbAns->click();
        w.frmTestForm->edtTestPointsEdit->setValue(5);
        w.mnuSaveTest->trigger();
        // No further message came, so this save passed the check that refused the first one.
        QCOMPARE(hook.texts().size(), 1);
        QCOMPARE(w.EditState(), State::Browse);
        QCOMPARE(storedNames(bankA),
                 (QStringList{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Which is prime?")}));
        QCOMPARE(listedNames(w).last(), QStringLiteral("Which is prime?"));
        QCOMPARE(w.spnlNo->text(), QStringLiteral("3: 3"));
        // The two fixture tests count 1 point each and the new one 5, which makes 7.
        QCOMPARE(w.frmTestForm->lblTestBankScoreView->text(), QStringLiteral("Test Bank Score: 7"));
        const QVariant stored = db->scalar(QStringLiteral("select test_name from tests where order_no=3"));
        // \b is the RTF control word for bold, so this shows that the formatting was stored and
        // not just the plain text.
        QVERIFY(stored.toString().contains(QStringLiteral("\\b")));
        QCOMPARE(db->scalar(QStringLiteral("select test_point from tests where order_no=3")).toInt(), 5);
        // No_ID is the parent's ID in both tables: in answers it names the test, in tests it names
        // the bank.
        QCOMPARE(db->count(QStringLiteral("answers"),
                           QStringLiteral("No_ID=(select ID from tests where order_no=3 and No_ID=%1)").arg(bankA)),
                 2);
        QVERIFY(w.frmTestForm->rvTest->isViewOnly());
        CHECK_COMMANDS(w, (Commands{true, true, false, true, true, false, true, false, false, true, false, true}));
        for (QMenu *menu : std::as_const(w.richTextMenus))
            QVERIFY(!menu->menuAction()->isVisible());
    }

    void editAndCancelLeaveTheStoredTest()
    {
        const int id = addTest(bankA, QStringLiteral("Original"));
        TfrmEditor w;
        openOn(w, bankA);

        // The key goes to the grid, not to the Edit action, so this covers the keyboard way into
        // editing.
        QTest::keyClick(w.dbgTests, Qt::Key_Return); // Enter edits
        QCOMPARE(w.EditState(), State::Edit);
        QCOMPARE(w.spnlMode->text(), QStringLiteral("Edit"));
        QVERIFY(!w.frmTestForm->rvTest->isViewOnly());
        w.frmTestForm->rvTest->textEdit()->setPlainText(QStringLiteral("Changed"));
        w.mnuCancel->trigger();
        QCOMPARE(w.EditState(), State::Browse);
        // Cancel has to bring the stored question back into the form as well as leave the database
        // alone; the next line checks the second part.
        QCOMPARE(w.frmTestForm->rvTest->document()->toPlainText(), QStringLiteral("Original"));
        QCOMPARE(storedNames(bankA), QStringList{QStringLiteral("Original")});

        // Saved edits keep the test's place and ID.
        w.mnuEditTest->trigger();
        w.frmTestForm->rvTest->textEdit()->setPlainText(QStringLiteral("Edited"));
        w.mnuSaveTest->trigger();
        QCOMPARE(w.EditState(), State::Browse);
        QCOMPARE(storedNames(bankA), QStringList{QStringLiteral("Edited")});
        // No condition is needed as the database holds just this test. An unchanged ID shows that
        // the row was updated, not deleted and added again.
        QCOMPARE(db->scalar(QStringLiteral("select ID from tests")).toInt(), id);
        QCOMPARE(listedNames(w), QStringList{QStringLiteral("Edited")});
    }

    void cancelAfterNewInAnEmptyBankShowsNothing()
    {
        TfrmEditor w;
        openOn(w, bankA);
        w.mnuNewTest->trigger();
        w.frmTestForm->rvTest->textEdit()->setPlainText(QStringLiteral("Dropped"));
        w.mnuCancel->trigger();
        QCOMPARE(w.EditState(), State::Browse);
        QVERIFY(w.frmTestForm->rvTest->document()->isEmpty());
        QCOMPARE(db->count(QStringLiteral("tests")), 0);
        // The same state as for an empty bank that was just chosen: New and navigation only.
        CHECK_COMMANDS(w, (Commands{true, false, false, false, false, false, false, false, false, false, false, true}));
    }

    void leavingWhileWritingIsRefused()
    {
        addTest(bankA, QStringLiteral("One"));
        MessageDialogHook hook;
        TfrmEditor w;
        openOn(w, bankA);
        w.mnuEditTest->trigger();

        // One OK is queued for each of the three ways out: the MayLeave() question, closing the
        // window and opening the test banks window. Each one must refuse with the same message.
        hook.answer(DialogResult::OK);
        QVERIFY(!w.MayLeave());
        hook.answer(DialogResult::OK);
        // close() returns false when the window refuses its close event.
        QVERIFY(!w.close()); // the test being written would be lost
        QVERIFY(w.isVisible());
        hook.answer(DialogResult::OK);
        w.ShowTestBanks();
        QCOMPARE(hook.texts(), (QStringList{LeaveFirst, LeaveFirst, LeaveFirst}));
        // The test banks window may not have been created at all, so the pointer is checked before
        // its visibility.
        QVERIFY(!w.frmTestBanks || !w.frmTestBanks->isVisible());
        // The keys of the browsing commands do nothing while writing.
        w.mnuNewTest->trigger();
        w.mnuDeleteTest->trigger();
        QCOMPARE(w.EditState(), State::Edit);
        // Still three messages: neither New nor Delete got as far as asking anything.
        QCOMPARE(hook.texts().size(), 3);

        w.mnuCancel->trigger();
        // No answer is queued here, because leaving needs no question once the writing has ended.
        QVERIFY(w.MayLeave());
    }

    void deleteAsksWithTheQuestionAndClosesUp()
    {
        for (const char *name : {"T1", "T2", "T3", "T4", "T5"})
            addTest(bankA, QString::fromLatin1(name));
        MessageDialogHook hook;
        TfrmEditor w;
        openOn(w, bankA);
        // Grid rows count from 0, so this is T2, the second test.
        w.dbgTests->setCurrentRow(1);

        hook.answer(DialogResult::Cancel);
        w.mnuDeleteTest->trigger();
        // The line break in this message is \n followed by \r, in that order, and the comparison
        // is exact. The question text of the test follows it.
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Delete this Test?\n\rT2")});
        QCOMPARE(hook.requests().last().kind, MessageKind::Confirmation);
        QCOMPARE(db->count(QStringLiteral("tests")), 5);

        hook.answer(DialogResult::OK);
        w.mnuDeleteTest->trigger();
        QCOMPARE(storedNames(bankA), (QStringList{QStringLiteral("T1"), QStringLiteral("T3"), QStringLiteral("T4"),
                                                  QStringLiteral("T5")}));
        QCOMPARE(listedNames(w), storedNames(bankA));
        // The row stays and the content moves up: row 2 of 5 was T2, row 2 of 4 is now T3.
        QCOMPARE(w.spnlNo->text(), QStringLiteral("2: 4"));
        QCOMPARE(w.frmTestForm->rvTest->document()->toPlainText(), QStringLiteral("T3"));
    }

    void movesKeepTheTestCurrent()
    {
        for (const char *name : {"T1", "T2", "T3"})
            addTest(bankA, QString::fromLatin1(name));
        TfrmEditor w;
        openOn(w, bankA);

        QVERIFY(!w.mnuMoveUp->isEnabled());
        // Triggered although disabled, to show that the order stays the same even when the command
        // is reached anyway.
        w.mnuMoveUp->trigger(); // at the top: nothing
        QCOMPARE(storedNames(bankA), (QStringList{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")}));
        w.mnuMoveDown->trigger();
        QCOMPARE(storedNames(bankA), (QStringList{QStringLiteral("T2"), QStringLiteral("T1"), QStringLiteral("T3")}));
        // Unlike after a deletion, the current row follows the test: T1 went from position 1 to 2,
        // so the panel changes to 2 and the form still shows T1.
        QCOMPARE(w.spnlNo->text(), QStringLiteral("2: 3"));
        QCOMPARE(w.frmTestForm->rvTest->document()->toPlainText(), QStringLiteral("T1"));
        w.mnuMoveDown->trigger();
        QCOMPARE(storedNames(bankA), (QStringList{QStringLiteral("T2"), QStringLiteral("T3"), QStringLiteral("T1")}));
        QCOMPARE(w.spnlNo->text(), QStringLiteral("3: 3"));
        QVERIFY(!w.mnuMoveDown->isEnabled());
        w.mnuMoveUp->trigger();
        QCOMPARE(storedNames(bankA), (QStringList{QStringLiteral("T2"), QStringLiteral("T1"), QStringLiteral("T3")}));
        QCOMPARE(w.spnlNo->text(), QStringLiteral("2: 3"));
        QCOMPARE(listedNames(w), storedNames(bankA));
    }

    void moveToAnotherBank()
    {
        for (const char *name : {"A1", "A2", "A3"})
            addTest(bankA, QString::fromLatin1(name));
        for (const char *name : {"B1", "B2", "B3", "B4"})
            addTest(bankB, QString::fromLatin1(name));
        TfrmEditor w;
        openOn(w, bankA);
        // Row 1 counted from 0 is A2.
        w.dbgTests->setCurrentRow(1);

        w.mnuMoveTo->trigger();
        // The window keeps one dialog and uses it again, so this pointer also serves the second
        // move below.
        TfrmMoveToTestBank *dialog = w.frmMoveToTestBank;
        QVERIFY(dialog->isVisible());
        dialog->cbTestBanks->setCurrentIndex(dialog->cbTestBanks->findText(QStringLiteral("Biology")));
        dialog->btnOK->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(storedNames(bankA), (QStringList{QStringLiteral("A1"), QStringLiteral("A3")}));
        // A moved test goes to the end of the target bank: four tests were there, and A2 becomes
        // the fifth.
        QCOMPARE(storedNames(bankB).last(), QStringLiteral("A2"));
        QCOMPARE(storedNames(bankB).size(), 5);
        // The same row stays current: now the test that followed the moved one.
        QCOMPARE(w.spnlNo->text(), QStringLiteral("2: 2"));
        QCOMPARE(w.frmTestForm->rvTest->document()->toPlainText(), QStringLiteral("A3"));

        // One test left after another move: Move To is no longer offered.
        w.mnuMoveTo->trigger();
        dialog->cbTestBanks->setCurrentIndex(dialog->cbTestBanks->findText(QStringLiteral("Biology")));
        dialog->btnOK->click();
        // A3 was in the last row, so after it has gone row 2 no longer exists and the current row
        // falls back to A1 in row 1.
        QCOMPARE(w.spnlNo->text(), QStringLiteral("1: 1"));
        QVERIFY(!w.mnuMoveTo->isEnabled());
    }

    void refusedPermissionRunsNothing()
    {
        addTest(bankA, QStringLiteral("One"));
        // Declared before the window because the check installed below holds a reference to it and
        // must not outlive it.
        QList<P> asked;
        TfrmEditor w;
        w.setPermissionCheck([&](P p) {
            asked << p;
            return false;
        });
        openOn(w, bankA);
        w.mnuNewTest->trigger();
        w.mnuEditTest->trigger();
        w.mnuDeleteTest->trigger();
        // The exact list shows two things: each command asks once for its own permission, and
        // opening the window and choosing a bank ask for none.
        QCOMPARE(asked, (QList<P>{P::CreateTests, P::EditTests, P::DeleteTests}));
        QCOMPARE(w.EditState(), State::Browse);
        QCOMPARE(db->count(QStringLiteral("tests")), 1);
    }

    void introductionAndExplanationsTravelWithTheTest()
    {
        using Mode = TestAuthoring::ExplanationMode;
        // The test is saved through SaveTest, not addTest(), because it needs an introduction and
        // both explanation texts in place before the editor opens.
        TestAuthoring::TestForm stored = MakeTestForm(Type::SingleChoice, {1, 0}, QStringLiteral("1"),
                                                      QStringLiteral("With texts"), rtf);
        stored.introductionRtf = rtf(QStringLiteral("Read this first"));
        stored.explanationMode = Mode::Extended;
        stored.explanationRightRtf = rtf(QStringLiteral("Well done"));
        stored.explanationWrongRtf = rtf(QStringLiteral("Look again"));
        const int withTexts = TestAuthoring::SaveTest(db->db(), stored, bankA, 0).id;
        MessageDialogHook hook;
        TfrmEditor w;
        openOn(w, bankA);
        QCOMPARE(w.frmTestForm->imgIntroduction->toolTip(), QStringLiteral("Introduction is present"));
        QCOMPARE(w.frmTestForm->imgExplanation->toolTip(), QStringLiteral("Explanation is present"));
        // The tooltips tell that the texts exist while browsing, but the window to change them is
        // offered only while writing.
        QVERIFY(!w.mnuQuestionIntroduction->isEnabled());

        // Edited in the windows: a "No" on leaving goes back to the stored text; Simple mode
        // writes only the right-answer text and keeps the stored wrong one.
        w.mnuEditTest->trigger();
        QVERIFY(w.mnuQuestionIntroduction->isEnabled() && w.mnuQuestionExplanation->isEnabled());
        w.mnuQuestionIntroduction->trigger();
        QVERIFY(w.frmRVEditor->isVisible());
        QCOMPARE(w.frmRVEditor->windowTitle(), QStringLiteral("Question Introduction"));
        QCOMPARE(w.frmRVEditor->rvEditor->document()->toPlainText(), QStringLiteral("Read this first"));
        // Activation is run by hand so that the test does not depend on an event from the window
        // system. It comes before the text is changed, as it would for an author.
        w.frmRVEditor->WindowActivated();
        w.frmRVEditor->rvEditor->textEdit()->setPlainText(QStringLiteral("Dropped"));
        hook.answer(DialogResult::No);
        w.frmRVEditor->mnuClose->trigger();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Apply changes?")});
        QVERIFY(!w.frmRVEditor->isVisible());
        QCOMPARE(w.frmRVEditor->rvEditor->document()->toPlainText(), QStringLiteral("Read this first"));

        w.mnuQuestionExplanation->trigger();
        w.frmExplanation->WindowActivated();
        w.frmExplanation->rvFRight->textEdit()->setPlainText(QStringLiteral("Correct!"));
        w.frmExplanation->mnuSimpleMode->trigger();
        // Applies the text without a question, so no answer is queued; the Simple mode set just
        // before goes along with it.
        w.frmExplanation->SaveAndClose();
        w.mnuSaveTest->trigger();
        QCOMPARE(w.EditState(), State::Browse);
        auto column = [&](const char *name) { return storedText(*db, withTexts, name); };
        QCOMPARE(column("test_introduction"), QStringLiteral("Read this first"));
        QCOMPARE(column("test_explanation_right"), QStringLiteral("Correct!"));
        // The wrong-answer text survives although the saved mode is now Simple, so an author who
        // switches back to Extended has not lost it.
        QCOMPARE(column("test_explanation_wrong"), QStringLiteral("Look again"));
        // The mode column holds 1 for Simple, the same value that a new test gets below.
        QCOMPARE(db->scalar(QStringLiteral("select test_explanation_mode from tests where ID=?"), {withTexts}).toInt(), 1);

        // A new test starts with empty texts in Simple mode, never with the other test's.
        w.mnuNewTest->trigger();
        // These windows live as long as the editor and showed the other test's texts a moment ago,
        // so New has to clear them.
        QVERIFY(w.frmRVEditor->rvEditor->document()->isEmpty());
        QVERIFY(w.frmExplanation->rvFRight->document()->isEmpty());
        QCOMPARE(w.frmExplanation->Mode(), Mode::Simple);
        w.frmTestForm->answerSlot(0).rbAns->click();
        w.frmTestForm->rvTest->textEdit()->setPlainText(QStringLiteral("Plain"));
        // The answer texts were left empty: the question and one marked answer are enough for this
        // save.
        w.mnuSaveTest->trigger();
        QCOMPARE(w.EditState(), State::Browse);
        // The test just added has the highest ID.
        const QVariant id = db->scalar(QStringLiteral("select max(ID) from tests"));
        QCOMPARE(db->scalar(QStringLiteral("select test_explanation_mode from tests where ID=?"), {id}).toInt(), 1);
        QVERIFY(RichText::IsRichFieldEmpty(db->scalar(QStringLiteral("select test_introduction from tests where ID=?"), {id})));
        QCOMPARE(w.frmTestForm->imgIntroduction->toolTip(), QStringLiteral("Introduction is absent"));
        QCOMPARE(w.frmTestForm->imgExplanation->toolTip(), QStringLiteral("Explanation is absent"));
    }

    // Browsing shows the right-answer marks: the first test after choosing the bank, and a
    // choice test after an essay (both follow a form whose answers were hidden).
    void browsingShowsTheMarks()
    {
        using Q = QStringList;
        // A leading asterisk marks a right answer in these fixtures. Type 1 shows radio buttons
        // and type 2 check boxes, so the tests added here cover both kinds of control.
        db->addChoiceTest(bankA, 1, QStringLiteral("First"), Q{QStringLiteral("a"), QStringLiteral("*b")});
        db->addEssayTest(bankA, QStringLiteral("Essay"));
        db->addChoiceTest(bankA, 2, QStringLiteral("Multiple"), Q{QStringLiteral("*a"), QStringLiteral("b"), QStringLiteral("*c")});
        db->addEssayTest(bankA, QStringLiteral("Essay 2"));
        db->addChoiceTest(bankA, 1, QStringLiteral("Single"), Q{QStringLiteral("*a"), QStringLiteral("b")});
        TfrmEditor w;
        w.SessionStarted();
        w.show();
        // Collects one number for each mark on screen, 1 for checked and 0 for not, from the first
        // slot to the last. isVisible() is true only if all parents are visible too, so the window
        // must be shown first, and hidden answers add nothing to the list.
        auto marks = [&] {
            QList<int> shown;
            for (int i = 0; i < TestAuthoring::MaxAnswers; ++i) {
                const TfrmTestForm::Slot &slot = w.frmTestForm->answerSlot(i);
                if (slot.rbAns->isVisible())
                    shown << (slot.rbAns->isChecked() ? 1 : 0);
                if (slot.chbAns->isVisible())
                    shown << (slot.chbAns->isChecked() ? 1 : 0);
            }
            return shown;
        };
        choose(w, bankA);
        // "a" and "*b" give 0, 1.
        QCOMPARE(marks(), (QList<int>{0, 1}));
        w.mnuNext->trigger();
        QVERIFY(!w.frmTestForm->gbAnswers->isVisible());
        w.mnuNext->trigger();
        // "*a", "b" and "*c" give 1, 0, 1, read from check boxes that the essay before had hidden.
        QCOMPARE(marks(), (QList<int>{1, 0, 1}));
        w.mnuNext->trigger();
        // Two steps: over the second essay to the single-choice test, where "*a" and "b" give 1,
        // 0.
        w.mnuNext->trigger();
        QCOMPARE(marks(), (QList<int>{1, 0}));
    }

    // The window is shown again when it is restored from its minimised state: an
    // introduction reverted after that goes back to the stored text, not to nothing.
    void restoringTheWindowKeepsTheSnapshots()
    {
        TestAuthoring::TestForm stored = MakeTestForm(Type::SingleChoice, {1, 0}, QStringLiteral("1"),
                                                      QStringLiteral("With texts"), rtf);
        stored.introductionRtf = rtf(QStringLiteral("Read this first"));
        stored.explanationMode = TestAuthoring::ExplanationMode::Simple;
        stored.explanationRightRtf = rtf(QStringLiteral("Well done"));
        const int id = TestAuthoring::SaveTest(db->db(), stored, bankA, 0).id;
        MessageDialogHook hook;
        TfrmEditor w;
        openOn(w, bankA);
        w.mnuEditTest->trigger();
        QCOMPARE(w.EditState(), State::Edit);
        w.showMinimized();
        w.showNormal(); // the restored window gets a show event
        // The show event must not be taken for a fresh opening, which would end the editing.
        QCOMPARE(w.EditState(), State::Edit);

        w.mnuQuestionIntroduction->trigger();
        w.frmRVEditor->WindowActivated();
        w.frmRVEditor->rvEditor->textEdit()->setPlainText(QStringLiteral("Dropped"));
        hook.answer(DialogResult::No);
        w.frmRVEditor->mnuClose->trigger();
        QCOMPARE(w.frmRVEditor->rvEditor->document()->toPlainText(), QStringLiteral("Read this first"));
        w.mnuQuestionExplanation->trigger();
        w.frmExplanation->WindowActivated();
        w.frmExplanation->rvFRight->textEdit()->setPlainText(QStringLiteral("Dropped"));
        // The explanation window asks its own question, "Save changes?", while the introduction
        // window asks "Apply changes?"; the list compared below keeps both in order.
        hook.answer(DialogResult::No);
        w.frmExplanation->mnuClose->trigger();
        QCOMPARE(hook.texts(), (QStringList{QStringLiteral("Apply changes?"), QStringLiteral("Save changes?")}));
        QCOMPARE(w.frmExplanation->rvFRight->document()->toPlainText(), QStringLiteral("Well done"));

        // Saving after both refusals carries the reverted texts to the database, so a snapshot
        // that had been emptied by the show event would also show up in the stored columns.
        w.mnuSaveTest->trigger();
        QCOMPARE(w.EditState(), State::Browse);
        auto column = [&](const char *name) { return storedText(*db, id, name); };
        QCOMPARE(column("test_introduction"), QStringLiteral("Read this first"));
        QCOMPARE(column("test_explanation_right"), QStringLiteral("Well done"));
    }

    // A new test whose bank another copy removed: the author is told so, keeps the test and
    // saves it into a bank that exists.
    void newTestWhoseBankWasRemovedGoesToAnother()
    {
        // Gives the other bank one test, so a count of 1 further down means that nothing new was
        // written.
        addTest(bankB, QStringLiteral("Cells"));
        MessageDialogHook hook;
        TfrmEditor w;
        openOn(w, bankA);
        w.mnuNewTest->trigger();
        w.frmTestForm->rvTest->textEdit()->setPlainText(QStringLiteral("Rescued"));
        // An answer is marked so that the save gets past the check for a right answer and reaches
        // the missing bank.
        w.frmTestForm->answerSlot(1).rbAns->click();
        // This query runs on the fixture's connection and plays the other copy; the editor is not
        // told of it.
        QSqlQuery q(db->db());
        QVERIFY(q.exec(QStringLiteral("delete from test_banks where ID=%1").arg(bankA)));

        hook.answer(DialogResult::OK);
        w.mnuSaveTest->trigger();
        QCOMPARE(hook.texts(), QStringList{TfrmEditor::BankGoneMessage()});
        QCOMPARE(hook.requests().constFirst().kind, MessageKind::Warning);
        QCOMPARE(db->count(QStringLiteral("tests")), 1);
        QCOMPARE(w.EditState(), State::Insert);
        QCOMPARE(w.frmTestForm->rvTest->document()->toPlainText(), QStringLiteral("Rescued"));
        // The selector, read afresh, is the way out; Save and Cancel stay.
        QVERIFY(w.cbTestBanks->isEnabled());
        // Only "-- none --" and Biology are left, as the refused save read the banks again.
        QCOMPARE(w.cbTestBanks->count(), 2);
        QCOMPARE(w.cbTestBanks->itemText(1), QStringLiteral("Biology"));
        QVERIFY(w.mnuSaveTest->isEnabled() && w.mnuCancel->isEnabled());
        // Saving before a bank is chosen says so again and writes nothing.
        hook.answer(DialogResult::OK);
        w.mnuSaveTest->trigger();
        QCOMPARE(hook.texts().size(), 2);
        QCOMPARE(db->count(QStringLiteral("tests")), 1);

        // Choosing a bank normally shows its first test. Here it must only give the new test a
        // destination: the state stays Insert, the written text stays in the form, and the
        // selector is locked again.
        choose(w, bankB);
        QCOMPARE(w.EditState(), State::Insert);
        QCOMPARE(w.windowTitle(), QStringLiteral("Test Editor - [Biology]"));
        QVERIFY(!w.cbTestBanks->isEnabled());
        QCOMPARE(w.frmTestForm->rvTest->document()->toPlainText(), QStringLiteral("Rescued"));
        w.mnuSaveTest->trigger();
        // Still two messages, so this save went through without a third warning.
        QCOMPARE(hook.texts().size(), 2);
        QCOMPARE(w.EditState(), State::Browse);
        QCOMPARE(storedNames(bankB), (QStringList{QStringLiteral("Cells"), QStringLiteral("Rescued")}));
        QCOMPARE(listedNames(w), (QStringList{QStringLiteral("Cells"), QStringLiteral("Rescued")}));
        QCOMPARE(w.spnlNo->text(), QStringLiteral("2: 2"));
    }

    void cancelAfterTheBankWasRemoved()
    {
        addTest(bankB, QStringLiteral("Cells"));
        MessageDialogHook hook;
        TfrmEditor w;
        openOn(w, bankA);
        w.mnuNewTest->trigger();
        // With an answer marked, the warning below can only be about the bank and not about a
        // missing mark.
        w.frmTestForm->answerSlot(0).rbAns->click();
        QSqlQuery q(db->db());
        QVERIFY(q.exec(QStringLiteral("delete from test_banks where ID=%1").arg(bankA)));
        hook.answer(DialogResult::OK);
        w.mnuSaveTest->trigger();
        QCOMPARE(hook.texts(), QStringList{TfrmEditor::BankGoneMessage()});

        // Nothing chosen: no bank is open afterwards.
        w.mnuCancel->trigger();
        QCOMPARE(w.EditState(), State::NoBank);
        QCOMPARE(w.windowTitle(), QStringLiteral("Test Editor"));
        CHECK_COMMANDS(w, (Commands{false, false, false, false, false, false, false, false, false, false, false, true}));

        // Another bank chosen, then Cancel: that bank is browsed.
        choose(w, bankB);
        w.mnuNewTest->trigger();
        w.frmTestForm->answerSlot(0).rbAns->click();
        // The order matters: the answers are found through the tests of the bank, so they have to
        // go before those tests do, and the bank goes last.
        QVERIFY(q.exec(QStringLiteral("delete from answers where No_ID in (select ID from tests where No_ID=%1)").arg(bankB)));
        QVERIFY(q.exec(QStringLiteral("delete from tests where No_ID=%1").arg(bankB)));
        QVERIFY(q.exec(QStringLiteral("delete from test_banks where ID=%1").arg(bankB)));
        // This bank did not exist when the editor opened. choose() can find it below only because
        // the refused save reads the selector afresh.
        const int bankC = db->addBank(QStringLiteral("Chemistry"));
        addTest(bankC, QStringLiteral("Atoms"));
        hook.answer(DialogResult::OK);
        w.mnuSaveTest->trigger();
        QCOMPARE(hook.texts().size(), 2);
        choose(w, bankC);
        w.mnuCancel->trigger();
        QCOMPARE(w.EditState(), State::Browse);
        QCOMPARE(w.windowTitle(), QStringLiteral("Test Editor - [Chemistry]"));
        QCOMPARE(listedNames(w), QStringList{QStringLiteral("Atoms")});
        QCOMPARE(w.spnlNo->text(), QStringLiteral("1: 1"));
        // Just Atoms: neither of the two abandoned tests was written.
        QCOMPARE(db->count(QStringLiteral("tests")), 1);
    }

    // Points the form cannot show are named when the test is opened for editing and written
    // back unchanged unless the author types new ones.
    void storedPointsOutsideTheRangeAreKept_data()
    {
        // The column names must match the variable names in the QFETCH lines of the test, and the
        // types must agree as well.
        QTest::addColumn<QVariant>("points");
        QTest::addColumn<QString>("named");
        // An empty QVariant is written as NULL, a different case from the stored 0 in the next
        // row; the warning names them differently, as (none) and ("0").
        QTest::newRow("none") << QVariant() << QStringLiteral("(none)");
        QTest::newRow("zero") << QVariant(0) << QStringLiteral("(\"0\")");
        QTest::newRow("negative") << QVariant(-2) << QStringLiteral("(\"-2\")");
        QTest::newRow("above 255") << QVariant(300) << QStringLiteral("(\"300\")");
    }
    void storedPointsOutsideTheRangeAreKept()
    {
        QFETCH(QVariant, points);
        QFETCH(QString, named);
        const int id = addTest(bankA, QStringLiteral("Odd points"));
        QSqlQuery q(db->db());
        // The value is bound, not put into the text, so that the empty QVariant arrives as NULL.
        // The bindings follow the order of the question marks: points, then ID.
        QVERIFY(q.prepare(QStringLiteral("update tests set test_point=? where ID=?")));
        q.addBindValue(points);
        q.addBindValue(id);
        QVERIFY(q.exec());
        // A function and not a value, since the column is read again after each save.
        auto storedPoints = [&] { return db->scalar(QStringLiteral("select test_point from tests where ID=?"), {id}); };
        MessageDialogHook hook;
        TfrmEditor w;
        openOn(w, bankA);
        QVERIFY(hook.texts().isEmpty()); // browsing says nothing

        hook.answer(DialogResult::OK);
        w.mnuEditTest->trigger();
        QCOMPARE(w.EditState(), State::Edit);
        // The warning comes on opening the test for editing and does not stop it: the state is
        // already Edit.
        QCOMPARE(hook.texts().size(), 1);
        QCOMPARE(hook.requests().constFirst().kind, MessageKind::Warning);
        QVERIFY2(hook.texts().constFirst().contains(named), qPrintable(hook.texts().constFirst()));
        w.frmTestForm->rvTest->textEdit()->setPlainText(QStringLiteral("Other question"));
        w.mnuSaveTest->trigger();
        QCOMPARE(w.EditState(), State::Browse);
        // Saving without touching the points adds no second warning.
        QCOMPARE(hook.texts().size(), 1);
        // NULL is compared separately because toInt() gives 0 for it: points that went from NULL
        // to 0 would otherwise pass unnoticed. For the 300 row, the comparison below expects 300
        // back although the form cannot show it.
        QCOMPARE(storedPoints().isNull(), points.isNull());
        if (!points.isNull())
            QCOMPARE(storedPoints().toInt(), points.toInt());

        // Typed points are written.
        hook.answer(DialogResult::OK);
        w.mnuEditTest->trigger();
        // The stored value is still out of range after the first save, so opening the test again
        // warns again.
        QCOMPARE(hook.texts().size(), 2);
        w.frmTestForm->edtTestPointsEdit->setValue(7);
        w.mnuSaveTest->trigger();
        QCOMPARE(w.EditState(), State::Browse);
        QCOMPARE(storedPoints().toInt(), 7);
        // Now in the range: editing warns no more.
        w.mnuEditTest->trigger();
        // The stored value is 7 now, so the count stays at two and no answer had to be queued.
        QCOMPARE(hook.texts().size(), 2);
        w.mnuCancel->trigger();
    }

    void testRemovedDuringEditingIsKeptAsNew()
    {
        const int id = addTest(bankA, QStringLiteral("Doomed"));
        MessageDialogHook hook;
        TfrmEditor w;
        openOn(w, bankA);
        w.mnuEditTest->trigger();
        w.frmTestForm->rvTest->textEdit()->setPlainText(QStringLiteral("Rescued"));

        // Another copy deletes the test meanwhile: the save says so, and nothing is written.
        QSqlQuery q(db->db());
        // Removes the answers along with the test, so that the counts of 0 below show that the
        // refused save left no rows behind in either table.
        QVERIFY(q.exec(QStringLiteral("delete from answers where No_ID=%1").arg(id)));
        QVERIFY(q.exec(QStringLiteral("delete from tests where ID=%1").arg(id)));
        hook.answer(DialogResult::OK);
        w.mnuSaveTest->trigger();
        QCOMPARE(hook.texts().size(), 1);
        QCOMPARE(db->count(QStringLiteral("tests")), 0);
        QCOMPARE(db->count(QStringLiteral("answers")), 0);
        // The author's text stays; saving again adds it as a new test.
        QCOMPARE(w.EditState(), State::Insert);
        // The state has gone from Edit to Insert, which is what makes the next save add a test
        // instead of looking for the removed one again.
        QCOMPARE(w.frmTestForm->rvTest->document()->toPlainText(), QStringLiteral("Rescued"));
        w.mnuSaveTest->trigger();
        QCOMPARE(w.EditState(), State::Browse);
        QCOMPARE(storedNames(bankA), QStringList{QStringLiteral("Rescued")});
        // Both answers come from the form, since their stored rows were deleted; the rescued test
        // is complete and not only its question.
        QCOMPARE(db->count(QStringLiteral("answers")), 2);
    }
};

// The moc output is included below because a class with Q_OBJECT that is defined in a .cpp file
// needs its meta-object code in the same file.
QUORINTH_TEST_MAIN(EditorWindowTest)
#include "test_admin_editor_windows.moc"
