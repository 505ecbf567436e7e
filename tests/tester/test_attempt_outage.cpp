// The station through an outage: every answer kept in the journal first, the attempt going on
// offline when the database cannot be reached (each way it can fail), sent once when it is back
// (also after a send cut off half-way and a commit whose answer was lost), a tampered journal
// refused, finishing offline, and the resume of an attempt whose station died offline.

#include "AnswerJournal.h"
#include "AnswerOutbox.h"
#include "AttemptController.h"
#include "GivenAnswers.h"
#include "JournalSending.h"
#include "core/AnswerChoices.h"
#include "core/Database.h"
#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "fixtures/TestServer.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Each test builds a temporary database, lets a simulated station draw and start an attempt in it,
// cuts the database off, answers on, restores it and then counts rows over the fixture's own
// connection. A Station ties a journal, an outbox and an attempt controller to one named
// connection, and its helpers answer tests and tick the outbox by hand, so no real timers are
// needed. The order matters: the connection is opened before a Station uses it, content exists
// before the draw, and an outage is undone before the outbox is expected to empty.
const QString StationConnection = QStringLiteral("outage-station");
const QString SecondStationConnection = QStringLiteral("outage-second-station");
const QString MaintenanceConnection = QStringLiteral("outage-maintenance");

// A station with its own connection and journal. `cut` stands for a connection that is gone.
struct Station {
    // Kept as a name and looked up at each use, so no handle is held across an outage.
    QString connection;
    // Read again at every database request, so flipping it takes effect at once while the real
    // connection stays open and can be used again when it is cleared.
    bool cut = false;
    AnswerJournal journal;
    // Holds a raw pointer to the journal, and the attempt is handed a raw pointer to this outbox.
    // Members are destroyed in reverse order, attempt first and journal last, so the declaration
    // order must stay as it is.
    std::unique_ptr<AnswerOutbox> outbox;
    std::unique_ptr<AttemptController> attempt;

    // The lambda below captures `this`, so a Station must stay at the address where it was built.
    // A constructor cannot return a failure, so a journal that does not open ends the whole run.
    Station(const QString &connectionName, const QString &journalPath, const QString &location)
        : connection(connectionName)
    {
        QString error;
        if (!journal.Open(journalPath, &error))
            qFatal("journal: %s", qPrintable(error));
        // A default-constructed QSqlDatabase is invalid, which is how a lost connection appears to
        // the outbox and the attempt. The `false` stops Qt from opening the connection during the
        // lookup.
        const auto db = [this] { return cut ? QSqlDatabase() : QSqlDatabase::database(connection, false); };
        outbox = std::make_unique<AnswerOutbox>(&journal, db, [location] { return location; });
        attempt = std::make_unique<AttemptController>(db);
        attempt->setOutbox(outbox.get());
        attempt->setStationName(connectionName);
    }

    // Shows the next test and answers it; false when nothing was shown or the answer failed.
    bool answer(bool right, const QString &essayRtf = {})
    {
        QString error;
        // Showing comes first because GivenAnswers and CheckAnswer work on the test the attempt is
        // currently showing.
        if (attempt->ShowNext(&error) != AttemptController::Next::Shown) {
            qWarning() << "not shown:" << error;
            return false;
        }
        const AttemptController::Check check = attempt->CheckAnswer(GivenAnswers(*attempt, right));
        // True also when the answer was merely kept in the journal, so a test that needs to know
        // where it went has to look at offline(), the journal or the tables.
        if (!attempt->Record(check, essayRtf, &error)) {
            qWarning() << "not recorded:" << error;
            return false;
        }
        return true;
    }

    // The ticks of the outbox until it has tried again and sent everything (or gave up).
    bool sendUntilEmpty(int ticks = 60)
    {
        // The condition is checked after each tick, so one tick runs even when nothing waits. Both
        // halves are needed: the queue can be empty while the attempt is still marked offline, and
        // the reverse. There is no sleep between ticks, so the limit counts tries, not seconds.
        for (int i = 0; i < ticks; ++i) {
            outbox->Tick();
            if (!outbox->offline() && outbox->pending() == 0)
                return true;
        }
        return false;
    }
};
} // namespace

