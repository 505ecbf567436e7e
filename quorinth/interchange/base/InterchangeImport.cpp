/*
 * Turns the questions a reader found into tests ready to store, then stores them. PlanImport
 * judges the answers, converts the texts to RTF and picks a bank for each question without
 * touching the database, so a plan can be looked at, or moved to another bank with PutAllInto,
 * before anything is written. WriteImport takes the plan as it stands and does not repeat those
 * checks. Within its write unit it finds or makes the banks, then inserts each test followed by
 * its answers.
 */
#include "InterchangeImport.h"

#include "AuthoringQueries.h"
#include "InterchangeText.h"
#include "TestAuthoring.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace Interchange {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Interchange", text);
}

// test_bank_name holds at most 255 characters.
constexpr qsizetype BankNameLength = 255;

// Why the answers cannot make a test of this type; empty when they can.
QString answerFault(const Question &q)
{
    const QuestionTypes::QuestionType *type = QuestionTypes::Find(int(q.type));
    // Answers that the source gave for such a type are not judged here.
    if (!type->answerRows)
        return {};
    const qsizetype n = q.answers.size();
    if (n > TestAuthoring::MaxAnswers)
        return tr("it has %1 answers; a test shows at most %2").arg(n).arg(TestAuthoring::MaxAnswers);
    if (n < TestAuthoring::MinAnswers)
        return tr("it has fewer than %1 answers").arg(TestAuthoring::MinAnswers);
    const qsizetype right = std::count_if(q.answers.begin(), q.answers.end(), [](const Answer &a) { return a.right; });
    switch (type->judging) {
    case QuestionTypes::Judging::OneMarked:
        if (right == 0)
            return tr("no answer is marked right");
        if (right > 1)
            return tr("%1 answers are marked right in a single choice question").arg(right);
        return {};
    case QuestionTypes::Judging::AllMarked:
        return right == 0 ? tr("no answer is marked right") : QString();
    case QuestionTypes::Judging::Positions: {
        // Slot 0 stays unused, so a position is its own index. With n answers, all within 1..n and
        // none repeated, no place can be left open: 2, 3, 1 passes, while 1, 3, 3 fails at the
        // second 3. The range test has to come before the lookup in `taken`.
        QList<bool> taken(n + 1, false);
        for (const Answer &a : q.answers) {
            if (a.position < 1 || a.position > n || taken[a.position])
                return tr("the right order is incomplete");
            taken[a.position] = true;
        }
        return {};
    }
    case QuestionTypes::Judging::ByHand: return {};
    }
    return {};
}

// Points as a whole number 1..255, and what was changed, if anything.
int pointsOf(const Question &q, QString *change)
{
    // Nothing was given, so the default of 1 is not reported as a change.
    if (!q.points)
        return 1;
    const double given = *q.points;
    // lround has no defined result for NaN or infinity, so these become 1. Halves round away from
    // zero: 2.5 gives 3.
    const long rounded = std::isfinite(given) ? std::lround(given) : 1;
    const int points = int(std::clamp<long>(rounded, TestAuthoring::MinPoints, TestAuthoring::MaxPoints));
    // Compared with the number as given: 2.0 passes silently, 2.5 is reported as having become 3.
    // NaN differs from every number, so it is reported too.
    if (double(points) != given)
        *change = tr("points %1 became %2").arg(QString::number(given, 'g', 6)).arg(points);
    return points;
}

} // namespace

ImportPlan PlanImport(const ReadResult &read, const QString &intoBank, const QString &fallbackBank)
{
    ImportPlan plan;
    plan.notes = read.notes;
    // The count starts from what the reader itself skipped; questions refused below are added to
    // it.
    plan.skipped = int(std::count_if(read.notes.begin(), read.notes.end(),
                                     [](const Note &n) { return n.kind == Note::Kind::Skipped; }));
    for (const Question &q : read.questions) {
        const QString words = QuestionWords(q);
        // A faulty question costs only itself: it is noted and the rest of the file goes on.
        if (const QString fault = answerFault(q); !fault.isEmpty()) {
            plan.notes << Note{Note::Kind::Skipped, words, fault};
            ++plan.skipped;
            continue;
        }
        PlannedTest t;
        t.firstWords = words;
        t.type = q.type;
        QString change;
        t.points = pointsOf(q, &change);
        if (!change.isEmpty())
            t.remarks << change;
        // A bank name of blanks alone counts as none, and so does such a category.
        QString bank = intoBank.trimmed();
        if (bank.isEmpty())
            bank = q.category.trimmed().isEmpty() ? fallbackBank : q.category.trimmed();
        t.bank = bank.left(BankNameLength);

        // One list serves all the texts of the question, and ToRtf adds a name to it once, so a
        // picture missing from both the question and an answer gives a single remark.
        QStringList missing;
        t.questionRtf = ToRtf(q.question, q.pictures, &missing);
        t.explanationRightRtf = ToRtf(q.explanationRight, q.pictures, &missing);
        t.explanationWrongRtf = ToRtf(q.explanationWrong, q.pictures, &missing);
        // A wrong-answer explanation decides the mode even when the other one is empty.
        if (!q.explanationWrong.isEmpty())
            t.explanationMode = 2;
        else if (!q.explanationRight.isEmpty())
            t.explanationMode = 1;
        const bool positions = QuestionTypes::CorrectIsPosition(q.type);
        if (QuestionTypes::HasAnswerRows(int(q.type)))
            for (const Answer &a : q.answers)
                t.answers << PlannedAnswer{ToRtf(a.text, q.pictures, &missing),
                                           positions ? a.position : (a.right ? 1 : 0)};
        for (const QString &picture : missing)
            t.remarks << tr("the picture \"%1\" is missing").arg(picture);
        for (const QString &remark : t.remarks)
            plan.notes << Note{Note::Kind::Changed, words, remark};
        plan.tests << t;
    }
    return plan;
}

