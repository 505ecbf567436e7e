/*
 * Decides what the student and group editors may save, carries out the saves and deletes, and
 * fills the grids. A save first checks the form, which needs no database, and then opens a write
 * unit in which it repeats or adds the checks that depend on current rows. The lambdas given to
 * Sql::RunWriteUnit return false to fail the unit, and finish() then settles the outcome from the
 * unit's answer and failure. The models read through StudentQueries and hold their own copy of the
 * rows, so they show a change only after reload().
 */
#include "StudentRecords.h"

#include "core/SchemaAdditions.h"

#include <QCoreApplication>

#include <algorithm>

namespace StudentRecords {

using StudentQueries::Group;
using StudentQueries::Student;

namespace {
// Free functions have no class to name the translation context, so it is fixed here.
QString tr(const char *text)
{
    return QCoreApplication::translate("StudentRecords", text);
}

// Gives a position in the group list, not in the filter, which has one more entry at the top.
// FilterEntries() and RefilledFilterIndex() must agree on that shift.
int indexOfGroup(const QList<Group> &groups, int id)
{
    for (int i = 0; i < groups.size(); ++i)
        if (groups.at(i).id == id)
            return i;
    return -1;
}

// Call it after the write unit has ended, when `failure` and whatever the lambda put into `result`
// are final.
WriteResult finish(bool ok, const Sql::Failure &failure, WriteResult result)
{
    result.settle(ok, failure);
    return result;
}
} // namespace

QString AllGroupsEntry()
{
    return tr("- All Groups -");
}

QList<FilterEntry> FilterEntries(const QList<Group> &groups)
{
    QList<FilterEntry> entries{{AllGroupsEntry(), std::nullopt}};
    for (const Group &g : groups)
        entries.append({g.name, g.id});
    return entries;
}

int RefilledFilterIndex(const QList<Group> &groups, std::optional<int> chosenGroupId)
{
    if (!chosenGroupId)
        return 0;
    const int index = indexOfGroup(groups, *chosenGroupId);
    // One further than in the group list because of the all-groups entry. With group IDs 4, 7 and
    // 9, a chosen 7 is at 1 in the list and at 2 in the filter; a chosen 5 is not found and gives
    // 0.
    return index < 0 ? 0 : index + 1;
}

int EditorGroupIndexForAdd(const QList<Group> &groups, std::optional<int> filterGroupId)
{
    if (groups.isEmpty())
        return -1;
    // No shift here, as the editor's list starts with the first group. With IDs 4, 7 and 9, a
    // filter on 7 gives 1, while no filter or a group that is gone gives 0.
    const int index = filterGroupId ? indexOfGroup(groups, *filterGroupId) : -1;
    return index < 0 ? 0 : index;
}

int EditorGroupIndexForEdit(const QList<Group> &groups, int studentGroupId)
{
    // Unlike adding, there is no fallback to the first group: saving with it selected would move
    // the student there.
    return indexOfGroup(groups, studentGroupId);
}

// The row ID is not part of the form, so the editor's caller must keep it and hand it to
// SaveStudent() as `editedId`.
StudentForm FormOf(const Student &s, const ExtraTime::Allowance &extraTime)
{
    StudentForm f;
    f.extraTime = extraTime;
    f.studentId = s.studentId;
    f.lastName = s.lastName;
    f.firstName = s.firstName;
    f.birthDay = s.birthDay;
    f.groupId = s.groupId;
    f.street = s.street;
    f.town = s.town;
    f.state = s.state;
    f.country = s.country;
    f.zip = s.zip;
    f.phone = s.phone;
    f.miscInfo = s.miscInfo;
    return f;
}

StudentForm EmptyForm(const QDate &today, std::optional<int> groupId)
{
    StudentForm f;
    f.birthDay = today;
    f.groupId = groupId;
    return f;
}

// The first rule broken decides the message and the focus, so the order of the tests matters.
// Names are trimmed only for the test; SaveStudent() writes them as typed.
std::optional<Refusal> CheckStudent(const StudentForm &form)
{
    if (form.firstName.trimmed().isEmpty())
        return Refusal{tr("Please enter the first name."), Field::FirstName};
    if (form.lastName.trimmed().isEmpty())
        return Refusal{tr("Please enter the last name."), Field::LastName};
    return CheckExtraTime(form.extraTime);
}

bool ExtraTimeAvailable(const QSqlDatabase &db, QString *why)
{
    return SchemaAdditions::Available(db, why);
}

ExtraTime::Allowance AllowanceOfInput(ExtraTime::Kind kind, const QString &valueText)
{
    if (kind == ExtraTime::Kind::None)
        return {};
    bool ok = false;
    // toInt() also fails on a number too large for int, so "abc", "12.5", an empty text and
    // "99999999999" all give 0, while " 25 " gives 25.
    const int value = valueText.trimmed().toInt(&ok);
    return {kind, ok ? value : 0};
}

QStringList ExtraTimeChoices(ExtraTime::Kind kind)
{
    switch (kind) {
    case ExtraTime::Kind::Percent: return {QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("100")};
    case ExtraTime::Kind::Minutes: return {QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("30"), QStringLiteral("60")};
    case ExtraTime::Kind::None: break;
    }
    return {};
}

std::optional<Refusal> CheckExtraTime(const ExtraTime::Allowance &allowance)
{
    // An empty message means that the allowance is accepted.
    const QString message = ExtraTime::Check(allowance);
    if (message.isEmpty())
        return std::nullopt;
    return Refusal{message, Field::ExtraTime};
}

WriteResult SetExtraTime(const QSqlDatabase &db, const QList<int> &studentIds, const ExtraTime::Allowance &allowance)
{
    if (std::optional<Refusal> refusal = CheckExtraTime(allowance))
        return WriteResult::Refused(*refusal);
    QList<int> ids = studentIds;
    std::sort(ids.begin(), ids.end());
    // Removes repeats, since the count below is compared with the size of this list. For 7, 3, 7
    // it leaves 3, 7; with the repeat kept, two existing students would be counted against three
    // IDs and look like a missing row.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    WriteResult result;
    Sql::Failure failure;
    const bool ok = Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            // No row for a student another copy removed meanwhile: it would outlive him.
            int present = 0;
            if (!StudentQueries::CountStudents(unit, ids, &present))
                return false;
            // Fewer rows than IDs means that at least one student is gone. The whole unit fails
            // then, so the remaining students do not get the allowance either.
            if (present != ids.size())
                return unit.rowGone();
            return ExtraTime::Write(unit, ids, allowance);
        },
        &failure);
    return finish(ok, failure, result);
}