// Qt Test runs init() before and cleanup() after each test function and each data row, so the
// members below start fresh every time and no test depends on another.
class TestAttemptOutage : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // Journals live apart from the database folder, so moving that folder away leaves them
    // reachable, as a station's local disk would be.
    std::unique_ptr<QTemporaryDir> m_stationData;
    TestGroupRow m_groupRow;
    StudentIdentity m_student;
    // Test IDs in the order they were added. No shuffling is switched on, so index i is also the
    // i-th test answered.
    QList<int> m_tests;

    // Two stations given the same name share one journal file; that is how a restarted station
    // finds what an earlier one left.
    QString journalPath(const QString &name = QStringLiteral("answer-journal.sqlite")) const
    {
        return m_stationData->filePath(name);
    }

    // A failing QVERIFY2 in a helper returns from the helper alone; the test function that called
    // it goes on, with the failure already recorded.
    void openConnection(const QString &name)
    {
        QString error;
        QVERIFY2(Database::Open(name, Database::Locate(m_db->folder()), &error), qPrintable(error));
    }

    // `choices` single-choice tests of 1 point, then `essays` essays, all in the attempt in order.
    void makeContent(int choices, int essays = 0)
    {
        const int bank = m_db->addBank(QStringLiteral("Bank"));
        m_tests.clear();
        for (int i = 0; i < choices; ++i)
            m_tests << m_db->addChoiceTest(bank, 1, QStringLiteral("Q%1").arg(i + 1),
                                           {QStringLiteral("*right"), QStringLiteral("wrong")});
        for (int i = 0; i < essays; ++i)
            m_tests << m_db->addEssayTest(bank, QStringLiteral("Essay %1").arg(i + 1), 2);
        const int group = m_db->builder().addTestGroup(QStringLiteral("Exam"), {{QStringLiteral("show_all_tests"), 1}});
        m_db->builder().linkBank(group, bank);
        // The group row is read back from the database, so the attempt gets the column defaults
        // together with the one setting given above.
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("select * from test_groups where ID=%1").arg(group));
        q.next();
        m_groupRow = TestGroupRow::FromRecord(q.record());
        const int studentGroup = m_db->builder().addStudentGroup(QStringLiteral("Class 1"));
        m_student = {m_db->builder().addStudent(studentGroup, QStringLiteral("Jane"), QStringLiteral("Doe"),
                                                QStringLiteral("S-1")),
                     QStringLiteral("S-1"), QStringLiteral("Doe"), QStringLiteral("Jane"), QStringLiteral("Class 1")};
    }

    // Draw, PrepareClocks and Start must run in this order. The last check makes sure that answers
    // go through the journal; without it the outage tests would have nothing to rely on.
    void start(Station &s)
    {
        QString error;
        QVERIFY2(s.attempt->Draw(m_groupRow, m_student, 0, &error), qPrintable(error));
        s.attempt->PrepareClocks();
        QVERIFY2(s.attempt->Start(&error), qPrintable(error));
        QVERIFY(s.attempt->journaling());
    }

    // Choice answers and essays go to different tables, so only the sum gives the number of
    // answers stored.
    int answerRows(int attemptId)
    {
        return m_db->count(QStringLiteral("results_tests"), QStringLiteral("No_ID=%1").arg(attemptId)) +
               m_db->count(QStringLiteral("results_essay"), QStringLiteral("No_ID=%1").arg(attemptId));
    }
    // Counted separately from the answer rows, because storing an answer must also mark its place
    // in the draw.
    int answeredInDraw(int attemptId)
    {
        return m_db->count(QStringLiteral("attempt_draws"),
                           QStringLiteral("draw_result_id=%1 and draw_answered<>0").arg(attemptId));
    }

    // The same string the connection was opened with; the outbox and the direct SendPending calls
    // are given it to name the database being sent to.
    QString location() const { return Database::Locate(m_db->folder()); }

    // The ways a database stops taking answers, and how each is undone.
    enum class Outage { ConnectionGone, FolderGone, DiskFull, Busy, ServerGone };
    // Nothing runs this by itself; the test has to call it when the outage should end.
    struct Undo {
        std::function<void()> undo;
    };
    // Some of the returned functions hold a reference to the station, so it must outlive the Undo.
    Undo cutOff(Outage outage, Station &s)
    {
        switch (outage) {
        case Outage::ConnectionGone:
            s.cut = true;
            return {[&s] { s.cut = false; }};
        case Outage::FolderGone: {
            // The share drops: the open file stays readable, but no write can make its journal.
            const QString folder = m_db->folder();
            // A sibling name keeps the rename on one file system, so it is a single step and
            // nothing is copied.
            const QString away = folder + QStringLiteral("-away");
            if (!QDir().rename(folder, away))
                qFatal("cannot move %s away", qPrintable(folder));
            return {[folder, away] { QDir().rename(away, folder); }};
        }
        case Outage::DiskFull: {
            QSqlQuery q(QSqlDatabase::database(s.connection));
            q.exec(QStringLiteral("PRAGMA page_count"));
            q.next();
            const int pages = q.value(0).toInt();
            // Caps the file at its present size. With 40 pages in use the cap becomes 40: a row
            // that needs page 41 fails as on a full disk, while a change that fits in existing
            // pages still succeeds. The cap belongs to this connection, so the fixture's own is
            // not limited.
            q.exec(QStringLiteral("PRAGMA max_page_count=%1").arg(pages));
            return {[&s] { QSqlQuery(QSqlDatabase::database(s.connection)).exec(QStringLiteral("PRAGMA max_page_count=1073741823")); }};
        }
        case Outage::Busy: {
            // Another copy holds the file through every try.
            QSqlQuery(QSqlDatabase::database(s.connection)).exec(QStringLiteral("PRAGMA busy_timeout=20"));
            // The lock lives on the fixture's connection until the undo commits. The query is
            // shared so that it survives this function and copies of the undo use the same one.
            auto holder = std::make_shared<QSqlQuery>(m_db->db());
            holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
            return {[holder] { holder->exec(QStringLiteral("COMMIT")); }};
        }
        case Outage::ServerGone: {
            // The station's session ends and the database takes no new ones until undone.
            QSqlQuery pid(QSqlDatabase::database(s.connection));
            pid.exec(QStringLiteral("select pg_backend_pid()"));
            pid.next();
            // A database cannot refuse connections while changed from within: from the server's
            // maintenance database.
            const QString name = m_db->scalar(QStringLiteral("select current_database()")).toString();
            QString error;
            if (!Database::Open(MaintenanceConnection, qEnvironmentVariable("QUORINTH_TEST_SERVER"), &error))
                qFatal("maintenance connection: %s", qPrintable(error));
            // A database name cannot be bound as a parameter in ALTER DATABASE, so it is put into
            // the text in double quotes.
            const auto alter = [name](bool allow) {
                QSqlQuery q(QSqlDatabase::database(MaintenanceConnection));
                if (!q.exec(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS %2").arg(name, allow ? QStringLiteral("true") : QStringLiteral("false"))))
                    qFatal("%s", qPrintable(q.lastError().text()));
            };
            // New connections are refused first and the session ended second; the other way round
            // the station could reconnect in between. Refusing does not end sessions already open,
            // so the fixture can still query the database.
            alter(false);
            QSqlQuery(m_db->db()).exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid.value(0).toInt()));
            return {[alter] { alter(true); }};
        }
        }
        // Reached only by a value outside the enum, since each case above returns.
        return {};
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->addAdditions());
        SchemaAdditions::ResetSaidOnceForTests();
        m_stationData = std::make_unique<QTemporaryDir>();
        // Opened after the schema additions are in place, so the station sees the full schema from
        // its first query.
        openConnection(StationConnection);
        // Short waits keep the outage cases fast: tries follow each other after 1 ms, and a lost
        // server is given up after 300 ms. The reconnect wait is put back in cleanup().
        Sql::SetRetryPauseMs(1);
        Sql::SetReconnectWaitMs(300);
    }
    void cleanup()
    {
        // Connections are closed before the database and the directories go, so no handle is left
        // on files being removed. The names are closed whether or not the test opened them.
        Database::Close(StationConnection);
        Database::Close(SecondStationConnection);
        Database::Close(MaintenanceConnection);
        m_db.reset();
        m_stationData.reset();
        Sql::SetReconnectWaitMs(Sql::ReconnectWaitMs);
    }

    void answersPassThroughTheJournal()
    {
        makeContent(3);
        Station s(StationConnection, journalPath(), location());
        start(s);
        const int id = s.attempt->session().attemptId;
        QVERIFY(s.answer(true));
        QVERIFY(s.answer(false));
        // No tick was made, so an empty journal here means that Record itself sent each answer
        // while the database could be reached.
        QCOMPARE(s.journal.PendingCount(), 0);
        QCOMPARE(answerRows(id), 2);
        QCOMPARE(m_db->count(QStringLiteral("attempt_entries"), QStringLiteral("entry_result_id=%1").arg(id)), 2);
        // One key row for the attempt, against one entry row per answer above.
        QCOMPARE(m_db->count(QStringLiteral("attempt_signing_keys"), QStringLiteral("key_result_id=%1").arg(id)), 1);
        QVERIFY(!s.attempt->offline());
    }

    // What was marked on each choice test is kept by answer ID, whether the answer went
    // straight in or waited in the journal; an essay keeps nothing of the kind.
    void theAnswersGivenAreKeptOnlineAndOffline()
    {
        makeContent(3, 1);
        Station s(StationConnection, journalPath(), location());
        start(s);
        const int id = s.attempt->session().attemptId;
        const QList<bool> right = {true, false, true};
        QVERIFY(s.answer(right[0]));
        QVERIFY(s.answer(right[1]));
        // The outage falls between the second and third choice tests, so the loop below covers
        // both routes with the same checks.
        Undo undo = cutOff(Outage::ConnectionGone, s);
        QVERIFY(s.answer(right[2]));
        QVERIFY(s.answer(true, QStringLiteral("{\\rtf1 essay}")));
        QVERIFY(s.attempt->offline());
        undo.undo();
        QVERIFY(s.sendUntilEmpty());

        for (int i = 0; i < right.size(); ++i) {
            const QString given = m_db->scalar(QStringLiteral("select choice_given from attempt_choices"
                                                              " where choice_result_id=? and choice_test_id=?"),
                                               {id, m_tests[i]}).toString();
            AnswerChoices::Pairs pairs;
            QVERIFY2(AnswerChoices::Read(given, &pairs), qPrintable(given));
            QCOMPARE(pairs.size(), 2);
            for (const auto &[answerId, value] : std::as_const(pairs)) {
                const bool isRight = m_db->scalar(QStringLiteral("select correct from answers where ID=?"), {answerId}).toInt() == 1;
                // A right answer marks the right choice 1 and the wrong one 0; a wrong answer is
                // the mirror image. For right[1] = false the correct choice gives true == false,
                // so 0, and the other gives false == false, so 1.
                QCOMPARE(value, isRight == right[i] ? 1 : 0);
            }
        }
        // Four tests were answered but three rows exist, because the essay adds none.
        QCOMPARE(m_db->count(QStringLiteral("attempt_choices"), QStringLiteral("choice_result_id=%1").arg(id)), 3);
    }

    void theAttemptGoesOnOfflineAndSendsOnce_data()
    {
        QTest::addColumn<int>("outage");
        QTest::addColumn<bool>("fileOnly");
        QTest::addColumn<bool>("serverOnly");
        // The outage travels as an int because a data column needs a type Qt's meta-type system
        // knows; the test casts it back.
        QTest::newRow("connection gone") << int(Outage::ConnectionGone) << false << false;
        QTest::newRow("folder gone") << int(Outage::FolderGone) << true << false;
        QTest::newRow("disk full") << int(Outage::DiskFull) << true << false;
        QTest::newRow("busy beyond every try") << int(Outage::Busy) << true << false;
        QTest::newRow("server gone beyond the wait") << int(Outage::ServerGone) << false << true;
    }
    void theAttemptGoesOnOfflineAndSendsOnce()
    {
        QFETCH(int, outage);
        QFETCH(bool, fileOnly);
        QFETCH(bool, serverOnly);
        if (fileOnly)
            QUORINTH_FILE_ENGINE_ONLY("how a file fails");
        if (serverOnly && !m_db->onServer())
            QSKIP("server only: a session the server ends");
        // Essays with long answers: they need new pages, which a full disk does not give.
        makeContent(2, 3);
        const QString longAnswer = QStringLiteral("{\\rtf1 %1}").arg(QString(60000, QLatin1Char('x')));
        Station s(StationConnection, journalPath(), location());
        start(s);
        const int id = s.attempt->session().attemptId;
        QVERIFY(s.answer(true));
        QVERIFY(s.answer(false));

        // Two answers are already stored at this point, so the later totals mix rows sent directly
        // with rows sent from the journal.
        Undo undo = cutOff(Outage(outage), s);
        QVERIFY(s.answer(true, longAnswer));
        QVERIFY2(s.attempt->offline(), "the first failed answer takes the attempt offline");
        QVERIFY(s.answer(true, longAnswer));
        QVERIFY(s.answer(true, longAnswer));
        QCOMPARE(s.attempt->keptCount(), 3);
        ResultSummary summary;
        QString error;
        QVERIFY2(s.attempt->Finish(false, QStringLiteral("Student"), &summary, &error), qPrintable(error));
        // Worked out without the database: one right and one wrong choice answer give 1, and the
        // three essays do not count as correct.
        QCOMPARE(summary.correctCount, 1);
        QCOMPARE(s.attempt->keptCount(), 4); // with the finish

        undo.undo();
        QVERIFY(s.sendUntilEmpty());
        // Two choice rows stored before the outage plus three essays from the journal.
        QCOMPARE(answerRows(id), 5);
        QCOMPARE(answeredInDraw(id), 5);
        QCOMPARE(m_db->scalar(QStringLiteral("select result_correct_tests from results_students where ID=?"), {id}).toInt(), 1);
        QVERIFY(!m_db->scalar(QStringLiteral("select result_finish_time from results_students where ID=?"), {id}).isNull());
        // Shows that the finish entry was applied too, not just the answers ahead of it.
        QCOMPARE(m_db->scalar(QStringLiteral("select run_closed from attempt_runs where run_result_id=?"), {id}).toInt(), 1);
        // Nothing more to send, and sending again stores nothing twice.
        s.outbox->Tick();
        QCOMPARE(answerRows(id), 5);
    }

    void anEntrySentAgainIsStoredOnce()
    {
        // The commit's answer lost, or the station killed between commit and journal: the entry
        // is still in the journal and goes again.
        makeContent(3);
        Station s(StationConnection, journalPath(), location());
        start(s);
        const int id = s.attempt->session().attemptId;
        s.cut = true;
        QVERIFY(s.answer(true));
        QVERIFY(s.answer(true));
        s.cut = false;
        QList<JournalEntry> kept;
        QString error;
        QVERIFY(s.journal.Pending({}, &kept, &error));
        QCOMPARE(kept.size(), 2);
        const QSqlDatabase db = QSqlDatabase::database(StationConnection);
        // Sent past the outbox and left in the journal on purpose: this is the state after a
        // commit that the station never learned of.
        QCOMPARE(JournalSending::SendEntry(db, kept[0], {}, &error), JournalSending::Result::Stored);
        // Sent in full, the first one still in the journal: it is found and only taken off.
        const JournalSending::Outcome out = JournalSending::SendPending(db, s.journal, location());
        // The first entry is recognised and the second is new, so the counts are 1 and 1 and both
        // leave the journal.
        QCOMPARE(out.alreadyStored, 1);
        QCOMPARE(out.stored, 1);
        QCOMPARE(s.journal.PendingCount(), 0);
        QCOMPARE(answerRows(id), 2);
        // Sent from the copy in `kept`, although the journal no longer has it: the database alone
        // recognises the repeat.
        QCOMPARE(JournalSending::SendEntry(db, kept[1], {}, &error), JournalSending::Result::AlreadyStored);
        QCOMPARE(answerRows(id), 2);
    }

    void aSendCutOffHalfWayGoesOnWhereItStopped()
    {
        makeContent(4);
        Station s(StationConnection, journalPath(), location());
        start(s);
        const int id = s.attempt->session().attemptId;
        s.cut = true;
        for (int i = 0; i < 3; ++i)
            QVERIFY(s.answer(true));
        s.cut = false;
        const QSqlDatabase db = QSqlDatabase::database(StationConnection);
        // The first entry goes through, then the database fails on a fault of its own: the
        // rest wait, in order, and nothing is set aside.
        QList<JournalEntry> kept;
        QString error;
        QVERIFY(s.journal.Pending({}, &kept, &error));
        QCOMPARE(JournalSending::SendEntry(db, kept[0], {}, &error), JournalSending::Result::Stored);
        // Storing and removing are done by hand, which leaves exactly the state of a send that
        // stopped after its first entry.
        QVERIFY(s.journal.Remove(kept[0].number, &error));
        const QString trigger = m_db->refuseWrites(QStringLiteral("insert"), QStringLiteral("results_tests"),
                                                   QStringLiteral("not now"));
        // A fault in the database is not a verdict on the entry, so both remaining entries count
        // as waiting and neither as refused.
        JournalSending::Outcome out = JournalSending::SendPending(db, s.journal, location());
        QCOMPARE(out.stored, 0);
        QCOMPARE(out.refused, 0);
        QCOMPARE(out.waiting, 2);
        QCOMPARE(s.journal.PendingCount(), 2);
        m_db->allowWrites(QStringLiteral("results_tests"), trigger);
        out = JournalSending::SendPending(db, s.journal, location());
        QCOMPARE(out.stored, 2);
        // One row from the entry sent by hand and two from the second send.
        QCOMPARE(answerRows(id), 3);
        QCOMPARE(answeredInDraw(id), 3);
    }

    void aTamperedEntryIsRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("answer made right") << QStringLiteral(
            "update journal_entries set entry_payload=replace(entry_payload, '\"correct\":false', '\"correct\":true')");
        QTest::newRow("another test") << QStringLiteral("update journal_entries set entry_test=entry_test+1");
        // The last hex digit changed, whatever it was.
        QTest::newRow("signature replaced") << QStringLiteral(
            "update journal_entries set entry_signature=substr(entry_signature, 1, length(entry_signature) - 1) ||"
            " case when substr(entry_signature, -1) = '0' then '1' else '0' end");
    }
    void aTamperedEntryIsRefused()
    {
        QFETCH(QString, change);
        makeContent(3);
        // Declared outside the block because the station is destroyed there, closing its journal
        // before the file is changed from outside.
        int id = 0;
        {
            Station s(StationConnection, journalPath(), location());
            start(s);
            id = s.attempt->session().attemptId;
            s.cut = true;
            QVERIFY(s.answer(false));
        }
        {
            // The database handle and the query must go out of scope before removeDatabase below,
            // or Qt warns that the connection is still in use.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
            raw.setDatabaseName(journalPath());
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            QVERIFY2(q.exec(change), qPrintable(q.lastError().text()));
            QCOMPARE(q.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tamper"));
        AnswerJournal journal;
        QString error;
        QVERIFY(journal.Open(journalPath(), &error));
        const JournalSending::Outcome out = JournalSending::SendPending(QSqlDatabase::database(StationConnection), journal, {});
        QCOMPARE(out.refused, 1);
        QCOMPARE(out.stored, 0);
        QCOMPARE(answerRows(id), 0);
        QCOMPARE(journal.PendingCount(), 0);
        // A refused entry leaves the queue but not the file: it is set aside, so it is not sent
        // again and can still be examined.
        QCOMPARE(journal.SetAsideCount(), 1);
    }

    void aResumedAttemptSeesWhatItsDeadStationKept()
    {
        makeContent(6);
        int id = 0;
        {
            // Two answers sent, two kept offline, then the station dies.
            Station s(StationConnection, journalPath(), location());
            start(s);
            id = s.attempt->session().attemptId;
            QVERIFY(s.answer(true));
            QVERIFY(s.answer(true));
            s.cut = true;
            QVERIFY(s.answer(true));
            QVERIFY(s.answer(false));
            QCOMPARE(s.attempt->keptCount(), 2);
        }
        // Started again, the station sends its journal before anything else.
        Station again(StationConnection, journalPath(), location());
        const JournalSending::Outcome out = again.outbox->SendNow();
        QCOMPARE(out.stored, 2);
        QCOMPARE(answerRows(id), 4);
        // The run still looks as silent as it was: the student can continue at once.
        QSqlQuery(m_db->db()).exec(QStringLiteral("update attempt_runs set run_beat_at=run_beat_at-600"));
        QString station, error;
        QCOMPARE(again.attempt->Resume(m_groupRow, m_student, id, &station, &error), AttemptController::Resumed::Yes);
        // Six tests less four answered leaves 2; of those four, three were right. Both figures
        // depend on the journal having been sent before the resume.
        QCOMPARE(again.attempt->session().testsLeft.size(), 2);
        QCOMPARE(again.attempt->session().correctCount, 3);
        QVERIFY(again.attempt->journaling());
        QVERIFY(again.answer(true));
        QCOMPARE(answerRows(id), 5);
    }

    void answersKeptAfterATakeOverAreRefused()
    {
        makeContent(4);
        Station a(StationConnection, journalPath(), location());
        start(a);
        const int id = a.attempt->session().attemptId;
        a.cut = true;
        QVERIFY(a.answer(true));
        // Meanwhile the student moved to another station, which resumed the attempt.
        openConnection(SecondStationConnection);
        // Moves the last heartbeat back so that the first station looks silent without the test
        // having to wait.
        QSqlQuery(m_db->db()).exec(QStringLiteral("update attempt_runs set run_beat_at=run_beat_at-600"));
        // A journal file of its own, since this is another machine; sharing one would put the
        // first station's kept answer in its queue.
        Station b(SecondStationConnection, journalPath(QStringLiteral("second.sqlite")), location());
        QString station, error;
        QCOMPARE(b.attempt->Resume(m_groupRow, m_student, id, &station, &error), AttemptController::Resumed::Yes);
        a.cut = false;
        JournalSending::Outcome out;
        // Ticks until one reports a send, at most 30 times; the loop has no body because `out`
        // receives the result.
        for (int i = 0; i < 30 && !a.outbox->Tick(&out); ++i) {
        }
        QCOMPARE(out.refused, 1);
        // The second station has answered nothing, so a row here could only come from the refused
        // entry.
        QCOMPARE(answerRows(id), 0);
    }

    void theHeartbeatTellsHowManyAnswersAreKept()
    {
        QUORINTH_FILE_ENGINE_ONLY("a disk too full for new rows");
        // Essays with long answers need new pages; the heartbeat's row does not.
        const int bank = m_db->addBank(QStringLiteral("Essays"));
        for (int i = 0; i < 3; ++i)
            m_db->addEssayTest(bank, QStringLiteral("Essay %1").arg(i + 1));
        const int group = m_db->builder().addTestGroup(QStringLiteral("Essays"), {{QStringLiteral("show_all_tests"), 1}});
        m_db->builder().linkBank(group, bank);
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("select * from test_groups where ID=%1").arg(group));
        q.next();
        m_groupRow = TestGroupRow::FromRecord(q.record());
        q.finish(); // no read left open on the file
        // No student row is added here: the ID is -1 and the details are given by hand.
        m_student = {-1, QStringLiteral("S-9"), QStringLiteral("Roe"), QStringLiteral("Ann"), QStringLiteral("Class 2")};
        Station s(StationConnection, journalPath(), location());
        start(s);
        const int id = s.attempt->session().attemptId;
        // A full disk is chosen because the connection still works for small changes, so a
        // heartbeat can report the answers that could not be stored.
        Undo undo = cutOff(Outage::DiskFull, s);
        const QString longAnswer = QStringLiteral("{\\rtf1 %1}").arg(QString(60000, QLatin1Char('y')));
        QVERIFY(s.answer(true, longAnswer));
        QVERIFY(s.answer(true, longAnswer));
        QVERIFY(s.attempt->offline());
        // Ticking by hand reaches the next heartbeat without real seconds passing.
        for (int i = 0; i < AttemptController::HeartbeatSeconds; ++i)
            s.attempt->TickAttemptSecond();
        QCOMPARE(m_db->scalar(QStringLiteral("select kept_count from attempt_kept where kept_result_id=?"), {id}).toInt(), 2);
        undo.undo();
        QVERIFY(s.sendUntilEmpty());
        // The row is written by the heartbeat, so another full interval is ticked before the count
        // is expected to be back at 0.
        for (int i = 0; i < AttemptController::HeartbeatSeconds; ++i)
            s.attempt->TickAttemptSecond();
        QCOMPARE(m_db->scalar(QStringLiteral("select kept_count from attempt_kept where kept_result_id=?"), {id}).toInt(), 0);
        QCOMPARE(answerRows(id), 2);
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it; without that its meta-object would be missing at link time.
QUORINTH_TEST_MAIN(TestAttemptOutage)
#include "test_attempt_outage.moc"
