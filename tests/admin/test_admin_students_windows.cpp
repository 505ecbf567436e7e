// The students page, the student editor, the Student Groups window and the group editor,
// driven as the user drives them after logging in: the question when there is no group, the
// editor's preselected group, the filter that keeps its group across refills, deleting
// groups, errors that keep the editor open, Enter in the grid, permissions, designations and
// the names a screen reader finds.

#include "LoggedInProgram.h"
#include "PermissionFlags.h"
#include "AdminDatabase.h"
#include "AdminWindows.h"
#include "Designations.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "uAddStudentGroup.h"
#include "ExtraTimeInput.h"
#include "uAddStudents.h"
#include "uExtraTime.h"
#include "uAdmin.h"
#include "uLogin.h"
#include "uStudentGroups.h"
#include "uStudents.h"
#include "StudentRecords.h"
#include "ui/MessageDialogs.h"
#include "ui/RecordGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QToolButton>

namespace {
using P = Permissions::Permission;
// Expected whenever a write is refused, not just when the connection is gone: the tests below meet
// it for a missing group, an overlong name and a student already deleted.
const QString DatabaseError = QStringLiteral("Could not connect to the database.");
} // namespace

// The tests reach the dialogs through the page that holds them, for instance
// page->frmStudentGroups->frmAddStudentGroup. These windows are reused, so a test may keep a
// pointer to an editor and see it opened again with other contents.
class AdminStudentsWindowsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // Filled by login(). Declared after `db`, so that it is destroyed first and the windows do not
    // outlive the database they show.
    std::unique_ptr<AdminWindows> w;

    // Logs in (as the administrator unless named) and returns the students page, shown.
    TfrmStudents *login(const QString &user = QStringLiteral("admin"))
    {
        // Fixture rows are normally added before this call, since the page reads its groups and
        // students when it is shown.
        return LogInAndOpen<TfrmStudents>(w, AdminSession::Page::Students, user);
    }
    // Counts in the database and not in the list, so a check with it proves what was stored; an
    // empty condition counts every student.
    int students(const QString &where = {}) { return db->count(QStringLiteral("students"), where); }
    static void chooseFilter(TfrmStudents *page, int index)
    {
        // Setting the index from code does not emit activated(), the signal of a user's own
        // choice, so the page's handler is called by hand afterwards.
        page->cbGroups->setCurrentIndex(index);
        page->cbGroupsChange(index);
    }
    static void chooseExtraTime(ExtraTimeInput *input, ExtraTime::Kind kind, const QString &typed)
    {
        // The kind comes first because the value box is off while there is no extra time. It is
        // looked up by its stored data, so neither the order nor the wording of the entries
        // matters. The value is set as free text, which allows numbers that the list does not
        // offer.
        input->cbExtraKind->setCurrentIndex(input->cbExtraKind->findData(int(kind)));
        input->cbExtraValue->setEditText(typed);
    }
    static QString extraTimeCell(TfrmStudents *page, int row)
    {
        // Reads the text the grid displays from the model, so an empty result means a blank cell.
        return page->students->index(row, StudentRecords::StudentListModel::ExtraTimeColumn).data().toString();
    }
    static void selectRows(TfrmStudents *page, const QList<int> &rows)
    {
        QItemSelectionModel *selection = page->dbgStudents->selectionModel();
        // The calls below only add rows, so an older selection has to go first. Clearing the
        // selection does not move the current row; the two are separate, and tests that need both
        // set both.
        selection->clearSelection();
        for (int row : rows)
            selection->select(page->students->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static void typeNames(TfrmAddStudents *editor, const QString &first, const QString &last)
    {
        editor->edtFirstName->setText(first);
        editor->edtLastName->setText(last);
    }

private Q_SLOTS:
    // Everything the program reads while starting has to be ready here, because tests go straight
    // from their fixture rows to login().
    void init()
    {
        db = std::make_unique<TempDatabase>();
        // On a server the owner adds them; the program does so only to a file.
        QString error;
        QVERIFY2(db->addAdditions(&error), qPrintable(error));
        db->builder().exec(QStringLiteral("UPDATE users_admin SET user_first_page=1 WHERE user_login_name='admin'"));
        // From here on the program's settings lead to the fixture's folder, so logging in opens
        // the temporary database and not one belonging to the machine.
        PointSettingsAt(db->folder());
    }
    void cleanup()
    {
        // The windows go first, while the connection they use is still open; then the connection
        // is closed, and last the fixture is released.
        w.reset();
        AdminDatabase::CloseDatabase();
        db.reset();
    }

    void withoutGroupsAddStudentOffersANewGroup()
    {
        MessageDialogHook hook;
        TfrmStudents *page = login();
        // The entry for all groups is there even with no group stored, so a count of 1 means none,
        // and real groups start at index 1.
        QCOMPARE(page->cbGroups->count(), 1);
        QCOMPARE(page->cbGroups->itemText(0), QStringLiteral("- All Groups -"));

        // The answer is queued before the click, in which the question is asked. The click then
        // returns with the editor still open, so the test can go on to fill it in.
        hook.answer(DialogResult::OK);
        page->tbtnAddStudent->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Do you want to add the new group?")});
        QCOMPARE(hook.requests()[0].kind, MessageKind::Warning);
        QCOMPARE(hook.requests()[0].buttons, mbOKCancel);
        // This is the editor that belongs to the Groups window, opened here from the students
        // page. The student editor does not follow by itself; the user has to press Add again.
        TfrmAddStudentGroup *groupEditor = page->frmStudentGroups->frmAddStudentGroup;
        QVERIFY(groupEditor->isVisible());
        QVERIFY(!page->frmAddStudents->isVisible());
        QCOMPARE(groupEditor->windowTitle(), QStringLiteral("Add Group"));
        groupEditor->edtGroup->setText(QStringLiteral("Class 1"));
        groupEditor->btnOK->click();
        QVERIFY(!groupEditor->isVisible());
        // The filter shows the new group at once.
        QCOMPARE(page->cbGroups->count(), 2);
        // The new group is offered in the filter but not chosen: the page goes on showing all
        // groups.
        QCOMPARE(page->cbGroups->itemText(1), QStringLiteral("Class 1"));
        QCOMPARE(page->cbGroups->currentIndex(), 0);
    }

    void declinedNewGroupLeavesAnEditorThatCannotSave()
    {
        MessageDialogHook hook;
        TfrmStudents *page = login();
        // Declining the new group does not stop the command: the student editor opens all the
        // same, with nothing to pick in its group box.
        hook.answer(DialogResult::Cancel);
        page->tbtnAddStudent->click();
        TfrmAddStudents *editor = page->frmAddStudents;
        QVERIFY(editor->isVisible());
        QVERIFY(!page->frmStudentGroups->frmAddStudentGroup->isVisible());
        QCOMPARE(editor->cbGroup->count(), 0);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Add Student"));
        // A new student starts with today's date. When an existing student without a birth date is
        // edited, the field is left without a valid date instead.
        QCOMPARE(editor->edtBirthDay->date(), QDate::currentDate());

        typeNames(editor, QStringLiteral("Anna"), QStringLiteral("Berg"));
        hook.answer(DialogResult::OK);
        editor->btnOK->click();
        // Without a group the student cannot be stored. The user gets the general database
        // message, and the editor stays open with the names as typed.
        QCOMPARE(hook.texts().last(), DatabaseError);
        QCOMPARE(hook.requests().last().kind, MessageKind::Error);
        QVERIFY(editor->isVisible()); // with the input
        QCOMPARE(editor->edtFirstName->text(), QStringLiteral("Anna"));
        QCOMPARE(students(), 0);
        editor->reject();
    }

    void addingWithTheFilterOnAGroupPreselectsIt()
    {
        db->builder().addStudentGroup(QStringLiteral("A"));
        const int b = db->builder().addStudentGroup(QStringLiteral("B"));
        MessageDialogHook hook;
        TfrmStudents *page = login();
        QCOMPARE(page->cbGroups->count(), 3);
        // The filter holds "- All Groups -", A and B, so index 2 is B. The editor's box has no
        // entry for all groups, and there B is at index 1, which is why the checks go by text.
        chooseFilter(page, 2);

        page->tbtnAddStudent->click();
        TfrmAddStudents *editor = page->frmAddStudents;
        QCOMPARE(editor->cbGroup->count(), 2);
        QCOMPARE(editor->cbGroup->currentText(), QStringLiteral("B"));

        typeNames(editor, QStringLiteral("Anna"), QStringLiteral("Berg"));
        editor->edtBirthDay->setDate(QDate(2010, 5, 6));
        editor->btnOK->click();
        QVERIFY(!editor->isVisible());
        // Checks group and birth date in one condition, with the date written as year, month and
        // day.
        QCOMPARE(students(QStringLiteral("No_ID=%1 and student_birth_day='2010-05-06'").arg(b)), 1);
        QCOMPARE(page->students->rowCount(), 1); // re-read after the editor closed

        // With "- All Groups -" the first group is offered.
        chooseFilter(page, 0);
        page->tbtnAddStudent->click();
        // The filter on all groups names no single one, so the first in the list is preselected.
        QCOMPARE(editor->cbGroup->currentText(), QStringLiteral("A"));
        QCOMPARE(editor->edtFirstName->text(), QString()); // emptied for the new student
        editor->reject();
    }

    void editorRulesAndTooLongTextKeepItOpen()
    {
        db->builder().addStudentGroup(QStringLiteral("A"));
        MessageDialogHook hook;
        TfrmStudents *page = login();
        page->tbtnAddStudent->click();
        TfrmAddStudents *editor = page->frmAddStudents;

        hook.answer(DialogResult::OK);
        // A single blank counts as no name. Both names are missing in this first try, yet only the
        // first one is reported; the last name is asked for once the first is filled in.
        typeNames(editor, QStringLiteral(" "), QString());
        editor->btnOK->click();
        hook.answer(DialogResult::OK);
        typeNames(editor, QStringLiteral("Anna"), QString());
        editor->btnOK->click();
        QCOMPARE(hook.texts(), (QStringList{QStringLiteral("Please enter the first name."),
                                            QStringLiteral("Please enter the last name.")}));
        QCOMPARE(hook.requests()[1].kind, MessageKind::Warning);

        // One character more than the 50 that would be accepted. The field itself does not shorten
        // it, so the text reaches the save, is refused there and must still stand complete in the
        // editor.
        const QString tooLong(51, QLatin1Char('x'));
        editor->edtLastName->setText(tooLong);
        hook.answer(DialogResult::OK);
        editor->btnOK->click();
        QCOMPARE(hook.texts().last(), DatabaseError);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->edtLastName->text(), tooLong);
        QCOMPARE(students(), 0);
        editor->reject();
    }

    // The editor's extra time: refused out of range with the range (the editor stays open),
    // saved with the student, shown in the list, filled in again when editing.
    void editorKeepsTheStudentsExtraTime()
    {
        db->builder().addStudentGroup(QStringLiteral("A"));
        MessageDialogHook hook;
        TfrmStudents *page = login();
        page->tbtnAddStudent->click();
        TfrmAddStudents *editor = page->frmAddStudents;
        QVERIFY(editor->extraTime->cbExtraKind->isEnabled());
        QCOMPARE(editor->extraTime->allowance(), ExtraTime::Allowance{});
        // With no extra time chosen there is no value to enter, so the second box is off until a
        // kind is picked.
        QVERIFY(!editor->extraTime->cbExtraValue->isEnabled());
        typeNames(editor, QStringLiteral("Anna"), QStringLiteral("Berg"));
        // 400 is not among the offered values and lies beyond the limit of 300, so it has to be
        // typed and then refused.
        chooseExtraTime(editor->extraTime, ExtraTime::Kind::Percent, QStringLiteral("400"));
        QVERIFY(editor->extraTime->cbExtraValue->isEnabled());
        QCOMPARE(editor->extraTime->cbExtraValue->count(), 3); // 25, 50, 100 offered
        hook.answer(DialogResult::OK);
        editor->btnOK->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Extra time must be a percentage from 1 to 300.")});
        QVERIFY(editor->isVisible());
        // The extra time is checked before anything is written: a refusal must not leave a student
        // stored without it.
        QCOMPARE(students(), 0);

        // This time an offered value is picked from the list, which must work as well as typing
        // one.
        editor->extraTime->cbExtraValue->setCurrentIndex(editor->extraTime->cbExtraValue->findText(QStringLiteral("50")));
        editor->btnOK->click();
        QVERIFY(!editor->isVisible());
        // A percentage is stored as kind 1; the minutes in severalSelectedStudents() are kind 2.
        QCOMPARE(db->count(QStringLiteral("student_extra_time"), QStringLiteral("extra_kind=1 and extra_value=50")), 1);
        QCOMPARE(extraTimeCell(page, 0), QStringLiteral("50 %"));

        page->tbtnEditStudent->click();
        // Opened again, the editor must show the stored allowance and not what was left from its
        // last use.
        QCOMPARE(editor->extraTime->allowance(), (ExtraTime::Allowance{ExtraTime::Kind::Percent, 50}));
        // Choosing none removes the stored row instead of keeping one with an empty value, so the
        // table must end up empty.
        chooseExtraTime(editor->extraTime, ExtraTime::Kind::None, QString());
        editor->btnOK->click();
        QVERIFY(!editor->isVisible());
        QCOMPARE(db->count(QStringLiteral("student_extra_time")), 0);
        QCOMPARE(extraTimeCell(page, 0), QString());
        // The whole test brought a single message, the refusal of 400; both successful saves were
        // silent.
        QCOMPARE(hook.texts().size(), 1);
    }

    // "Extra Time..." sets one allowance for every selected student; Delete takes every
    // selected student, with their extra time.
    void severalSelectedStudents()
    {
        const int a = db->builder().addStudentGroup(QStringLiteral("A"));
        QList<int> ids;
        for (const QString &name : {QStringLiteral("Anna"), QStringLiteral("Bo"), QStringLiteral("Cy")})
            ids << db->builder().addStudent(a, name, QStringLiteral("Berg"), name);
        MessageDialogHook hook;
        TfrmStudents *page = login();
        QCOMPARE(page->tbtnExtraTime->text(), QStringLiteral("Extra Time..."));
        // The current row is set first and the selection after it. The rows picked are not
        // neighbours, so a command that worked on a range instead of the selection would show up
        // in the middle student.
        page->dbgStudents->setCurrentRow(0);
        selectRows(page, {0, 2});
        QCOMPARE(page->SelectedStudentIds(), (QList<int>{ids.at(0), ids.at(2)}));
        page->tbtnExtraTime->click();
        TfrmExtraTime *dialog = page->frmExtraTime;
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Extra Time"));
        QCOMPARE(dialog->lblSelected->text(), QStringLiteral("For the 2 selected students."));
        // One above the upper limit of 600. The dialog stays open, and the check of the table
        // below shows that none of the selected students was changed.
        chooseExtraTime(dialog->extraTime, ExtraTime::Kind::Minutes, QStringLiteral("601"));
        hook.answer(DialogResult::OK);
        dialog->btnOK->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Extra time must be from 1 to 600 minutes.")});
        QVERIFY(dialog->isVisible());
        QCOMPARE(db->count(QStringLiteral("student_extra_time")), 0);
        chooseExtraTime(dialog->extraTime, ExtraTime::Kind::Minutes, QStringLiteral("20"));
        dialog->btnOK->click();
        QVERIFY(!dialog->isVisible());
        // One row for each selected student; the second student, who was not selected, keeps a
        // blank cell.
        QCOMPARE(db->count(QStringLiteral("student_extra_time"), QStringLiteral("extra_kind=2 and extra_value=20")), 2);
        QCOMPARE(extraTimeCell(page, 0), QStringLiteral("20 min"));
        QCOMPARE(extraTimeCell(page, 1), QString());
        QCOMPARE(extraTimeCell(page, 2), QStringLiteral("20 min"));

        // Selects the second and third student, one without and one with extra time. A single
        // question covers both deletions.
        selectRows(page, {1, 2});
        hook.answer(DialogResult::OK);
        page->tbtnDeleteStudent->click();
        QCOMPARE(hook.texts().last(), QStringLiteral("Are you sure you want to delete selected item?"));
        QCOMPARE(students(), 1);
        QCOMPARE(students(QStringLiteral("ID=%1").arg(ids.at(0))), 1);
        // Two allowances were stored, and one went with its student. The one left over belongs to
        // the first student, the only one still there.
        QCOMPARE(db->count(QStringLiteral("student_extra_time")), 1);
        QCOMPARE(page->students->rowCount(), 1);
    }

    // A database without the additions: the editor's extra time is off and says why; the
    // students are edited as ever.
    void extraTimeIsOffWithoutTheAdditions()
    {
        const int a = db->builder().addStudentGroup(QStringLiteral("A"));
        db->builder().addStudent(a, QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("1"));
        MessageDialogHook hook;
        // Logging in comes before the version is lowered, because the program adds what is missing
        // to a file database and could undo it. It also means that the editor has to look at the
        // database when it opens and not rely on what was found at login.
        TfrmStudents *page = login();
        // An older version is what a database server that was not brought up to date shows.
        db->builder().exec(QStringLiteral("UPDATE schema_additions SET additions_version=1"));
        page->tbtnEditStudent->click();
        TfrmAddStudents *editor = page->frmAddStudents;
        QVERIFY(!editor->extraTime->cbExtraKind->isEnabled());
        QVERIFY(!editor->extraTime->cbExtraValue->isEnabled());
        // The hint sits on the whole input, so the reason can be read although both boxes in it
        // are off.
        QVERIFY2(editor->extraTime->toolTip().contains(QStringLiteral("extra time")), qPrintable(editor->extraTime->toolTip()));
        editor->edtLastName->setText(QStringLiteral("Lind"));
        editor->btnOK->click();
        QVERIFY(!editor->isVisible());
        // Saving must not try to write the extra time here: the changed name is stored and no
        // message appears.
        QCOMPARE(students(QStringLiteral("student_last_name='Lind'")), 1);
        QVERIFY(hook.texts().isEmpty());

        hook.answer(DialogResult::OK);
        // The page's button stays usable in such a database; pressing it gives the reason as a
        // message instead of opening the dialog.
        page->tbtnExtraTime->click();
        QVERIFY(!page->frmExtraTime->isVisible());
        QCOMPARE(hook.texts().size(), 1);
        QVERIFY2(hook.texts().first().startsWith(QStringLiteral("Extra time cannot be kept in this database.")),
                 qPrintable(hook.texts().first()));
    }

    void filterKeepsItsGroupWhenTwoShareAName()
    {
        db->builder().addStudentGroup(QStringLiteral("Same"));
        const int second = db->builder().addStudentGroup(QStringLiteral("Same"));
        db->builder().addStudent(second, QStringLiteral("Bo"), QStringLiteral("Ek"), QStringLiteral("2"));
        MessageDialogHook hook;
        TfrmStudents *page = login();
        // Only the second of the two groups has a student, so one row in the list proves that
        // index 2 is that group and not its namesake.
        chooseFilter(page, 2);
        QCOMPARE(page->students->rowCount(), 1);

        page->tbtnGroups->click();
        TfrmStudentGroups *groups = page->frmStudentGroups;
        QVERIFY(groups->isVisible());
        QCOMPARE(groups->windowTitle(), QStringLiteral("Groups"));
        // Closing this window refills the filter box. A search by name would stop at index 1, the
        // first "Same", so the choice has to be restored by the group's ID.
        groups->tbtnClose->click();
        QVERIFY(!groups->isVisible());
        QCOMPARE(page->cbGroups->currentIndex(), 2);
        QCOMPARE(page->FilterGroupId(), std::optional<int>(second));

        // Shown again through its navigation entry: the same group, and its students.
        QVERIFY(w->frmAdmin->OpenPage(AdminSession::Page::Students));
        QCOMPARE(page->cbGroups->currentIndex(), 2);
        QCOMPARE(page->students->rowCount(), 1);
    }

    void deletingGroups()
    {
        const int full = db->builder().addStudentGroup(QStringLiteral("Full"), QStringLiteral("has one"));
        db->builder().addStudentGroup(QStringLiteral("Empty"), QStringLiteral("has none"));
        db->builder().addStudent(full, QStringLiteral("Bo"), QStringLiteral("Ek"), QStringLiteral("2"));
        MessageDialogHook hook;
        TfrmStudents *page = login();
        // The groups appear in the order they were added, not by name: "Full" is at index 1 and
        // "Empty" at 2.
        chooseFilter(page, 2); // "Empty"
        page->tbtnGroups->click();
        TfrmStudentGroups *groups = page->frmStudentGroups;
        QCOMPARE(groups->groups->rowCount(), 2);
        // The description follows the current row, which is the first one when the window opens.
        QCOMPARE(groups->memDesc->toPlainText(), QStringLiteral("has one"));

        // A group with students is refused at once with a warning and not asked about, so this OK
        // only dismisses the message.
        hook.answer(DialogResult::OK);
        groups->tbtnDeleteGroup->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Full cannot be removed because it contains students")});
        QCOMPARE(hook.requests()[0].kind, MessageKind::Warning);

        groups->dbgGroups->setCurrentRow(1);
        QCOMPARE(groups->memDesc->toPlainText(), QStringLiteral("has none"));
        // Forgets the refusal above, so that the two questions counted below are only those for
        // the empty group: Cancel, which must delete nothing, and then OK.
        hook.clear();
        hook.answer(DialogResult::Cancel);
        groups->tbtnDeleteGroup->click();
        QCOMPARE(db->count(QStringLiteral("student_groups")), 2);
        hook.answer(DialogResult::OK);
        groups->tbtnDeleteGroup->click();
        QCOMPARE(hook.texts(), QStringList(2, QStringLiteral("Are you sure you want to delete selected item?")));
        QCOMPARE(hook.requests()[1].kind, MessageKind::Confirmation);
        QCOMPARE(db->count(QStringLiteral("student_groups")), 1);
        QCOMPARE(groups->groups->rowCount(), 1);

        groups->reject(); // Esc
        // The box is refilled on closing: the entry for all groups and "Full" remain. As the
        // chosen group no longer exists, the filter falls back to all groups instead of keeping an
        // index that has lost its entry.
        QCOMPARE(page->cbGroups->count(), 2);
        QCOMPARE(page->cbGroups->currentIndex(), 0); // the filtered group is gone
    }

    void groupEditorRenamesAndRefusesDuplicates()
    {
        db->builder().addStudentGroup(QStringLiteral("ärzte"));
        db->builder().addStudentGroup(QStringLiteral("Nurses"));
        MessageDialogHook hook;
        TfrmStudents *page = login();
        page->tbtnGroups->click();
        TfrmStudentGroups *groups = page->frmStudentGroups;
        TfrmAddStudentGroup *editor = groups->frmAddStudentGroup;

        groups->tbtnAddGroup->click();
        // Differs from the stored name only in case, and its first letter lies outside ASCII. A
        // comparison that folds just A to Z would take the two for different names.
        editor->edtGroup->setText(QStringLiteral("ÄRZTE"));
        hook.answer(DialogResult::OK);
        editor->btnOK->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("This group name already exists. Please enter another.")});
        QVERIFY(editor->isVisible());
        editor->reject();

        groups->dbgGroups->setCurrentRow(1);
        groups->tbtnEditGroup->click();
        QCOMPARE(editor->windowTitle(), QStringLiteral("Edit Group"));
        QCOMPARE(editor->edtGroup->text(), QStringLiteral("Nurses"));
        // The check for a taken name applies to adding. Renaming to an existing name goes through
        // without a message, so two groups called "ärzte" are expected below.
        editor->edtGroup->setText(QStringLiteral("ärzte"));
        editor->btnOK->click();
        QVERIFY(!editor->isVisible());
        QCOMPARE(db->count(QStringLiteral("student_groups"), QStringLiteral("group_name='ärzte'")), 2);
        groups->tbtnClose->click();
        // Index 0 is the entry for all groups and 1 the older "ärzte", so 2 is the renamed group,
        // shown once the Groups window has closed.
        QCOMPARE(page->cbGroups->itemText(2), QStringLiteral("ärzte"));
    }

    void enterInTheGridEditsTheStudent()
    {
        const int a = db->builder().addStudentGroup(QStringLiteral("A"));
        const int b = db->builder().addStudentGroup(QStringLiteral("B"));
        db->builder().addStudent(a, QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("1"));
        db->builder().addStudent(b, QStringLiteral("Bo"), QStringLiteral("Ek"), QStringLiteral("1"));
        // Set directly in the table before logging in, so that the list already has the note when
        // it is first read.
        db->builder().exec(QStringLiteral("UPDATE students SET student_misc_info='note' WHERE student_first_name='Bo'"));
        MessageDialogHook hook;
        TfrmStudents *page = login();
        QCOMPARE(page->students->rowCount(), 2);
        page->dbgStudents->setCurrentRow(1);
        // The note beside the list belongs to the current row, so moving to the second student
        // must change it.
        QCOMPARE(page->memMiscInfo->toPlainText(), QStringLiteral("note"));

        // Return in the grid does the same as the Edit button, for the current row.
        QTest::keyClick(page->dbgStudents, Qt::Key_Return);
        TfrmAddStudents *editor = page->frmAddStudents;
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->windowTitle(), QStringLiteral("Edit Student"));
        QCOMPARE(editor->edtFirstName->text(), QStringLiteral("Bo"));
        QCOMPARE(editor->cbGroup->currentText(), QStringLiteral("B"));
        QCOMPARE(editor->edtMiscInfo->toPlainText(), QStringLiteral("note"));
        QVERIFY(!editor->TypedForm().birthDay.isValid()); // none stored, none shown
        editor->edtLastName->setText(QStringLiteral("Lind"));
        // Index 0 is group A here, as the editor's box has no entry for all groups; the student is
        // moved there from B.
        editor->cbGroup->setCurrentIndex(0);
        editor->btnOK->click();
        QVERIFY(!editor->isVisible());
        // Besides the new name and group, this checks that the missing birth date is still null:
        // saving must not store a date the user did not enter.
        QCOMPARE(students(QStringLiteral("student_last_name='Lind' and No_ID=%1 and student_birth_day is null").arg(a)),
                 1);
        // Saving re-reads the list, which must not throw the user back to the first row.
        QCOMPARE(page->dbgStudents->currentRow(), 1); // the row that was current
        QCOMPARE(page->dbgStudents->model()->index(1, StudentRecords::StudentListModel::LastNameColumn).data().toString(),
                 QStringLiteral("Lind"));
    }

    void deletingStudents()
    {
        const int a = db->builder().addStudentGroup(QStringLiteral("A"));
        db->builder().addStudent(a, QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("1"));
        db->builder().addStudent(a, QStringLiteral("Bo"), QStringLiteral("Ek"), QStringLiteral("2"));
        MessageDialogHook hook;
        TfrmStudents *page = login();
        // No selection is made by hand: making a row current is enough for Delete to take that
        // student.
        page->dbgStudents->setCurrentRow(0);
        hook.answer(DialogResult::OK);
        page->tbtnDeleteStudent->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Are you sure you want to delete selected item?")});
        QCOMPARE(students(), 1);
        QCOMPARE(page->students->rowCount(), 1);

        // Removed by another copy meanwhile: reported, not counted as done.
        db->builder().exec(QStringLiteral("DELETE FROM students"));
        // The row vanished behind the program's back, so the list still shows it and Delete can be
        // pressed. The first answer confirms the question, the second dismisses the error.
        hook.clear();
        hook.answer(DialogResult::OK);
        hook.answer(DialogResult::OK);
        page->tbtnDeleteStudent->click();
        QCOMPARE(hook.texts().last(), DatabaseError);
        // The list is re-read after the failed deletion too, so the vanished student disappears,
        // and with no row left there is nothing to edit.
        QCOMPARE(page->students->rowCount(), 0);
        QVERIFY(!page->tbtnEditStudent->isEnabled());
    }

    void commandsAskTheirPermission()
    {
        db->builder().addStudentGroup(QStringLiteral("A"));
        // This account may only view student groups. That opens the page and the Groups window,
        // while adding and deleting each need a right of their own.
        db->builder().addAccount({QStringLiteral("kim"), {}, false, flagsWith({P::ViewStudentGroups}), 1});
        MessageDialogHook hook;
        TfrmStudents *page = login(QStringLiteral("kim"));
        QCOMPARE(w->frmAdmin->CurrentPage(), AdminSession::Page::Students);
        // One OK is queued for each refusal, directly before the command that causes it.
        hook.answer(DialogResult::OK);
        page->tbtnAddStudent->click();
        QVERIFY(!page->frmAddStudents->isVisible());
        page->tbtnGroups->click(); // needs nothing beyond the page's right
        TfrmStudentGroups *groups = page->frmStudentGroups;
        QVERIFY(groups->isVisible());
        hook.answer(DialogResult::OK);
        groups->tbtnAddGroup->click();
        // The right is checked before the usual question: had the deletion been asked about first,
        // its text would appear among the three below.
        hook.answer(DialogResult::OK);
        groups->tbtnDeleteGroup->click();
        QCOMPARE(hook.texts(), QStringList(3, QStringLiteral("You have not enough rights.")));
        QVERIFY(!groups->frmAddStudentGroup->isVisible());
        QCOMPARE(db->count(QStringLiteral("student_groups")), 1);
        groups->reject();
    }

    void designationsAndAccessibleNames()
    {
        // The words must be stored before logging in, because the windows take their captions from
        // the database when they are set up.
        Designations words;
        words.studentSingular = QStringLiteral("Pupil");
        words.studentPlural = QStringLiteral("Pupils");
        words.studentGroupSingular = QStringLiteral("Class");
        words.studentGroupPlural = QStringLiteral("Classes");
        QVERIFY(words.Write(db->db(), nullptr));
        db->builder().addStudentGroup(QStringLiteral("A"));
        MessageDialogHook hook;
        TfrmStudents *page = login();
        // Captions are put together from a verb and the chosen word, the singular for commands on
        // one student and the plural for lists and the Groups button.
        QCOMPARE(page->tbtnAddStudent->text(), QStringLiteral("Add Pupil"));
        QCOMPARE(page->tbtnDeleteStudent->toolTip(), QStringLiteral("Delete Pupil"));
        QCOMPARE(page->tbtnGroups->toolTip(), QStringLiteral("Classes"));
        QCOMPARE(page->gbStudents->title(), QStringLiteral("Pupils"));
        QCOMPARE(page->dbgStudents->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Pupil ID"));

        // click() works on the button directly and needs no mouse event, so the next window can be
        // opened while an editor is showing. All of them are opened to have their texts filled in
        // before the names are checked.
        page->tbtnAddStudent->click();
        QCOMPARE(page->frmAddStudents->windowTitle(), QStringLiteral("Add Pupil"));
        QCOMPARE(page->frmAddStudents->lblStudentID->text(), QStringLiteral("Pupil ID:"));
        page->tbtnGroups->click();
        QCOMPARE(page->frmStudentGroups->tbtnEditGroup->text(), QStringLiteral("Edit Class"));
        page->frmStudentGroups->tbtnAddGroup->click();
        QCOMPARE(page->frmStudentGroups->frmAddStudentGroup->edtGroup->accessibleName(), QStringLiteral("Class:"));

        // Every control a user works with has a name a screen reader can find it by.
        const QList<QWidget *> windows{page, page->frmAddStudents, page->frmStudentGroups,
                                       page->frmStudentGroups->frmAddStudentGroup, page->frmExtraTime};
        for (QWidget *window : windows) {
            // The search goes through all levels below the window, so it also finds labels, frames
            // and the inner parts of other controls; the three conditions below sort those out.
            for (QWidget *control : window->findChildren<QWidget *>()) {
                // Keeps buttons, text fields, drop-downs, spin boxes (a date field is one) and
                // scroll areas, which include grids and multi-line text fields. Other widgets take
                // no input and are passed over.
                if (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QLineEdit *>(control) &&
                    !qobject_cast<QComboBox *>(control) && !qobject_cast<QAbstractScrollArea *>(control) &&
                    !qobject_cast<QAbstractSpinBox *>(control))
                    continue;
                // A screen reader meets the date field as one control, so the name is required on
                // the outer one.
                if (qobject_cast<QLineEdit *>(control) && qobject_cast<QAbstractSpinBox *>(control->parent()))
                    continue; // the date edit's own line
                // A dialog can be a child of the page and still be a window of its own. Those are
                // in the list above and get checked in their own turn; names starting with "qt_"
                // mark widgets that Qt creates for itself.
                if (control->window() != window->window() || qobject_cast<QAbstractScrollArea *>(control->parent()) ||
                    control->objectName().startsWith(QLatin1String("qt_")))
                    continue; // another window (a drop-down's list), parts of a grid or view
                // The message gives object name, class and window, as a control without an
                // accessible name may be hard to tell from its neighbours.
                QVERIFY2(!control->accessibleName().isEmpty(),
                         qPrintable(control->objectName() + QLatin1Char(' ') + QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') + window->objectName()));
            }
        }
        // Closed in the reverse of their opening order, so each window goes before the one it was
        // opened from.
        page->frmStudentGroups->frmAddStudentGroup->reject();
        page->frmStudentGroups->reject();
        page->frmAddStudents->reject();
    }
};

// Gives this file a main() of its own, so it runs as a separate test program. The moc code follows
// because the class is declared in this source file and not in a header.
QUORINTH_TEST_MAIN(AdminStudentsWindowsTest)
#include "test_admin_students_windows.moc"