void PutAllInto(ImportPlan &plan, const QString &bank)
{
    // Trimmed and cut as in PlanImport, so the column's limit holds for this name as well.
    for (PlannedTest &t : plan.tests)
        t.bank = bank.trimmed().left(BankNameLength);
}

QStringList BanksOf(const ImportPlan &plan)
{
    QStringList banks;
    // "Biology" and "biology" are one bank here, shown in the spelling met first, which agrees
    // with how WriteImport matches names.
    for (const PlannedTest &t : plan.tests)
        if (!banks.contains(t.bank, Qt::CaseInsensitive))
            banks << t.bank;
    return banks;
}

bool WriteImport(const QSqlDatabase &db, const ImportPlan &plan, ImportWrite *written, Sql::Failure *failure,
                 const std::function<bool(int, int)> &progress)
{
    const int total = int(plan.tests.size());
    // The body gives the unit up by returning false. The counts in *written are set to zero inside
    // it and grow as rows are inserted, so they mean something only when the whole call succeeds.
    return Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            *written = ImportWrite{};
            // Banks by name, without regard to case as everywhere in the program.
            QList<QSqlRecord> bankRows;
            if (!unit.read(QStringLiteral("select ID, test_bank_name from test_banks order by order_no, ID"), {},
                           &bankRows))
                return false;
            QHash<QString, int> banks;
            for (const QSqlRecord &r : bankRows) {
                // When stored names differ only in case, the first in list order receives the
                // tests.
                const QString key = r.value(1).toString().toCaseFolded();
                if (!banks.contains(key))
                    banks.insert(key, r.value(0).toInt());
            }
            // Positions counted here: one read per bank rather than one per test.
            QHash<int, int> lastPosition;
            for (int i = 0; i < total; ++i) {
                const PlannedTest &t = plan.tests.at(i);
                const QString key = t.bank.toCaseFolded();
                // value() gives 0 for a name not in the hash, so 0 stands for "no such bank yet".
                int bankId = banks.value(key);
                if (!bankId) {
                    if (!AuthoringQueries::InsertBank(unit, {t.bank, {}, {}}, &bankId))
                        return false;
                    ++written->banksCreated;
                    // Remembered at once, so that later tests of the same name join this bank
                    // instead of making another.
                    banks.insert(key, bankId);
                }
                if (!lastPosition.contains(bankId)) {
                    QVariant last;
                    // A bank without tests has no maximum; the null reads as 0 and its first test
                    // gets 1. A bank whose last test is 7 continues with 8, 9 and so on.
                    if (!unit.readValue(QStringLiteral("select max(order_no) from tests where No_ID=?"), {bankId},
                                        &last))
                        return false;
                    lastPosition.insert(bankId, last.toInt());
                }
                const int orderNo = ++lastPosition[bankId];
                QVariant testId;
                // An empty explanation is stored as null, not as an empty string.
                const auto nullable = [](const QString &rtf) { return rtf.isEmpty() ? QVariant() : QVariant(rtf); };
                if (!unit.exec(QStringLiteral("insert into tests (order_no, No_ID, test_name, test_type, test_point, "
                                              "test_explanation_mode, test_explanation_right, test_explanation_wrong) "
                                              "values (?,?,?,?,?,?,?,?)"),
                               {orderNo, bankId, t.questionRtf, int(t.type), t.points, t.explanationMode,
                                nullable(t.explanationRightRtf), nullable(t.explanationWrongRtf)},
                               Sql::Rows::One, &testId))
                    return false;
                // Answers need the ID of their test, so the test's row goes in first.
                for (const PlannedAnswer &a : t.answers)
                    if (!AuthoringQueries::InsertAnswer(unit, testId.toInt(), a.rtf, a.correct))
                        return false;
                ++written->tests;
                // Asked after every test, the last included: a refusal even then gives up the
                // whole import.
                if (progress && !progress(i + 1, total))
                    return unit.fail(Sql::Failure{Sql::Failure::Kind::Cancelled, tr("The import was cancelled.")});
            }
            return true;
        },
        failure);
}

} // namespace Interchange
