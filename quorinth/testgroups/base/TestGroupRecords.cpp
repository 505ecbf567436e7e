/*
 * Turns a stored test group into the form for editing, and a checked form back into columns and
 * link changes. An edit starts with ReadForEdit, which fills the form through FillForEdit; Save
 * then runs CheckForm, ColumnsFor and the link changes in one write unit. Numbers that do not fit
 * their spin edits travel in the form's `unshown` list and are written back as stored while their
 * entry is there. Link names are compared cut to the column size and without regard to case, both
 * when saving and for the choosers.
 */
#include "TestGroupRecords.h"

#include "core/Database.h"
#include "core/SchemaAdditions.h"
#include "core/SqlDates.h"
#include "core/TestGroupDefaults.h"
#include "core/TestGroupOptions.h"

#include <QCoreApplication>

#include <algorithm>

namespace TestGroupRecords {

namespace {
using TestGroupQueries::LinkTable;

QString tr(const char *text)
{
    return QCoreApplication::translate("TestGroupRecords", text);
}

bool isOne(const QVariant &value)
{
    return value.toString().trimmed() == QLatin1String("1");
}

// Without a stored row, as when adding, every column counts as empty; so does one the row lacks or
// one holding only spaces.
bool isEmpty(const std::optional<QSqlRecord> &stored, const QString &column)
{
    return !stored || stored->value(column).isNull() || stored->value(column).toString().trimmed().isEmpty();
}

struct SpinRange {
    int min, max;
};

SpinRange rangeOf(SpinField field)
{
    switch (field) {
    case SpinField::Minutes: return {MinutesMin, MinutesMax};
    case SpinField::Seconds: return {SecondsMin, SecondsMax};
    case SpinField::NumberOfQuestions: return {QuestionsMin, QuestionsMax};
    case SpinField::Retakes: break;
    }
    return {RetakesMin, RetakesMax};
}

// A stored number brought into a spin edit's range; `fallback` when it is no whole number.
// A value the edit cannot show as stored is added to `unshown`, an empty one never.
int spinValue(const QVariant &stored, SpinField field, int fallback, bool positiveOnly, QList<UnshownValue> *unshown)
{
    const SpinRange range = rangeOf(field);
    const QString text = stored.isNull() ? QString() : stored.toString().trimmed();
    bool ok = false;
    int value = text.toInt(&ok);
    // Judged on the stored number, before the fallback or the clamp changes it. With a range of 1
    // to 100, a stored 250 does not fit, is shown as 100 and goes into `unshown` with both values;
    // the text "abc" is shown as the fallback and listed too.
    const bool fits = ok && value >= range.min && value <= range.max;
    if (!ok || (positiveOnly && value <= 0))
        value = fallback;
    value = std::clamp(value, range.min, range.max);
    if (!fits && !text.isEmpty())
        unshown->append({field, stored, value});
    return value;
}

// The stored value while the form keeps it, else the edit's.
QVariant spinColumn(const TestGroupForm &form, SpinField field, const QVariant &edited)
{
    // An entry counts by its field alone, so it must be taken out of `unshown` once the user
    // changes the field, or the stored value wins over the edited one.
    for (const UnshownValue &u : form.unshown)
        if (u.field == field)
            return u.stored;
    return edited;
}

// A missing or unreadable moment becomes the current one, so the form has a valid date and time;
// saving it unchanged stores that moment.
QDateTime storedMoment(const QVariant &value)
{
    const QDateTime moment = SqlDates::ReadDateTime(value);
    return moment.isValid() ? moment : QDateTime::currentDateTime();
}

QVariant momentValue(const QDate &date, const QTime &time)
{
    return SqlDates::DateTimeValue(QDateTime(date, time.isValid() ? time : QTime(0, 0)));
}

// The columns in writing order; a column set twice keeps its first place and the last value.
class Columns
{
public:
    // The statements built from this list must not name a column twice, so a repeated column
    // overwrites its entry.
    void set(const QString &column, const QVariant &value)
    {
        for (auto &entry : m_values)
            if (entry.first == column) {
                entry.second = value;
                return;
            }
        m_values.append({column, value});
    }
    TestGroupQueries::ColumnValues values() const { return m_values; }

private:
    TestGroupQueries::ColumnValues m_values;
};

// Cut first, as InsertLink does when it stores a name, so a long name equals its stored copy: with
// a size of 5, "Algebra" and a stored "Algeb" fold to the same text.
QString folded(const QString &name, int size)
{
    return Database::FoldCase(name.left(size));
}

// Brings the stored links in line with `entries`; a link found in both keeps its row and thus its
// place in the order. The first failed statement returns false, which fails the unit of Save.
bool updateLinks(Sql::WriteUnit &unit, LinkTable table, int id, const QList<Link> &entries)
{
    QList<TestGroupQueries::LinkRow> stored;
    if (!TestGroupQueries::ReadLinks(unit, table, id, &stored))
        return false;
    const LinkChanges changes = LinkChangesFor(stored, entries, TestGroupQueries::LinkNameSize(table));
    for (int rowId : changes.deleteRowIds)
        if (!TestGroupQueries::DeleteLinkRow(unit, table, rowId))
            return false;
    for (const Link &link : changes.append)
        if (!TestGroupQueries::InsertLink(unit, table, id, link))
            return false;
    return true;
}
} // namespace

// The end date lies as many days ahead as the current month has: 15 April plus 30 gives 15 May,
// but 31 January plus 31 gives 3 March, or 2 March in a leap year.
TestGroupForm DefaultForAdd(const QDateTime &now)
{
    TestGroupForm form;
    form.dateFrom = now.date();
    form.dateTo = now.date().addDays(now.date().daysInMonth());
    form.timeFrom = form.timeTo = now.time();
    form.minutes = TestGroupDefaults::WholeAttemptMinutes;
    form.seconds = TestGroupDefaults::PerTestSeconds;
    return form;
}

// Works only on what it is given and reads nothing itself, so giveBackLostTime, which is not taken
// from this row, keeps its initial value until ReadForEdit sets it.
TestGroupForm FillForEdit(const QSqlRecord &row, const QList<Link> &testBanks, const QList<Link> &studentGroups)
{
    TestGroupForm form;
    form.name = row.value(QStringLiteral("test_group_name")).toString();
    form.author = row.value(QStringLiteral("test_group_author")).toString();
    form.description = row.value(QStringLiteral("test_group_description")).toString();
    const QDateTime from = storedMoment(row.value(QStringLiteral("test_group_act_date_from")));
    const QDateTime to = storedMoment(row.value(QStringLiteral("test_group_act_date_to")));
    form.dateFrom = from.date();
    form.timeFrom = from.time();
    form.dateTo = to.date();
    form.timeTo = to.time();
    const auto flag = [&](const char *column) { return isOne(row.value(QString::fromLatin1(column))); };
    form.timeLimitation = flag("time_limit");
    // The two radio buttons exclude each other; when both flags are set the whole-attempt limit
    // is the one the station applies.
    form.wholeAttemptLimit = flag("test_group_time_limit");
    form.perTestLimit = flag("test_time_limit") && !form.wholeAttemptLimit;
    QList<UnshownValue> unshown;
    // For the two time limits a stored 0 or less gives way to the default; for retakes and
    // questions such a number is only clamped.
    form.minutes = spinValue(row.value(QStringLiteral("test_group_time_limit_value")), SpinField::Minutes,
                             TestGroupDefaults::WholeAttemptMinutes, true, &unshown);
    form.seconds = spinValue(row.value(QStringLiteral("test_time_limit_value")), SpinField::Seconds,
                             TestGroupDefaults::PerTestSeconds, true, &unshown);
    form.fillFromList = flag("fill_students");
    form.retakes = spinValue(row.value(QStringLiteral("test_group_limit_retakes")), SpinField::Retakes, 0, false,
                             &unshown);
    form.showAllQuestions = flag("show_all_tests");
    form.numberOfQuestions =
        spinValue(row.value(QStringLiteral("max_tests")), SpinField::NumberOfQuestions, QuestionsMin, false, &unshown);
    // 0 is what a group stores that never had a number; it counts only when the number is used.
    if (form.showAllQuestions)
        unshown.removeIf([](const UnshownValue &u) {
            // ColumnsFor writes this 0 when no number is stored. Any other number that does not
            // fit stays listed, even while all questions are shown.
            return u.field == SpinField::NumberOfQuestions && u.stored.toString().trimmed() == QLatin1String("0");
        });
    form.unshown = unshown;
    form.notifyCorrectAnswer = flag("notify_correct_answer");
    form.showCorrectAnswer = flag("show_correct_answer");
    form.showQuestionIntroduction = flag("show_question_introduction");
    form.showQuestionExplanation = flag("show_question_explanation");
    form.bypassQuestions = flag("bypass_questions");
    form.shuffleQuestions = flag("shuffle_questions");
    form.shuffleAnswers = flag("shuffle_answers");
    form.showMistakes = flag("show_mistakes");
    form.showPoints = flag("show_points");
    form.testBanks = testBanks;
    form.studentGroups = studentGroups;
    return form;
}

// On failure `form` stays empty. A test group that no longer exists is a failure here, whereas
// ReadRow reports it as a success without a row.
bool ReadForEdit(const QSqlDatabase &db, int id, std::optional<TestGroupForm> *form, QString *error)
{
    form->reset();
    std::optional<QSqlRecord> row;
    QList<TestGroupQueries::LinkRow> banks, groups;
    if (!TestGroupQueries::ReadRow(db, id, &row, error) ||
        !TestGroupQueries::ReadLinks(db, LinkTable::TestBanks, id, &banks, error) ||
        !TestGroupQueries::ReadLinks(db, LinkTable::StudentGroups, id, &groups, error))
        return false;
    if (!row)
        return Sql::Fail(error, Sql::RowGoneMessage(), QStringLiteral("edit test group"));
    // The form keeps only the linked items; Save reads the link rows and their IDs afresh.
    const auto links = [](const QList<TestGroupQueries::LinkRow> &rows) {
        QList<Link> list;
        for (const auto &r : rows)
            list.append(r.link);
        return list;
    };
    bool giveBack = false;
    if (!TestGroupOptions::ReadGiveBackLostTime(db, id, &giveBack, error))
        return false;
    *form = FillForEdit(*row, links(banks), links(groups));
    form->value().giveBackLostTime = giveBack;
    return true;
}

// The option can be offered only when the additional tables are available; otherwise the reason
// goes both to SayOnce and into the tooltip.
OptionsAvailability AvailabilityOfOptions(const QSqlDatabase &db)
{
    OptionsAvailability a;
    QString why;
    a.available = SchemaAdditions::Available(db, &why);
    if (!a.available) {
        SchemaAdditions::SayOnce(why);
        a.tooltip = tr("Not available: the database lacks the tables that keep this option. %1").arg(why);
    }
    return a;
}

QString SpinFieldName(SpinField field)
{
    switch (field) {
    case SpinField::Minutes: return tr("Test Group time limitation (minutes)");
    case SpinField::Seconds: return tr("Test time limitation (seconds)");
    case SpinField::NumberOfQuestions: return tr("Number of questions");
    case SpinField::Retakes: break;
    }
    return tr("Limit of retakes");
}

QString UnshownValuesWarning(const QList<UnshownValue> &values)
{
    if (values.isEmpty())
        return {};
    QString text = tr("Some stored values of this Test Group do not fit their fields:");
    for (const UnshownValue &u : values) {
        const SpinRange range = rangeOf(u.field);
        text += QStringLiteral("\r\n") + tr("%1: stored value \"%2\", shown as %3 (the field takes %4 to %5)")
                                           .arg(SpinFieldName(u.field), u.stored.toString())
                                           .arg(u.shown)
                                           .arg(range.min)
                                           .arg(range.max);
    }
    return text + QStringLiteral("\r\n") + tr("These values are saved unchanged unless you change their fields.");
}

// A field is open only when every choice it depends on is on: with the time limitation off, the
// radio buttons and both number edits are closed, whichever limit is chosen. ColumnsFor follows
// the same conditions and never writes the form's value of a closed field.
Enabling EnablingOf(const TestGroupForm &form)
{
    Enabling e;
    e.radioButtons = form.timeLimitation;
    e.minutes = form.timeLimitation && form.wholeAttemptLimit;
    e.seconds = form.timeLimitation && form.perTestLimit;
    e.numberOfQuestions = !form.showAllQuestions;
    e.showCorrectAnswer = form.notifyCorrectAnswer;
    e.retakes = form.fillFromList;
    return e;
}

// The first broken rule wins, and the refusal names the page and the control to go to. Student
// groups are required only when students are taken from the list.
std::optional<Refusal> CheckForm(const TestGroupForm &form, bool adding, bool nameTaken)
{
    if (form.name.trimmed().isEmpty())
        return Refusal{tr("Please enter the Test Group Name."), EditorPage::General, Focus::Name};
    if (adding && nameTaken)
        return Refusal{tr("This Test Group already exists. Please enter another name."), EditorPage::General,
                       Focus::Name};
    if (form.testBanks.isEmpty())
        return Refusal{tr("Please choose Test Bank(s)."), EditorPage::TestBanks, Focus::ChangeTestBanks};
    if (form.fillFromList && form.studentGroups.isEmpty())
        return Refusal{tr("Please choose Student Group(s)."), EditorPage::StudentGroups, Focus::ChangeStudentGroups};
    return std::nullopt;
}

// `stored` is the row under edit, or empty for a new group. A column left out here keeps its
// stored value on an update; this is how the values of closed fields survive an edit.
TestGroupQueries::ColumnValues ColumnsFor(const TestGroupForm &form, const std::optional<QSqlRecord> &stored)
{
    const bool adding = !stored;
    const QString minutes = QString::number(std::clamp(form.minutes, MinutesMin, MinutesMax));
    const QString seconds = QString::number(std::clamp(form.seconds, SecondsMin, SecondsMax));
    const QString defaultMinutes = QString::number(TestGroupDefaults::WholeAttemptMinutes);
    const QString defaultSeconds = QString::number(TestGroupDefaults::PerTestSeconds);
    const auto bit = [](bool on) { return QVariant(on ? 1 : 0); };

    Columns c;
    c.set(QStringLiteral("test_group_name"), form.name);
    c.set(QStringLiteral("test_group_author"), form.author);
    c.set(QStringLiteral("test_group_description"), form.description);
    c.set(QStringLiteral("test_group_act_date_from"), momentValue(form.dateFrom, form.timeFrom));
    c.set(QStringLiteral("test_group_act_date_to"), momentValue(form.dateTo, form.timeTo));

    if (form.timeLimitation) {
        c.set(QStringLiteral("time_limit"), 1);
        if (form.wholeAttemptLimit) {
            c.set(QStringLiteral("test_group_time_limit"), 1);
            c.set(QStringLiteral("test_group_time_limit_value"), spinColumn(form, SpinField::Minutes, minutes));
            // The limit not in use gets its default only when nothing is stored, so a later switch
            // to it finds a value and a stored one is not overwritten.
            if (isEmpty(stored, QStringLiteral("test_time_limit_value")))
                c.set(QStringLiteral("test_time_limit_value"), defaultSeconds);
        } else {
            c.set(QStringLiteral("test_group_time_limit"), 0);
        }
        if (form.perTestLimit) {
            c.set(QStringLiteral("test_time_limit"), 1);
            c.set(QStringLiteral("test_time_limit_value"), spinColumn(form, SpinField::Seconds, seconds));
            if (isEmpty(stored, QStringLiteral("test_group_time_limit_value")))
                c.set(QStringLiteral("test_group_time_limit_value"), defaultMinutes);
        } else {
            c.set(QStringLiteral("test_time_limit"), 0);
        }
    } else {
        // An existing group keeps its choice of limit and both values, and the form shows them
        // again when the limitation is switched back on.
        c.set(QStringLiteral("time_limit"), 0);
        // A new group starts from these, so switching the limit on later has values to show.
        if (adding) {
            c.set(QStringLiteral("test_group_time_limit"), 1);
            c.set(QStringLiteral("test_time_limit"), 0);
            c.set(QStringLiteral("test_group_time_limit_value"), defaultMinutes);
            c.set(QStringLiteral("test_time_limit_value"), defaultSeconds);
        }
    }

    c.set(QStringLiteral("fill_students"), bit(form.fillFromList));
    if (form.fillFromList)
        c.set(QStringLiteral("test_group_limit_retakes"),
              spinColumn(form, SpinField::Retakes, std::clamp(form.retakes, RetakesMin, RetakesMax)));

    // With all questions shown, a stored number stays and an empty column gets 0, which
    // FillForEdit then leaves out of the warning.
    c.set(QStringLiteral("show_all_tests"), bit(form.showAllQuestions));
    if (!form.showAllQuestions)
        c.set(QStringLiteral("max_tests"), spinColumn(form, SpinField::NumberOfQuestions,
                                                      std::clamp(form.numberOfQuestions, QuestionsMin, QuestionsMax)));
    else if (isEmpty(stored, QStringLiteral("max_tests")))
        c.set(QStringLiteral("max_tests"), 0);

    c.set(QStringLiteral("notify_correct_answer"), bit(form.notifyCorrectAnswer));
    if (form.notifyCorrectAnswer)
        c.set(QStringLiteral("show_correct_answer"), bit(form.showCorrectAnswer));

    c.set(QStringLiteral("show_question_introduction"), bit(form.showQuestionIntroduction));
    c.set(QStringLiteral("show_question_explanation"), bit(form.showQuestionExplanation));
    c.set(QStringLiteral("bypass_questions"), bit(form.bypassQuestions));
    c.set(QStringLiteral("shuffle_questions"), bit(form.shuffleQuestions));
    c.set(QStringLiteral("shuffle_answers"), bit(form.shuffleAnswers));
    c.set(QStringLiteral("show_mistakes"), bit(form.showMistakes));
    c.set(QStringLiteral("show_points"), bit(form.showPoints));
    return c.values();
}

// A stored row stays when an entry has its name; an entry is added unless a row that stays has its
// name or ID. With "Math" (ID 4) in row 11 and "Physics" (ID 5) in row 12, the entries "MATH" (4)
// and "Biology" (6) delete row 12, add Biology and leave row 11 untouched.
LinkChanges LinkChangesFor(const QList<TestGroupQueries::LinkRow> &stored, const QList<Link> &entries, int nameSize)
{
    LinkChanges changes;
    QList<QString> entryNames;
    for (const Link &e : entries)
        entryNames.append(folded(e.name, nameSize));
    QList<Link> remaining;
    for (const auto &row : stored) {
        if (entryNames.contains(folded(row.link.name, nameSize)))
            remaining.append(row.link);
        else
            changes.deleteRowIds.append(row.rowId);
    }
    for (const Link &e : entries) {
        const QString name = folded(e.name, nameSize);
        // Only links that stay are searched, so an item whose row is deleted because its name
        // changed is added again under the new name, although the ID is the same.
        const bool present = std::any_of(remaining.begin(), remaining.end(), [&](const Link &r) {
            return folded(r.name, nameSize) == name || r.id == e.id;
        });
        if (present)
            continue;
        changes.append.append(e);
        remaining.append(e); // an entry listed twice is linked once
    }
    return changes;
}

// An `editedId` of 0 adds a test group; any other value updates that one. A false from any step
// fails the whole unit.
WriteResult Save(const QSqlDatabase &db, const TestGroupForm &form, int editedId)
{
    WriteResult result;
    const bool adding = editedId == 0;
    Sql::Failure failure;
    const bool ok = Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            // `result` lives outside the lambda, so a repeated run of the body would otherwise
            // start with the refusal of the previous one.
            result.refusal.reset();
            // Read in the unit that inserts, so two copies cannot both add the same name.
            bool taken = false;
            // Asked only when adding, because for an edit the group's own row would count as
            // taken.
            if (adding && !TestGroupQueries::NameTaken(unit, form.name, &taken))
                return false;
            result.refusal = CheckForm(form, adding, taken);
            // Comes before the first write; the unit then ends with the refusal's message as its
            // failure.
            if (result.refusal)
                return unit.fail(result.refusal->message);
            if (adding) {
                // Must come before the links and the option, which need the new ID it puts into
                // result.id.
                if (!TestGroupQueries::InsertTestGroup(unit, ColumnsFor(form, std::nullopt), &result.id))
                    return false;
                for (const Link &bank : form.testBanks)
                    if (!TestGroupQueries::InsertLink(unit, LinkTable::TestBanks, result.id, bank))
                        return false;
                for (const Link &group : form.studentGroups)
                    if (!TestGroupQueries::InsertLink(unit, LinkTable::StudentGroups, result.id, group))
                        return false;
                return TestGroupOptions::WriteGiveBackLostTime(unit, result.id, form.giveBackLostTime);
            }
            // ColumnsFor needs the stored row to see which empty columns get defaults; a group
            // deleted in the meantime ends the save here.
            std::optional<QSqlRecord> stored;
            if (!TestGroupQueries::ReadRow(unit, editedId, &stored))
                return false;
            if (!stored)
                return unit.rowGone();
            result.id = editedId;
            return TestGroupQueries::UpdateTestGroup(unit, editedId, ColumnsFor(form, stored)) &&
                   updateLinks(unit, LinkTable::TestBanks, editedId, form.testBanks) &&
                   updateLinks(unit, LinkTable::StudentGroups, editedId, form.studentGroups) &&
                   TestGroupOptions::WriteGiveBackLostTime(unit, editedId, form.giveBackLostTime);
        },
        &failure);
    result.settle(ok, failure);
    return result;
}

