#include "AttemptController.h"

#include "JournalSending.h"
#include "core/AnswerChoices.h"
#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"
#include "core/SqlDates.h"
#include "StationClock.h"
#include "core/TestGroupOptions.h"

#include <QSysInfo>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcAttempt, "quorinth.attempt")

QString newToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString joined(const QList<int> &ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// A countdown with more seconds, kept far from overflowing.
int lengthened(int secondsLeft, int more)
{
    return int(qMin<qint64>(qint64(qMax(0, secondsLeft)) + qMax(0, more), std::numeric_limits<int>::max() / 2));
}

QList<int> split(const QString &text)
{
    QList<int> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << part.toInt();
    return ids;
}
} // namespace

AttemptController::AttemptController(std::function<QSqlDatabase()> db) : m_db(std::move(db)) {}

bool AttemptController::Draw(const TestGroupRow &group, const StudentIdentity &student, int retakeCount,
                             QString *error)
{
    m_session.group = group;
    m_session.student = student;
    m_session.retakeCount = retakeCount;
    // A new attempt: nothing of the last one's orders carries over.
    m_addedMinutes = 0;
    m_pendingTestSeconds = 0;
    m_endOrdered = false;
    m_closedByMonitor = false;
    m_extra = {};
    return ExtraTime::Read(db(), student.sid, &m_extra, error) && m_session.DrawTests(db(), error);
}

AttemptAllowance AttemptController::allowance() const
{
    return {m_extra, m_addedMinutes, qMax(1, int(m_session.drawnTests.size()))};
}

TimeLimit AttemptController::PrepareClocks()
{
    const TimeLimit limit = SetupTimeLimit(m_session.group, allowance());
    m_session.timeMode = limit.mode;
    m_session.secondsLeft = limit.seconds;
    return limit;
}

int AttemptController::limitSeconds() const
{
    switch (m_session.timeMode) {
    case TimeMode::WholeAttempt: return WholeAttemptLimitSeconds(m_session.group, allowance());
    case TimeMode::PerTest: return PerTestLimitSeconds(m_session.group, allowance());
    case TimeMode::None: break;
    }
    return 0;
}

bool AttemptController::Start(QString *error, const QDateTime &moment)
{
    m_session.ResetForStart();
    PrepareClocks();
    m_takenOver = false;
    m_answerOrders.clear();
    m_key.clear();
    m_copies.clear();
    m_keptNoted = 0;
    // Tracking needs the additions and the shared clock; without them the attempt runs as it
    // always did (the reason is logged once).
    QString why;
    m_tracked = SchemaAdditions::AvailableOrSayWhy(db());
    if (m_tracked && !m_clock.Sync(db(), &why)) {
        SchemaAdditions::SayOnce(why);
        m_tracked = false;
    }
    if (m_tracked) {
        StationQueries::AttemptStart start;
        if (!m_session.PrepareAttemptRow(db(), &start, error, moment) || !startTracked(start, error))
            return false;
        m_session.maxPoints = start.maxPoints;
    } else if (!m_session.CreateAttempt(db(), error, moment)) {
        return false;
    }
    m_session.running = true;
    keepCopiesOfTests();
    return true;
}

QString AttemptController::stationName() const
{
    return m_stationName.isEmpty() ? QSysInfo::machineHostName() : m_stationName;
}

