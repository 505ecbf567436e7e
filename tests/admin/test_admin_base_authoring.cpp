// Test authoring without windows: the test form's checks and what a save writes (the row and
// its answers as one unit), tests stored with more than ten answers, deleting and moving tests
// and banks with positions kept 1..N from the database itself (also with two writers at
// once), rows another copy removed, the list rules and models, and a saved test read back
// the way the station reads and judges it.

#include "AuthoringForms.h"
#include "AuthoringListModels.h"
#include "AuthoringQueries.h"
#include "TestAuthoring.h"
#include "TestBankAuthoring.h"
#include "core/Database.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"

#include "AnswerJudging.h"
#include "StationQueries.h"

#include <QAbstractItemModelTester>

#include <atomic>
#include <thread>

using TestAuthoring::AnswerSlot;
using TestAuthoring::Direction;
using TestAuthoring::TestForm;
using TestAuthoring::WriteResult;
using Type = TestAuthoring::TestType;
using Kind = Sql::Failure::Kind;

namespace {
// CheckForm gives this one text for bad marks of each type, whether none is marked, too many are,
// or an order is wrong. The tests compare it word for word.
const QString SelectRight = QStringLiteral("Select the right answer(s).");
const QString PointsMessage = QStringLiteral("Test points must be a whole number from 1 to 255.");

// Questions and answers are held as RTF in the form and in the database. The tests turn them back
// with RichFieldPlainText before comparing texts.
QString rtf(const QString &text)
{
    return RichText::PlainTextToRtf(text);
}

// A form of `type` with answers "A1".."An"; `marks` gives each answer's marker: 1/0 for choice
// tests, the position for an ordered set (0 for an empty order box).
TestForm form(Type type, const QList<int> &marks, const QString &points = QStringLiteral("1"),
              const QString &question = QStringLiteral("Question"))
{
    return MakeTestForm(type, marks, points, question, rtf);
}

// The bank's tests in list order.
QList<AuthoringQueries::ListedTest> listed(TempDatabase &db, int bankId)
{
    // The helpers here return values, so they cannot use QVERIFY. A failed read ends the run with
    // qFatal; returning an empty list would look like a bank without tests.
    QList<AuthoringQueries::ListedTest> tests;
    QString error;
    if (!AuthoringQueries::ReadTestList(db.db(), bankId, &tests, &error))
        qFatal("reading the test list failed: %s", qPrintable(error));
    return tests;
}

// The positions of the bank's tests, and their IDs, in list order.
QList<int> positions(TempDatabase &db, int bankId)
{
    QList<int> list;
    for (const auto &t : listed(db, bankId))
        list << t.orderNo;
    return list;
}

// Positions alone stay 1..N even when the wrong two tests were swapped, so the tests compare these
// IDs as well.
QList<int> testIds(TempDatabase &db, int bankId)
{
    QList<int> list;
    for (const auto &t : listed(db, bankId))
        list << t.id;
    return list;
}

// The positions a bank must have after a change: oneTo(3) is 1, 2, 3, without gaps or repeats.
QList<int> oneTo(int n)
{
    QList<int> list;
    for (int i = 1; i <= n; ++i)
        list << i;
    return list;
}

// The stored answers of a test in ID order: (plain text, correct).
QList<QPair<QString, int>> storedAnswers(TempDatabase &db, int testId)
{
    QList<AuthoringQueries::AnswerRow> rows;
    QString error;
    // The limit of 1000 lies far above the ten answers a form can hold, so rows left behind by a
    // save would show up here.
    if (!AuthoringQueries::ReadAnswers(db.db(), testId, 1000, &rows, &error))
        qFatal("reading answers failed: %s", qPrintable(error));
    QList<QPair<QString, int>> list;
    // A NULL in `correct` reads as 0 here.
    for (const auto &a : rows)
        list.append({RichText::RichFieldPlainText(a.text), a.correct.toInt()});
    return list;
}

// Shows which rows hold the answers, and so whether an edit reused them or replaced them with new
// ones.
QList<int> answerIds(TempDatabase &db, int testId)
{
    QList<AuthoringQueries::AnswerRow> rows;
    QString error;
    if (!AuthoringQueries::ReadAnswers(db.db(), testId, 1000, &rows, &error))
        qFatal("reading answers failed: %s", qPrintable(error));
    QList<int> ids;
    for (const auto &a : rows)
        ids << a.id;
    return ids;
}

// Saves through the code under test, with 0 as the test ID for a new test. `failure` is empty when
// the form was refused, hence the check before its text is printed.
int saveNew(TempDatabase &db, int bankId, const TestForm &f)
{
    const WriteResult r = TestAuthoring::SaveTest(db.db(), f, bankId, 0);
    if (!r.done())
        qFatal("save failed: %s", qPrintable(r.failure ? r.failure->text : QString()));
    return r.id;
}

// A bank of `count` tests with two answers each, written in one statement per table.
void fillBank(TempDatabase &db, int bankId, int count)
{
    // The recursive part counts i from 1 up to `count`, and each i becomes the position of one
    // test. In `tests`, No_ID is the bank's ID.
    db.builder().exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                                     "insert into tests (order_no, No_ID, test_name, test_type, test_point) "
                                     "select i, ?, 'q', 1, 1 from n"),
                      {count, bankId});
    // Each pass adds one answer to each test of the bank, first a right one and then a wrong one,
    // so 2000 tests get 4000 answers. In `answers`, No_ID is the ID of the test, not of the bank.
    for (int correct : {1, 0})
        db.builder().exec(QStringLiteral("insert into answers (No_ID, answer, correct) "
                                         "select ID, 'a', ? from tests where No_ID=?"),
                          {correct, bankId});
}

QList<int> bankPositions(TempDatabase &db)
{
    QList<AuthoringQueries::Bank> banks;
    QString error;
    if (!AuthoringQueries::ReadBanks(db.db(), &banks, &error))
        qFatal("reading banks failed: %s", qPrintable(error));
    QList<int> list;
    for (const auto &b : banks)
        list << b.orderNo;
    return list;
}

// As with the tests, IDs in list order show which bank stands where, which bankPositions() cannot.
QList<int> bankIds(TempDatabase &db)
{
    QList<AuthoringQueries::Bank> banks;
    QString error;
    if (!AuthoringQueries::ReadBanks(db.db(), &banks, &error))
        qFatal("reading banks failed: %s", qPrintable(error));
    QList<int> list;
    for (const auto &b : banks)
        list << b.id;
    return list;
}
} // namespace