// The form is checked before a unit is opened, so a refused form never touches the database.
// Inside the unit the order is fixed: the group must exist before the student row points to it,
// and the student row must exist before its extra time, because a new student's ID is known only
// after the insert.
WriteResult SaveStudent(const QSqlDatabase &db, const StudentForm &form, int editedId)
{
    if (std::optional<Refusal> refusal = CheckStudent(form))
        return WriteResult::Refused(*refusal);
    WriteResult result;
    if (!form.groupId) {
        // Nothing to point No_ID at: the row would belong to no group.
        Sql::Failure failure{Sql::Failure::Kind::Refused, {}};
        // No write unit runs on this path, so the failure is put together by hand and settled like
        // one that came from a unit.
        Sql::Fail(&failure.text, tr("no student group is selected; nothing was written"), QStringLiteral("save student"));
        result.settle(false, failure);
        return result;
    }
    Student row;
    row.id = editedId;
    row.groupId = *form.groupId;
    row.firstName = form.firstName;
    row.lastName = form.lastName;
    row.studentId = form.studentId;
    row.birthDay = form.birthDay;
    row.street = form.street;
    row.town = form.town;
    row.state = form.state;
    row.country = form.country;
    row.zip = form.zip;
    row.phone = form.phone;
    row.miscInfo = form.miscInfo;
    Sql::Failure failure;
    const bool ok = Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            // Another copy may have removed the group since the editor listed it.
            bool exists = false;
            if (!StudentQueries::GroupExists(unit, row.groupId, &exists))
                return false;
            if (!exists)
                return unit.rowGone();
            // The insert puts the new ID straight into `result.id`; an update leaves that to the
            // line below. Both ways it must be set before the extra time is written for it.
            if (editedId == 0 ? !StudentQueries::InsertStudent(unit, row, &result.id)
                              : !StudentQueries::UpdateStudent(unit, row))
                return false;
            if (editedId != 0)
                result.id = editedId;
            // Without the additions there is nowhere to keep extra time; the editor offers
            // none then, and none needs no row.
            bool available = false;
            // Asked through the unit and not the connection, so the answer belongs to the same
            // unit as the write that depends on it.
            if (!SchemaAdditions::Available(unit, &available))
                return false;
            if (!available && form.extraTime.none())
                return true;
            // Also reached with none when the additions are there, so that clearing the allowance
            // in the editor removes a row saved earlier.
            return ExtraTime::Write(unit, {result.id}, form.extraTime);
        },
        &failure);
    return finish(ok, failure, result);
}

