#include "StationSimulator.h"

#include "AnswerJournal.h"
#include "AnswerJudging.h"
#include "AnswerOutbox.h"
#include "AttemptController.h"
#include "RecordSet.h"
#include "StationQueries.h"
#include "TestingSession.h"
#include "core/Database.h"
#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"
#include "richtext/RichText.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace StationSimulator {

namespace {

const QString SetupConnection = QStringLiteral("simulator-setup");
const QLatin1String JournalHeader{"quorinth-simulation-journal 1"};
constexpr int KeptErrorSamples = 5;

// A test group a listed student may take, with its students.
struct Candidate {
    TestGroupRow group;
    QList<StudentIdentity> students;
};

bool loadCandidates(const QSqlDatabase &db, QList<Candidate> *candidates, QString *error)
{
    RecordSet groups;
    if (!StationQueries::ActiveTestGroups(db, &groups, error))
        return false;
    for (int g = 0; g < groups.size(); ++g) {
        Candidate candidate;
        candidate.group = TestGroupRow::FromRecord(groups.record(g));
        if (!candidate.group.fillStudents)
            continue;
        RecordSet studentGroups;
        if (!StationQueries::StudentGroupsOfTestGroup(db, candidate.group.id, &studentGroups, error))
            return false;
        for (int sg = 0; sg < studentGroups.size(); ++sg) {
            RecordSet students;
            if (!StationQueries::StudentsOfGroup(db, studentGroups.value(sg, QStringLiteral("ID")).toInt(), &students,
                                                 error))
                return false;
            for (int s = 0; s < students.size(); ++s) {
                StudentIdentity student;
                student.sid = students.value(s, StationQueries::Columns::Id).toInt();
                student.studentId = students.value(s, StationQueries::Columns::StudentId).toString();
                student.firstName = students.value(s, StationQueries::Columns::StudentFirstName).toString();
                student.lastName = students.value(s, StationQueries::Columns::StudentLastName).toString();
                student.group = studentGroups.value(sg, StationQueries::Columns::GroupName).toString();
                candidate.students << student;
            }
        }
        if (!candidate.students.isEmpty())
            candidates->append(candidate);
    }
    return true;
}

// Lines a station appends as its writes succeed; written straight through (no buffer of our
// own), so a killed process leaves every line it completed.
class Journal
{
public:
    bool open(const QString &path, int firstNewId, int stations, QString *error)
    {
        if (path.isEmpty())
            return true;
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            if (error) *error = QStringLiteral("The journal \"%1\" cannot be written: %2").arg(path, m_file.errorString());
            return false;
        }
        append(QStringLiteral("%1\nstart %2 %3").arg(JournalHeader).arg(firstNewId).arg(stations));
        return true;
    }
    void append(const QString &line)
    {
        if (!m_file.isOpen())
            return;
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        const QMutexLocker guard(&m_mutex);
        m_file.write(bytes);
    }

private:
    QMutex m_mutex;
    QFile m_file;
};

// What one station thread gives back.
struct StationOutcome {
    QHash<int, Beliefs::Attempt> attempts;
    qint64 attemptsStarted = 0;
    qint64 attemptsFinished = 0;
    qint64 errorsShown = 0;
    QStringList errorSamples;
    QList<double> latencyMs;
    qint64 killed = 0;
    qint64 resumed = 0;
    qint64 answersKept = 0;
    qint64 startsRefused = 0;
    bool stillKeeping = false;
    double sentSecondsAfterReturn = 0;
};

// A student at a test group: who sits at a station.
struct Seat {
    int candidate = -1;
    int student = -1;
    bool valid() const { return candidate >= 0; }
};

struct Shared {
    QString address;
    QList<Candidate> candidates;
    QString essayRtf;
    double answerEverySeconds = 5;
    QDeadlineTimer end; // set by start(), read-only once started
    double killEverySeconds = 0; // 0: no station dies
    int staleAfterSeconds = AttemptController::DefaultStaleAfterSeconds;
    // Cutting off: where the stations keep their journals, whether the database is gone now,
    // and the run's clock when it came back (-1: not yet).
    QString journalsFolder;
    std::atomic<bool> cut{false};
    std::atomic<qint64> returnedAtMs{-1};
    QElapsedTimer runClock;
    Journal journal;
    std::atomic<qint64> answers{0};
    // Stations log in a few at a time (a login costs the server far more than an answer) and
    // all start answering together once every one has tried; the run's time counts from then.
    QSemaphore loginSlots{4};
    std::atomic<int> loggedIn{0};
    QMutex startMutex;
    QWaitCondition startSignal;
    bool started = false; // under startMutex