// The attempt's row, its draw and its run in one unit: a station that fails after it holds
// everything needed to resume.
bool AttemptController::startTracked(const StationQueries::AttemptStart &start, QString *error)
{
    TestingSession &s = m_session;
    if (s.shuffleAnswers) {
        QHash<int, QList<int>> answerIds;
        if (!AttemptTracking::AnswerIdsOfTests(db(), s.drawnTests, MaxAnswerRows, &answerIds, error))
            return false;
        for (auto it = answerIds.cbegin(); it != answerIds.cend(); ++it) {
            QList<int> shown;
            for (int n : DisplayOrder(int(it.value().size()), true, s.rng))
                shown << it.value()[n];
            m_answerOrders.insert(it.key(), shown);
        }
    }
    QList<AttemptTracking::DrawEntry> draw;
    for (qsizetype i = 0; i < s.drawnTests.size(); ++i) {
        const int testId = s.drawnTests[i];
        draw.append({testId, joined(m_answerOrders.value(testId))});
    }
    const QString token = newToken();
    // The key the journal signs this attempt's answers with lives in the database only.
    const QByteArray key = m_outbox ? JournalSending::NewKey() : QByteArray();
    AttemptTracking::RunRow run;
    run.station = stationName();
    run.token = token;
    run.startedAt = run.beatAt = m_clock.Now();
    int attemptId = 0;
    Sql::Failure failure;
    const bool ok = Sql::RunWriteUnit(
        db(),
        [&](Sql::WriteUnit &unit) {
            if (!StationQueries::InsertAttempt(unit, start, &attemptId))
                return false;
            run.attemptId = attemptId;
            return AttemptTracking::InsertDraw(unit, attemptId, draw) && AttemptTracking::InsertRun(unit, run) &&
                   (key.isEmpty() || JournalSending::InsertKey(unit, attemptId, key));
        },
        &failure);
    if (!ok) {
        // Starting needs the database; that it is gone is worth knowing for what is kept.
        if (m_outbox && (failure.kind == Sql::Failure::Kind::Offline || failure.kind == Sql::Failure::Kind::Busy))
            m_outbox->NoteUnreachable();
        if (error)
            *error = failure.text;
        return false;
    }
    s.attemptId = attemptId;
    m_token = token;
    m_key = key;
    return true;
}

QList<StationQueries::AnswerRow> AttemptController::inDisplayOrder(const QList<StationQueries::AnswerRow> &stored)
{
    const auto drawn = m_answerOrders.constFind(m_test.id);
    if (drawn == m_answerOrders.cend()) {
        QList<StationQueries::AnswerRow> shown;
        for (int n : DisplayOrder(int(stored.size()), m_session.shuffleAnswers, m_session.rng))
            shown << stored[n];
        return shown;
    }
    // As drawn; an answer deleted since is left out, one added since comes last.
    QList<StationQueries::AnswerRow> shown;
    QList<bool> used(stored.size(), false);
    for (int id : *drawn)
        for (qsizetype i = 0; i < stored.size(); ++i)
            if (!used[i] && stored[i].id == id) {
                shown << stored[i];
                used[i] = true;
            }
    for (qsizetype i = 0; i < stored.size(); ++i)
        if (!used[i])
            shown << stored[i];
    return shown;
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
        if (!readTestToShow(s.testsLeft[s.currentIndex], &test, error))
            return Next::Failed;
        if (test)
            break;
        // Deleted since the draw: nothing to show or record, the next one comes.
        s.testsLeft.removeAt(s.currentIndex);
    }
    m_test = *test;
    s.currentPoints = m_test.points;
    s.currentType = m_test.type;

    if (!QuestionTypes::IsEssay(s.currentType)) {
        // Answers beyond the tenth have no row on screen and are left out.
        QList<StationQueries::AnswerRow> stored;
        const auto copy = m_copies.constFind(m_test.id);
        if (offline() && copy != m_copies.cend()) {
            stored = copy->answers;
        } else if (!StationQueries::ReadAnswers(db(), m_test.id, MaxAnswerRows, &stored, error)) {
            if (copy == m_copies.cend())
                return Next::Failed;
            stored = copy->answers;
        }
        m_answers = inDisplayOrder(stored);
        s.answerCount = int(m_answers.size());
        for (const StationQueries::AnswerRow &a : std::as_const(m_answers))
            s.answerOrder.append({a.id, a.correct});
    }

    if (s.timeMode == TimeMode::PerTest)
        s.secondsLeft = lengthened(PerTestLimitSeconds(s.group, allowance()), std::exchange(m_pendingTestSeconds, 0));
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
    if (check.judged) {
        QList<int> ids;
        for (const AnswerEntry &a : std::as_const(s.answerOrder))
            ids << a.id;
        check.given = AnswerChoices::Write(ids, given);
    }
    return check;
}

