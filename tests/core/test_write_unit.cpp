// Changes that span rows: all or nothing, tried again when another copy keeps the database
// busy, a write to a row another copy deleted reported instead of counted as done, and each
// failure told by its kind.

#include "core/Database.h"
#include "core/SqlAccess.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestServer.h"
#include "fixtures/TestEnvironment.h"

#include <QSqlQuery>

#include <atomic>
#include <thread>

namespace {

// Holds a read transaction on its own connection in its own thread, so a writer cannot
// commit until it lets go.
class Reader
{
public:
    explicit Reader(const QString &file) : m_thread([this, file] { run(file); })
    {
        while (!m_holding && !m_failed)
            std::this_thread::yield();
    }
    ~Reader()
    {
        release();
        m_thread.join();
    }
    void releaseAfterMs(int ms) { m_releaseAfterMs = ms; }
    void release() { m_release = true; }
    bool failed() const { return m_failed; }

private:
    void run(const QString &file)
    {
        const QString name = QStringLiteral("reader");
        if (!Database::Open(name, file)) {
            m_failed = true;
            return;
        }
        {
            QSqlDatabase db = QSqlDatabase::database(name);
            QSqlQuery q(db);
            m_failed = !q.exec(QStringLiteral("BEGIN")) || !q.exec(QStringLiteral("SELECT count(*) FROM test_banks")) ||
                       !q.next();
            q.finish();
            m_holding = true;
            const auto start = std::chrono::steady_clock::now();
            while (!m_release) {
                if (m_releaseAfterMs >= 0 &&
                    std::chrono::steady_clock::now() - start > std::chrono::milliseconds(m_releaseAfterMs))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        }
        Database::Close(name);
    }

    std::atomic<bool> m_holding{false}, m_failed{false}, m_release{false};
    std::atomic<int> m_releaseAfterMs{-1};
    std::thread m_thread;
};

// Why a write fails in aFailureSaysWhatHappened.
enum Cause { BrokenStatement, RowDeleted, WriteLockHeld, UnitRule };

bool insertBanks(Sql::WriteUnit &unit, const QStringList &names)
{
    for (const QString &name : names)
        if (!unit.exec(QStringLiteral("INSERT INTO test_banks (order_no, test_bank_name) VALUES (?, ?)"), {1, name},
                       Sql::Rows::One))
            return false;
    return true;
}

} // namespace

class WriteUnitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sql::SetRetryPauseMs(20); }

    void aFailingStatementUndoesTheWholeUnit()
    {
        TempDatabase t;
        QString error;
        const bool ok = Sql::RunWriteUnit(
            t.db(),
            [](Sql::WriteUnit &unit) {
                return insertBanks(unit, {QStringLiteral("A"), QStringLiteral("B")}) &&
                       // 51 characters: the engine refuses it
                       unit.exec(QStringLiteral("INSERT INTO students (No_ID, student_first_name) VALUES (1, ?)"),
                                 {QString(51, QLatin1Char('x'))});
            },
            &error);
        QVERIFY(!ok);
        // The engine's own refusal: a CHECK on a file, the column type on a server.
        QVERIFY2(error.contains(QLatin1String("CHECK"), Qt::CaseInsensitive) ||
                     error.contains(QLatin1String("too long"), Qt::CaseInsensitive),
                 qPrintable(error));
        QCOMPARE(t.count(QStringLiteral("test_banks")), 0);
        QCOMPARE(t.count(QStringLiteral("students")), 0);
        // The connection is usable again: no transaction was left open.
        QVERIFY(Sql::WriteOne(t.db(), QStringLiteral("INSERT INTO test_banks (order_no) VALUES (1)"), {}, &error));
        QCOMPARE(t.count(QStringLiteral("test_banks")), 1);
    }

    void aWriteToARowAnotherCopyDeletedIsReported()
    {
        TempDatabase t;
        const int bank = t.addBank(QStringLiteral("Algebra"));
        const int other = t.addBank(QStringLiteral("Geometry"));
        // Another program removes the bank between reading and writing.
        QVERIFY(Database::Open(QStringLiteral("other"), t.filePath()));
        QVERIFY(QSqlQuery(QSqlDatabase::database(QStringLiteral("other")))
                    .exec(QStringLiteral("DELETE FROM test_banks WHERE ID=%1").arg(bank)));
        Database::Close(QStringLiteral("other"));

        QString error;
        const bool ok = Sql::RunWriteUnit(
            t.db(),
            [&](Sql::WriteUnit &unit) {
                return unit.exec(QStringLiteral("UPDATE test_banks SET order_no=? WHERE ID=?"), {1, other}, Sql::Rows::One) &&
                       unit.exec(QStringLiteral("UPDATE test_banks SET test_bank_name=? WHERE ID=?"),
                                 {QStringLiteral("Renamed"), bank}, Sql::Rows::One);
            },
            &error);
        QVERIFY(!ok);
        QCOMPARE(error, Sql::RowGoneMessage());
        QCOMPARE(t.scalar(QStringLiteral("SELECT order_no FROM test_banks WHERE ID=?"), {other}).toInt(), 2);

        // A single-row write says so as well.
        QVERIFY(!Sql::WriteOne(t.db(), QStringLiteral("DELETE FROM test_banks WHERE ID=?"), {bank}, &error, Sql::Rows::One));
        QCOMPARE(error, Sql::RowGoneMessage());
    }

    // What the caller learns from a failed unit or single write: the kind tells what happened,
    // the text is the engine's (or the rule's), and the text-only boundary gives that same text.
    void aFailureSaysWhatHappened_data()
    {
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("single"); // Sql::WriteOne instead of a unit
        QTest::addColumn<int>("kind");
        using K = Sql::Failure::Kind;
        for (const bool single : {false, true}) {
            const char *how = single ? "single write" : "unit";
            QTest::addRow("%s: a statement the engine cannot run", how) << int(BrokenStatement) << single << int(K::Engine);
            QTest::addRow("%s: a row another connection deleted", how) << int(RowDeleted) << single << int(K::RowGone);
            QTest::addRow("%s: the write lock held beyond every try", how) << int(WriteLockHeld) << single << int(K::Busy);
        }
        QTest::newRow("unit: a rule of its own") << int(UnitRule) << false << int(K::Refused);
    }
    void aFailureSaysWhatHappened()
    {
        QFETCH(int, cause);
        QFETCH(bool, single);
        QFETCH(int, kind);
        if (cause == WriteLockHeld)
            QUORINTH_FILE_ENGINE_ONLY("another connection holding the file's write lock");
        TempDatabase t;
        const int bank = t.addBank(QStringLiteral("Algebra"));
        QString sql = QStringLiteral("UPDATE test_banks SET test_bank_name=? WHERE ID=?");
        const QVariantList values{QStringLiteral("Renamed"), bank};
        const QString other = QStringLiteral("other");
        QVERIFY(Database::Open(other, t.filePath()));
        Sql::Failure failure;
        QString error;
        bool ok = true, okAsText = true;
        {
            QSqlQuery otherCopy(QSqlDatabase::database(other));
            switch (cause) {
            case BrokenStatement: sql = QStringLiteral("UPDATE no_such_table SET name=? WHERE ID=?"); break;
            case RowDeleted:
                QVERIFY(otherCopy.exec(QStringLiteral("DELETE FROM test_banks WHERE ID=%1").arg(bank)));
                break;
            case WriteLockHeld:
                // A short engine wait, so the tries run out soon.
                QVERIFY(QSqlQuery(t.db()).exec(QStringLiteral("PRAGMA busy_timeout=60")));
                QVERIFY(otherCopy.exec(QStringLiteral("BEGIN IMMEDIATE")));
                break;
            }
            int tries = 0;
            const auto body = [&](Sql::WriteUnit &unit) {
                ++tries;
                if (cause == UnitRule)
                    return unit.fail(QStringLiteral("Not while the bank is in use."));
                return unit.exec(sql, values, Sql::Rows::One);
            };
            if (single) {
                ok = Sql::WriteOne(t.db(), sql, values, &failure, Sql::Rows::One);
                okAsText = Sql::WriteOne(t.db(), sql, values, &error, Sql::Rows::One);
            } else {
                ok = Sql::RunWriteUnit(t.db(), body, &failure);
                okAsText = Sql::RunWriteUnit(t.db(), body, &error);
                // Only a busy database is worth another try.
                QCOMPARE(tries, cause == WriteLockHeld ? 0 : 2); // busy at BEGIN: the body never ran
            }
            if (cause == WriteLockHeld)
                QVERIFY(otherCopy.exec(QStringLiteral("ROLLBACK")));
        }
        Database::Close(other);

        QVERIFY(!ok);
        QVERIFY(!okAsText);
        QCOMPARE(int(failure.kind), kind);
        QVERIFY(!failure.text.isEmpty());
        // The same first line (a server names each prepared statement anew further on).
        QCOMPARE(error.section(QLatin1Char('\n'), 0, 0), failure.text.section(QLatin1Char('\n'), 0, 0));
        if (cause == RowDeleted)
            QCOMPARE(failure.text, Sql::RowGoneMessage());
        if (cause == UnitRule)
            QCOMPARE(failure.text, QStringLiteral("Not while the bank is in use."));
        if (cause != RowDeleted)
            QCOMPARE(t.scalar(QStringLiteral("SELECT test_bank_name FROM test_banks WHERE ID=?"), {bank}).toString(),
                     QStringLiteral("Algebra"));
        // Nothing was left open: the next write goes through.
        QVERIFY(Sql::WriteOne(t.db(), QStringLiteral("INSERT INTO test_banks (order_no) VALUES (2)"), {}, &failure));
    }

    void aBusyDatabaseLeavesAllOrNothing_data()
    {
        QTest::addColumn<int>("readerHoldsMs"); // -1: until the writer gave up
        QTest::addColumn<bool>("stored");
        QTest::newRow("released during the tries") << 150 << true;
        QTest::newRow("held beyond every try") << -1 << false;
    }
    void aBusyDatabaseLeavesAllOrNothing()
    {
        QUORINTH_FILE_ENGINE_ONLY("a second process holding the file's write lock");
        QFETCH(int, readerHoldsMs);
        QFETCH(bool, stored);
        TempDatabase t;
        // Short engine wait, so that the commit itself comes back busy and the unit is redone.
        QVERIFY(QSqlQuery(t.db()).exec(QStringLiteral("PRAGMA busy_timeout=60")));
        Reader reader(t.filePath());
        QVERIFY(!reader.failed());
        reader.releaseAfterMs(readerHoldsMs);

        int tries = 0;
        QString error;
        const bool ok = Sql::RunWriteUnit(
            t.db(),
            [&](Sql::WriteUnit &unit) {
                ++tries;
                return insertBanks(unit, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
            },
            &error);
        reader.release();
        QCOMPARE(ok, stored);
        QVERIFY(tries > 1); // the first commit met the reader
        QVERIFY(tries <= Sql::WriteUnitTries);
        if (!stored) {
            QCOMPARE(tries, Sql::WriteUnitTries);
            QVERIFY(!error.isEmpty());
        }
        // Each try started afresh: the rows are there once or not at all.
        QCOMPARE(t.count(QStringLiteral("test_banks")), stored ? 3 : 0);
    }
};

QUORINTH_TEST_MAIN(WriteUnitTest)
#include "test_write_unit.moc"