    void waitForStart()
    {
        const QMutexLocker guard(&startMutex);
        while (!started)
            startSignal.wait(&startMutex);
    }
    void start(qint64 runMs)
    {
        const QMutexLocker guard(&startMutex);
        end = QDeadlineTimer(runMs);
        started = true;
        startSignal.wakeAll();
    }

    // When stations die, a student sits at one station at a time: the station that takes
    // over a dead one's attempt finds it as the student's latest unfinished attempt, which
    // another attempt of the same student at the same test group would hide.
    QMutex seatMutex;
    QSet<QPair<int, int>> seated; // (candidate, student), under seatMutex

    Seat takeSeat(QRandomGenerator &rng)
    {
        QList<Seat> free;
        const QMutexLocker guard(&seatMutex);
        for (int c = 0; c < candidates.size(); ++c)
            for (int st = 0; st < candidates[c].students.size(); ++st)
                if (!seated.contains({c, st}))
                    free.append({c, st});
        if (free.isEmpty())
            return {};
        const Seat seat = free[qsizetype(rng.bounded(quint32(free.size())))];
        seated.insert({seat.candidate, seat.student});
        return seat;
    }
    void leaveSeat(const Seat &seat)
    {
        const QMutexLocker guard(&seatMutex);
        seated.remove({seat.candidate, seat.student});
    }
};

// The answer a simulated student gives: right with this probability.
constexpr double RightAnswerShare = 0.6;

class Station
{
public:
    Station(int number, Shared &shared) : m_number(number), m_shared(shared) {}

    StationOutcome run()
    {
        QString error;
        if (journaling()) {
            if (!m_answerJournal.Open(QStringLiteral("%1/station-%2.sqlite").arg(m_shared.journalsFolder).arg(m_number),
                                      &error)) {
                shown(error);
                return std::move(m_outcome);
            }
            m_outbox = std::make_unique<AnswerOutbox>(&m_answerJournal, connection(), [this] { return m_shared.address; });
        }
        m_shared.loginSlots.acquire();
        const bool open = Database::Open(connectionName(), m_shared.address, &error);
        m_shared.loginSlots.release();
        ++m_shared.loggedIn;
        m_shared.waitForStart();
        nextKill();
        // The first answers come over the first pause, not all in one moment.
        pause(m_rng.bounded(1.0));
        if (!open) {
            shown(error);
        } else {
            while (!m_shared.end.hasExpired())
                if (!takeAttempt())
                    pause(1.0); // after an error the student starts again
            sendWhatIsKept();
        }
        Database::Close(connectionName());
        return std::move(m_outcome);
    }

private:
    bool killing() const { return m_shared.killEverySeconds > 0; }
    bool journaling() const { return !m_shared.journalsFolder.isEmpty(); } // --cut-off, --journals

    // The station's connection at each call; nothing while the database is cut off.
    std::function<QSqlDatabase()> connection() const
    {
        return [this] { return m_shared.cut ? QSqlDatabase() : QSqlDatabase::database(connectionName(), false); };
    }

    // The outbox's second ticks, one for each second since the station started, as the
    // station's timer gives them, whatever the student is doing; and after the run until
    // everything kept is sent (as long as a station stays on after the exam: two minutes at most).
    void tickOutbox()
    {
        if (!m_outbox)
            return;
        const bool keeping = m_outbox->pending() > 0;
        if (!m_outboxClock.isValid())
            m_outboxClock.start();
        for (const qint64 due = m_outboxClock.elapsed() / 1000; m_outboxTicks < due; ++m_outboxTicks)
            m_outbox->Tick();
        const qint64 returned = m_shared.returnedAtMs.load();
        if (keeping && returned >= 0 && m_outbox->pending() == 0)
            m_outcome.sentSecondsAfterReturn =
                qMax(m_outcome.sentSecondsAfterReturn, double(m_shared.runClock.elapsed() - returned) / 1000.0);
    }
    void sendWhatIsKept()
    {
        if (!m_outbox)
            return;
        const QDeadlineTimer giveUp(120000);
        while (m_outbox->pending() > 0 && !giveUp.hasExpired())
            sleep(1000);
        m_outcome.stillKeeping = m_outbox->pending() > 0;
    }