// Matches by name and not by ID, folded as in LinkChangesFor, so an item whose linked name was cut
// still shows as checked. The result has one flag for each offered item in the same order, as
// Chosen expects.
QList<bool> CheckedInChooser(const QList<Link> &offered, const QList<Link> &current, int nameSize)
{
    QList<QString> names;
    for (const Link &c : current)
        names.append(folded(c.name, nameSize));
    QList<bool> checked;
    for (const Link &o : offered)
        checked.append(names.contains(folded(o.name, nameSize)));
    return checked;
}

// Keeps the order of `offered`. When the lists differ in length the surplus is ignored: A, B, C
// with the flags true, false gives A alone.
QList<Link> Chosen(const QList<Link> &offered, const QList<bool> &checked)
{
    QList<Link> chosen;
    for (int i = 0; i < offered.size() && i < checked.size(); ++i)
        if (checked.at(i))
            chosen.append(offered.at(i));
    return chosen;
}

QString ListChangedMessage()
{
    return tr("Some records have been changed, now the database will be updated.");
}

// Finds the chosen group by ID, since its row may have moved. With the IDs 3, 5 and 8 and 5
// chosen, `row` becomes 1, and an active group leads to AskDisable. When the ID is gone,
// `question` holds the message about the changed list and `step` keeps its initial value.
Activation DecideActivation(const QList<TestGroupQueries::ListedTestGroup> &fresh, int chosenId)
{
    Activation a;
    for (int i = 0; i < fresh.size(); ++i)
        if (fresh.at(i).id == chosenId)
            a.row = i;
    if (a.row < 0) {
        a.question = ListChangedMessage();
        return a;
    }
    if (fresh.at(a.row).active) {
        a.step = Activation::Step::AskDisable;
        a.question = tr("Disable this Test Group?");
    } else {
        a.step = Activation::Step::AskEnable;
        a.question = tr("Enable this Test Group?");
    }
    return a;
}

QString DeleteQuestion(const QString &name)
{
    return tr("Delete this Test Group?") + QStringLiteral("\n\r") + name;
}

// The options go first, then the links and the row; a failed step stops those after it. A group
// already gone fails too, since DeleteTestGroup demands its row.
bool Delete(const QSqlDatabase &db, int id, QString *error)
{
    return Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            return TestGroupOptions::DeleteOptions(unit, id) && TestGroupQueries::DeleteTestGroup(unit, id);
        },
        error);
}

} // namespace TestGroupRecords
