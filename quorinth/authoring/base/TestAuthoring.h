#pragma once
// The rules of the test editor without windows: the test form as data, filling it from a
// stored test, the checks before a save with their messages, what a save writes (the row and
// its answers, one write unit), deleting a test, Move Up/Down and Move To (each one unit that
// keeps the bank's positions 1..N), and the list's rules. The editor window only shows what
// these decide; rich texts travel as the stored RTF text.

#include "AuthoringQueries.h"
#include "WriteOutcome.h"
#include "core/QuestionTypes.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace TestAuthoring {

using TestType = QuestionTypes::Code;

inline constexpr int MaxAnswers = 10;
inline constexpr int MinAnswers = 2;
// The station copies test_point into a 0..255 column; a test is worth at least 1.
inline constexpr int MinPoints = 1;
inline constexpr int MaxPoints = 255;

// One answer slot. Which marker counts depends on the test's type: `right` for single and
// multiple choice, `position` (the order box; none while it is empty) for an ordered set,
// neither for an essay.
struct AnswerSlot {
    QString rtf;
    bool right = false;
    std::optional<int> position;
    bool operator==(const AnswerSlot &) const = default;
};

// The explanation window's choice: none made yet, one explanation, or right and wrong ones.
enum class ExplanationMode { None = 0, Simple = 1, Extended = 2 };

struct TestForm {
    TestType type = TestType::SingleChoice;
    QString points = QStringLiteral("1"); // the points box's text as typed
    QString questionRtf;
    QString introductionRtf;
    ExplanationMode explanationMode = ExplanationMode::None;
    QString explanationRightRtf; // the right (or single) explanation
    QString explanationWrongRtf; // written in Extended mode only
    QList<AnswerSlot> answers;   // the shown slots 1..AnswerCount
    // Points stored outside 1..255 (or none): set by the fill from the database and written
    // back as they are, unchecked, until the author types new points (then it is reset).
    std::optional<QVariant> storedPoints;
    bool operator==(const TestForm &) const = default;
};

// What "New test" starts from: Single Choice, points 1, two empty answers without marks.
TestForm NewTestForm();

// What the form's own commands do to it. A type change drops every right-answer mark and
// keeps the answer texts (an essay keeps them hidden until another type comes back); a type
// with answers gets two empty ones when it has fewer. Nothing changes for the same type.
TestForm WithType(TestForm form, TestType type);
// Add Answer (up to ten) and Delete Answer (the last one, down to two); never for an essay.
struct AnswerCommands {
    bool add = false, remove = false;
    bool operator==(const AnswerCommands &) const = default;
};
AnswerCommands AnswerCommandsFor(const TestForm &form);
bool AddAnswer(TestForm &form);
bool DeleteLastAnswer(TestForm &form);
// Marking slot `index` (0-based) by its key: single choice marks it alone, multiple choice
// toggles it, other types (and slots not shown) are left alone; false when nothing changed.
bool MarkByKey(TestForm &form, int index);
// Single choice: only slot `index` stays marked.
void SelectSingleAnswer(TestForm &form, int index);

// A stored test as the form shows it.
struct LoadedTest {
    TestForm form;
    int id = 0;
    int bankId = 0;
    int orderNo = 0;
    // The test has more answer rows than the form's ten slots (written by another tool): the
    // form holds the first ten, and such a test cannot be saved here.
    bool moreAnswersStored = false;
};
// The form from a row and its first answers (in ID order). A type no one knows reads as
// Single Choice with no marks; the explanation mode as stored when 1 or 2, else None; points
// outside 1..255 (or none) are kept in storedPoints.
LoadedTest FormOf(const AuthoringQueries::TestRow &row, const QList<AuthoringQueries::AnswerRow> &answers,
                  int storedAnswerCount);
// `*test` stays empty when another copy removed the test.
bool ReadForEdit(const QSqlDatabase &db, int testId, std::optional<LoadedTest> *test, QString *error);

// The right-answer check before a save: single choice exactly one marked answer, multiple
// choice at least one, essay always, an ordered set every position 1..N given once (no empty
// box, no 0, no repeat); any other type fails.
bool CheckRightAnswers(const TestForm &form);
// The points box as a number when it holds a whole number 1..255.
std::optional<int> PointsOf(const QString &text);

