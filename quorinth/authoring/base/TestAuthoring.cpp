/*
 * Turns stored tests into an editable form, applies the editing rules to that form and writes it
 * back. ReadForEdit builds the form through FormOf; on the way back SaveTest runs CheckForm,
 * converts with ColumnsFor and AnswersToStore, and writes the row before its answers because these
 * need its ID. Writes run inside Sql::RunWriteUnit, and read the rows they depend on within the
 * unit, so bank and position come from the database and not from the window. A body gives up by
 * returning false, and a vanished row is reported through rowGone. The form commands and list
 * rules work on plain values alone.
 */
#include "TestAuthoring.h"

#include <QCoreApplication>

#include <algorithm>

namespace TestAuthoring {

namespace {
using namespace AuthoringQueries;

// Free functions have no QObject::tr, so the translation context is named here. Translations are
// looked up under this name; changing it would leave the texts untranslated.
QString tr(const char *text)
{
    return QCoreApplication::translate("TestAuthoring", text);
}

// Comparing as text accepts the number 1 and the string " 1 " alike. A null reads as empty text
// and so counts as not marked.
bool isOne(const QVariant &value)
{
    return value.toString().trimmed() == QLatin1String("1");
}

bool hasAnswers(TestType type)
{
    return QuestionTypes::HasAnswerRows(int(type));
}

// The type has to be one that QuestionTypes::Find knows, because the result is dereferenced
// directly. FormOf keeps to this by replacing unknown codes with SingleChoice.
QuestionTypes::Judging judgingOf(TestType type)
{
    return QuestionTypes::Find(int(type))->judging;
}

// A null text stays NULL in the column (a new test without an introduction has none).
QVariant nullable(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

// Rewrites the test's answers: existing rows keep their IDs (and so their order), missing
// ones are appended, surplus ones go from the end.
bool storeAnswers(Sql::WriteUnit &unit, int testId, const QList<StoredAnswer> &answers)
{
    QList<int> ids;
    if (!ReadAnswerIds(unit, testId, &ids))
        return false;
    // Slot i is paired with the i-th stored ID. With stored IDs 4, 7, 9 and two answers, 4 and 7
    // are rewritten and the loop below deletes 9; with four answers, all three are rewritten and
    // the fourth is inserted.
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const StoredAnswer &a = answers.at(i);
        if (i < ids.size() ? !UpdateAnswer(unit, ids.at(i), a.rtf, a.correct)
                           : !InsertAnswer(unit, testId, a.rtf, a.correct))
            return false;
    }
    for (qsizetype i = answers.size(); i < ids.size(); ++i)
        if (!DeleteAnswer(unit, ids.at(i)))
            return false;
    return true;
}

} // namespace

WriteResult RunWrite(const QSqlDatabase &db, int id, const std::function<bool(Sql::WriteUnit &, WriteResult &)> &body)
{
    WriteResult result;
    Sql::Failure failure;
    const bool ok = Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            // The unit may run the body more than once, so whatever an earlier try left in the
            // result has to go first.
            result = WriteResult{};
            result.id = id;
            return body(unit, result);
        },
        &failure);
    result.settle(ok, failure);
    return result;
}

TestForm NewTestForm()
{
    TestForm form;
    form.answers = {AnswerSlot{}, AnswerSlot{}};
    return form;
}

TestForm WithType(TestForm form, TestType type)
{
    // Choosing the current type again must not cost the author the marks already set.
    if (form.type == type)
        return form;
    form.type = type;
    // A mark made for one type means nothing for another: a position is no tick, and several ticks
    // do not fit single choice. Both markers are cleared, while the texts stay.
    for (AnswerSlot &slot : form.answers) {
        slot.right = false;
        slot.position.reset();
    }
    // A list of no or one slot is replaced as a whole, not topped up. Two or more slots are kept,
    // which is how texts survive a detour through a type without answers.
    if (hasAnswers(type) && form.answers.size() < MinAnswers)
        form.answers = {AnswerSlot{}, AnswerSlot{}};
    return form;
}