bool AttemptController::Record(const Check &check, const QString &essayRtf, QString *error)
{
    TestingSession &s = m_session;
    const bool essay = QuestionTypes::IsEssay(s.currentType);
    QString bankName;
    if (!essay && !bankNameOf(m_test, &bankName, error))
        return false;
    bool ok = false;
    if (journaling())
        ok = recordKept(check, essayRtf, bankName, error);
    else if (m_tracked)
        ok = recordTracked(check, essayRtf, bankName, error);
    else if (essay)
        ok = s.RecordEssayAnswer(db(), m_test.name, essayRtf, s.currentPoints, error);
    else
        ok = s.RecordTestAnswer(db(), check.correct, s.currentPoints, s.testSeconds, m_test.name, bankName, error);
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

// The answer row, the draw's mark and the heartbeat in one unit: an answer is stored once,
// and only by the station the attempt belongs to.
bool AttemptController::recordTracked(const Check &check, const QString &essayRtf, const QString &bankName,
                                      QString *error)
{
    const TestingSession &s = m_session;
    const bool counted = check.judged && check.correct;
    // The draw is stored in drawnTests' order.
    const int position = int(s.drawnTests.indexOf(m_test.id));
    return writeOwnUnit(
        [&](Sql::WriteUnit &unit, bool *ours) {
            // The heartbeat first: a station whose attempt went elsewhere writes nothing more
            // (on a server its rights to the attempt's rows went with it).
            if (!AttemptTracking::Beat(unit, s.attemptId, m_token, m_clock.Now(), s.attemptSeconds, ours))
                return false;
            if (!*ours)
                return true; // refused as taken over
            const bool stored = QuestionTypes::IsEssay(s.currentType)
                                    ? s.RecordEssayAnswer(unit, m_test.name, essayRtf, s.currentPoints)
                                    : s.RecordTestAnswer(unit, check.correct, s.currentPoints, s.testSeconds,
                                                         m_test.name, bankName);
            return stored &&
                   (position < 0 || AttemptTracking::MarkAnswered(unit, s.attemptId, position, counted,
                                                                  counted ? s.currentPoints : 0)) &&
                   AttemptTracking::StoreChoices(unit, s.attemptId, m_test.id, check.given);
        },
        error);
}

// ---------------------------------------------------------------------------------------
// Outages

void AttemptController::keepCopiesOfTests()
{
    if (!journaling())
        return;
    // Read once at the start, so the attempt can go on without the database. A test that
    // cannot be read now is read when shown, as without a journal.
    for (int testId : std::as_const(m_session.drawnTests)) {
        std::optional<StationQueries::TestRow> test;
        TestCopy copy;
        QString error;
        if (!StationQueries::ReadTest(db(), testId, &test, &error) || !test)
            continue;
        copy.test = *test;
        if ((!QuestionTypes::IsEssay(test->type) &&
             !StationQueries::ReadAnswers(db(), testId, MaxAnswerRows, &copy.answers, &error)) ||
            !StationQueries::BankName(db(), test->bankId, &copy.bankName, &error)) {
            qCWarning(lcAttempt) << "test" << testId << "is not kept for an outage:" << error;
            continue;
        }
        m_copies.insert(testId, copy);
    }
}

// Offline, the copy; online, the database (a test deleted since the draw is passed over), and
// the copy when the read fails.
bool AttemptController::readTestToShow(int testId, std::optional<StationQueries::TestRow> *test, QString *error)
{
    const auto copy = m_copies.constFind(testId);
    if (offline() && copy != m_copies.cend()) {
        *test = copy->test;
        return true;
    }
    if (StationQueries::ReadTest(db(), testId, test, error))
        return true;
    if (copy == m_copies.cend())
        return false;
    *test = copy->test;
    return true;
}

bool AttemptController::bankNameOf(const StationQueries::TestRow &test, QString *name, QString *error)
{
    const auto copy = m_copies.constFind(test.id);
    if (copy != m_copies.cend()) {
        *name = copy->bankName;
        return true;
    }
    return StationQueries::BankName(db(), test.bankId, name, error);
}

// The key of an entry: answers are numbered in the order given; the finish comes after them.
int AttemptController::nextSequence() const
{
    return int(m_session.drawnTests.size() - m_session.testsLeft.size()) + 1;
}

bool AttemptController::recordKept(const Check &check, const QString &essayRtf, const QString &bankName,
                                   QString *error)
{
    const TestingSession &s = m_session;
    const bool counted = check.judged && check.correct;
    JournalSending::AnswerWrite write;
    write.essay = QuestionTypes::IsEssay(s.currentType);
    write.position = int(s.drawnTests.indexOf(m_test.id));
    write.correct = check.correct;
    write.resultPoint = write.essay ? s.currentPoints : ResultPoint(s.currentPoints);
    write.countedPoints = counted ? s.currentPoints : 0;
    write.seconds = s.testSeconds;
    write.question = m_test.name;
    write.bankName = bankName;
    write.essayRtf = essayRtf;
    write.given = check.given;
    write.usedSeconds = s.attemptSeconds;
    JournalEntry entry = JournalSending::AnswerEntry(s.attemptId, m_test.id, nextSequence(), m_token, write);
    QString why;
    if (!m_outbox->Keep(&entry, m_key, &why)) {
        // The station's own disk failed: the database is the only place left.
        qCWarning(lcAttempt).noquote() << "answer written without the journal:" << why;
        return recordTracked(check, essayRtf, bankName, error);
    }
    return sendKept(entry, error);
}

// Kept: sent now unless offline. False only when the database refused the entry for good.
bool AttemptController::sendKept(const JournalEntry &entry, QString *error)
{
    const JournalSending::Outcome out = m_outbox->SendNow({m_session.attemptId, m_clock.Now()});
    const qsizetype refused = out.refusedNumbers.indexOf(entry.number);
    if (refused < 0)
        return true; // stored, or kept until the database is back
    std::optional<AttemptTracking::RunRow> run;
    QString readError;
    if (AttemptTracking::ReadRun(db(), m_session.attemptId, &run, &readError) && run && run->token != m_token)
        noteTakenOver();
    if (error)
        *error = out.refusals.value(refused);
    return false;
}

bool AttemptController::writeOwnUnit(const std::function<bool(Sql::WriteUnit &, bool *ours)> &body, QString *error)
{
    bool lost = false;
    const bool ok = Sql::RunWriteUnit(
        db(),
        [&](Sql::WriteUnit &unit) {
            bool ours = false;
            lost = false;
            if (!body(unit, &ours))
                return false;
            lost = !ours;
            return ours || unit.fail(QStringLiteral("The attempt was taken over by another station."));
        },
        error);
    if (lost)
        noteTakenOver();
    return ok;
}

void AttemptController::noteTakenOver()
{
    const bool first = !m_takenOver;
    m_takenOver = true;
    m_session.running = false;
    m_testLoaded = false;
    if (!first)
        return;
    // A run closed by the monitor looks like one taken over; its log tells them apart. Unread,
    // it counts as taken over (the message then names this station).
    QList<AttemptActions::Action> actions;
    QString error;
    if (!m_closedByMonitor && AttemptActions::ReadHeld(db(), m_session.attemptId, &actions, &error))
        m_closedByMonitor = std::any_of(actions.cbegin(), actions.cend(), [](const AttemptActions::Action &a) {
            return a.kind == AttemptActions::Kind::Closed;
        });
    if (m_closedByMonitor)
        qCWarning(lcAttempt) << "attempt" << m_session.attemptId << "was closed from the exam monitor; this station stops";
    else
        qCWarning(lcAttempt) << "attempt" << m_session.attemptId << "was resumed by another station; this one stops";
}

QString AttemptController::takenOverBy() const
{
    QVariant station;
    Sql::ReadValue(db(), QStringLiteral("select run_station from attempt_runs where run_result_id=?"),
                   {m_session.attemptId}, &station, nullptr);
    return station.toString();
}

void AttemptController::beat()
{
    QString error;
    // Offline, one quick try: the heartbeat may get through where answers do not (a disk too
    // full for new rows), and then tells the exam monitor how many answers this station keeps.
    std::optional<Sql::NoReconnectWait> quick;
    if (offline())
        quick.emplace();
    else if (!m_clock.Sync(db(), &error))
        qCWarning(lcAttempt) << "the shared clock could not be read:" << error; // runs on from the last reading
    bool ours = true;
    const int kept = keptCount();
    const bool ok = Sql::RunWriteUnit(
        db(),
        [&](Sql::WriteUnit &unit) {
            if (!AttemptTracking::Beat(unit, m_session.attemptId, m_token, m_clock.Now(), m_session.attemptSeconds,
                                       &ours))
                return false;
            return !ours || kept == m_keptNoted ||
                   JournalSending::NoteKept(unit, m_session.attemptId, kept, m_clock.Now());
        },
        &error);
    if (ok && ours)
        m_keptNoted = kept;
    if (!ok) {
        // A missed heartbeat is harmless unless they all fail; the next one tries again.
        // Offline it is expected to fail: said once when the outbox went offline.
        if (quick)
            qCDebug(lcAttempt) << "heartbeat of attempt" << m_session.attemptId << "not written (offline):" << error;
        else
            qCWarning(lcAttempt) << "heartbeat of attempt" << m_session.attemptId << "not written:" << error;
        return;
    }
    if (!ours)
        noteTakenOver();
}

void AttemptController::Bypass()
{
    ++m_session.currentIndex;
}

AttemptController::Tick AttemptController::TickAttemptSecond()
{
    ++m_session.attemptSeconds;
    Tick tick;
    // Offline, only the heartbeat tries (quickly); the outbox sends on its own pauses.
    if (m_tracked && m_session.running) {
        if (m_session.attemptSeconds % HeartbeatSeconds == 0)
            beat();
        if (!m_takenOver && !offline() && m_session.attemptSeconds % OrdersSeconds == 0)
            tick = readOrders();
    }
    if (m_takenOver)
        return {m_closedByMonitor ? Tick::News::ClosedByMonitor : Tick::News::TakenOver, {}};
    if (m_endOrdered && m_session.running)
        return {Tick::News::End, {}};
    return tick;
}

AttemptController::Tick AttemptController::readOrders()
{
    QList<AttemptActions::Action> actions;
    QString error;
    if (!AttemptActions::ReadHeld(db(), m_session.attemptId, &actions, &error)) {
        // Harmless: the next reading tries again, and applies what was missed then.
        qCWarning(lcAttempt) << "the exam monitor's orders for attempt" << m_session.attemptId
                             << "could not be read:" << error;
        return {};
    }
    return applyOrders(actions);
}

// The log holds every order given so far; what it adds beyond the minutes already applied is
// new. Applied minutes only grow, so a shorter reading never turns the clock back.
AttemptController::Tick AttemptController::applyOrders(const QList<AttemptActions::Action> &actions)
{
    const bool closed = std::any_of(actions.cbegin(), actions.cend(), [](const AttemptActions::Action &a) {
        return a.kind == AttemptActions::Kind::Closed;
    });
    if (closed) {
        m_closedByMonitor = true;
        noteTakenOver();
        return {Tick::News::ClosedByMonitor, {}};
    }
    const AttemptActions::Orders orders = AttemptActions::OrdersOf(actions);
    Tick tick;
    const int fresh = orders.addedMinutes - m_addedMinutes;
    if (fresh > 0) {
        m_addedMinutes = orders.addedMinutes;
        addToCountdown(fresh * 60);
        tick = {Tick::News::TimeAdded, AttemptActions::AddedNotice(fresh)};
    }
    m_endOrdered = m_endOrdered || orders.end;
    return tick;
}

// Added minutes go to the whole attempt, or with per-test limits to the test on screen (the
// next one when none is shown).
void AttemptController::addToCountdown(int seconds)
{
    TestingSession &s = m_session;
    if (seconds <= 0 || s.timeMode == TimeMode::None)
        return;
    if (s.timeMode == TimeMode::PerTest && !m_testLoaded) {
        m_pendingTestSeconds += seconds;
        return;
    }
    s.secondsLeft = lengthened(s.secondsLeft, seconds);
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
    if (m_takenOver)
        return true; // it goes on at the other station, which writes its end
    s.running = false;
    m_testLoaded = false;
    s.attemptSeconds = ShownSpentSeconds(s.attemptSeconds, s.timeMode, WholeAttemptLimitSeconds(s.group, allowance()));
    ResultSummary summary;
    summary.testGroupName = s.group.name;
    summary.spentSeconds = s.attemptSeconds;
    summary.showMistakes = s.group.showMistakes;
    summary.correctCount = s.correctCount;
    summary.testsTotal = s.testsTotal();
    summary.showPoints = s.group.showPoints;
    summary.earnedPoints = s.earnedPoints;
    summary.maxPoints = offline() ? s.maxPoints : TotalPoints(s.drawnTests, db()).value_or(s.maxPoints);
    summary.group = s.student.group;
    summary.studentDesignation = studentDesignation;
    summary.firstName = s.student.firstName;
    summary.lastName = s.student.lastName;
    *out = summary;
    if (!m_tracked)
        return s.FinishAttemptRow(db(), stopped, error);
    const QVariant finishTime = SqlDates::TimeValue(StationClock::Now().time());
    if (journaling()) {
        JournalSending::FinishWrite write{finishTime.toString(), s.earnedPoints, s.correctCount, !stopped,
                                          s.attemptSeconds};
        JournalEntry entry = JournalSending::FinishEntry(s.attemptId, nextSequence(), m_token, write);
        QString why;
        if (m_outbox->Keep(&entry, m_key, &why))
            return sendKept(entry, error);
        qCWarning(lcAttempt).noquote() << "finish written without the journal:" << why;
    }
    return writeOwnUnit(
        [&](Sql::WriteUnit &unit, bool *ours) {
            if (!AttemptTracking::Close(unit, s.attemptId, m_token, s.attemptSeconds, ours))
                return false;
            return !*ours || StationQueries::FinishAttempt(unit, s.attemptId, finishTime, s.earnedPoints,
                                                           s.correctCount, !stopped);
        },
        error);
}

// ---------------------------------------------------------------------------------------
// Resuming

bool AttemptController::FindUnfinished(const TestGroupRow &group, const StudentIdentity &student,
                                       std::optional<Unfinished> *found, QString *error)
{
    found->reset();
    if (!SchemaAdditions::AvailableOrSayWhy(db()))
        return true;
    std::optional<AttemptTracking::RunRow> run;
    if (!AttemptTracking::FindOpenRun(db(), group.id, student, &run, error))
        return false;
    if (!run)
        return true;
    if (!m_clock.Sync(db(), error))
        return false;
    Unfinished u;
    u.attemptId = run->attemptId;
    u.startedAt = QDateTime::fromSecsSinceEpoch(run->startedAt).toLocalTime();
    u.station = run->station;
    u.inProgress = m_clock.Now() - run->beatAt < m_staleAfterSeconds;
    *found = u;
    return true;
}

AttemptController::Resumed AttemptController::Resume(const TestGroupRow &group, const StudentIdentity &student,
                                                     int attemptId, QString *station, QString *error)
{
    if (m_session.running)
        return Resumed::Failed; // one attempt at a time
    QString why;
    if (!SchemaAdditions::Available(db(), &why))
        return Resumed::Gone;
    bool giveBack = false;
    ExtraTime::Allowance extra;
    if (!m_clock.Sync(db(), error) || !TestGroupOptions::ReadGiveBackLostTime(db(), group.id, &giveBack, error) ||
        !ExtraTime::Read(db(), student.sid, &extra, error))
        return Resumed::Failed;
    const qint64 now = m_clock.Now();
    Resumed result = Resumed::Yes;
    AttemptTracking::RunRow taken;
    QByteArray key;
    const bool ok = Sql::RunWriteUnit(
        db(),
        [&](Sql::WriteUnit &unit) {
            result = Resumed::Yes;
            std::optional<AttemptTracking::RunRow> run;
            QVariant open;
            if (!AttemptTracking::ReadRun(unit, attemptId, &run) ||
                !unit.readValue(QStringLiteral("select count(*) from results_students where ID=? and"
                                               " result_finish_time is null"),
                                {attemptId}, &open))
                return false;
            if (!run || run->closed || open.toInt() == 0) {
                result = Resumed::Gone;
                return true;
            }
            if (now - run->beatAt < m_staleAfterSeconds) {
                result = Resumed::InProgress;
                *station = run->station;
                return true;
            }
            // The time since the last heartbeat was lost to the failure.
            const int lost = int(std::clamp<qint64>(now - run->beatAt, 0, std::numeric_limits<int>::max() / 2));
            taken = *run;
            taken.station = stationName();
            taken.token = newToken();
            taken.beatAt = now;
            taken.usedSeconds = run->usedSeconds + (giveBack ? 0 : lost);
            taken.resumes = run->resumes + 1;
            taken.givenBackSeconds = run->givenBackSeconds + (giveBack ? lost : 0);
            bool won = false;
            if (!AttemptTracking::TakeOver(unit, *run, taken, &won))
                return false;
            if (!won) {
                result = Resumed::InProgress; // another station was quicker
                *station = QString();
                return true;
            }
            // The attempt's signing key, issued now when it started without one.
            key.clear();
            if (!m_outbox)
                return true;
            if (!JournalSending::ReadKey(unit, attemptId, &key))
                return false;
            if (!key.isEmpty())
                return true;
            key = JournalSending::NewKey();
            return JournalSending::InsertKey(unit, attemptId, key);
        },
        error);
    if (!ok)
        return Resumed::Failed;
    if (result == Resumed::InProgress && station->isEmpty()) {
        m_session.attemptId = attemptId;
        *station = takenOverBy();
    }
    if (result != Resumed::Yes)
        return result;

    QList<AttemptTracking::DrawRow> draw;
    QVariant maxPoints;
    if (!AttemptTracking::ReadDraw(db(), attemptId, &draw, error) ||
        !Sql::ReadValue(db(), QStringLiteral("select result_max_points from results_students where ID=?"), {attemptId},
                        &maxPoints, error))
        return Resumed::Failed;

    TestingSession &s = m_session;
    s.group = group;
    s.student = student;
    s.shuffleQuestions = group.shuffleQuestions;
    s.shuffleAnswers = group.shuffleAnswers;
    s.ResetForStart();
    s.bankIds.clear();
    s.drawnTests.clear();
    s.testsLeft.clear();
    m_answerOrders.clear();
    for (const AttemptTracking::DrawRow &d : std::as_const(draw)) {
        s.drawnTests << d.testId;
        if (!d.answerIds.isEmpty())
            m_answerOrders.insert(d.testId, split(d.answerIds));
        if (!d.answered) {
            s.testsLeft << d.testId;
            continue;
        }
        ++s.shownCount;
        if (d.correct) {
            ++s.correctCount;
            s.earnedPoints += d.points;
        }
    }
    s.bankQuotas = {int(draw.size())};
    s.attemptId = attemptId;
    s.maxPoints = maxPoints.toInt();
    m_token = taken.token;
    m_key = key;
    m_copies.clear();
    m_keptNoted = 0;
    m_tracked = true;
    m_takenOver = false;
    m_testLoaded = false;
    // The minutes the monitor added so far are part of the limit again, without a second
    // notice. Unread now, the next reading of the orders applies them (with a notice).
    m_extra = extra;
    m_addedMinutes = 0;
    m_pendingTestSeconds = 0;
    m_endOrdered = false;
    m_closedByMonitor = false;
    QList<AttemptActions::Action> actions;
    QString ordersError;
    if (AttemptActions::ReadHeld(db(), attemptId, &actions, &ordersError)) {
        const AttemptActions::Orders orders = AttemptActions::OrdersOf(actions);
        m_addedMinutes = orders.addedMinutes;
        m_endOrdered = orders.end;
    } else {
        qCWarning(lcAttempt) << "the exam monitor's orders for attempt" << attemptId << "could not be read:" << ordersError;
    }
    PrepareClocks();
    // The whole-attempt limit counts from the start: what the stations used, and the time
    // lost unless it was given back.
    s.attemptSeconds = taken.usedSeconds;
    if (s.timeMode == TimeMode::WholeAttempt)
        s.secondsLeft = qMax(0, WholeAttemptLimitSeconds(group, allowance()) - taken.usedSeconds);
    s.running = true;
    keepCopiesOfTests();
    return Resumed::Yes;
}

bool AttemptController::Abandon(int attemptId, QString *error)
{
    return AttemptTracking::Abandon(db(), attemptId, error);
}