    // Each life of the station (a new process after a kill) has a connection of its own.
    QString connectionName() const
    {
        return m_life == 0 ? QStringLiteral("simulated-station-%1").arg(m_number)
                           : QStringLiteral("simulated-station-%1-%2").arg(m_number).arg(m_life);
    }

    std::unique_ptr<AttemptController> newController() const
    {
        // Looked up at each call, as the station does: the handle is never kept past a close.
        const QString name = connectionName();
        auto c = m_outbox ? std::make_unique<AttemptController>(connection())
                          : std::make_unique<AttemptController>([name] { return QSqlDatabase::database(name, false); });
        c->setOutbox(m_outbox.get());
        c->setStationName(QStringLiteral("simulated-station-%1").arg(m_number));
        c->setStaleAfterSeconds(m_shared.staleAfterSeconds);
        return c;
    }

    void shown(const QString &error)
    {
        ++m_outcome.errorsShown;
        if (m_outcome.errorSamples.size() < KeptErrorSamples)
            m_outcome.errorSamples << error;
    }

    qint64 pauseMs(double factor) const { return qint64(m_shared.answerEverySeconds * factor * 1000.0); }

    // Sleeps `factor` answer intervals, or until the run ends.
    void pause(double factor) { sleep(qBound<qint64>(0, pauseMs(factor), m_shared.end.remainingTime())); }
    // The outbox ticks on meanwhile, as the station's timer would.
    void sleep(qint64 ms)
    {
        if (!m_outbox) {
            QThread::msleep(ulong(qMax<qint64>(0, ms)));
            return;
        }
        for (const QDeadlineTimer until(qMax<qint64>(0, ms)); !until.hasExpired(); tickOutbox())
            QThread::msleep(ulong(qMin<qint64>(until.remainingTime(), 1000)));
    }

    // --- Kills ---------------------------------------------------------------------------
    void nextKill()
    {
        if (killing())
            m_killAt = QDeadlineTimer(qint64(m_shared.killEverySeconds * (0.5 + m_rng.bounded(1.0)) * 1000.0));
    }
    // No station dies once the run's time is up: the attempts then still open are taken to
    // their end.
    bool killDue() const { return killing() && !m_shared.end.hasExpired() && m_killAt.hasExpired(); }

    // --- The attempt's clocks ------------------------------------------------------------
    // The student thinks over the test on screen: the station's second clocks tick meanwhile,
    // one tick for each whole second since the attempt (re)started on this station. A kill
    // due meanwhile ends the pause. False: the attempt was taken over by another station.
    bool pauseOnTest(AttemptController &c, double factor)
    {
        qint64 ms = pauseMs(factor);
        if (!killing())
            ms = qMin(ms, m_shared.end.remainingTime()); // the run's end stops the student
        else if (!m_shared.end.hasExpired())
            ms = qMin(ms, m_killAt.remainingTime());
        sleep(ms);
        return catchUpClocks(c);
    }
    bool catchUpClocks(AttemptController &c)
    {
        const qint64 due = m_attemptClock.elapsed() / 1000;
        for (; m_ticks < due; ++m_ticks) {
            c.TickTestSecond();
            if (!c.TickAttemptSecond()) {
                shown(QStringLiteral("Attempt %1 was taken over by another station.").arg(c.session().attemptId));
                return false;
            }
        }
        return true;
    }
    void startClocks()
    {
        m_attemptClock.start();
        m_ticks = 0;
    }

