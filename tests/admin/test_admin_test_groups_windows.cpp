// The Test Groups page, the test group editor and its choosers, offscreen on fixture databases:
// adding through the editor and the choosers, the editor's dependent enabling, Enable/Disable
// with its confirmation and the grid's emphasis, the delete confirmation, and refused permissions.

#include "AdminDatabase.h"
#include "TestGroupListModel.h"
#include "core/SchemaAdditions.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "uActivateChoosers.h"
#include "uAddTestGroup.h"
#include "uTestGroups.h"
#include "ui/MessageDialogs.h"
#include "ui/RecordGrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

using P = Permissions::Permission;

namespace {
// The texts come back in row order, so a comparison with a QStringList also pins the order of the
// entries.
QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Only an item whose whole text equals `text` counts. A failing QVERIFY returns from this helper
// alone: the test is recorded as failed, but its caller runs on.
void check(QListWidget *list, const QString &text)
{
    const auto items = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    items.first()->setCheckState(Qt::Checked);
}

// The darkest gray level of the text in one cell, as the grid paints it.
int darkestInCell(RecordGrid *grid, int row, int column)
{
    // The viewport is grabbed rather than the whole grid, because visualRect gives its rectangle
    // in viewport coordinates; a grab including the header would shift the rows.
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    // The search starts at white (255) and keeps the minimum, so a few pixels of ink decide the
    // result however much background the cell has. A cell without text gives the level of its
    // background.
    int darkest = 255;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// The warning expected when the chosen group is gone by the time a command re-reads the list.
const QString ListChanged = QStringLiteral("Some records have been changed, now the database will be updated.");
} // namespace

// Runs the page and the editor on a fixture database made anew for each test. The tests prepare
// rows through `db`, work the real widgets, then compare three things: the rows in the database,
// the messages the hook caught and the permissions the page asked for. Where a click will bring up
// a message, its answer is set on the hook beforehand, since the message is over by the time
// click() returns.
class TestGroupsWindowsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // Pages hold a pointer to this session through their context. As a member of the test object
    // it outlives the pages, which are locals of the test functions.
    AdminSession session;
    // The permissions requested, in order and with repeats. Comparing the whole list therefore
    // also shows that nothing else was asked.
    QList<P> asked;
    // The permissions to turn down; while it is empty, every request is granted.
    QList<P> refused;

    // The callback captures `this` and looks into `refused` at each request, so a test can change
    // that list even after its page has been built.
    AdminPageContext context()
    {
        AdminPageContext c;
        c.session = &session;
        c.permit = [this](P p) {
            // Recorded before the decision, so a refused request leaves its trace too.
            asked << p;
            return !refused.contains(p);
        };
        return c;
    }
    // Returns the raw value, because the column has three states that matter here: NULL for a
    // group not switched yet, 1 for enabled and 0 for disabled. toInt() alone would turn NULL into
    // 0.
    QVariant active(int id) { return db->scalar(QStringLiteral("select test_group_active from test_groups where ID=?"), {id}); }

private Q_SLOTS:
    // Qt Test calls this before each test function, and before each data row of a data-driven one,
    // so rows and recorded permissions do not carry over.
    void init()
    {
        db = std::make_unique<TempDatabase>();
        QString error;
        // Opens the application's own connection on the fixture's folder. What a test writes
        // through `db` is thereby what the page reads, and the reverse.
        QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
        asked.clear();
        refused.clear();
    }
    // Also runs after a failed test. The application's connection is closed first, while the
    // fixture it was opened on still exists.
    void cleanup()
    {
        AdminDatabase::CloseDatabase();
        db.reset();
    }