// The IDs must be distinct: a repeated one finds its row already deleted, which fails the unit and
// undoes the rest.
WriteResult DeleteStudents(const QSqlDatabase &db, const QList<int> &ids)
{
    WriteResult result;
    // The outcome has room for one ID, so it names a student only when exactly one is deleted and
    // is 0 otherwise.
    result.id = ids.size() == 1 ? ids.first() : 0;
    Sql::Failure failure;
    const bool ok = Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            for (int id : ids)
                if (!StudentQueries::DeleteStudent(unit, id))
                    return false;
            // In slices: an engine limits the bound values of one statement.
            constexpr qsizetype Slice = 500;
            // Runs after the loop over the students, but in the same unit, so neither a student
            // nor the extra time can be removed without the other.
            for (qsizetype from = 0; from < ids.size(); from += Slice)
                if (!ExtraTime::Delete(unit, ids.mid(from, Slice)))
                    return false;
            return true;
        },
        &failure);
    return finish(ok, failure, result);
}

WriteResult DeleteStudent(const QSqlDatabase &db, int id)
{
    return DeleteStudents(db, {id});
}

// `nameTaken` counts only when adding. An edited group would otherwise find its own unchanged name
// and be refused. As with students, trimming serves the test and the name is saved as typed.
std::optional<Refusal> CheckGroup(const GroupForm &form, bool adding, bool nameTaken)
{
    const QString trimmed = form.name.trimmed();
    if (trimmed.isEmpty() || trimmed == AllGroupsEntry())
        return Refusal{tr("Please enter the group name."), Field::GroupName};
    if (adding && nameTaken)
        return Refusal{tr("This group name already exists. Please enter another."), Field::GroupName};
    return std::nullopt;
}

WriteResult SaveGroup(const QSqlDatabase &db, const GroupForm &form, int editedId)
{
    const bool adding = editedId == 0;
    // Passing false for `nameTaken` limits this first pass to the text of the name. Whether it is
    // taken can be answered reliably only inside the unit, where CheckGroup() is asked again.
    if (std::optional<Refusal> refusal = CheckGroup(form, adding, false))
        return WriteResult::Refused(*refusal);
    WriteResult result;
    Sql::Failure failure;
    const bool ok = Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            // `result` is captured by reference and lives outside the lambda, so every run starts
            // without a refusal and keeps only the one it finds itself.
            result.refusal.reset();
            if (!adding) {
                result.id = editedId;
                return StudentQueries::UpdateGroup(unit, editedId, form.name, form.description);
            }
            // In the unit of the insert, so two copies cannot add the same name at once.
            bool taken = false;
            if (!StudentQueries::GroupNameTaken(unit, form.name, &taken))
                return false;
            result.refusal = CheckGroup(form, true, taken);
            // unit.fail() makes the unit fail, while the refusal stays in `result` with its field,
            // so the window can still place the focus.
            if (result.refusal)
                return unit.fail(result.refusal->message);
            return StudentQueries::InsertGroup(unit, form.name, form.description, &result.id);
        },
        &failure);
    return finish(ok, failure, result);
}

QString GroupHasStudentsMessage(const QString &groupName)
{
    return groupName + tr(" cannot be removed because it contains students");
}

// Runs outside a write unit, so the answer may be out of date by the time the user confirms;
// DeleteGroup() therefore counts again. On a failed read `*hasStudents` is left as it was.
bool GroupHasStudents(const QSqlDatabase &db, int groupId, bool *hasStudents, QString *error)
{
    QVariant count;
    if (!Sql::ReadValue(db, QStringLiteral("select count(*) from students where No_ID=?"), {groupId}, &count, error))
        return false;
    *hasStudents = count.toInt() > 0;
    return true;
}