    // --- One attempt ---------------------------------------------------------------------
    bool takeAttempt()
    {
        Seat seat;
        if (killing()) {
            seat = m_shared.takeSeat(m_rng);
            if (!seat.valid()) {
                pause(1.0); // every student sits at a station: wait for one to be done
                return true;
            }
        } else {
            seat.candidate = int(m_rng.bounded(int(m_shared.candidates.size())));
            seat.student = int(m_rng.bounded(int(m_shared.candidates[seat.candidate].students.size())));
        }
        const auto leave = qScopeGuard([&] {
            if (killing())
                m_shared.leaveSeat(seat);
        });
        const Candidate &candidate = m_shared.candidates.at(seat.candidate);
        const StudentIdentity &student = candidate.students.at(seat.student);
        std::unique_ptr<AttemptController> c = newController();
        QString error;
        // Starting needs the database: while it is gone the student is told so (not an
        // answer lost) and tries again a little later.
        const auto refused = [&] {
            if (!m_shared.cut && !(m_outbox && m_outbox->offline()))
                return false;
            ++m_outcome.startsRefused;
            return true;
        };
        if (!c->Draw(candidate.group, student, 0, &error)) {
            if (refused())
                return false;
            shown(error);
            return false;
        }
        if (c->session().drawnTests.isEmpty())
            return true;
        c->PrepareClocks();
        if (!c->Start(&error)) {
            if (refused())
                return false;
            shown(error);
            return false;
        }
        startClocks();
        const int attemptId = c->session().attemptId;
        ++m_outcome.attemptsStarted;
        m_outcome.attempts[attemptId];
        m_shared.journal.append(QStringLiteral("A %1").arg(attemptId));
        return continueAttempt(c, candidate.group, student);
    }

    // Shows test after test and answers each until none is left, then finishes. A station
    // that dies on the way is replaced by a new one that resumes the attempt.
    bool continueAttempt(std::unique_ptr<AttemptController> &c, const TestGroupRow &group,
                         const StudentIdentity &student)
    {
        const int attemptId = c->session().attemptId;
        QString error;
        for (;;) {
            const AttemptController::Next next = c->ShowNext(&error);
            if (next == AttemptController::Next::Failed) {
                shown(error);
                return false;
            }
            if (next == AttemptController::Next::NoneLeft)
                break;
            if (!pauseOnTest(*c, 0.5 + m_rng.bounded(1.0)))
                return false;
            if (killDue()) {
                c = dieAndResume(std::move(c), group, student);
                if (!c)
                    return false;
                continue; // the test on screen when it died comes again
            }
            if (!killing() && m_shared.end.hasExpired())
                return finish(*c, true); // the run ends mid-attempt: the student stops
            if (c->endOrdered())
                return finish(*c, true); // the exam monitor ended it: as the testing window does
            if (!answer(*c, &m_outcome.attempts[attemptId]))
                return false;
        }
        if (!finish(*c, false))
            return false;
        m_outcome.attempts[attemptId].finished = true;
        ++m_outcome.attemptsFinished;
        m_shared.journal.append(QStringLiteral("F %1").arg(attemptId));
        return true;
    }

    // The station dies as a killed process would: the controller is dropped without another
    // write and its connection goes. The station starts again on a new connection, waits
    // until the attempt's heartbeat is stale, finds it as the student's unfinished attempt and
    // takes it over. Null when that failed (said as an error).
    std::unique_ptr<AttemptController> dieAndResume(std::unique_ptr<AttemptController> dead, const TestGroupRow &group,
                                                    const StudentIdentity &student)
    {
        const int attemptId = dead->session().attemptId;
        const bool tracked = dead->tracked();
        dead.reset();
        Database::Close(connectionName());
        ++m_life;
        ++m_outcome.killed;
        nextKill();
        QString error;
        bool open = Database::Open(connectionName(), m_shared.address, &error); // tried again below
        if (!tracked) {
            shown(QStringLiteral("Attempt %1 was not kept for resuming (the log says why).").arg(attemptId));
            return nullptr;
        }

        const int stale = m_shared.staleAfterSeconds;
        const int waitLimit = stale + AttemptController::HeartbeatSeconds + 60;
        const QDeadlineTimer giveUp(qint64(waitLimit) * 1000);
        const ulong pollMs = ulong(qBound(200, stale * 100, 2000));
        std::unique_ptr<AttemptController> c = newController();
        for (;; QThread::msleep(pollMs)) {
            if (giveUp.hasExpired()) {
                shown(QStringLiteral("Attempt %1 could not be resumed within %2 s: %3")
                          .arg(attemptId)
                          .arg(waitLimit)
                          .arg(error.isEmpty() ? QStringLiteral("it stayed in progress") : error));
                return nullptr;
            }
            error.clear(); // what the last try said, for the message above
            if (!open && !(open = Database::Open(connectionName(), m_shared.address, &error)))
                continue;
            std::optional<AttemptController::Unfinished> found;
            if (!c->FindUnfinished(group, student, &found, &error))
                continue;
            if (!found || found->attemptId != attemptId) {
                shown(found ? QStringLiteral("Attempt %1 was offered to continue instead of attempt %2.")
                                  .arg(found->attemptId)
                                  .arg(attemptId)
                            : QStringLiteral("Attempt %1 was not offered to continue.").arg(attemptId));
                return nullptr;
            }
            if (found->inProgress)
                continue;
            QString station;
            switch (c->Resume(group, student, attemptId, &station, &error)) {
            case AttemptController::Resumed::Yes:
                ++m_outcome.resumed;
                startClocks();
                nextKill(); // counted from here: the wait is not the station's life
                return c;
            case AttemptController::Resumed::InProgress:
                continue;
            case AttemptController::Resumed::Gone:
                shown(QStringLiteral("Attempt %1 was gone when it was resumed.").arg(attemptId));
                return nullptr;
            case AttemptController::Resumed::Failed:
                continue; // tried again until the limit
            }
        }
    }