    // Follows one new group from the empty list to its stored rows. OK is pressed three times:
    // without banks, without student groups, then complete. The saved group is finally reopened
    // and left with Esc.
    void addThroughTheEditorAndItsChoosers()
    {
        // Alpha and Doctors are there to be left out: with a single bank or student group, a link
        // to the wrong entry could not be noticed. Only the ids compared at the end are kept.
        db->addBank(QStringLiteral("Alpha"));
        const int beta = db->addBank(QStringLiteral("Beta"));
        const int nurses = db->builder().addStudentGroup(QStringLiteral("Nurses"));
        db->builder().addStudentGroup(QStringLiteral("Doctors"));
        // Renames the plural terms before the page exists. Captions built from them must follow,
        // such as "Pupils" and "Select Classes", while the chooser's window title stays "Student
        // Groups".
        db->builder().exec(QStringLiteral("update system_settings set Student_P='Pupils', StudentGroup_P='Classes'"));
        MessageDialogHook hook;
        TfrmTestGroups page(context());
        page.PageShown();
        // With no groups listed there is nothing to edit, delete or enable, so Add is the only one
        // of the four commands on offer.
        QVERIFY(page.tbtnAddTestGroup->isEnabled());
        QVERIFY(!page.tbtnEditTestGroup->isEnabled() && !page.tbtnDeleteTestGroup->isEnabled() &&
                !page.tbtnEnableTestGroup->isEnabled());

        page.tbtnAddTestGroup->click();
        // The editor belongs to the page and is reused: the same pointer serves for adding here
        // and for editing at the end of the test.
        TfrmAddTestGroup *editor = page.frmAddTestGroup;
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->windowTitle(), QStringLiteral("Add Test Group"));
        QCOMPARE(editor->pcPages->currentWidget(), editor->tsGeneral);
        QCOMPARE(editor->focusWidget(), editor->edtTestGroupName);
        QCOMPARE(editor->gbStudents->title(), QStringLiteral("Pupils"));
        QCOMPARE(editor->edtLimitOfRetakes->value(), 0);
        QVERIFY(editor->rbFillFromList->isChecked() && editor->chbShowAllQuestions->isChecked());