AnswerCommands AnswerCommandsFor(const TestForm &form)
{
    if (!hasAnswers(form.type))
        return {};
    const qsizetype n = form.answers.size();
    // With 2 answers only adding is possible, with 10 only removing, and from 3 to 9 both. A count
    // outside 2..10 allows neither.
    return {n >= MinAnswers && n < MaxAnswers, n > MinAnswers && n <= MaxAnswers};
}

bool AddAnswer(TestForm &form)
{
    if (!AnswerCommandsFor(form).add)
        return false;
    form.answers.append(AnswerSlot{});
    return true;
}

bool DeleteLastAnswer(TestForm &form)
{
    if (!AnswerCommandsFor(form).remove)
        return false;
    form.answers.removeLast();
    return true;
}

// An index that matches no slot, such as -1, clears every mark.
void SelectSingleAnswer(TestForm &form, int index)
{
    for (qsizetype i = 0; i < form.answers.size(); ++i)
        form.answers[i].right = i == index;
}

bool MarkByKey(TestForm &form, int index)
{
    if (index < 0 || index >= form.answers.size())
        return false;
    AnswerSlot &slot = form.answers[index];
    switch (judgingOf(form.type)) {
    case QuestionTypes::Judging::OneMarked:
        // Pressing the key of the one marked slot changes nothing, so the caller is told false. If
        // other slots are marked as well, the call goes on and clears them.
        if (slot.right && std::count_if(form.answers.begin(), form.answers.end(),
                                        [](const AnswerSlot &s) { return s.right; }) == 1)
            return false;
        SelectSingleAnswer(form, index);
        return true;
    case QuestionTypes::Judging::AllMarked:
        slot.right = !slot.right;
        return true;
    default:
        return false;
    }
}

LoadedTest FormOf(const TestRow &row, const QList<AnswerRow> &answers, int storedAnswerCount)
{
    LoadedTest loaded;
    loaded.id = row.id;
    loaded.bankId = row.bankId;
    loaded.orderNo = row.orderNo;
    loaded.moreAnswersStored = storedAnswerCount > MaxAnswers;

    TestForm &f = loaded.form;
    bool typeOk = false;
    const int code = row.type.toString().trimmed().toInt(&typeOk);
    // Find is asked only for text that parsed as a number. The result is kept because f.type alone
    // can no longer tell a real SingleChoice from the fallback, and the marks below depend on that
    // difference.
    const bool knownType = typeOk && QuestionTypes::Find(code);
    f.type = knownType ? TestType(code) : TestType::SingleChoice;
    f.points = row.points.isNull() ? QString() : row.points.toString().trimmed();
    // The form cannot show these; a save must not turn them into something the author never chose.
    if (!PointsOf(f.points))
        f.storedPoints = row.points;
    f.questionRtf = row.question.toString();
    f.introductionRtf = row.introduction.toString();
    const int mode = row.explanationMode.toInt();
    f.explanationMode = mode == 1   ? ExplanationMode::Simple
                        : mode == 2 ? ExplanationMode::Extended
                                    : ExplanationMode::None;
    if (f.explanationMode != ExplanationMode::None)
        f.explanationRightRtf = row.explanationRight.toString();
    if (f.explanationMode == ExplanationMode::Extended)
        f.explanationWrongRtf = row.explanationWrong.toString();

    for (const AnswerRow &a : answers.mid(0, MaxAnswers)) {
        AnswerSlot slot;
        slot.rtf = a.text.toString();
        // For an unknown type the marks stay off, since its stored values may mean something else.
        // As SingleChoice needs one mark, CheckRightAnswers then refuses a save until the author
        // picks an answer.
        if (knownType && hasAnswers(f.type) && !QuestionTypes::CorrectIsPosition(f.type))
            slot.right = isOne(a.correct);
        // A NULL leaves the order box empty. Text that is no number becomes position 0, which
        // CheckRightAnswers refuses.
        if (knownType && QuestionTypes::CorrectIsPosition(f.type) && !a.correct.isNull())
            slot.position = a.correct.toInt();
        f.answers.append(slot);
    }
    return loaded;
}