    bool finish(AttemptController &c, bool stopped)
    {
        if (!catchUpClocks(c))
            return false;
        ResultSummary summary;
        QString error;
        if (!c.Finish(stopped, QString(), &summary, &error)) {
            shown(error);
            return false;
        }
        return true;
    }

    bool answer(AttemptController &c, Beliefs::Attempt *belief)
    {
        const bool essay = QuestionTypes::IsEssay(c.session().currentType);
        const bool right = m_rng.bounded(1.0) < RightAnswerShare;
        const AttemptController::Check check = c.CheckAnswer(GivenAnswer(c.session().currentType,
                                                                          c.session().answerOrder, right, m_rng));
        const QString key = AnswerKey(essay, c.currentTest().name);
        QString error;
        QElapsedTimer clock;
        clock.start();
        const bool ok = c.Record(check, essay ? m_shared.essayRtf : QString(), &error);
        m_outcome.latencyMs << double(clock.nsecsElapsed()) / 1e6;
        if (!ok) {
            shown(error);
            return false;
        }
        belief->answers << key;
        if (c.offline())
            ++m_outcome.answersKept;
        m_shared.journal.append(QStringLiteral("W %1 %2").arg(c.session().attemptId).arg(key));
        ++m_shared.answers;
        return true;
    }

    int m_number;
    Shared &m_shared;
    AnswerJournal m_answerJournal;
    std::unique_ptr<AnswerOutbox> m_outbox;
    QElapsedTimer m_outboxClock; // the outbox's ticks (tickOutbox)
    qint64 m_outboxTicks = 0;
    QRandomGenerator m_rng{QRandomGenerator::system()->generate()};
    StationOutcome m_outcome;
    int m_life = 0;               // how often the station was started again after a kill
    QDeadlineTimer m_killAt;      // when the station dies next (kills on)
    QElapsedTimer m_attemptClock; // since the attempt (re)started on this station
    qint64 m_ticks = 0;           // second ticks given to the attempt since then
};

struct StoredAttempt {
    bool exists = false;
    bool finished = false;
    QHash<QString, int> answers;
    int answerCount = 0;
};

bool readStored(const QSqlDatabase &db, int firstNewId, QHash<int, StoredAttempt> *stored, QString *error)
{
    const QVariantList from{firstNewId};
    bool ok = Sql::ReadEach(
        db, QStringLiteral("select ID, result_test_finished from results_students where ID >= ?"), from,
        [&](const QSqlQuery &q) {
            StoredAttempt &a = (*stored)[q.value(0).toInt()];
            a.exists = true;
            a.finished = q.value(1).toInt() == 1;
        },
        error);
    for (const bool essay : {false, true}) {
        const QString sql = essay ? QStringLiteral("select No_ID, result_essay_question from results_essay where No_ID >= ?")
                                  : QStringLiteral("select No_ID, result_test_name from results_tests where No_ID >= ?");
        ok = ok && Sql::ReadEach(
                       db, sql, from,
                       [&](const QSqlQuery &q) {
                           StoredAttempt &a = (*stored)[q.value(0).toInt()];
                           ++a.answers[AnswerKey(essay, q.value(1))];
                           ++a.answerCount;
                       },
                       error);
    }
    return ok;
}

} // namespace