        editor->edtTestGroupName->setText(QStringLiteral("Exam"));
        hook.answer(DialogResult::OK);
        editor->btnOk->click();
        // Both lists are still empty, yet one message appears: the check stops at the first gap,
        // the banks, then turns to their tab and focuses the button that fills the list.
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Please choose Test Bank(s).")});
        QCOMPARE(hook.requests().last().kind, MessageKind::Warning);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->pcPages->currentWidget(), editor->tsTestBanks);
        QCOMPARE(editor->focusWidget(), editor->btnChangeTestBanks);

        editor->btnChangeTestBanks->click();
        TfrmActivateChooser *banks = editor->frmActivateTestBanks;
        QVERIFY(banks->isVisible());
        QCOMPARE(banks->windowTitle(), QStringLiteral("Test Banks"));
        QCOMPARE(itemTexts(banks->clbItems), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
        check(banks->clbItems, QStringLiteral("Beta"));
        banks->btnApply->click();
        QVERIFY(!banks->isVisible());
        QCOMPARE(itemTexts(editor->lbTestBanks), QStringList{QStringLiteral("Beta")});

        // Opened again, the chooser shows the list's entries checked; Close changes nothing.
        editor->btnChangeTestBanks->click();
        // Row 1 is Beta and row 0 is Alpha, in the order compared above.
        QCOMPARE(banks->clbItems->item(1)->checkState(), Qt::Checked);
        QCOMPARE(banks->clbItems->item(0)->checkState(), Qt::Unchecked);
        check(banks->clbItems, QStringLiteral("Alpha"));
        banks->btnClose->click();
        QCOMPARE(itemTexts(editor->lbTestBanks), QStringList{QStringLiteral("Beta")});

        // Clears the earlier messages, so that the comparison below sees only what this click
        // brings up.
        hook.clear();
        hook.answer(DialogResult::OK);
        editor->btnOk->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Please choose Student Group(s).")});
        QCOMPARE(editor->pcPages->currentWidget(), editor->tsStudentGroups);
        QCOMPARE(editor->focusWidget(), editor->btnChangeStudentGroups);

        editor->btnChangeStudentGroups->click();
        TfrmActivateChooser *groups = editor->frmActivateStudentGroups;
        QCOMPARE(groups->windowTitle(), QStringLiteral("Student Groups"));
        QCOMPARE(groups->lblSelect->text(), QStringLiteral("Select Classes"));
        check(groups->clbItems, QStringLiteral("Nurses"));
        groups->btnApply->click();

        // No answer is set this time, as a complete group should be saved without a message.
        hook.clear();
        editor->btnOk->click();
        QVERIFY(!editor->isVisible());
        QCOMPARE(page.Model()->rowCount(), 1);
        // The list is read again after the save and the new group becomes the current row, so that
        // Enter further down has a group to edit.
        QCOMPARE(page.dbgTestGroups->currentRow(), 0);
        const QModelIndex added = page.Model()->index(0, TestGroupListModel::NameColumn);
        QCOMPARE(added.data().toString(), QStringLiteral("Exam"));
        QVERIFY(!added.data(TestGroupListModel::IsActiveRole).toBool()); // listed gray until enabled
        // The id was given out during the save, so it is taken from the model. In both link tables
        // No_ID holds the group's id, and the other column the linked bank or student group.
        const int id = added.data(TestGroupListModel::TestGroupIdRole).toInt();
        QCOMPARE(db->scalar(QStringLiteral("select test_group_test_ID from test_group_tests where No_ID=?"), {id}).toInt(), beta);
        QCOMPARE(db->scalar(QStringLiteral("select test_group_student_group_ID from test_group_students where No_ID=?"), {id}).toInt(), nurses);
        // One request for the whole addition: permission is asked when the Add command starts, not
        // at each of the three presses of OK nor by the choosers.
        QCOMPARE(asked, QList<P>{P::CreateTestGroups});

        // Enter in the grid edits the current group; Esc leaves the editor without saving.
        QTest::keyClick(page.dbgTestGroups, Qt::Key_Return);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->windowTitle(), QStringLiteral("Edit Test Group"));
        QCOMPARE(editor->edtTestGroupName->text(), QStringLiteral("Exam"));
        QCOMPARE(itemTexts(editor->lbStudentGroups), QStringList{QStringLiteral("Nurses")});
        editor->edtTestGroupName->setText(QStringLiteral("Not saved"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        QCOMPARE(db->scalar(QStringLiteral("select test_group_name from test_groups")).toString(), QStringLiteral("Exam"));
    }

    // Works on an editor without a page and never shows it, which is enough because isEnabled()
    // does not depend on visibility. Each switch is tried in both directions, as a control that
    // only ever becomes enabled would pass a one-way test.
    void editorEnablesDependentControls()
    {
        TfrmAddTestGroup editor;
        editor.PrepareAdd();
        QVERIFY(!editor.rbTestGroupTimeLimitation->isEnabled() && !editor.rbTestTimeLimitation->isEnabled());
        QVERIFY(!editor.edtTestGroupTimeLimitation->isEnabled() && !editor.edtTestTimeLimitation->isEnabled());
        // The limits are filled in even while their edits are disabled, so ticking the time limit
        // starts from 120 or 40.
        QCOMPARE(editor.edtTestGroupTimeLimitation->value(), 120);
        QCOMPARE(editor.edtTestTimeLimitation->value(), 40);
        QVERIFY(!editor.edtNumberOfQuestions->isEnabled() && !editor.lblNumberOfQuestions->isEnabled());
        QVERIFY(!editor.chbShowCorrectAnswer->isEnabled());
        QVERIFY(editor.edtLimitOfRetakes->isEnabled());

        editor.chbTimeLimitation->setChecked(true);
        QVERIFY(editor.rbTestGroupTimeLimitation->isEnabled() && editor.rbTestTimeLimitation->isEnabled());
        // An edit needs both the time limit ticked and its own radio button chosen. The group
        // limit is chosen at first, so only its edit opens.
        QVERIFY(editor.edtTestGroupTimeLimitation->isEnabled() && !editor.edtTestTimeLimitation->isEnabled());
        editor.rbTestTimeLimitation->click();
        QVERIFY(!editor.edtTestGroupTimeLimitation->isEnabled() && editor.edtTestTimeLimitation->isEnabled());
        editor.chbTimeLimitation->setChecked(false);
        // The per-test radio button was chosen above, but without the time limit that choice no
        // longer keeps its edit enabled.
        QVERIFY(!editor.rbTestTimeLimitation->isEnabled() && !editor.edtTestTimeLimitation->isEnabled());

        editor.chbShowAllQuestions->setChecked(false);
        QVERIFY(editor.edtNumberOfQuestions->isEnabled() && editor.lblNumberOfQuestions->isEnabled());
        QCOMPARE(editor.edtNumberOfQuestions->value(), 1); // never below the spin edit's range

        editor.chbNotifyCorrectAnswer->setChecked(true);
        QVERIFY(editor.chbShowCorrectAnswer->isEnabled());
        editor.chbShowCorrectAnswer->setChecked(true);
        editor.chbNotifyCorrectAnswer->setChecked(false);
        QVERIFY(!editor.chbShowCorrectAnswer->isEnabled());
        QVERIFY(editor.chbShowCorrectAnswer->isChecked()); // the check mark stays

        editor.rbFillNew->click();
        // The limit of retakes is offered only while students are filled from the list; choosing
        // the other way disables the edit together with its label.
        QVERIFY(!editor.edtLimitOfRetakes->isEnabled() && !editor.lblLimitOfRetakes->isEnabled());
        editor.rbFillFromList->click();
        QVERIFY(editor.edtLimitOfRetakes->isEnabled());

        // The spin edits hold their ranges: nothing outside them reaches the form.
        editor.edtTestGroupTimeLimitation->setValue(5000);
        editor.edtLimitOfRetakes->setValue(-4);
        // QSpinBox::setValue moves a value to the nearest bound: 5000 becomes 999 and -4 becomes
        // 0. Form() reports the group minutes although the time limit is unticked at this point.
        QCOMPARE(editor.Form().minutes, 999);
        QCOMPARE(editor.Form().retakes, 0);
    }

    void giveBackLostTimeIsOfferedWhereTheDatabaseKeepsIt_data()
    {
        QTest::addColumn<bool>("additions");
        QTest::newRow("with the additions") << true;
        QTest::newRow("without them") << false;
    }
    // Runs once with the added tables and once without. In both cases the group must open and
    // save; only the check box for lost time differs.
    void giveBackLostTimeIsOfferedWhereTheDatabaseKeepsIt()
    {
        QFETCH(bool, additions);
        // Apply fills these two; the test does not look at them.
        int before = 0, after = 0;
        QString error;
        // Opening added them to a file; on a server the owner adds them (here the fixture's user).
        QVERIFY2(SchemaAdditions::Apply(db->db(), &before, &after, &error), qPrintable(error));
        // The tables are dropped after Apply has run, so each of them is there for a plain DROP
        // TABLE.
        if (!additions)
            for (const QString &table : SchemaAdditions::TableNames())
                db->builder().exec(QStringLiteral("DROP TABLE %1").arg(table));
        const int bank = db->addBank(QStringLiteral("B"));
        // With fill_students at 0 the save is accepted although no student group is linked; the
        // bank is still linked.
        const int id = db->builder().addTestGroup(QStringLiteral("Exam"), {{QStringLiteral("fill_students"), 0}});
        db->builder().linkBank(id, bank);

        TfrmAddTestGroup editor;
        QVERIFY2(editor.PrepareEdit(id, &error), qPrintable(error));
        QCOMPARE(editor.chbGiveBackLostTime->text(), QStringLiteral("Give back time lost to a station failure"));
        QVERIFY(!editor.chbGiveBackLostTime->isChecked());
        QCOMPARE(editor.chbGiveBackLostTime->isEnabled(), additions);
        QCOMPARE(editor.chbGiveBackLostTime->toolTip().startsWith(QStringLiteral("Not available:")), !additions);
        if (!additions) {
            // The slot is called directly because this editor is never shown; result() then tells
            // whether the dialog accepted the input.
            editor.btnOkClick(); // the group saves as before
            QCOMPARE(editor.result(), int(QDialog::Accepted));
            return;
        }
        editor.chbGiveBackLostTime->setChecked(true);
        editor.btnOkClick();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(db->scalar(QStringLiteral("select option_give_back_lost_time from test_group_options "
                                           "where option_test_group_id=?"),
                            {id})
                     .toInt(),
                 1);
        // A second editor reads the group from the database, so its check mark proves that the
        // option was loaded and not merely left in the first editor's widget.
        TfrmAddTestGroup again;
        QVERIFY2(again.PrepareEdit(id, &error), qPrintable(error));
        QVERIFY(again.chbGiveBackLostTime->isChecked());
    }

    // Takes one group through Cancel, enable and disable, and checks after each step that the
    // column, the tool tip and the button image agree.
    void enableAsksAndShowsTheGroupBold()
    {
        // An empty QVariant stores NULL. Such a group must count as not active, so the button
        // offers to enable it.
        const int first = db->builder().addTestGroup(QStringLiteral("First"), {{QStringLiteral("test_group_active"), QVariant()}});
        const int second = db->builder().addTestGroup(QStringLiteral("Second"), {{QStringLiteral("test_group_active"), QVariant()}});
        MessageDialogHook hook;
        TfrmTestGroups page(context());
        // The page gets a size and is shown because the pixel checks below need cells that are
        // laid out and painted.
        page.resize(600, 400);
        page.show();
        page.PageShown();
        page.dbgTestGroups->setCurrentRow(0);
        QCOMPARE(page.tbtnEnableTestGroup->toolTip(), QStringLiteral("Enable Test Group"));
        QCOMPARE(page.EnableButtonImage(), 0);

        hook.answer(DialogResult::Cancel);
        page.tbtnEnableTestGroup->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Enable this Test Group?")});
        QCOMPARE(hook.requests().last().kind, MessageKind::Confirmation);
        QCOMPARE(hook.requests().last().buttons, mbOKCancel);
        // After Cancel the column is still NULL; a 0 here would mean that something had been
        // written.
        QVERIFY(active(first).isNull());

        hook.clear();
        hook.answer(DialogResult::OK);
        page.tbtnEnableTestGroup->click();
        QCOMPARE(active(first).toInt(), 1);
        QVERIFY(active(second).isNull());
        // Enabling re-reads the list, and the same group has to stay current, since the button's
        // tool tip and image describe the current row.
        QCOMPARE(page.dbgTestGroups->currentRow(), 0);
        QCOMPARE(page.tbtnEnableTestGroup->toolTip(), QStringLiteral("Disable Test Group"));
        QCOMPARE(page.EnableButtonImage(), 1);
        QCOMPARE(asked.last(), P::ActivateTestGroups);

        // Bold black for the activated row, gray for the other (no row selected while looking).
        page.dbgTestGroups->clearSelection();
        // Clearing the selection leaves the current index in place, so it is removed separately;
        // otherwise the current cell could be painted differently.
        page.dbgTestGroups->setCurrentIndex({});
        const int activeInk = darkestInCell(page.dbgTestGroups, 0, TestGroupListModel::NameColumn);
        const int inactiveInk = darkestInCell(page.dbgTestGroups, 1, TestGroupListModel::NameColumn);
        // The gap between 80 and 100 keeps the two cases apart. On a light background smoothing
        // only lightens thin strokes: gray 128 text reads 128 or more, while black text comes
        // close to 0. The measured level is printed on failure.
        QVERIFY2(activeInk < 80, qPrintable(QString::number(activeInk)));
        QVERIFY2(inactiveInk >= 100, qPrintable(QString::number(inactiveInk)));

        // Disable with the question for an activated group.
        page.dbgTestGroups->setCurrentRow(0);
        hook.clear();
        hook.answer(DialogResult::OK);
        page.tbtnEnableTestGroup->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Disable this Test Group?")});
        // Disabling writes 0 and does not bring back the NULL the group started with.
        QCOMPARE(active(first).toInt(), 0);
        QCOMPARE(page.EnableButtonImage(), 0);
    }

    // The group is deleted between choosing its row and clicking. The command must find it again
    // by its identity, not by its row number.
    void enableOnAGroupAnotherCopyDeletedTogglesNothing()
    {
        const auto off = QMap<QString, QVariant>{{QStringLiteral("test_group_active"), 0}};
        const int first = db->builder().addTestGroup(QStringLiteral("First"), off);
        const int middle = db->builder().addTestGroup(QStringLiteral("Middle"), off);
        const int last = db->builder().addTestGroup(QStringLiteral("Last"), off);
        MessageDialogHook hook;
        TfrmTestGroups page(context());
        page.PageShown();
        // Row 1 is Middle. Once that is deleted, row 1 is Last, so a toggle going by row would
        // switch Last to 1.
        page.dbgTestGroups->setCurrentRow(1);
        // The chosen group's row number still exists after the re-read, held by another group.
        db->builder().exec(QStringLiteral("delete from test_groups where ID=?"), {middle});

        hook.answer(DialogResult::OK);
        page.tbtnEnableTestGroup->click();
        // The warning is the only message: the list is checked before the question, so nobody is
        // asked about a group that no longer exists.
        QCOMPARE(hook.texts(), QStringList{ListChanged});
        QCOMPARE(hook.requests().last().kind, MessageKind::Warning);
        QCOMPARE(active(first).toInt(), 0);
        QCOMPARE(active(last).toInt(), 0); // the group now in that row is left alone
        QCOMPARE(page.Model()->rowCount(), 2);
    }

    // Deletes a group that has a linked bank, first cancelled and then confirmed.
    void deleteAsksWithTheName()
    {
        const int bank = db->addBank(QStringLiteral("B"));
        const int id = db->builder().addTestGroup(QStringLiteral("Exam"));
        db->builder().linkBank(id, bank);
        MessageDialogHook hook;
        TfrmTestGroups page(context());
        page.PageShown();
        page.dbgTestGroups->setCurrentRow(0);

        hook.answer(DialogResult::Cancel);
        page.tbtnDeleteTestGroup->click();
        // The group's name follows the question after \n\r, in exactly this order; the comparison
        // is literal.
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Delete this Test Group?\n\rExam")});
        QCOMPARE(hook.requests().last().buttons, mbOKCancel);
        QCOMPARE(db->count(QStringLiteral("test_groups")), 1);

        hook.answer(DialogResult::OK);
        page.tbtnDeleteTestGroup->click();
        QCOMPARE(db->count(QStringLiteral("test_groups")), 0);
        // The link to the bank goes with the group, so no row is left pointing to a deleted id.
        QCOMPARE(db->count(QStringLiteral("test_group_tests")), 0);
        QCOMPARE(page.Model()->rowCount(), 0);
        // With the last group gone the page is back to its empty state: only adding is possible,
        // and the author shown for the current group is cleared.
        QVERIFY(page.tbtnAddTestGroup->isEnabled() && !page.tbtnDeleteTestGroup->isEnabled());
        QVERIFY(page.edtAuthor->text().isEmpty());
    }

    void pageReadsTheConnectionOpenedAfterIt()
    {
        // The window builds its pages once; the database is opened later, at each login.
        db->builder().addTestGroup(QStringLiteral("Exam"));
        // init() has already opened the connection, so it is closed to have the page built without
        // one. The fixture's own access, used for the row above, is separate.
        AdminDatabase::CloseDatabase();
        TfrmTestGroups page(context());
        QString error;
        QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
        MessageDialogHook hook; // a failed read would show a message
        page.PageShown();
        // Both are checked because a list that failed to open would have no rows either; the count
        // shows that the stored group was really read.
        QVERIFY(page.ListOpen());
        QCOMPARE(page.Model()->rowCount(), 1);
    }

    void savingAGroupAnotherCopyDeletedIsReported()
    {
        const int bank = db->addBank(QStringLiteral("B"));
        const int id = db->builder().addTestGroup(QStringLiteral("Exam"), {{QStringLiteral("fill_students"), 0}});
        db->builder().linkBank(id, bank);
        MessageDialogHook hook;
        TfrmTestGroups page(context());
        page.PageShown();
        page.dbgTestGroups->setCurrentRow(0);
        page.tbtnEditTestGroup->click();
        QVERIFY(page.frmAddTestGroup->isVisible());
        // Removes only the group's own row while the editor is open. Its bank link stays behind,
        // which is why the last count expects 1.
        db->builder().exec(QStringLiteral("delete from test_groups where ID=?"), {id});

        hook.answer(DialogResult::OK);
        page.frmAddTestGroup->btnOk->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Could not connect to the database.")});
        QCOMPARE(hook.requests().last().kind, MessageKind::Error);
        QVERIFY(page.frmAddTestGroup->isVisible()); // the editor stays open with its input
        QCOMPARE(db->count(QStringLiteral("test_groups")), 0);
        QCOMPARE(db->count(QStringLiteral("test_group_tests")), 1); // its old link, untouched
    }

    // A retake limit the spin edit cannot show: told when the editor opens, kept by a save that
    // leaves that edit alone, replaced once the administrator changes it.
    void storedValueOutsideItsEditIsWarnedAndKept()
    {
        const int bank = db->addBank(QStringLiteral("B"));
        const int group = db->builder().addStudentGroup(QStringLiteral("G"));
        // 1500 lies above the 999 the spin edit can show, so the stored and the displayed value
        // differ from the start.
        const int id = db->builder().addTestGroup(QStringLiteral("Exam"),
                                                  {{QStringLiteral("test_group_limit_retakes"), 1500}});
        db->builder().linkBank(id, bank);
        db->builder().linkStudentGroup(id, group);
        // Asks the database at each call, because the value in the widget says nothing about what
        // was stored.
        const auto retakes = [&] {
            return db->scalar(QStringLiteral("select test_group_limit_retakes from test_groups where ID=?"), {id}).toInt();
        };
        MessageDialogHook hook;
        TfrmTestGroups page(context());
        page.PageShown();
        page.dbgTestGroups->setCurrentRow(0);
        TfrmAddTestGroup *editor = page.frmAddTestGroup;

        // Set before the click, since the warning comes up while the editor is being opened.
        hook.answer(DialogResult::OK);
        page.tbtnEditTestGroup->click();
        QVERIFY(editor->isVisible());
        QCOMPARE(hook.texts(),
                 QStringList{QStringLiteral("Some stored values of this Test Group do not fit their fields:\r\n"
                                            "Limit of retakes: stored value \"1500\", shown as 999 (the field takes 0 "
                                            "to 999)\r\n"
                                            "These values are saved unchanged unless you change their fields.")});
        QCOMPARE(hook.requests().last().kind, MessageKind::Warning);
        QCOMPARE(editor->edtLimitOfRetakes->value(), 999);
        // Changes another field, so that the save has something to write while the retake edit
        // stays untouched.
        editor->edtAuthor->setText(QStringLiteral("Changed"));
        editor->btnOk->click();
        QVERIFY(!editor->isVisible());
        // The edit showed 999 during this save; writing what it displayed would have replaced the
        // 1500.
        QCOMPARE(retakes(), 1500);

        // Opened again: told again; the edit changed, its value is written.
        hook.clear();
        hook.answer(DialogResult::OK);
        page.tbtnEditTestGroup->click();
        QCOMPARE(hook.texts().size(), 1);
        // One step down, 999 to 998, is a real change of the edit, so from here its own value
        // counts and the stored 1500 is given up.
        QTest::keyClick(editor->edtLimitOfRetakes, Qt::Key_Down);
        QCOMPARE(editor->edtLimitOfRetakes->value(), 998);
        editor->btnOk->click();
        QVERIFY(!editor->isVisible());
        QCOMPARE(retakes(), 998);

        // Now in range: no warning.
        hook.clear();
        page.tbtnEditTestGroup->click();
        QVERIFY(editor->isVisible());
        QVERIFY(hook.texts().isEmpty());
        editor->btnCancel->click();
    }

    // Turns down all four permissions and clicks each command once: no dialog, no editor and no
    // change in the database may follow.
    void refusedPermissionsDoNothing()
    {
        db->builder().addTestGroup(QStringLiteral("Exam"), {{QStringLiteral("test_group_active"), 0}});
        refused = {P::CreateTestGroups, P::EditTestGroups, P::DeleteTestGroups, P::ActivateTestGroups};
        MessageDialogHook hook; // any dialog would fail the test
        TfrmTestGroups page(context());
        page.PageShown();
        // A current row is needed for Edit, Delete and Enable to be enabled. click() does nothing
        // on a disabled button, and the permission check would never be reached.
        page.dbgTestGroups->setCurrentRow(0);
        page.tbtnAddTestGroup->click();
        page.tbtnEditTestGroup->click();
        page.tbtnDeleteTestGroup->click();
        page.tbtnEnableTestGroup->click();
        // Four requests in the order of the clicks prove that each click arrived and was stopped
        // by the refusal.
        QCOMPARE(asked, (QList<P>{P::CreateTestGroups, P::EditTestGroups, P::DeleteTestGroups, P::ActivateTestGroups}));
        QVERIFY(!page.frmAddTestGroup->isVisible());
        QCOMPARE(db->count(QStringLiteral("test_groups")), 1);
        QCOMPARE(active(page.Model()->testGroup(0).id).toInt(), 0);

        // A closed list (another login) offers no command at all.
        page.PagesClosed();
        // The row is still in the database, so it is the closed list that disables the buttons;
        // even Add, which needs no current row, is off.
        QVERIFY(!page.tbtnAddTestGroup->isEnabled() && !page.tbtnEnableTestGroup->isEnabled());
    }
};

// The generated file included below the macro holds the meta-object code of the class. It has to
// come after the class definition, as Q_OBJECT is used in a source file here and not in a header.
QUORINTH_TEST_MAIN(TestGroupsWindowsTest)
#include "test_admin_test_groups_windows.moc"
