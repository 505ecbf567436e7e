#pragma once
// The rules of the students page and the student group windows without windows: the editors'
// forms and OK rules with their messages, saving and deleting as one write unit each, the
// group filter and the editor's group list, and the grid models. The windows only show what
// these decide.

#include "RowListModel.h"
#include "StudentQueries.h"
#include "WriteOutcome.h"
#include "core/ExtraTime.h"

#include <QHash>

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace StudentRecords {

// Entry 0 of the group filter; no group may carry this name.
QString AllGroupsEntry();

// --- the group filter and the editor's group list ------------------------------------------

struct FilterEntry {
    QString text;
    std::optional<int> groupId; // none for "- All Groups -"
};
// "- All Groups -", then one entry per group in table order.
QList<FilterEntry> FilterEntries(const QList<StudentQueries::Group> &groups);
// The filter entry to select after a refill: the entry of the group chosen before, found by
// its ID (two groups may share a name); 0 when there was none or it is gone.
int RefilledFilterIndex(const QList<StudentQueries::Group> &groups, std::optional<int> chosenGroupId);
// The editor's list holds the groups without "- All Groups -". Adding: the group chosen in
// the filter, or the first one while the filter shows all groups; -1 when there is no group.
int EditorGroupIndexForAdd(const QList<StudentQueries::Group> &groups, std::optional<int> filterGroupId);
// Editing: the student's group, or -1 when it is not in the list.
int EditorGroupIndexForEdit(const QList<StudentQueries::Group> &groups, int studentGroupId);

// --- the student editor --------------------------------------------------------------------

struct StudentForm {
    QString studentId, lastName, firstName;
    QDate birthDay;
    std::optional<int> groupId; // the ID carried by the selected group; none when nothing is selected
    QString street, town, state, country, zip, phone, miscInfo;
    ExtraTime::Allowance extraTime; // kept beside the student row, where the database has the additions
};
StudentForm FormOf(const StudentQueries::Student &student, const ExtraTime::Allowance &extraTime = {});
// A new student: everything empty, born today, in `groupId`.
StudentForm EmptyForm(const QDate &today, std::optional<int> groupId);

enum class Field { FirstName, LastName, GroupName, ExtraTime };
struct Refusal {
    QString message; // Warning/OK
    Field focus = Field::FirstName;
};
// The names, then the extra time (ExtraTime::Check's message, which names the range).
std::optional<Refusal> CheckStudent(const StudentForm &form);

using WriteResult = WriteOutcome<Refusal>;
// One write unit: the OK rules, then the insert (`editedId` 0) or the update of that row, and
// the student's extra time (without the additions only none can be saved, and nothing is
// written for it).
// Nothing is written without a selected group (refused, no field to focus) or with a group
// another copy removed (row gone): a student belongs to exactly one existing group.
WriteResult SaveStudent(const QSqlDatabase &db, const StudentForm &form, int editedId);
// One write unit: the students and their extra time. A row already gone fails as row gone,
// and then nothing is deleted.
WriteResult DeleteStudents(const QSqlDatabase &db, const QList<int> &ids);
WriteResult DeleteStudent(const QSqlDatabase &db, int id);

// --- extra time ----------------------------------------------------------------------------

// Whether the database can keep extra time; otherwise `why` says what is missing (the
// editors' tooltip on the disabled control).
bool ExtraTimeAvailable(const QSqlDatabase &db, QString *why);
// The allowance an extra-time input stands for: the kind chosen and the number typed. Text
// that is no whole number gives 0, which ExtraTime::Check refuses with the range.
ExtraTime::Allowance AllowanceOfInput(ExtraTime::Kind kind, const QString &valueText);
// The numbers offered for a kind to choose from (any other in the range may be typed).
QStringList ExtraTimeChoices(ExtraTime::Kind kind);
// Refused with ExtraTime::Check's message, focus on the extra time.
std::optional<Refusal> CheckExtraTime(const ExtraTime::Allowance &allowance);
// One write unit: the same allowance for every student in `studentIds` (none removes their
// rows). A student another copy deleted meanwhile fails the unit as row gone.
WriteResult SetExtraTime(const QSqlDatabase &db, const QList<int> &studentIds, const ExtraTime::Allowance &allowance);

// --- the student group editor and window ---------------------------------------------------

struct GroupForm {
    QString name, description;
};
// Name empty or "- All Groups -" after trimming; when adding, a group of that name as typed
// (ignoring case) already exists.
std::optional<Refusal> CheckGroup(const GroupForm &form, bool adding, bool nameTaken);
// One write unit: the OK rules (the duplicate check when adding) and the insert (`editedId` 0)
// or the update.
WriteResult SaveGroup(const QSqlDatabase &db, const GroupForm &form, int editedId);

// "<name> cannot be removed because it contains students".
QString GroupHasStudentsMessage(const QString &groupName);
// Whether the group has students now (asked before the confirmation).
bool GroupHasStudents(const QSqlDatabase &db, int groupId, bool *hasStudents, QString *error);
// One write unit: refused with GroupHasStudentsMessage while a student belongs to the group
// (also one added by another copy after the confirmation); otherwise the delete. A group
// already gone fails as row gone.
WriteResult DeleteGroup(const QSqlDatabase &db, int groupId, const QString &groupName);

// --- grid models ---------------------------------------------------------------------------

// The students page's grid: "No.", "First Name", "Last Name", the student word + " ID",
// "Birth Day" (short date format), "Street Address", "Town", "State", "Country", "Zip Code",
// "Phone", "Extra time" (ExtraTime::Describe; empty for none).
class StudentListModel : public RowListModel<StudentQueries::Student>
{
    Q_OBJECT
public:
    enum Column {
        NumberColumn, FirstNameColumn, LastNameColumn, StudentIdColumn, BirthDayColumn, StreetColumn, TownColumn,
        StateColumn, CountryColumn, ZipColumn, PhoneColumn, ExtraTimeColumn, ColumnCount
    };
    enum Role { StudentIdRole = Qt::UserRole + 1 };

    explicit StudentListModel(QObject *parent = nullptr);

    // All students (no group) or those of one group, with their extra time. On a failed read
    // the model is left empty.
    bool reload(const QSqlDatabase &db, std::optional<int> groupId, QString *error = nullptr);
    void setStudentWord(const QString &singular);
    // How birth days are shown ("dd/MM/yyyy" ...).
    void setDateFormat(const QString &format);

    const StudentQueries::Student &student(int index) const { return row(index); }
    ExtraTime::Allowance extraTime(int index) const { return m_extraTime.value(row(index).id); }

protected:
    QVariant cell(int index, int column, int role) const override;

private:
    QString m_dateFormat;
    QHash<int, ExtraTime::Allowance> m_extraTime; // by student row ID
};

// The Student Groups window's grid: "No.", "Group Name".
class GroupListModel : public RowListModel<StudentQueries::Group>
{
    Q_OBJECT
public:
    enum Column { NumberColumn, NameColumn, ColumnCount };

    explicit GroupListModel(QObject *parent = nullptr);

    bool reload(const QSqlDatabase &db, QString *error = nullptr);
    const StudentQueries::Group &group(int index) const { return row(index); }
    const QList<StudentQueries::Group> &groups() const { return rows(); }

protected:
    QVariant cell(int index, int column, int role) const override;
};

} // namespace StudentRecords