// Each test makes its own TempDatabase as a local, so nothing passes from one to the next. A write
// answers with a WriteResult: done(), or notMoved for a move with nowhere to go, or a failure of
// the kind Refused (the input), Engine (the database) or RowGone (the row no longer exists). A
// form problem also fills `refusal` with the message to show.
class AuthoringBaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newTestForm()
    {
        const TestForm f = TestAuthoring::NewTestForm();
        QCOMPARE(f.type, Type::SingleChoice);
        QCOMPARE(f.points, QStringLiteral("1"));
        QCOMPARE(f.answers.size(), 2);
        // `position` is an optional, and it must be empty here: a 0 would be a stored value, not
        // an empty box.
        for (const AnswerSlot &s : f.answers)
            QVERIFY(s.rtf.isEmpty() && !s.right && !s.position);
        // Saving it without marking an answer is refused.
        QCOMPARE(TestAuthoring::CheckForm(f)->message, SelectRight);
        QCOMPARE(QuestionTypes::Name(Type::OrderedSet), QStringLiteral("Ordered Answer Set"));
    }

    void rightAnswers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<bool>("ok");
        // The type is carried as a plain int so that the last row can hold a number that is no
        // type.
        const int single = int(Type::SingleChoice), multiple = int(Type::MultipleChoice), essay = int(Type::Essay),
                  ordered = int(Type::OrderedSet);
        // Single choice needs exactly one mark, multiple choice at least one, an essay none, and
        // an ordered set each of the positions 1..N once.
        QTest::newRow("single, none marked") << single << QList<int>{0, 0, 0} << false;
        QTest::newRow("single, one marked") << single << QList<int>{0, 1, 0} << true;
        QTest::newRow("single, two marked") << single << QList<int>{1, 1, 0} << false;
        QTest::newRow("multiple, none marked") << multiple << QList<int>{0, 0, 0} << false;
        QTest::newRow("multiple, 1 and 3") << multiple << QList<int>{1, 0, 1} << true;
        QTest::newRow("essay") << essay << QList<int>{} << true;
        QTest::newRow("ordered 2,4,1,3") << ordered << QList<int>{2, 4, 1, 3} << true;
        // form() turns the mark 0 into an empty order box, so this is a missing position and not
        // the number 0.
        QTest::newRow("ordered, a box empty") << ordered << QList<int>{2, 0, 1} << false;
        QTest::newRow("ordered, a position repeated") << ordered << QList<int>{1, 2, 2} << false;
        QTest::newRow("ordered, -1") << ordered << QList<int>{1, -1, 2} << false;
        // What is left of 1, 2, 4, 3 when the last answer is deleted: with three answers, 4 is out
        // of range.
        QTest::newRow("ordered, past the count (after Delete Answer)") << ordered << QList<int>{1, 2, 4} << false;
        QTest::newRow("ordered, ten answers") << ordered << QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1} << true;
        // One answer is marked, which would do for a choice test; the unknown type alone makes it
        // fail.
        QTest::newRow("unknown type") << 7 << QList<int>{1, 0} << false;
    }
    void rightAnswers()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, marks);
        const TestForm f = form(Type(type), marks);
        // QTEST fetches the "ok" column itself and compares it with the result.
        QTEST(TestAuthoring::CheckRightAnswers(f), "ok");
    }

    // The form's own commands: a type change drops the marks and keeps the texts (an essay
    // coming back to a choice type with fewer than two answers gets two empty ones), and the
    // answer count stays within 2..10, never changed for an essay.
    void formCommands()
    {
        const TestForm multiple = form(Type::MultipleChoice, {1, 0, 1});
        // WithType returns a changed copy; `multiple` is used again below and must still have its
        // marks.
        const TestForm single = TestAuthoring::WithType(multiple, Type::SingleChoice);
        QCOMPARE(single.type, Type::SingleChoice);
        QCOMPARE(single.answers, form(Type::SingleChoice, {0, 0, 0}).answers);
        // Choosing the type the form already has is no change, so the marks stay.
        QCOMPARE(TestAuthoring::WithType(multiple, Type::MultipleChoice), multiple);
        const TestForm essay = TestAuthoring::WithType(multiple, Type::Essay);
        // The three answers wait in the form while it is an essay, so that changing back does not
        // lose their texts.
        QCOMPARE(essay.answers.size(), 3);
        QCOMPARE(TestAuthoring::WithType(essay, Type::OrderedSet).answers,
                 form(Type::OrderedSet, {0, 0, 0}).answers);
        // An essay as read from the database, with no answers at all; the one above still carries
        // three.
        TestForm storedEssay = form(Type::Essay, {});
        QCOMPARE(TestAuthoring::WithType(storedEssay, Type::OrderedSet).answers,
                 (QList<AnswerSlot>{AnswerSlot{}, AnswerSlot{}}));

        using Commands = TestAuthoring::AnswerCommands;
        // The first value is for adding an answer, the second for deleting the last one.
        QCOMPARE(TestAuthoring::AnswerCommandsFor(storedEssay), (Commands{false, false}));
        QCOMPARE(TestAuthoring::AnswerCommandsFor(essay), (Commands{false, false}));
        QVERIFY(!TestAuthoring::AddAnswer(storedEssay));
        TestForm f = form(Type::OrderedSet, {2, 1});
        QCOMPARE(TestAuthoring::AnswerCommandsFor(f), (Commands{true, false}));
        // At two answers the call returns false and leaves the form as it is. The loops below rely
        // on that return value to end.
        QVERIFY(!TestAuthoring::DeleteLastAnswer(f));
        // Adds eight answers, from two up to the limit of ten.
        while (TestAuthoring::AddAnswer(f)) {
        }
        QCOMPARE(f.answers.size(), TestAuthoring::MaxAnswers);
        QCOMPARE(f.answers.last(), AnswerSlot{});
        QCOMPARE(TestAuthoring::AnswerCommandsFor(f), (Commands{false, true}));
        QVERIFY(TestAuthoring::DeleteLastAnswer(f));
        QCOMPARE(TestAuthoring::AnswerCommandsFor(f), (Commands{true, true}));
        // Starts at nine answers and stops at two. The first two keep their texts and positions,
        // since an answer is taken off the end each time.
        while (TestAuthoring::DeleteLastAnswer(f)) {
        }
        QCOMPARE(f, form(Type::OrderedSet, {2, 1}));
    }

    // Ctrl+digit: single choice marks the slot alone, multiple choice toggles it; other types
    // and slots not shown stay as they are.
    void markByKey()
    {
        TestForm single = form(Type::SingleChoice, {1, 0, 0});
        // Slots count from 0, so 1 is the second answer; the mark on the first one goes away.
        QVERIFY(TestAuthoring::MarkByKey(single, 1));
        QCOMPARE(single, form(Type::SingleChoice, {0, 1, 0}));
        // The slot is already the marked one. The return value says whether anything changed, and
        // a single choice cannot be unmarked this way.
        QVERIFY(!TestAuthoring::MarkByKey(single, 1));
        // The three answers have the slots 0 to 2, so 3 is not shown.
        QVERIFY(!TestAuthoring::MarkByKey(single, 3));
        QCOMPARE(single, form(Type::SingleChoice, {0, 1, 0}));

        TestForm multiple = form(Type::MultipleChoice, {1, 0, 0});
        QVERIFY(TestAuthoring::MarkByKey(multiple, 2));
        QCOMPARE(multiple, form(Type::MultipleChoice, {1, 0, 1}));
        // The second press on a marked slot takes the mark off and leaves the other marks alone.
        QVERIFY(TestAuthoring::MarkByKey(multiple, 0));
        QCOMPARE(multiple, form(Type::MultipleChoice, {0, 0, 1}));

        TestForm ordered = form(Type::OrderedSet, {2, 1});
        // An order needs a number, not a mark, so the key does nothing for this type.
        QVERIFY(!TestAuthoring::MarkByKey(ordered, 0));
        QCOMPARE(ordered, form(Type::OrderedSet, {2, 1}));
    }

    void formChecksInOrder_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // The field that gets the focus along with the message.
        const int answers = int(TestAuthoring::Field::Answers), pointsBox = int(TestAuthoring::Field::Points);
        const QList<int> good{1, 0};
        const int single = int(Type::SingleChoice);
        // Both the marks and the points are wrong; the message must be the one about the answers.
        QTest::newRow("right answers before points") << single << QList<int>{0, 0} << "" << SelectRight << answers;
        QTest::newRow("points empty") << single << good << "" << PointsMessage << pointsBox;
        QTest::newRow("points blank") << single << good << "  " << PointsMessage << pointsBox;
        QTest::newRow("points 0") << single << good << "0" << PointsMessage << pointsBox;
        QTest::newRow("points negative") << single << good << "-3" << PointsMessage << pointsBox;
        // The first value above the range; the row with 255 below is the last one accepted.
        QTest::newRow("points 256") << single << good << "256" << PointsMessage << pointsBox;
        // A fraction is refused, not rounded or cut to 2.
        QTest::newRow("points not whole") << single << good << "2.5" << PointsMessage << pointsBox;
        QTest::newRow("points text") << single << good << "ten" << PointsMessage << pointsBox;
        // An empty message stands for an accepted form. The focus value is a filler then and is
        // not compared.
        QTest::newRow("points 1") << single << good << "1" << QString() << 0;
        QTest::newRow("points 255 with blanks") << single << good << " 255 " << QString() << 0;
        // The single mark is valid in itself, so the refusal comes from the count. One and eleven
        // lie just outside the allowed 2 to 10.
        QTest::newRow("one answer") << single << QList<int>{1} << "1" << "A test has from 2 to 10 answers." << answers;
        QTest::newRow("eleven answers") << single << QList<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << "1"
                                        << "A test has from 2 to 10 answers." << answers;
        // The lower limit on answers does not apply to an essay.
        QTest::newRow("essay without answers") << int(Type::Essay) << QList<int>{} << "3" << QString() << 0;
    }
    void formChecksInOrder()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, marks);
        QFETCH(QString, points);
        QFETCH(QString, message);
        const auto refusal = TestAuthoring::CheckForm(form(Type(type), marks, points));
        QCOMPARE(refusal.has_value(), !message.isEmpty());
        // An accepted form has no message or field to compare, and reading `refusal` would be
        // invalid.
        if (!refusal)
            return;
        QCOMPARE(refusal->message, message);
        QTEST(int(refusal->focus), "focus");
    }

    // SaveTest checks the form itself, so a caller that skipped CheckForm still cannot store a bad
    // test.
    void refusedSaveWritesNothing()
    {
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B"));
        for (const QString &points : {QString(), QStringLiteral("-1"), QStringLiteral("300")}) {
            const WriteResult r = TestAuthoring::SaveTest(db.db(), form(Type::SingleChoice, {1, 0}, points), bank, 0);
            QVERIFY(r.failedAs(Kind::Refused));
            QCOMPARE(r.refusal->message, PointsMessage);
        }
        // Position 1 is given twice. The text of the refusal is the one CheckForm gives for the
        // same form.
        QCOMPARE(TestAuthoring::SaveTest(db.db(), form(Type::OrderedSet, {1, 1}), bank, 0).refusal->message, SelectRight);
        // The new database held one bank and no tests, so the counts over the whole tables must be
        // 0.
        QCOMPARE(db.count(QStringLiteral("tests")), 0);
        QCOMPARE(db.count(QStringLiteral("answers")), 0);
    }

    void answersToStore()
    {
        using TestAuthoring::StoredAnswer;
        // Collects the `correct` column as it would be stored: 1 or 0 for the choice types, the
        // position for an ordered set.
        const auto correct = [](const TestForm &f) {
            QList<int> list;
            for (const StoredAnswer &a : TestAuthoring::AnswersToStore(f))
                list << a.correct;
            return list;
        };
        QCOMPARE(correct(form(Type::MultipleChoice, {1, 0, 1})), (QList<int>{1, 0, 1}));
        QCOMPARE(correct(form(Type::SingleChoice, {0, 1})), (QList<int>{0, 1}));
        QCOMPARE(correct(form(Type::OrderedSet, {2, 4, 1, 3})), (QList<int>{2, 4, 1, 3}));
        // An essay keeps its answer texts in the form (they come back with another type) but stores none.
        QVERIFY(TestAuthoring::AnswersToStore(form(Type::Essay, {0, 0})).isEmpty());
        QCOMPARE(TestAuthoring::AnswersToStore(form(Type::SingleChoice, {1, 0})).at(0).rtf, rtf(QStringLiteral("A1")));
    }

    void newTestGoesAfterTheLastAndReadsBack()
    {
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B"));
        // The leading "*" tells addChoiceTest which answer is right.
        db.addChoiceTest(bank, 1, QStringLiteral("Existing"), {QStringLiteral("*x"), QStringLiteral("y")});
        // A position another tool left with a gap: the new test goes after the highest one.
        db.builder().exec(QStringLiteral("update tests set order_no=3"));

        // The points are typed with blanks around them, which the form check allows.
        TestForm f = form(Type::MultipleChoice, {1, 0, 1}, QStringLiteral(" 12 "), QStringLiteral("Pick two"));
        f.introductionRtf = rtf(QStringLiteral("Intro"));
        f.explanationMode = TestAuthoring::ExplanationMode::Extended;
        f.explanationRightRtf = rtf(QStringLiteral("Well done"));
        f.explanationWrongRtf = rtf(QStringLiteral("No"));
        const WriteResult r = TestAuthoring::SaveTest(db.db(), f, bank, 0);
        QVERIFY2(r.done(), qPrintable(r.failure ? r.failure->text : QString()));
        // 3 + 1, from the highest position. Counting the one existing test would give 2.
        QCOMPARE(r.orderNo, 4);

        // Empty if the test does not exist. The return value of ReadForEdit tells only whether the
        // reading worked, so both have to be checked.
        std::optional<TestAuthoring::LoadedTest> loaded;
        QString error;
        QVERIFY2(TestAuthoring::ReadForEdit(db.db(), r.id, &loaded, &error), qPrintable(error));
        QVERIFY(loaded);
        QCOMPARE(loaded->bankId, bank);
        QCOMPARE(loaded->orderNo, 4);
        QVERIFY(!loaded->moreAnswersStored);
        f.points = QStringLiteral("12"); // stored as the number
        // The whole form is compared at once, including the introduction, both explanations and
        // their mode.
        QCOMPARE(loaded->form, f);
        // A new test leaves this column NULL; the save writes no value of its own there.
        QVERIFY(db.scalar(QStringLiteral("select test_hidden from tests where ID=?"), {r.id}).isNull());

        int score = 0;
        QVERIFY(AuthoringQueries::BankScore(db.db(), bank, &score, &error));
        // 12 points for the new test and 1 for the existing one.
        QCOMPARE(score, 13);
        // `score` still holds 13, so it must be set to 0 for a bank without tests. A plain SQL sum
        // over no rows would give NULL.
        QVERIFY(AuthoringQueries::BankScore(db.db(), db.addBank(QStringLiteral("Empty")), &score, &error));
        QCOMPARE(score, 0);
    }

    void editRewritesAnswersInIdOrder_data()
    {
        QTest::addColumn<int>("before");
        // 0 stands for a change to an essay, which stores no answers.
        QTest::addColumn<int>("after");
        QTest::newRow("4 -> 2") << 4 << 2;
        QTest::newRow("2 -> 4") << 2 << 4;
        QTest::newRow("3 -> 3") << 3 << 3;
        QTest::newRow("to an essay") << 3 << 0;
    }
    void editRewritesAnswersInIdOrder()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B"));
        // The first answer is the right one and the rest are 0, for example 1, 0, 0, 0 for four.
        QList<int> marks(before, 0);
        marks[0] = 1;
        const int id = saveNew(db, bank, form(Type::SingleChoice, marks));
        const QList<int> idsBefore = answerIds(db, id);

        // With multiple choice each answer can be marked, so the expected `correct` is 1 for each
        // row, including those that were 0 before.
        TestForm edited = after ? form(Type::MultipleChoice, QList<int>(after, 1)) : form(Type::Essay, {});
        // Changes each text, "A1" to "new A1", so that a row the save left untouched shows up in
        // the comparison.
        for (AnswerSlot &s : edited.answers)
            s.rtf = rtf(QStringLiteral("new ") + RichText::RichFieldPlainText(s.rtf));
        const WriteResult r = TestAuthoring::SaveTest(db.db(), edited, bank, id);
        QVERIFY2(r.done(), qPrintable(r.failure ? r.failure->text : QString()));
        QCOMPARE(r.orderNo, 1);

        QList<QPair<QString, int>> expected;
        // Does not run for the essay, so the expected list is empty there.
        for (int i = 1; i <= after; ++i)
            expected.append({QStringLiteral("new A%1").arg(i), 1});
        QCOMPARE(storedAnswers(db, id), expected);
        // The rows kept are the first ones, so slot order and ID order still agree.
        const QList<int> idsAfter = answerIds(db, id);
        // From 4 to 2 the first two rows stay and the last two go; from 2 to 4 both stay and two
        // are added behind them. For the essay the compared part is empty.
        QCOMPARE(idsAfter.mid(0, std::min(before, after)), idsBefore.mid(0, std::min(before, after)));
        QCOMPARE(db.scalar(QStringLiteral("select test_type from tests where ID=?"), {id}).toInt(),
                 after ? int(Type::MultipleChoice) : int(Type::Essay));
    }

    void editKeepsBankPositionHiddenAndWrongExplanation()
    {
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B"));
        // Takes position 1, so that the edited test stands at 2 and a save that put it back to 1
        // would be noticed.
        saveNew(db, bank, form(Type::SingleChoice, {1, 0}));
        TestForm f = form(Type::SingleChoice, {1, 0});
        f.explanationMode = TestAuthoring::ExplanationMode::Extended;
        f.explanationWrongRtf = rtf(QStringLiteral("Wrong"));
        const int id = saveNew(db, bank, f);
        // Written directly to the row; the save below must not reset it.
        db.builder().exec(QStringLiteral("update tests set test_hidden=1 where ID=?"), {id});

        // Simple mode: the stored wrong-answer explanation stays.
        f.explanationMode = TestAuthoring::ExplanationMode::Simple;
        // The form now has an empty text here. Writing it as it stands would wipe the stored
        // explanation, so in simple mode that column must be left alone.
        f.explanationWrongRtf.clear();
        f.explanationRightRtf = rtf(QStringLiteral("Right"));
        QVERIFY(TestAuthoring::SaveTest(db.db(), f, bank, id).done());
        QCOMPARE(RichText::RichFieldPlainText(
                     db.scalar(QStringLiteral("select test_explanation_wrong from tests where ID=?"), {id})),
                 QStringLiteral("Wrong"));
        QCOMPARE(db.scalar(QStringLiteral("select test_explanation_mode from tests where ID=?"), {id}).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("select test_hidden from tests where ID=?"), {id}).toInt(), 1);
        QCOMPARE(positions(db, bank), (QList<int>{1, 2}));
        QCOMPARE(testIds(db, bank).last(), id);
    }

    void testWithMoreThanTenAnswersIsReadButNotSaved()
    {
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B"));
        QStringList answers;
        // The right answer is the eleventh, outside the ten the form can show.
        for (int i = 1; i <= 12; ++i)
            answers << (i == 11 ? QStringLiteral("*a%1").arg(i) : QStringLiteral("a%1").arg(i));
        const int id = db.addChoiceTest(bank, 1, QStringLiteral("Many"), answers);

        std::optional<TestAuthoring::LoadedTest> loaded;
        QString error;
        QVERIFY(TestAuthoring::ReadForEdit(db.db(), id, &loaded, &error));
        // The flag is how the reader learns that rows are missing from the form, which holds the
        // first ten.
        QVERIFY(loaded->moreAnswersStored);
        QCOMPARE(loaded->form.answers.size(), 10);
        QCOMPARE(RichText::RichFieldPlainText(loaded->form.answers.last().rtf), QStringLiteral("a10"));

        // Even with a valid form (the right answer marked in the ten shown) and as an essay.
        TestForm f = loaded->form;
        // Without a mark the form check would refuse first, and the message compared below would
        // not be the one about the stored answers.
        f.answers[0].right = true;
        // Saving the ten shown would lose answers 11 and 12, and saving as an essay would remove
        // the twelve stored ones.
        for (Type type : {Type::SingleChoice, Type::Essay}) {
            f.type = type;
            const WriteResult r = TestAuthoring::SaveTest(db.db(), f, bank, id);
            QVERIFY(r.failedAs(Kind::Refused));
            QCOMPARE(r.refusal->message, TestAuthoring::TooManyStoredAnswersMessage());
        }
        QCOMPARE(db.count(QStringLiteral("answers"), QStringLiteral("No_ID=%1").arg(id)), 12);
        // Offset 10 is the eleventh row: its mark must have survived the refused saves.
        QCOMPARE(db.scalar(QStringLiteral("select correct from answers where No_ID=? order by ID limit 1 offset 10"), {id})
                     .toInt(),
                 1);
    }

    void storedValuesTheFormCannotHoldAreShownAsTheyAre()
    {
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B"));
        const int ordered = db.addOrderedTest(bank, QStringLiteral("O"), {QStringLiteral("x"), QStringLiteral("y")});
        // A position of 0 cannot be entered through a valid form, so the row is changed directly.
        db.builder().exec(QStringLiteral("update answers set correct=0 where No_ID=?"), {ordered});
        db.builder().exec(QStringLiteral("update tests set test_point=NULL, test_type=9 where ID=?"), {ordered});
        std::optional<TestAuthoring::LoadedTest> loaded;
        QString error;
        QVERIFY(TestAuthoring::ReadForEdit(db.db(), ordered, &loaded, &error));
        // An unknown type shows as Single Choice without marks: the author has to mark an
        // answer before it can be saved. NULL points show as an empty box and are kept as
        // stored (NULL) unless the author types new ones.
        QCOMPARE(loaded->form.type, Type::SingleChoice);
        QVERIFY(!loaded->form.answers.at(0).right && !loaded->form.answers.at(0).position);
        QVERIFY(loaded->form.points.isEmpty());
        // The optional holds a value and that value is NULL. An empty optional would mean that
        // there are no stored points to go back to.
        QVERIFY(loaded->form.storedPoints && loaded->form.storedPoints->isNull());
        QCOMPARE(TestAuthoring::CheckForm(loaded->form)->message, SelectRight);

        // An ordered set stored with position 0 reads as 0 and is refused until corrected.
        db.builder().exec(QStringLiteral("update tests set test_type=4, test_point=2 where ID=?"), {ordered});
        QVERIFY(TestAuthoring::ReadForEdit(db.db(), ordered, &loaded, &error));
        // The 0 is kept as a number, unlike the empty box that form() makes of it.
        QCOMPARE(loaded->form.answers.at(0).position, std::optional<int>(0));
        QCOMPARE(TestAuthoring::CheckForm(loaded->form)->message, SelectRight);

        // A test another copy removed reads as none.
        db.builder().exec(QStringLiteral("delete from tests where ID=?"), {ordered});
        // The reading succeeds and the result is empty. `loaded` still held the test from the call
        // before, so it has to be cleared.
        QVERIFY(TestAuthoring::ReadForEdit(db.db(), ordered, &loaded, &error));
        QVERIFY(!loaded);
    }

    // Points stored outside 1..255 go back as they were when the author left them alone.
    void storedPointsAreWrittenBackUnchanged_data()
    {
        // A QVariant can carry NULL as well as numbers.
        QTest::addColumn<QVariant>("points");
        QTest::newRow("none") << QVariant();
        QTest::newRow("zero") << QVariant(0);
        QTest::newRow("negative") << QVariant(-5);
        QTest::newRow("256") << QVariant(256);
    }
    void storedPointsAreWrittenBackUnchanged()
    {
        QFETCH(QVariant, points);
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B"));
        // The test is saved with 5 points first, since the form check would refuse these values if
        // they were typed.
        const int id = saveNew(db, bank, form(Type::SingleChoice, {1, 0}, QStringLiteral("5")));
        db.builder().exec(QStringLiteral("update tests set test_point=? where ID=?"), {points, id});
        std::optional<TestAuthoring::LoadedTest> loaded;
        QString error;
        QVERIFY(TestAuthoring::ReadForEdit(db.db(), id, &loaded, &error));
        QVERIFY(loaded->form.storedPoints);
        // The values here are outside 1..255, yet the form passes: untouched stored points are
        // exempt from the range check.
        QVERIFY(!TestAuthoring::CheckForm(loaded->form));
        QVERIFY(TestAuthoring::SaveTest(db.db(), loaded->form, bank, id).done());
        const QVariant after = db.scalar(QStringLiteral("select test_point from tests where ID=?"), {id});
        // NULL also converts to 0, so without this line the rows "none" and "zero" could not be
        // told apart.
        QCOMPARE(after.isNull(), points.isNull());
        QCOMPARE(after.toInt(), points.toInt());
        // The message shows the stored value in quotes, such as "-5", and (none) for NULL.
        QVERIFY(TestAuthoring::StoredPointsMessage(points).contains(
            points.isNull() ? QStringLiteral("(none)") : QLatin1Char('"') + points.toString() + QLatin1Char('"')));
    }

    void failedSaveLeavesNothingHalfWritten()
    {
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B"));
        // Saved before inserts into `answers` are blocked, since it needs two of them.
        const int id = saveNew(db, bank, form(Type::SingleChoice, {1, 0}, QStringLiteral("5"), QStringLiteral("Old")));
        const QList<QPair<QString, int>> answersBefore = storedAnswers(db, id);
        // The answers fail after the test row was written.
        db.refuseWrites(QStringLiteral("insert"), QStringLiteral("answers"), QStringLiteral("refused"));

        const TestForm newTest = form(Type::SingleChoice, {0, 1}, QStringLiteral("2"), QStringLiteral("New"));
        const TestForm copy = newTest;
        const WriteResult added = TestAuthoring::SaveTest(db.db(), newTest, bank, 0);
        QVERIFY(added.failedAs(Kind::Engine));
        QVERIFY(added.failure->text.contains(QStringLiteral("refused")));
        // No ID is handed out for a test that was rolled back.
        QCOMPARE(added.id, 0);
        QCOMPARE(newTest, copy);
        // The one test is the old one. The row of the new test was already inserted when its
        // answers failed, and must be gone again.
        QCOMPARE(db.count(QStringLiteral("tests")), 1);
        QCOMPARE(TestAuthoring::DatabaseErrorMessage(), QStringLiteral("Could not connect to the database."));

        // Editing to three answers needs an insert: the row update is undone with it.
        const TestForm edit = form(Type::MultipleChoice, {1, 1, 1}, QStringLiteral("9"), QStringLiteral("Changed"));
        // The two stored answers can be updated; the third needs a new row, and that is where it
        // fails.
        QVERIFY(TestAuthoring::SaveTest(db.db(), edit, bank, id).failedAs(Kind::Engine));
        QCOMPARE(RichText::RichFieldPlainText(db.scalar(QStringLiteral("select test_name from tests where ID=?"), {id})),
                 QStringLiteral("Old"));
        QCOMPARE(db.scalar(QStringLiteral("select test_point from tests where ID=?"), {id}).toInt(), 5);
        // The two answers were to become marked, so their old marks show that the updates were
        // undone too.
        QCOMPARE(storedAnswers(db, id), answersBefore);
    }

    void writesToRowsAnotherCopyRemovedAreReported()
    {
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B")), other = db.addBank(QStringLiteral("Other"));
        const int id = saveNew(db, bank, form(Type::SingleChoice, {1, 0}));
        // A second test stays in the bank, so the counts at the end also show that nothing else
        // was removed.
        saveNew(db, bank, form(Type::SingleChoice, {1, 0}));
        db.builder().exec(QStringLiteral("delete from answers where No_ID=?"), {id});
        db.builder().exec(QStringLiteral("delete from tests where ID=?"), {id});

        // `id` is the removed test and 999 is a bank that was never there. Moving a missing row
        // must be reported as gone, not as notMoved. Both banks exist here, so the test is the
        // cause of each test failure.
        const QList<WriteResult> results{
            TestAuthoring::SaveTest(db.db(), form(Type::SingleChoice, {1, 0}), bank, id),
            TestAuthoring::DeleteTest(db.db(), id),
            TestAuthoring::MoveTest(db.db(), id, Direction::Down),
            TestAuthoring::MoveTestToBank(db.db(), id, other),
            TestBankAuthoring::SaveBank(db.db(), {QStringLiteral("X"), {}, {}}, 999),
            TestBankAuthoring::DeleteBank(db.db(), 999),
            TestBankAuthoring::MoveBank(db.db(), 999, Direction::Up),
        };
        for (const WriteResult &r : results) {
            QVERIFY(r.failedAs(Kind::RowGone));
            QCOMPARE(r.failure->text, Sql::RowGoneMessage());
        }
        // A new test into a bank another copy removed would be an orphan.
        db.builder().exec(QStringLiteral("delete from test_banks where ID=?"), {other});
        // Here the form is valid and the test is new; what is missing is the bank it should go
        // into.
        const WriteResult orphan = TestAuthoring::SaveTest(db.db(), form(Type::SingleChoice, {1, 0}), other, 0);
        QVERIFY(orphan.failedAs(Kind::RowGone));
        QCOMPARE(orphan.failure->text, Sql::RowGoneMessage());
        // The test that was kept, with its two answers below; the refused one left no row.
        QCOMPARE(db.count(QStringLiteral("tests")), 1);
        QCOMPARE(db.count(QStringLiteral("answers")), 2);
    }

    void twoWritersAddingToOneBankGetDistinctPositions()
    {
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("Shared"));
        // Short, yet longer than a unit takes on a loaded machine: the server's random pause
        // must be able to part the two writers, as the real (longer) pause does.
        Sql::SetRetryPauseMs(50);
        constexpr int perWriter = 15;
        // Counts the writers that are ready to start. It is atomic, like `failures`, because both
        // threads change it.
        std::atomic<int> ready{0};
        std::atomic<int> failures{0};
        const TestForm added = form(Type::SingleChoice, {1, 0});
        const auto writer = [&](const QString &name) {
            {
                // A Qt database connection may be used only in the thread that opened it, so each
                // writer opens its own. The block around this ends before Database::Close, so that
                // `conn` is gone by then; Qt warns when a connection is removed while a copy of it
                // is still held.
                if (!Database::Open(name, db.filePath())) {
                    ++failures;
                    // Counted even when the opening failed, or the other writer would wait for
                    // ever.
                    ++ready;
                    return;
                }
                const QSqlDatabase conn = QSqlDatabase::database(name);
                ++ready;
                // Holds the first writer until the second is ready too, so that their saves
                // overlap.
                while (ready < 2)
                    std::this_thread::yield();
                for (int i = 0; i < perWriter; ++i)
                    if (!TestAuthoring::SaveTest(conn, added, bank, 0).done())
                        ++failures;
            }
            Database::Close(name);
        };
        std::thread first(writer, QStringLiteral("writer1"));
        std::thread second(writer, QStringLiteral("writer2"));
        first.join();
        second.join();
        // Read after both threads have ended. They only count failures and leave the checks to the
        // test's own thread.
        QCOMPARE(failures.load(), 0);
        // Each save takes the highest position plus one. If two read the same highest value, a
        // position would appear twice; 30 saves must give 1 to 30.
        QCOMPARE(positions(db, bank), oneTo(2 * perWriter));
        QCOMPARE(db.count(QStringLiteral("answers")), 4 * perWriter);
    }

    void deleteClosesUpPositions()
    {
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B")), other = db.addBank(QStringLiteral("Other"));
        QList<int> ids;
        for (int i = 1; i <= 5; ++i)
            ids << saveNew(db, bank, form(Type::SingleChoice, {1, 0}));
        // A test in another bank, to show that closing up stays within one bank.
        const int elsewhere = saveNew(db, other, form(Type::SingleChoice, {1, 0}));

        // A failure in the renumbering keeps the test and its answers.
        db.refuseWrites(QStringLiteral("update"), QStringLiteral("tests"), QStringLiteral("refused"));
        // Deleting the second of five means renumbering the ones behind it. When that fails, the
        // deletion made before it must be undone as well.
        QVERIFY(TestAuthoring::DeleteTest(db.db(), ids.at(1)).failedAs(Kind::Engine));
        QCOMPARE(db.count(QStringLiteral("answers"), QStringLiteral("No_ID=%1").arg(ids.at(1))), 2);
        QCOMPARE(testIds(db, bank), ids);
        // The block is lifted by its name, made of "refuse", the operation and the table.
        db.allowWrites(QStringLiteral("tests"), QStringLiteral("refuse_update_tests"));

        QVERIFY(TestAuthoring::DeleteTest(db.db(), ids.at(1)).done());
        QCOMPARE(positions(db, bank), oneTo(4));
        // The tests at 3, 4 and 5 move to 2, 3 and 4 and keep their order among themselves.
        QCOMPARE(testIds(db, bank), (QList<int>{ids.at(0), ids.at(2), ids.at(3), ids.at(4)}));
        QCOMPARE(db.count(QStringLiteral("answers"), QStringLiteral("No_ID=%1").arg(ids.at(1))), 0);
        QCOMPARE(positions(db, other), QList<int>{1});
        QCOMPARE(db.count(QStringLiteral("answers"), QStringLiteral("No_ID=%1").arg(elsewhere)), 2);
        QCOMPARE(TestAuthoring::DeleteQuestion(QStringLiteral("What?")), QStringLiteral("Delete this Test?\n\rWhat?"));
        QCOMPARE(TestAuthoring::DeleteErrorMessage(), QStringLiteral("Error on delete."));
    }

    void moveUpAndDown_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QList<int>>("order"); // test numbers (1-based as added) in position order
        QTest::addColumn<int>("newPosition");  // 0: not moved
        // Test 3 changes places with the one above it, which gives 1, 3, 2, 4. Moving test 2 down
        // gives the same order.
        QTest::newRow("up from 3") << 3 << true << QList<int>{1, 3, 2, 4} << 2;
        QTest::newRow("down from 2") << 2 << false << QList<int>{1, 3, 2, 4} << 3;
        // At the end of the list there is no neighbour to change places with, and the order stays
        // as it was.
        QTest::newRow("up from 1") << 1 << true << QList<int>{1, 2, 3, 4} << 0;
        QTest::newRow("down from the last") << 4 << false << QList<int>{1, 2, 3, 4} << 0;
    }
    void moveUpAndDown()
    {
        QFETCH(int, position);
        QFETCH(bool, up);
        QFETCH(QList<int>, order);
        QFETCH(int, newPosition);
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B"));
        QList<int> ids;
        for (int i = 0; i < 4; ++i)
            ids << saveNew(db, bank, form(Type::SingleChoice, {1, 0}));
        // `position` counts from 1, the list from 0. The tests were added in order, so test n
        // stands at position n.
        const WriteResult r = TestAuthoring::MoveTest(db.db(), ids.at(position - 1), up ? Direction::Up : Direction::Down);
        QCOMPARE(r.done(), newPosition != 0);
        // Not moving at the end of the list is a result of its own: done() is false, yet nothing
        // failed.
        QCOMPARE(r.notMoved, newPosition == 0);
        if (newPosition)
            QCOMPARE(r.orderNo, newPosition);
        // Turns the test numbers of the row into the IDs this run gave them.
        QList<int> expected;
        for (int n : order)
            expected << ids.at(n - 1);
        QCOMPARE(testIds(db, bank), expected);
        QCOMPARE(positions(db, bank), oneTo(4));
    }

    void moveWithoutASingleNeighbourDoesNothing()
    {
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B"));
        const int a = saveNew(db, bank, form(Type::SingleChoice, {1, 0}));
        const int b = saveNew(db, bank, form(Type::SingleChoice, {1, 0}));
        const int c = saveNew(db, bank, form(Type::SingleChoice, {1, 0}));
        db.builder().exec(QStringLiteral("update tests set order_no=2 where ID=?"), {c}); // positions 1, 2, 2
        // Two tests share position 2, so there is no single one to change places with, and the
        // move leaves the bank as it is.
        QVERIFY(TestAuthoring::MoveTest(db.db(), a, Direction::Down).notMoved);
        QCOMPARE(positions(db, bank), (QList<int>{1, 2, 2}));
        QCOMPARE(testIds(db, bank), (QList<int>{a, b, c}));
    }

    void moveToAppendsAndClosesUpTheSource()
    {
        TempDatabase db;
        // The two banks hold three and four tests, so the position in the target cannot be
        // mistaken for one in the source.
        const int source = db.addBank(QStringLiteral("Source")), target = db.addBank(QStringLiteral("Target"));
        QList<int> ids;
        for (int i = 0; i < 3; ++i)
            ids << saveNew(db, source, form(Type::SingleChoice, {1, 0}));
        for (int i = 0; i < 4; ++i)
            saveNew(db, target, form(Type::SingleChoice, {1, 0}));

        QList<AuthoringQueries::Bank> choices;
        QString error;
        QVERIFY(TestAuthoring::MoveToChoices(db.db(), source, &choices, &error));
        // The test's own bank is not offered as a place to move to.
        QCOMPARE(choices.size(), 1);
        QCOMPARE(choices.at(0).id, target);

        const WriteResult r = TestAuthoring::MoveTestToBank(db.db(), ids.at(1), target);
        QVERIFY2(r.done(), qPrintable(r.failure ? r.failure->text : QString()));
        // Behind the four tests already there.
        QCOMPARE(r.orderNo, 5);
        // The third test closes the gap that the second one left.
        QCOMPARE(positions(db, source), (QList<int>{1, 2}));
        QCOMPARE(testIds(db, source), (QList<int>{ids.at(0), ids.at(2)}));
        QCOMPARE(positions(db, target), oneTo(5));
        QCOMPARE(testIds(db, target).last(), ids.at(1));
        // Answers belong to the test by its ID, so they need no change when the bank changes.
        QCOMPARE(db.count(QStringLiteral("answers"), QStringLiteral("No_ID=%1").arg(ids.at(1))), 2);
        // Takes the row the test had and the number of tests left. Row 2 of 2 stays, as the next
        // test has moved up into it; row 3 is past the end and becomes 2.
        QCOMPARE(TestAuthoring::RowAfterMoveTo(2, 2), 2);
        QCOMPARE(TestAuthoring::RowAfterMoveTo(3, 2), 2);

        // Into its own bank is no move; with one bank there is nothing to offer.
        const WriteResult own = TestAuthoring::MoveTestToBank(db.db(), ids.at(0), source);
        QVERIFY(own.failedAs(Kind::Refused));
        QVERIFY(!own.refusal); // no field to show it at: the window says the database error
        // Given a name of its own, as `db` is still in use at the same time.
        TempDatabase lone(QStringLiteral("lone"));
        // Having nothing to offer is a successful read with an empty list, not an error.
        QVERIFY(TestAuthoring::MoveToChoices(lone.db(), lone.addBank(QStringLiteral("Only")), &choices, &error));
        QVERIFY(choices.isEmpty());
        QCOMPARE(TestAuthoring::NoOtherBankMessage(), QStringLiteral("There is no other Test Bank to move this test."));
    }

    void recordCommands_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("orderNo");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<bool>>("enabled"); // edit, delete, up, down, previous, next, move to
        QTest::newRow("empty bank") << 0 << 0 << 0 << QList<bool>{false, false, false, false, false, false, false};
        // With one test there is nothing to move past or step to, and moving it to another bank is
        // off as well.
        QTest::newRow("single test") << 1 << 1 << 1 << QList<bool>{true, true, false, false, false, false, false};
        // The first row cannot go up or back; the last of three below is the mirror of it.
        QTest::newRow("first of three") << 1 << 1 << 3 << QList<bool>{true, true, false, true, false, true, true};
        QTest::newRow("middle of three") << 2 << 2 << 3 << QList<bool>{true, true, true, true, true, true, true};
        QTest::newRow("last of three") << 3 << 3 << 3 << QList<bool>{true, true, true, false, true, false, true};
    }
    void recordCommands()
    {
        QFETCH(int, row);
        QFETCH(int, orderNo);
        QFETCH(int, count);
        QFETCH(QList<bool>, enabled);
        const TestAuthoring::RecordCommands c = TestAuthoring::RecordCommandsFor(row, orderNo, count);
        QCOMPARE((QList<bool>{c.edit, c.remove, c.moveUp, c.moveDown, c.previous, c.next, c.moveTo}), enabled);
        const TestBankAuthoring::BankCommands b = TestBankAuthoring::BankCommandsFor(row, orderNo, count);
        // Banks follow the same rules, so the test values are reused: selecting and editing both
        // go with the first, then come delete, up and down.
        QCOMPARE((QList<bool>{b.select, b.edit, b.remove, b.moveUp, b.moveDown}),
                 (QList<bool>{enabled.at(0), enabled.at(0), enabled.at(1), enabled.at(2), enabled.at(3)}));
        // For the second of three this is "2: 3".
        QCOMPARE(TestAuthoring::RowStatus(row, count), QStringLiteral("%1: %2").arg(row).arg(count));
    }

    void bankAddAndEdit()
    {
        TempDatabase db;
        using TestBankAuthoring::SaveBank;
        // Blanks alone count as no name.
        for (const QString &blank : {QString(), QStringLiteral("   ")}) {
            // As with tests, the ID 0 asks for a new row.
            const WriteResult r = SaveBank(db.db(), {blank, QStringLiteral("A"), {}}, 0);
            QVERIFY(r.failedAs(Kind::Refused));
            QCOMPARE(r.refusal->message, QStringLiteral("Please enter Test Bank name."));
        }
        QCOMPARE(db.count(QStringLiteral("test_banks")), 0);

        const WriteResult first = SaveBank(db.db(), {QStringLiteral("  Physics  "), QStringLiteral("Me"), QStringLiteral("About")}, 0);
        QVERIFY(first.done());
        // The name is stored as typed; the blanks are ignored only when checking whether there is
        // a name.
        QCOMPARE(db.scalar(QStringLiteral("select test_bank_name from test_banks where ID=?"), {first.id}).toString(),
                 QStringLiteral("  Physics  "));
        const WriteResult twin = SaveBank(db.db(), {QStringLiteral("  Physics  "), {}, {}}, 0); // names need not be unique
        QVERIFY(twin.done());
        QCOMPARE(bankPositions(db), (QList<int>{1, 2}));

        // The same call with an ID changes that bank. It keeps position 2, as checked below.
        QVERIFY(SaveBank(db.db(), {QStringLiteral("Chemistry"), QStringLiteral("You"), QStringLiteral("New")}, twin.id).done());
        QList<AuthoringQueries::Bank> banks;
        QString error;
        QVERIFY(AuthoringQueries::ReadBanks(db.db(), &banks, &error));
        // The second bank in list order is the edited one; its form must show the new texts.
        const TestBankAuthoring::BankForm edited = TestBankAuthoring::FormOf(banks.at(1));
        QCOMPARE(edited.name, QStringLiteral("Chemistry"));
        QCOMPARE(edited.author, QStringLiteral("You"));
        QCOMPARE(edited.description, QStringLiteral("New"));
        QCOMPARE(banks.at(1).orderNo, 2);

        // A name too long for its column is a database error, nothing written.
        QVERIFY(SaveBank(db.db(), {QString(256, QLatin1Char('n')), {}, {}}, 0).failedAs(Kind::Engine));
        QCOMPARE(db.count(QStringLiteral("test_banks")), 2);
    }

    void bankDeleteRemovesEverythingOrNothing()
    {
        TempDatabase db;
        QList<int> banks;
        for (const char *name : {"One", "Big", "Three", "Four"})
            banks << db.addBank(QString::fromLatin1(name));
        const int big = banks.at(1);
        // Brings 2000 tests and 4000 answers; the saved test below adds the other two.
        fillBank(db, big, 2000);
        const int kept = saveNew(db, banks.at(2), form(Type::SingleChoice, {1, 0}));
        const int group = db.builder().addTestGroup(QStringLiteral("Exam"));
        // Links the bank to a test group. The link is checked again after the deletion.
        db.builder().linkBank(group, big);
        QCOMPARE(db.count(QStringLiteral("answers")), 4002);

        // A failure at the last step (the bank row) undoes the answers and tests deleted before it.
        db.refuseWrites(QStringLiteral("delete"), QStringLiteral("test_banks"), QStringLiteral("refused"));
        const WriteResult refused = TestBankAuthoring::DeleteBank(db.db(), big);
        // The engine's refusal must come back as a failure, although the deletions before it had
        // worked.
        QVERIFY(refused.failedAs(Kind::Engine));
        QCOMPARE(db.count(QStringLiteral("tests"), QStringLiteral("No_ID=%1").arg(big)), 2000);
        QCOMPARE(db.count(QStringLiteral("answers")), 4002);
        QCOMPARE(bankIds(db), banks);
        db.allowWrites(QStringLiteral("test_banks"), QStringLiteral("refuse_delete_test_banks"));

        QVERIFY(TestBankAuthoring::DeleteBank(db.db(), big).done());
        QCOMPARE(db.count(QStringLiteral("tests"), QStringLiteral("No_ID=%1").arg(big)), 0);
        QCOMPARE(db.count(QStringLiteral("answers")), 2);
        // The answers left over are those of the test in the third bank, not just any two.
        QCOMPARE(db.count(QStringLiteral("answers"), QStringLiteral("No_ID=%1").arg(kept)), 2);
        QCOMPARE(bankIds(db), (QList<int>{banks.at(0), banks.at(2), banks.at(3)}));
        // The banks at 3 and 4 move up to 2 and 3.
        QCOMPARE(bankPositions(db), oneTo(3));
        QCOMPARE(db.count(QStringLiteral("test_group_tests")), 1); // test groups keep their link rows
        QCOMPARE(TestBankAuthoring::DeleteQuestion(QStringLiteral("Big")), QStringLiteral("Delete Test Bank?\n\rBig"));
        QCOMPARE(TestBankAuthoring::DeleteErrorMessage(), QStringLiteral("Error on deleting."));
        // Deleting it again (another copy was first) is a failure.
        QVERIFY(TestBankAuthoring::DeleteBank(db.db(), big).failedAs(Kind::RowGone));
    }

    void bankMoves()
    {
        TempDatabase db;
        // The banks are added from left to right, so they start as A, B, C at 1, 2, 3.
        const int a = db.addBank(QStringLiteral("A")), b = db.addBank(QStringLiteral("B")), c = db.addBank(QStringLiteral("C"));
        WriteResult r = TestBankAuthoring::MoveBank(db.db(), c, Direction::Up);
        QVERIFY(r.done());
        QCOMPARE(r.orderNo, 2);
        // C changed places with B, which makes B the last one.
        QCOMPARE(bankIds(db), (QList<int>{a, c, b}));
        // A is first and B is last, so neither has a neighbour on the side asked for.
        QVERIFY(TestBankAuthoring::MoveBank(db.db(), a, Direction::Up).notMoved);
        QVERIFY(TestBankAuthoring::MoveBank(db.db(), b, Direction::Down).notMoved);
        QVERIFY(TestBankAuthoring::MoveBank(db.db(), a, Direction::Down).done());
        // A, C, B becomes C, A, B.
        QCOMPARE(bankIds(db), (QList<int>{c, a, b}));
        QCOMPARE(bankPositions(db), oneTo(3));
        // A new bank still goes last after the moves.
        const WriteResult added = TestBankAuthoring::SaveBank(db.db(), {QStringLiteral("D"), {}, {}}, 0);
        QCOMPARE(bankIds(db).last(), added.id);
        QCOMPARE(bankPositions(db), oneTo(4));
    }

    void listModels()
    {
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("Bank one"));
        db.addBank(QStringLiteral("Bank two"));
        const int first = saveNew(db, bank, form(Type::SingleChoice, {1, 0}, QStringLiteral("1"), QStringLiteral("First question")));
        const int second = saveNew(db, bank, form(Type::Essay, {}, QStringLiteral("1"), QStringLiteral("Line one\nline two")));
        // Puts the second test first, so that list order and ID order differ and a model sorted by
        // ID would fail.
        QVERIFY(TestAuthoring::MoveTest(db.db(), second, Direction::Up).done());

        // The model is given the function that turns the stored RTF into the text shown.
        TestListModel tests(&RichText::RichFieldPlainText);
        // Watches the model's signals and indexes while it changes, so it must exist before
        // reload().
        QAbstractItemModelTester tester(&tests, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(tests.reload(db.db(), bank));
        QCOMPARE(tests.rowCount(), 2);
        QCOMPARE(tests.headerData(0, Qt::Horizontal).toString(), QStringLiteral("No."));
        QCOMPARE(tests.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Tests"));
        // Shows the position, which counts from 1, so row 1 has "2".
        QCOMPARE(tests.index(1, TestListModel::NumberColumn).data().toString(), QStringLiteral("2"));
        // The line break was entered as "\n" and comes back from the RTF as "\r\n".
        QCOMPARE(tests.index(0, TestListModel::TestColumn).data().toString(), QStringLiteral("Line one\r\nline two"));
        QCOMPARE(tests.index(1, TestListModel::TestColumn).data().toString(), QStringLiteral("First question"));
        // The role gives the test's ID, the link from a row back to the record.
        QCOMPARE(tests.index(1, 0).data(TestListModel::TestIdRole).toInt(), first);
        QCOMPARE(tests.rowOf(second), 0);

        BankListModel banks;
        QAbstractItemModelTester bankTester(&banks, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(banks.reload(db.db()));
        QCOMPARE(banks.rowCount(), 2);
        QCOMPARE(banks.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Test Banks"));
        QCOMPARE(banks.index(1, BankListModel::NameColumn).data().toString(), QStringLiteral("Bank two"));
        // The first row is the bank added first; its ID comes from a role, as with the tests.
        QCOMPARE(banks.index(0, 0).data(BankListModel::BankIdRole).toInt(), bank);
    }

    void stationReadsWhatWasSaved_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<QStringList>("rightGiven"); // what the student enters to be right
        // For the choice types the student's entry is "1" or "0" for each answer; for an ordered
        // set it is the position given to it.
        QTest::newRow("single choice") << int(Type::SingleChoice) << QList<int>{0, 1, 0} << QStringList{"0", "1", "0"};
        QTest::newRow("multiple choice") << int(Type::MultipleChoice) << QList<int>{1, 0, 1} << QStringList{"1", "0", "1"};
        QTest::newRow("ordered set") << int(Type::OrderedSet) << QList<int>{2, 4, 1, 3} << QStringList{"2", "4", "1", "3"};
        QTest::newRow("essay") << int(Type::Essay) << QList<int>{} << QStringList{};
    }
    void stationReadsWhatWasSaved()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, marks);
        QFETCH(QStringList, rightGiven);
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B"));
        const TestForm f = form(Type(type), marks, QStringLiteral("255"), QStringLiteral("Asked"));
        const int id = saveNew(db, bank, f);

        std::optional<StationQueries::TestRow> test;
        QList<StationQueries::AnswerRow> answers;
        QString error;
        // Reads with the station's own queries, not the ones the authoring uses, so both sides
        // must agree on how a test is stored.
        QVERIFY(StationQueries::ReadTest(db.db(), id, &test, &error));
        QVERIFY(test);
        QCOMPARE(test->type, type);
        // 255 is the highest value the form accepts.
        QCOMPARE(test->points, 255);
        QCOMPARE(test->bankId, bank);
        QCOMPARE(RichText::RichFieldPlainText(test->name), QStringLiteral("Asked"));
        QVERIFY(StationQueries::ReadAnswers(db.db(), id, MaxAnswerRows, &answers, &error));
        QCOMPARE(answers.size(), type == int(Type::Essay) ? 0 : marks.size());

        QList<AnswerEntry> order;
        for (int i = 0; i < answers.size(); ++i) {
            // The answers must come in the order of the form's slots, since the student's entries
            // are matched to them by index.
            QCOMPARE(RichText::RichFieldPlainText(answers.at(i).text), QStringLiteral("A%1").arg(i + 1));
            QCOMPARE(answers.at(i).correct, marks.at(i));
            // Pairs each answer's ID with its stored mark, the form in which JudgeAnswer takes the
            // right solution.
            order.append({answers.at(i).id, answers.at(i).correct});
        }
        QList<int> ids;
        QVERIFY(StationQueries::BankTestIds(db.db(), bank, &ids, &error));
        QCOMPARE(ids, QList<int>{id});
        // An essay has no answers to judge, and swapping the first two of an empty list below
        // would be invalid.
        if (type == int(Type::Essay))
            return;
        QVERIFY(JudgeAnswer(type, order, rightGiven).correct);
        QStringList wrong = rightGiven;
        // The first two entries differ in each row that gets here, so swapping them makes a wrong
        // solution: 2, 4, 1, 3 becomes 4, 2, 1, 3.
        wrong.swapItemsAt(0, 1);
        QVERIFY(!JudgeAnswer(type, order, wrong).correct);
    }
};

QUORINTH_TEST_MAIN(AuthoringBaseTest)
#include "test_admin_base_authoring.moc"
