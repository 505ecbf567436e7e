#include "AttemptController.h"

#include <utility>

AttemptController::AttemptController(std::function<QSqlDatabase()> db) : m_db(std::move(db)) {}

bool AttemptController::Draw(const TestGroupRow &group, const StudentIdentity &student, int retakeCount,
                             QString *error)
{
    m_session.group = group;
    m_session.student = student;
    m_session.retakeCount = retakeCount;
    return m_session.DrawTests(db(), error);
}

TimeLimit AttemptController::PrepareClocks()
{
    const TimeLimit limit = SetupTimeLimit(m_session.group);
    m_session.timeMode = limit.mode;
    m_session.secondsLeft = limit.seconds;
    return limit;
}

bool AttemptController::Start(QString *error, const QDateTime &moment)
{
    m_session.ResetForStart();
    if (!m_session.CreateAttempt(db(), error, moment))
        return false;
    m_session.running = true;
    return true;
}

AttemptController::Next AttemptController::ShowNext(QString *error)
{
    TestingSession &s = m_session;
    s.answerOrder.clear();
    s.answerCount = 0;
    m_answers.clear();
    m_testLoaded = false;

    std::optional<StationQueries::TestRow> test;
    for (;;) {
        if (s.testsLeft.isEmpty())
            return Next::NoneLeft;
        if (s.currentIndex < 0 || s.currentIndex >= s.testsLeft.size())
            s.currentIndex = 0;
        if (!StationQueries::ReadTest(db(), s.testsLeft[s.currentIndex], &test, error))
            return Next::Failed;
        if (test)
            break;
        // Deleted since the draw: nothing to show or record, the next one comes.
        s.testsLeft.removeAt(s.currentIndex);
    }
    m_test = *test;
    s.currentPoints = m_test.points;
    s.currentType = m_test.type;

    if (s.currentType != TestType::Essay) {
        // Answers beyond the tenth have no row on screen and are left out.
        QList<StationQueries::AnswerRow> stored;
        if (!StationQueries::ReadAnswers(db(), m_test.id, MaxAnswerRows, &stored, error))
            return Next::Failed;
        s.answerCount = int(stored.size());
        const QList<int> order = DisplayOrder(s.answerCount, s.shuffleAnswers, s.rng);
        for (int n = 0; n < s.answerCount; ++n) {
            const StationQueries::AnswerRow &a = stored[order[n]];
            s.answerOrder.append({a.id, a.correct});
            m_answers.append(a);
        }
    }

    if (s.timeMode == TimeMode::PerTest)
        s.secondsLeft = PerTestLimitSeconds(s.group);
    s.testSeconds = 0;
    ++s.shownCount;
    m_testLoaded = true;
    return Next::Shown;
}

int AttemptController::shownNumber() const
{
    return qMin(m_session.shownCount, m_session.testsTotal());
}

AttemptController::Check AttemptController::CheckAnswer(const QStringList &given)
{
    TestingSession &s = m_session;
    const Judgement j = JudgeAnswer(s.currentType, s.answerOrder, given);
    s.rightAnswersText = j.rightAnswersText;
    Check check;
    check.correct = j.correct && !s.timedOut;
    check.judged = !s.timedOut && HasAnswerRows(s.currentType);
    check.missing = check.judged && !AnswerGiven(s.currentType, given);
    check.rightAnswersText = j.rightAnswersText;
    return check;
}

bool AttemptController::Record(const Check &check, const QString &essayRtf, QString *error)
{
    TestingSession &s = m_session;
    bool ok = false;
    if (s.currentType == TestType::Essay) {
        ok = s.RecordEssayAnswer(db(), m_test.name, essayRtf, s.currentPoints, error);
    } else {
        QString bankName;
        ok = StationQueries::BankName(db(), m_test.bankId, &bankName, error) &&
             s.RecordTestAnswer(db(), check.correct, s.currentPoints, s.testSeconds, m_test.name, bankName, error);
    }
    if (!ok)
        return false;
    s.timedOut = false;
    if (check.judged && check.correct) {
        ++s.correctCount;
        s.earnedPoints += s.currentPoints;
    }
    if (s.currentIndex >= 0 && s.currentIndex < s.testsLeft.size())
        s.testsLeft.removeAt(s.currentIndex);
    m_testLoaded = false;
    return true;
}

void AttemptController::Bypass()
{
    ++m_session.currentIndex;
}

void AttemptController::TickAttemptSecond()
{
    ++m_session.attemptSeconds;
}

void AttemptController::TickTestSecond()
{
    ++m_session.testSeconds;
}

AttemptController::Countdown AttemptController::TickCountdown()
{
    TestingSession &s = m_session;
    if (!s.running || s.timeMode == TimeMode::None)
        return Countdown::Off;
    if (CountdownTick(s.secondsLeft))
        return Countdown::Running;
    return s.timeMode == TimeMode::WholeAttempt ? Countdown::AttemptTimeOver : Countdown::TestTimeOver;
}

bool AttemptController::Finish(bool stopped, const QString &studentDesignation, ResultSummary *out, QString *error)
{
    TestingSession &s = m_session;
    s.running = false;
    m_testLoaded = false;
    s.attemptSeconds = ShownSpentSeconds(s.attemptSeconds, s.timeMode, WholeAttemptLimitSeconds(s.group));
    ResultSummary summary;
    summary.testGroupName = s.group.name;
    summary.spentSeconds = s.attemptSeconds;
    summary.showMistakes = s.group.showMistakes;
    summary.correctCount = s.correctCount;
    summary.testsTotal = s.testsTotal();
    summary.showPoints = s.group.showPoints;
    summary.earnedPoints = s.earnedPoints;
    summary.maxPoints = TotalPoints(s.drawnTests, db()).value_or(s.maxPoints);
    summary.group = s.student.group;
    summary.studentDesignation = studentDesignation;
    summary.firstName = s.student.firstName;
    summary.lastName = s.student.lastName;
    *out = summary;
    return s.FinishAttemptRow(db(), stopped, error);
}
