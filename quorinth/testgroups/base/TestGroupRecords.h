#pragma once
// The rules of test groups without windows: the editor's form and its Add defaults, filling it
// for Edit, the OK checks in order, the columns a save writes (add and edit differ), the link
// update, the choosers' rule, the Enable/Disable decision and deletion. The windows only show
// what these decide.

#include "TestGroupQueries.h"
#include "WriteOutcome.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

namespace TestGroupRecords {

using TestGroupQueries::Link;

// The ranges of the editor's spin edits. A value outside them is never written.
inline constexpr int MinutesMin = 1, MinutesMax = 999;
inline constexpr int SecondsMin = 1, SecondsMax = 999;
inline constexpr int QuestionsMin = 1, QuestionsMax = 999;
inline constexpr int RetakesMin = 0, RetakesMax = 999;

// The editor's four spin edits.
enum class SpinField { Minutes, Seconds, NumberOfQuestions, Retakes };

// A stored value its spin edit cannot show: not a whole number, or outside the edit's range.
// The edit shows `shown`, the nearest value it can; a save writes `stored` back unchanged for
// as long as the administrator leaves that edit alone.
struct UnshownValue {
    SpinField field = SpinField::Minutes;
    QVariant stored;
    int shown = 0;
    bool operator==(const UnshownValue &) const = default;
};

// The editor as filled in.
struct TestGroupForm {
    QString name, author, description;
    QDate dateFrom, dateTo;
    QTime timeFrom, timeTo;
    bool timeLimitation = false;
    bool wholeAttemptLimit = true; // rbTestGroupTimeLimitation
    bool perTestLimit = false;     // rbTestTimeLimitation
    int minutes = 120;
    int seconds = 40;
    bool fillFromList = true; // "Choose from list"; false: "Allow to enter manually"
    int retakes = 0;
    bool showAllQuestions = true;
    int numberOfQuestions = QuestionsMin;
    bool notifyCorrectAnswer = false;
    bool showCorrectAnswer = false;
    bool showQuestionIntroduction = false;
    bool showQuestionExplanation = false;
    bool bypassQuestions = true;
    bool shuffleQuestions = true;
    bool shuffleAnswers = false;
    bool showMistakes = false;
    bool showPoints = false;
    // Kept beside the test group's row (test_group_options): an attempt resumed after a
    // station failure gets back the time it lost.
    bool giveBackLostTime = false;
    QList<Link> testBanks;
    QList<Link> studentGroups;
    // Edit: the stored values the spin edits cannot show, each kept until its edit is changed.
    QList<UnshownValue> unshown;
};

// What "Add" puts into the editor at `now`: the period runs from now for the number of days
// of the current month. The number of questions starts at its spin edit's lowest value, 1:
// it is only written while "Show all questions" is unchecked, so 0 is never written from it.
TestGroupForm DefaultForAdd(const QDateTime &now);

// What "Edit" puts into the editor from a stored row and its links. Stored numbers that do
// not fit a spin edit are shown brought into its range (limits that do not parse read as the
// defaults 120 and 40, as the station reads them) and listed in `unshown`; a `max_tests` of 0
// while "Show all questions" is on is the value of a group that never had a number, not one.
TestGroupForm FillForEdit(const QSqlRecord &row, const QList<Link> &testBanks, const QList<Link> &studentGroups);
bool ReadForEdit(const QSqlDatabase &db, int id, std::optional<TestGroupForm> *form, QString *error);

// Whether the editor can offer the options kept beside the 2.5 tables: without the additions
// the check box is disabled and `tooltip` says why.
struct OptionsAvailability {
    bool available = false;
    QString tooltip;
};
OptionsAvailability AvailabilityOfOptions(const QSqlDatabase &db);

// The name of a spin edit's field in messages.
QString SpinFieldName(SpinField field);
// The warning given when the editor opens a test group with such values; empty when none.
QString UnshownValuesWarning(const QList<UnshownValue> &values);

// The editor's controls that may be enabled, from the state of their switches.
struct Enabling {
    bool radioButtons = false;
    bool minutes = false;
    bool seconds = false;
    bool numberOfQuestions = false;
    bool showCorrectAnswer = false;
    bool retakes = false;
};
Enabling EnablingOf(const TestGroupForm &form);

enum class EditorPage { General = 0, TestBanks = 1, StudentGroups = 2, Options = 3 };
enum class Focus { Name, ChangeTestBanks, ChangeStudentGroups };
struct Refusal {
    QString message; // Warning/OK
    EditorPage page = EditorPage::General;
    Focus focus = Focus::Name;
};
// The OK checks in order; the first that fails, or nothing. `nameTaken` counts in add mode only.
std::optional<Refusal> CheckForm(const TestGroupForm &form, bool adding, bool nameTaken);

// The columns a save writes. `stored`: the row as it is now (edit mode); in add mode there is
// none and every column "kept" stays empty. A spin edit's column written while its value is in
// `form.unshown` gets that stored value back.
TestGroupQueries::ColumnValues ColumnsFor(const TestGroupForm &form, const std::optional<QSqlRecord> &stored);

// The link update of an edit: the stored rows to delete, and the entries to append, in order.
struct LinkChanges {
    QList<int> deleteRowIds;
    QList<Link> append;
};
// Rows whose name matches no entry (case ignored) go; an entry whose name and ID no
// remaining row has is appended. Names compare as they are stored: cut to `nameSize`.
LinkChanges LinkChangesFor(const QList<TestGroupQueries::LinkRow> &stored, const QList<Link> &entries,
                           int nameSize);

// The test group's ID when stored.
using WriteResult = WriteOutcome<Refusal>;
// One write unit: the checks (the duplicate name read inside the unit, add mode only), the
// row, its links and its options (when the database has the additions). `editedId` 0: adding.
WriteResult Save(const QSqlDatabase &db, const TestGroupForm &form, int editedId);

// The choosers: which offered entries start checked (the editor's list holds the same name,
// case ignored), and the editor's new list from the checked ones, in chooser order.
// Names compare as the links store them: cut to `nameSize`.
QList<bool> CheckedInChooser(const QList<Link> &offered, const QList<Link> &current, int nameSize);
QList<Link> Chosen(const QList<Link> &offered, const QList<bool> &checked);

// Enable/Disable on the test group the administrator chose, looked up by ID in a fresh list.
struct Activation {
    enum class Step { ListChanged, AskEnable, AskDisable };
    Step step = Step::ListChanged;
    int row = -1; // the chosen group's row in the fresh list
    QString question;
};
Activation DecideActivation(const QList<TestGroupQueries::ListedTestGroup> &fresh, int chosenId);
QString ListChangedMessage();

// The text of the delete confirmation.
QString DeleteQuestion(const QString &name);
// One write unit: the links, the options and the row. False (nothing deleted) on any failure,
// also when the row is already gone.
bool Delete(const QSqlDatabase &db, int id, QString *error);

} // namespace TestGroupRecords