bool ReadForEdit(const QSqlDatabase &db, int testId, std::optional<LoadedTest> *test, QString *error)
{
    test->reset();
    std::optional<TestRow> row;
    QList<AnswerRow> answers;
    int count = 0;
    if (!ReadTest(db, testId, &row, error))
        return false;
    // A missing test is not an error: the call succeeds and the cleared *test tells the caller
    // that the row is gone.
    if (!row)
        return true;
    // ReadAnswers is limited to MaxAnswers rows, so its list cannot show that more exist. The
    // separate count is what lets FormOf set moreAnswersStored.
    if (!ReadAnswers(db, testId, MaxAnswers, &answers, error) || !CountAnswers(db, testId, &count, error))
        return false;
    *test = FormOf(*row, answers, count);
    return true;
}

bool CheckRightAnswers(const TestForm &form)
{
    const QList<AnswerSlot> &a = form.answers;
    const QuestionTypes::QuestionType *type = QuestionTypes::Find(int(form.type));
    if (!type)
        return false;
    switch (type->judging) {
    case QuestionTypes::Judging::OneMarked:
        return std::count_if(a.begin(), a.end(), [](const AnswerSlot &s) { return s.right; }) == 1;
    case QuestionTypes::Judging::AllMarked:
        return std::any_of(a.begin(), a.end(), [](const AnswerSlot &s) { return s.right; });
    case QuestionTypes::Judging::ByHand: return true;
    case QuestionTypes::Judging::Positions: {
        // One extra element lets positions 1..N index the list directly; element 0 stays unused.
        QList<bool> taken(a.size() + 1, false);
        for (const AnswerSlot &s : a) {
            // The range test has to come before the lookup in taken. N slots with N different
            // values in 1..N use each position once, so no second pass is needed: 2, 3, 1 passes,
            // while 1, 3, 3 fails at the third slot.
            if (!s.position || *s.position < 1 || *s.position > a.size() || taken[*s.position])
                return false;
            taken[*s.position] = true;
        }
        return true;
    }
    }
    return false;
}

std::optional<int> PointsOf(const QString &text)
{
    // Blanks around the number are accepted, so " 7 " gives 7. Empty text, "12.5", "0" and "256"
    // give no value.
    bool ok = false;
    const int points = text.trimmed().toInt(&ok);
    if (!ok || points < MinPoints || points > MaxPoints)
        return std::nullopt;
    return points;
}

std::optional<Refusal> CheckForm(const TestForm &form)
{
    if (!CheckRightAnswers(form))
        return Refusal{tr("Select the right answer(s)."), Field::Answers};
    // Stored points outside the range are let through unchecked, so that a test can be edited
    // without inventing new points for it. Once storedPoints is reset, the typed text has to pass.
    if (!form.storedPoints && !PointsOf(form.points))
        return Refusal{tr("Test points must be a whole number from %1 to %2.").arg(MinPoints).arg(MaxPoints),
                       Field::Points};
    if (hasAnswers(form.type) && (form.answers.size() < MinAnswers || form.answers.size() > MaxAnswers))
        return Refusal{tr("A test has from %1 to %2 answers.").arg(MinAnswers).arg(MaxAnswers), Field::Answers};
    return std::nullopt;
}

QString TooManyStoredAnswersMessage()
{
    return tr("This test has more than %1 answers in the database and cannot be saved here.").arg(MaxAnswers);
}

QString StoredPointsMessage(const QVariant &stored)
{
    // NULL and blank text are both shown as "none"; a stored 300 appears in quotes.
    const QString text = stored.isNull() ? QString() : stored.toString().trimmed();
    const QString shown = text.isEmpty() ? tr("none") : QLatin1Char('"') + text + QLatin1Char('"');
    return tr("The points stored for this test (%1) are not a whole number from %2 to %3.\n"
              "They are kept as stored unless you change \"Test Points:\".")
        .arg(shown)
        .arg(MinPoints)
        .arg(MaxPoints);
}