QString AnswerKey(bool essay, const QVariant &question)
{
    const QByteArray digest = QCryptographicHash::hash(question.toString().toUtf8(), QCryptographicHash::Sha1).toHex();
    return (essay ? QStringLiteral("E:") : QStringLiteral("T:")) + QString::fromLatin1(digest.left(16));
}

QStringList GivenAnswer(int testType, const QList<AnswerEntry> &answerOrder, bool right, QRandomGenerator &rng)
{
    QStringList given;
    if (!HasAnswerRows(testType))
        return given;
    // The right answer is what the judge expects row for row: "1"/"0" for a choice row, the
    // position for an ordered row.
    for (const AnswerEntry &a : answerOrder)
        given << QString::number(a.correct);
    const bool answered = AnswerGiven(testType, given);
    if (answered && (right || given.size() < 2))
        return given; // one row cannot be answered wrong and still be an answer
    // A wrong answer, and what a student gives where the right one is no answer at all (a
    // choice test stored without a right row).
    const qsizetype n = given.size();
    const auto row = [&rng, n] { return qsizetype(rng.bounded(quint32(n))); };
    const QString one = QStringLiteral("1"), zero = QStringLiteral("0");
    const QuestionTypes::Judging judging = QuestionTypes::Find(testType)->judging;
    if (judging == QuestionTypes::Judging::OneMarked) {
        // Another row chosen instead of the right one.
        QList<qsizetype> others;
        for (qsizetype i = 0; i < n; ++i)
            if (given[i] != one)
                others << i;
        const qsizetype pick = others.isEmpty() ? 0 : others[qsizetype(rng.bounded(quint32(others.size())))];
        given.fill(zero);
        given[pick] = one;
    } else if (judging == QuestionTypes::Judging::AllMarked) {
        // One row's box the other way round; still at least one box ticked.
        const qsizetype flip = row();
        given[flip] = given[flip] == one ? zero : one;
        if (!given.contains(one))
            given[(flip + 1) % n] = one;
    } else {
        // Two rows with different positions swapped.
        const qsizetype a = row();
        for (qsizetype k = 1; k < n; ++k) {
            const qsizetype b = (a + k) % n;
            if (given[b] != given[a]) {
                given.swapItemsAt(a, b);
                break;
            }
        }
    }
    return given;
}

bool Compare(const QSqlDatabase &db, const Beliefs &beliefs, bool afterKill, Comparison *result, QString *error)
{
    *result = {};
    QHash<int, StoredAttempt> stored;
    if (!readStored(db, beliefs.firstNewId, &stored, error))
        return false;
    for (const StoredAttempt &a : std::as_const(stored)) {
        result->storedAttempts += a.exists ? 1 : 0;
        result->storedAnswers += a.answerCount;
    }
    const qint64 slack = afterKill ? 1 : 0;
    for (auto b = beliefs.attempts.cbegin(); b != beliefs.attempts.cend(); ++b) {
        const StoredAttempt a = stored.take(b.key());
        if (!a.exists) {
            result->lostRows += 1 + b->answers.size();
            result->duplicatedRows += a.answerCount; // answers of an attempt row that is gone
            continue;
        }
        if (b->finished && !a.finished)
            ++result->lostRows;
        if (!b->finished && a.finished)
            (afterKill ? result->unrecordedRows : result->duplicatedRows) += 1;
        QHash<QString, int> believed;
        for (const QString &key : b->answers)
            ++believed[key];
        qint64 extra = 0;
        for (auto k = believed.cbegin(); k != believed.cend(); ++k)
            result->lostRows += qMax(0, k.value() - a.answers.value(k.key()));
        for (auto k = a.answers.cbegin(); k != a.answers.cend(); ++k)
            extra += qMax(0, k.value() - believed.value(k.key()));
        result->unrecordedRows += qMin(extra, slack);
        result->duplicatedRows += extra - qMin(extra, slack);
    }
    // Rows of the run no station believes it wrote: after a kill, one new attempt per station
    // (created as the process died) with at most one answer.
    qint64 unbelievedAttempts = 0;
    for (const StoredAttempt &a : std::as_const(stored)) {
        if (afterKill && a.exists && a.answerCount <= 1 && unbelievedAttempts < beliefs.stations) {
            ++unbelievedAttempts;
            result->unrecordedRows += 1 + a.answerCount;
        } else {
            result->duplicatedRows += (a.exists ? 1 : 0) + a.answerCount;
        }
    }
    return true;
}

