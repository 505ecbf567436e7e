// quorinthctl send-journal: the journal of a station that could not send its answers, copied
// to another machine and sent from there, each answer once; a tampered copy refused; files that
// are not journals turned away.

#include "AnswerJournal.h"
#include "AnswerOutbox.h"
#include "AttemptController.h"
#include "core/Database.h"
#include "fixtures/CtlRun.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// keepThreeAnswers() plays the station inside this process, using the real journal, outbox and
// attempt classes, and leaves a journal file behind. The cases copy that file and let quorinthctl
// send the copy to the same database the attempt was started in, then count the rows that arrived.
class TestQuorinthctlJournal : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // This folder and the next stand for two machines. The program is only ever given paths in the
    // second one.
    std::unique_ptr<QTemporaryDir> m_deadStation;
    std::unique_ptr<QTemporaryDir> m_otherMachine;
    int m_attemptId = 0;

    // Used both for writing the journal and for copying it, so the two cannot drift apart.
    QString journalOfTheDeadStation() const { return m_deadStation->filePath(QStringLiteral("answer-journal.sqlite")); }

    // A station answers three tests while its database is gone (kept in its journal) and dies.
    void keepThreeAnswers()
    {
        // Four questions are made and only three get answered, so the attempt is still unfinished
        // when the station dies.
        const int bank = m_db->addBank(QStringLiteral("Bank"));
        for (int i = 0; i < 4; ++i)
            m_db->addChoiceTest(bank, 1, QStringLiteral("Q%1").arg(i + 1), {QStringLiteral("*right"), QStringLiteral("wrong")});
        const int group = m_db->builder().addTestGroup(QStringLiteral("Exam"), {{QStringLiteral("show_all_tests"), 1}});
        m_db->builder().linkBank(group, bank);
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("select * from test_groups where ID=%1").arg(group));
        QVERIFY(q.next());
        const TestGroupRow row = TestGroupRow::FromRecord(q.record());
        const StudentIdentity student{-1, QStringLiteral("S-1"), QStringLiteral("Doe"), QStringLiteral("Jane"),
                                      QStringLiteral("Class 1")};

        // The outbox holds a pointer to the journal, and the attempt one to the outbox. Declared
        // in this order they are destroyed in reverse, so neither pointer outlives what it points
        // to.
        AnswerJournal journal;
        QString error;
        QVERIFY2(journal.Open(journalOfTheDeadStation(), &error), qPrintable(error));
        bool cut = false;
        // The connection is asked for through this function, so setting cut makes the database
        // vanish in the middle of the attempt: from then on callers get an invalid QSqlDatabase.
        const auto db = [this, &cut] { return cut ? QSqlDatabase() : m_db->db(); };
        // The station knew its database by a path of its own machine.
        AnswerOutbox outbox(&journal, db, [] { return QStringLiteral("/mnt/school-share/Quorinth.mdb"); });
        AttemptController attempt(db);
        attempt.setOutbox(&outbox);
        QVERIFY2(attempt.Draw(row, student, 0, &error), qPrintable(error));
        attempt.PrepareClocks();
        QVERIFY2(attempt.Start(&error), qPrintable(error));
        // Taken after Start, while the database can still be reached. The later counts are limited
        // to this attempt by this number.
        m_attemptId = attempt.session().attemptId;
        // Must come after Start: the attempt itself has to be in the database, and only its
        // answers go missing.
        cut = true;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(attempt.ShowNext(&error), AttemptController::Next::Shown);
            QStringList given;
            // Builds the right answer in the order shown on screen: "1" for each correct choice
            // and "0" for the others. With the wrong choice shown first, that is "0", "1".
            for (const AnswerEntry &a : attempt.session().answerOrder)
                given << QString::number(a.correct == 1 ? 1 : 0);
            QVERIFY2(attempt.Record(attempt.CheckAnswer(given), QString(), &error), qPrintable(error));
        }
        // Makes sure the setup did what the cases rely on: the attempt noticed the loss, and all
        // three answers wait in the journal.
        QVERIFY(attempt.offline());
        QCOMPARE(journal.PendingCount(), 3);
    }

    // Returns an empty string when the copy fails, which includes a target that already exists,
    // since QFile::copy does not overwrite. The cases call it once keepThreeAnswers() has returned
    // and its journal object is gone.
    QString copyTo(const QString &name)
    {
        const QString target = m_otherMachine->filePath(name);
        if (!QFile::copy(journalOfTheDeadStation(), target))
            return {};
        return target;
    }

    int answerRows() { return m_db->count(QStringLiteral("results_tests"), QStringLiteral("No_ID=%1").arg(m_attemptId)); }