QList<StoredAnswer> AnswersToStore(const TestForm &form)
{
    QList<StoredAnswer> stored;
    if (!hasAnswers(form.type))
        return stored;
    for (const AnswerSlot &s : form.answers) {
        // The -1 for an empty order box does not reach the database through SaveTest, because
        // CheckForm has already refused such a form.
        const int correct = QuestionTypes::CorrectIsPosition(form.type) ? s.position.value_or(-1) : (s.right ? 1 : 0);
        stored.append({s.rtf, correct});
    }
    return stored;
}

TestColumns ColumnsFor(const TestForm &form)
{
    TestColumns c;
    c.type = int(form.type);
    // The fallback to MinPoints matters only to callers that skip CheckForm; after that check
    // either storedPoints is set or the text parses.
    c.points = form.storedPoints ? *form.storedPoints : QVariant(PointsOf(form.points).value_or(MinPoints));
    c.question = nullable(form.questionRtf);
    c.introduction = nullable(form.introductionRtf);
    c.explanationRight = nullable(form.explanationRightRtf);
    c.explanationMode = int(form.explanationMode);
    // Text left over from Extended mode is not copied to the columns once another mode is chosen.
    if (form.explanationMode == ExplanationMode::Extended)
        c.explanationWrong = nullable(form.explanationWrongRtf);
    return c;
}

QString DatabaseErrorMessage()
{
    return tr("Could not connect to the database.");
}

QString DeleteErrorMessage()
{
    return tr("Error on delete.");
}

WriteResult SaveTest(const QSqlDatabase &db, const TestForm &form, int bankId, int editedId)
{
    // A form that fails the checks is refused before any unit starts, so the database is not
    // touched.
    if (std::optional<Refusal> refusal = CheckForm(form))
        return WriteResult::Refused(*refusal);
    WriteResult result;
    Sql::Failure failure;
    const TestColumns columns = ColumnsFor(form);
    const QList<StoredAnswer> answers = AnswersToStore(form);
    const bool ok = Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            // A refusal set in an earlier try must not outlive a later one that succeeds.
            result.refusal.reset();
            if (editedId == 0) {
                std::optional<int> bankPosition;
                if (!ReadBankPosition(unit, bankId, &bankPosition))
                    return false;
                if (!bankPosition) // the bank another copy removed would hold an orphan
                    return unit.rowGone();
                // The order matters: InsertTest fills result.id, and storeAnswers needs that ID
                // for the answer rows. If the insert fails, && skips the answers.
                return InsertTest(unit, bankId, columns, &result.id, &result.orderNo) &&
                       storeAnswers(unit, result.id, answers);
            }
            std::optional<TestRow> stored;
            QList<int> ids;
            // The IDs are counted here again, whatever the window saw on loading, because rows may
            // have been added since.
            if (!ReadTest(unit, editedId, &stored) || !ReadAnswerIds(unit, editedId, &ids))
                return false;
            if (!stored)
                return unit.rowGone();
            // The form shows ten slots; rewriting would delete the answers it never showed.
            if (ids.size() > MaxAnswers) {
                // The refusal carries the message and the focus field for the window, while
                // unit.fail ends the unit before anything is written.
                result.refusal = Refusal{TooManyStoredAnswersMessage(), Field::Answers};
                return unit.fail(result.refusal->message);
            }
            result.id = editedId;
            result.orderNo = stored->orderNo;
            return UpdateTest(unit, editedId, columns) && storeAnswers(unit, editedId, answers);
        },
        &failure);
    result.settle(ok, failure);
    return result;
}

QString DeleteQuestion(const QString &questionPlainText)
{
    return tr("Delete this Test?") + QStringLiteral("\n\r") + questionPlainText;
}

WriteResult DeleteTest(const QSqlDatabase &db, int testId)
{
    return RunWrite(db, testId, [&](Sql::WriteUnit &unit, WriteResult &) {
        std::optional<TestRow> stored;
        if (!ReadTest(unit, testId, &stored))
            return false;
        if (!stored)
            return unit.rowGone();
        // The qualified name is needed: inside this namespace a plain DeleteTest would find the
        // function being defined here.
        return AuthoringQueries::DeleteTest(unit, testId, stored->bankId, stored->orderNo);
    });
}