WriteResult DeleteGroup(const QSqlDatabase &db, int groupId, const QString &groupName)
{
    WriteResult result;
    result.id = groupId;
    Sql::Failure failure;
    const bool ok = Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            result.refusal.reset();
            int students = 0;
            // The count is there to give the message with the group's name. DeleteEmptyGroup()
            // tests for students once more in its own statement, but could report a full group
            // only as a row gone.
            if (!StudentQueries::CountStudentsOfGroup(unit, groupId, &students))
                return false;
            if (students > 0) {
                result.refusal = Refusal{GroupHasStudentsMessage(groupName), Field::GroupName};
                return unit.fail(result.refusal->message);
            }
            return StudentQueries::DeleteEmptyGroup(unit, groupId);
        },
        &failure);
    return finish(ok, failure, result);
}

// --- StudentListModel ----------------------------------------------------------------------

StudentListModel::StudentListModel(QObject *parent)
    : RowListModel({tr("No."), tr("First Name"), tr("Last Name"), QStringLiteral("Student") + tr(" ID"), tr("Birth Day"),
                    tr("Street Address"), tr("Town"), tr("State"), tr("Country"), tr("Zip Code"), tr("Phone"), tr("Extra time")},
                   parent)
{
}

bool StudentListModel::reload(const QSqlDatabase &db, std::optional<int> groupId, QString *error)
{
    QList<Student> rows;
    QHash<int, ExtraTime::Allowance> extraTime;
    // Both reads must succeed: students shown without their extra time would look as if they had
    // none. The second read is skipped when the first fails, so `error` keeps the first message.
    const bool ok = StudentQueries::ReadStudents(db, groupId, &rows, error) && ExtraTime::ReadAll(db, &extraTime, error);
    // Set before setRows(), because cell() looks up the extra time of the new rows as soon as a
    // view asks for them.
    m_extraTime = ok ? extraTime : QHash<int, ExtraTime::Allowance>{};
    setRows(ok ? rows : QList<Student>{});
    return ok;
}

void StudentListModel::setStudentWord(const QString &singular)
{
    setColumnTitle(StudentIdColumn, singular + tr(" ID"));
}

void StudentListModel::setDateFormat(const QString &format)
{
    m_dateFormat = format;
    // Only the birth day column depends on the format, so the rows are not read again. An empty
    // model has no last row to name, hence the test.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, BirthDayColumn), index(rowCount() - 1, BirthDayColumn));
}

QVariant StudentListModel::cell(int index, int column, int role) const
{
    const Student &s = row(index);
    // Answered for every column, so a caller can get the row ID from any cell. This is the
    // database ID, not the free-text identifier shown in StudentIdColumn.
    if (role == StudentIdRole)
        return s.id;
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case FirstNameColumn: return s.firstName;
    case LastNameColumn: return s.lastName;
    case StudentIdColumn: return s.studentId;
    case BirthDayColumn: return s.birthDay.isValid() ? s.birthDay.toString(m_dateFormat) : QString();
    case StreetColumn: return s.street;
    case TownColumn: return s.town;
    case StateColumn: return s.state;
    case CountryColumn: return s.country;
    case ZipColumn: return s.zip;
    case PhoneColumn: return s.phone;
    // A student without an entry gets a default allowance from value(), which does not insert
    // anything into the hash.
    case ExtraTimeColumn: return ExtraTime::Describe(m_extraTime.value(s.id));
    default: return {};
    }
}

// --- GroupListModel ------------------------------------------------------------------------

GroupListModel::GroupListModel(QObject *parent) : RowListModel({tr("No."), tr("Group Name")}, parent) {}

bool GroupListModel::reload(const QSqlDatabase &db, QString *error)
{
    QList<Group> rows;
    const bool ok = StudentQueries::ReadGroups(db, &rows, error);
    // A failed read empties the grid too, so that it does not go on showing groups from an earlier
    // load.
    setRows(ok ? rows : QList<Group>{});
    return ok;
}

QVariant GroupListModel::cell(int index, int column, int role) const
{
    // Only the name is supplied here; the number column and all other roles get an empty value.
    return role == Qt::DisplayRole && column == NameColumn ? QVariant(row(index).name) : QVariant();
}

} // namespace StudentRecords