bool ReadJournal(const QString &path, Beliefs *beliefs, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("The journal \"%1\" cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 2 || lines[0] != JournalHeader.data() || !lines[1].startsWith("start ")) {
        if (error) *error = QStringLiteral("\"%1\" is not a simulation journal.").arg(path);
        return false;
    }
    *beliefs = {};
    const QList<QByteArray> start = lines[1].split(' ');
    beliefs->firstNewId = start.value(1).toInt();
    beliefs->stations = start.value(2).toInt();
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        const int id = f.value(1).toInt();
        // A line cut short by the kill is not a write the station knew of.
        if (f[0] == "A" && f.size() == 2)
            beliefs->attempts[id];
        else if (f[0] == "W" && f.size() == 3 && f[2].size() == 18)
            beliefs->attempts[id].answers << QString::fromLatin1(f[2]);
        else if (f[0] == "F" && f.size() == 2)
            beliefs->attempts[id].finished = true;
    }
    return true;
}

double Report::LatencyPercentile(double p) const
{
    if (answerLatencyMs.isEmpty())
        return 0;
    const qsizetype rank = qsizetype(std::ceil(p / 100.0 * double(answerLatencyMs.size())));
    return answerLatencyMs.at(qBound<qsizetype>(0, rank - 1, answerLatencyMs.size() - 1));
}

namespace {
std::function<void(const QSqlDatabase &)> &beforeCompareHook()
{
    static std::function<void(const QSqlDatabase &)> hook;
    return hook;
}
} // namespace