bool SwapWithNeighbour(int n, Direction direction,
                       const std::function<bool(int, int, QList<AuthoringQueries::Placed> *)> &readPair,
                       const std::function<bool(int, int)> &setPosition, WriteResult *result)
{
    // Set first so that the early returns below report "nothing moved" without further work; only
    // a finished swap clears it.
    result->notMoved = true;
    const int other = direction == Direction::Up ? n - 1 : n + 1;
    // Only the upper end can be told from the number. Moving the last item down shows up below as
    // a pair with one row.
    if (other < 1)
        return true;
    QList<AuthoringQueries::Placed> pair;
    if (!readPair(std::min(n, other), std::max(n, other), &pair))
        return false;
    // Exactly two rows at two different positions are required. A gap gives too few rows and a
    // duplicate position too many, and swapping then would spread the damage.
    if (pair.size() != 2 || pair.at(0).orderNo == pair.at(1).orderNo)
        return true;
    // Each item takes the other's position. Moving item 3 up reads positions 2 and 3, writes 3 to
    // the first and 2 to the second, and reports 2. Between the two writes both items share one
    // position.
    if (!setPosition(pair.at(0).id, pair.at(1).orderNo) || !setPosition(pair.at(1).id, pair.at(0).orderNo))
        return false;
    result->notMoved = false;
    result->orderNo = other;
    return true;
}

WriteResult MoveTest(const QSqlDatabase &db, int testId, Direction direction)
{
    return RunWrite(db, testId, [&](Sql::WriteUnit &unit, WriteResult &result) {
        std::optional<TestRow> stored;
        if (!ReadTest(unit, testId, &stored))
            return false;
        if (!stored)
            return unit.rowGone();
        const int bankId = stored->bankId;
        return SwapWithNeighbour(
            stored->orderNo, direction,
            [&](int low, int high, QList<Placed> *pair) { return ReadTestPair(unit, bankId, low, high, pair); },
            [&](int id, int orderNo) { return SetTestPosition(unit, id, orderNo); }, &result);
    });
}

bool MoveToChoices(const QSqlDatabase &db, int currentBankId, QList<Bank> *banks, QString *error)
{
    return ReadOtherBanks(db, currentBankId, banks, error);
}

QString NoOtherBankMessage()
{
    return tr("There is no other Test Bank to move this test.");
}

WriteResult MoveTestToBank(const QSqlDatabase &db, int testId, int targetBankId)
{
    return RunWrite(db, testId, [&](Sql::WriteUnit &unit, WriteResult &result) {
        std::optional<TestRow> stored;
        std::optional<int> target;
        // Both rows are read in the unit that moves the test, so a test or target bank removed
        // since the list was shown ends as rowGone.
        if (!ReadTest(unit, testId, &stored) || !ReadBankPosition(unit, targetBankId, &target))
            return false;
        if (!stored || !target)
            return unit.rowGone();
        // A move to the test's own bank is stopped here, before positions in source and target are
        // changed.
        if (stored->bankId == targetBankId)
            return unit.fail(NoOtherBankMessage());
        return AuthoringQueries::MoveTestToBank(unit, testId, stored->bankId, stored->orderNo, targetBankId,
                                                &result.orderNo);
    });
}

int RowAfterMoveTo(int row, int testsLeft)
{
    // With row 5 selected and 4 tests left, row 4 is next; with none left the result is 0, which
    // stands for no row.
    return std::min(row, testsLeft);
}

RecordCommands RecordCommandsFor(int row, int orderNo, int testCount)
{
    RecordCommands c;
    const bool current = row > 0 && testCount > 0;
    c.edit = c.remove = current;
    c.moveUp = current && row > 1;
    // Moving down is decided by the stored position and not by the row. For row 3 at position 3 of
    // 3, moveDown and next are off while moveUp and previous are on.
    c.moveDown = current && orderNo < testCount;
    c.previous = current && row > 1;
    c.next = current && row < testCount;
    c.moveTo = testCount > 1;
    return c;
}

QString RowStatus(int row, int testCount)
{
    // A negative row, as from a list without a selection, is shown as 0.
    return QString::number(std::max(row, 0)) + QStringLiteral(": ") + QString::number(testCount);
}

} // namespace TestAuthoring