private Q_SLOTS:
    // Runs before each case, so each has a new database and two empty folders, and no journal or
    // attempt is carried over.
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->addAdditions());
        m_deadStation = std::make_unique<QTemporaryDir>();
        m_otherMachine = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_db.reset();
        m_deadStation.reset();
        m_otherMachine.reset();
    }

    void aCopiedJournalIsSentOnce()
    {
        keepThreeAnswers();
        // Both copies are made before anything is sent. The second therefore still lists all three
        // answers as waiting and knows nothing of the first delivery.
        const QString first = copyTo(QStringLiteral("first.sqlite"));
        const QString second = copyTo(QStringLiteral("second.sqlite"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());

        CtlRun r = RunCtl({QStringLiteral("send-journal"), first, m_db->folder()});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("sent 3, already there 0, refused 0, left 0")), qPrintable(r.out));
        QCOMPARE(answerRows(), 3);
        // Storing the answers is not enough: the draws they belong to must be marked as answered
        // too, three of them for this attempt.
        QCOMPARE(m_db->count(QStringLiteral("attempt_draws"),
                             QStringLiteral("draw_result_id=%1 and draw_answered<>0").arg(m_attemptId)),
                 3);

        // Another copy of the same journal: found stored, nothing written twice.
        r = RunCtl({QStringLiteral("send-journal"), second, m_db->folder()});
        // Since this copy has no record of the sending, the three answers can only be recognised
        // from what the database holds. Finding them there counts as success, with exit code 0.
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("sent 0, already there 3")), qPrintable(r.out));
        QCOMPARE(answerRows(), 3);
    }

    // Alters one entry of the copy with plain SQL and expects just that one to be refused: the two
    // others still arrive, so the total is 2 rows, and the exit code is 1.
    void aChangedJournalIsRefused()
    {
        keepThreeAnswers();
        const QString copy = copyTo(QStringLiteral("changed.sqlite"));
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("changer"));
            raw.setDatabaseName(copy);
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            // The replacement finds "correct":true because keepThreeAnswers() gives only right
            // answers. The rest of the entry stays as the station wrote it.
            QVERIFY2(q.exec(QStringLiteral("update journal_entries set entry_payload=replace(entry_payload,"
                                           " '\"correct\":true', '\"correct\":false') where entry_number=2")),
                     qPrintable(q.lastError().text()));
            QCOMPARE(q.numRowsAffected(), 1);
        }
        // Qt wants no connection or query object left in use when a connection is removed, hence
        // the block above that ends the life of both first.
        QSqlDatabase::removeDatabase(QStringLiteral("changer"));
        const CtlRun r = RunCtl({QStringLiteral("send-journal"), copy, m_db->folder()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.contains(QStringLiteral("sent 2, already there 0, refused 1")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("changed outside the station")), qPrintable(r.out));
        QCOMPARE(answerRows(), 2);
    }

    void whatIsNotAJournalIsTurnedAway_data()
    {
        QTest::addColumn<QString>("content"); // empty: no file at all
        QTest::newRow("no file") << QString();
        QTest::newRow("a text file") << QStringLiteral("not a journal\n");
    }
    // Here exit code 2 says the file was not usable as a journal at all, in contrast to 1 above,
    // where a journal was read and one entry refused.
    void whatIsNotAJournalIsTurnedAway()
    {
        QFETCH(QString, content);
        const QString path = m_otherMachine->filePath(QStringLiteral("journal.sqlite"));
        // The file object lives only inside this block, so the text is flushed and the file closed
        // before the program is started.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.toUtf8());
        }
        const CtlRun r = RunCtl({QStringLiteral("send-journal"), path, m_db->folder()});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(!r.err.isEmpty());
    }
};

QUORINTH_TEST_MAIN(TestQuorinthctlJournal)
#include "test_quorinthctl_journal.moc"