// Where the window puts the focus after a refusal (Name: the bank dialog's name box).
enum class Field { Answers, Points, Name };
struct Refusal {
    QString message; // Warning/OK
    Field focus = Field::Answers;
};
// The checks before a save, in order: the right answers ("Select the right answer(s)."),
// the points, the number of answers.
std::optional<Refusal> CheckForm(const TestForm &form);
QString TooManyStoredAnswersMessage();
// Warning/OK on opening a test whose stored points the form cannot show (storedPoints set),
// naming the stored value.
QString StoredPointsMessage(const QVariant &stored);

// What the answers of a saved test become, slot by slot (none for an essay): the text and
// the `correct` value (1/0 for choice tests, the position for an ordered set).
struct StoredAnswer {
    QString rtf;
    int correct = 0;
    bool operator==(const StoredAnswer &) const = default;
};
QList<StoredAnswer> AnswersToStore(const TestForm &form);
// The row's columns a save writes.
AuthoringQueries::TestColumns ColumnsFor(const TestForm &form);

// The test's (or bank's) ID and its position afterwards when stored.
using WriteResult = WriteOutcome<Refusal>;
// One write unit for row `id` (0 when the unit makes the row): `body` writes and may set the
// result's position or notMoved; it starts from a fresh result at each try. On failure the
// result holds the unit's failure.
WriteResult RunWrite(const QSqlDatabase &db, int id, const std::function<bool(Sql::WriteUnit &, WriteResult &)> &body);
// What the author is shown when a write failed: Error/OK.
QString DatabaseErrorMessage(); // "Could not connect to the database." (save)
QString DeleteErrorMessage();   // "Error on delete." (delete test)

// Save as one write unit: the checks, the row (a new test goes after the bank's last test,
// `editedId` 0; an edited one keeps its bank and position), then its answers: existing rows
// are rewritten in ID order, missing ones appended, surplus ones (from the end) deleted. A
// stored test with more than ten answers is refused. A new test whose bank another copy
// removed is not written (a row-gone failure, the only one a new test can meet). Nothing of a
// failed save stays written; the form is not touched.
WriteResult SaveTest(const QSqlDatabase &db, const TestForm &form, int bankId, int editedId);

// "Delete this Test?" with the question's plain text.
QString DeleteQuestion(const QString &questionPlainText);
// One unit: the answers, the test, and the bank's positions closed up.
WriteResult DeleteTest(const QSqlDatabase &db, int testId);

enum class Direction { Up, Down };

// Inside a write unit: swaps the item at position `n` (a test in its bank, or a bank) with its
// neighbour in `direction`. `readPair(low, high, rows)` reads the items at both positions and
// `setPosition(id, orderNo)` writes one. Nothing moves at an end or when the pair is damaged
// (notMoved, still a success); else done with the new position.
bool SwapWithNeighbour(int n, Direction direction,
                       const std::function<bool(int, int, QList<AuthoringQueries::Placed> *)> &readPair,
                       const std::function<bool(int, int)> &setPosition, WriteResult *result);
// Swaps the test with its neighbour in its bank (positions read in the unit). notMoved, with
// nothing written, when the neighbouring position is not found exactly once.
WriteResult MoveTest(const QSqlDatabase &db, int testId, Direction direction);

// Move To: the banks offered (all but the test's), and the move as one unit: the test goes to
// the end of the target bank, and the source bank's positions close up.
bool MoveToChoices(const QSqlDatabase &db, int currentBankId, QList<AuthoringQueries::Bank> *banks, QString *error);
QString NoOtherBankMessage();
WriteResult MoveTestToBank(const QSqlDatabase &db, int testId, int targetBankId);
// The row to select after Move To: the same row number, or the last row when it is past the end.
int RowAfterMoveTo(int row, int testsLeft);

// The commands that depend on the current test (the record change): `row` 1-based, 0 for none.
struct RecordCommands {
    bool edit = false, remove = false, moveUp = false, moveDown = false;
    bool previous = false, next = false, moveTo = false;
    bool operator==(const RecordCommands &) const = default;
};
RecordCommands RecordCommandsFor(int row, int orderNo, int testCount);
// The status pane: "row: count" (row 0 when there is none).
QString RowStatus(int row, int testCount);

} // namespace TestAuthoring