bool Run(const Options &options, Report *report, QString *error, const std::function<void(qint64)> &progress)
{
    *report = {};
    if (!Database::Open(SetupConnection, options.address, error))
        return false;
    auto closeSetup = qScopeGuard([] { Database::Close(SetupConnection); }); // after the handle below is gone
    const QSqlDatabase setup = QSqlDatabase::database(SetupConnection, false);
    const QString verifyConnection = QStringLiteral("simulator-verify");
    if (!options.verifyAddress.isEmpty() && !Database::Open(verifyConnection, options.verifyAddress, error))
        return false;
    auto closeVerify = qScopeGuard([&] {
        if (!options.verifyAddress.isEmpty())
            Database::Close(verifyConnection);
    });
    const QSqlDatabase check = options.verifyAddress.isEmpty() ? setup : QSqlDatabase::database(verifyConnection, false);

    auto shared = std::make_unique<Shared>();
    shared->address = options.address;
    shared->answerEverySeconds = options.answerEverySeconds;
    shared->killEverySeconds = options.killEverySeconds;
    shared->staleAfterSeconds = options.staleAfterSeconds;
    if (!loadCandidates(setup, &shared->candidates, error))
        return false;
    if (shared->candidates.isEmpty()) {
        if (error) *error = QStringLiteral("The database has no active test group with listed students to take.");
        return false;
    }
    report->killing = options.killEverySeconds > 0;
    report->cuttingOff = options.cutOffSeconds > 0;
    report->journaling = report->cuttingOff || options.journals;
    QString why;
    if (report->journaling && !SchemaAdditions::Available(setup, &why)) {
        if (error)
            *error = QStringLiteral("Journals (--cut-off, --journals) need the database's additions, which hold what a "
                                    "station keeps while offline. %1")
                         .arg(why);
        return false;
    }
    QTemporaryDir journals;
    if (report->journaling) {
        if (!journals.isValid()) {
            if (error)
                *error = QStringLiteral("No folder for the stations' journals: %1").arg(journals.errorString());
            return false;
        }
        shared->journalsFolder = journals.path();
    }
    if (report->killing && !SchemaAdditions::Available(setup, &why)) {
        if (error)
            *error = QStringLiteral("--kill-every needs the database's additions, which keep an attempt for resuming "
                                    "after a station failure. %1")
                         .arg(why);
        return false;
    }
    QVariant lastId;
    if (!Sql::ReadValue(check, QStringLiteral("select max(ID) from results_students"), {}, &lastId, error))
        return false;
    Beliefs beliefs;
    beliefs.firstNewId = lastId.toInt() + 1;
    beliefs.stations = options.stations;
    if (!shared->journal.open(options.journalPath, beliefs.firstNewId, options.stations, error))
        return false;
    shared->essayRtf = RichText::PlainTextToRtf(QStringLiteral("A simulated answer: the angles add up to 180 degrees."));

    std::atomic<qint64> notices{0};
    Sql::SetConnectionNotice([&notices](bool reconnecting) {
        if (reconnecting)
            ++notices;
    });
    std::vector<StationOutcome> outcomes(size_t(options.stations));
    QList<QThread *> threads;
    for (int k = 0; k < options.stations; ++k) {
        QThread *thread = QThread::create([k, &shared, &outcomes] { outcomes[size_t(k)] = Station(k + 1, *shared).run(); });
        thread->setStackSize(512 * 1024); // thousands of stations: the default stack is far larger than needed
        thread->start();
        threads << thread;
    }
    QElapsedTimer clock;
    clock.start();
    while (shared->loggedIn < options.stations)
        QThread::msleep(50);
    report->loginSeconds = double(clock.elapsed()) / 1000.0;
    clock.restart();
    shared->runClock.start();
    shared->start(qint64(options.minutes * 60000.0));
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    const qint64 cutAtMs = qint64(options.cutOffAtSeconds * 1000.0);
    const qint64 backAtMs = cutAtMs + qint64(options.cutOffSeconds * 1000.0);
    for (QThread *thread : threads) {
        while (!thread->wait(200)) {
            if (report->cuttingOff) {
                const qint64 now = shared->runClock.elapsed();
                const bool cut = now >= cutAtMs && now < backAtMs;
                if (shared->cut.exchange(cut) && !cut)
                    shared->returnedAtMs = now;
            }
            if (progress && sinceProgress.elapsed() >= 10000) {
                progress(shared->answers.load());
                sinceProgress.restart();
            }
        }
        delete thread;
    }
    Sql::SetConnectionNotice({});
    report->elapsedSeconds = double(clock.elapsed()) / 1000.0;
    report->reconnectNotices = notices.load();

    for (StationOutcome &o : outcomes) {
        report->attemptsStarted += o.attemptsStarted;
        report->attemptsFinished += o.attemptsFinished;
        report->killed += o.killed;
        report->resumed += o.resumed;
        report->errorsShown += o.errorsShown;
        report->answersKept += o.answersKept;
        report->startsRefused += o.startsRefused;
        report->stationsStillKeeping += o.stillKeeping ? 1 : 0;
        report->slowestSendSeconds = qMax(report->slowestSendSeconds, o.sentSecondsAfterReturn);
        for (const QString &sample : std::as_const(o.errorSamples))
            if (report->errorSamples.size() < KeptErrorSamples)
                report->errorSamples << sample;
        report->answerLatencyMs << o.latencyMs;
        for (auto a = o.attempts.cbegin(); a != o.attempts.cend(); ++a) {
            report->answersWritten += a->answers.size();
            beliefs.attempts.insert(a.key(), a.value());
        }
    }
    std::sort(report->answerLatencyMs.begin(), report->answerLatencyMs.end());
    if (beforeCompareHook())
        beforeCompareHook()(check);
    if (!Compare(check, beliefs, false, &report->comparison, &report->comparisonError)) {
        report->comparison = {};
        if (report->comparisonError.isEmpty())
            report->comparisonError = QStringLiteral("the database gave no reason.");
    }
    if (report->killing) {
        // Every attempt of the run, killed or not, is taken to its end.
        QVariant open;
        QString openError;
        if (Sql::ReadValue(check,
                           QStringLiteral("select count(*) from results_students where ID >= ? and"
                                          " (result_test_finished is null or result_test_finished <> 1)"),
                           {beliefs.firstNewId}, &open, &openError))
            report->attemptsNotFinished = open.toLongLong();
        else if (report->comparisonError.isEmpty())
            report->comparisonError = openError;
    }
    return true;
}

void SetBeforeCompareHookForTests(std::function<void(const QSqlDatabase &)> hook)
{
    beforeCompareHook() = std::move(hook);
}

} // namespace StationSimulator
