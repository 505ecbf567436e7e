#include "core/Database.h"
#include "fixtures/ReadOnlyJournal.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestServer.h"
#include "fixtures/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

class SharedAccessTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QUORINTH_FILE_ENGINE_ONLY("two processes sharing one file's locks"); }

    void twoProcessesWriteAtTheSameTime()
    {
        TempDatabase t;
        // The test's own connection holds the file open too, like a third program.
        QCOMPARE(t.count(QStringLiteral("results_tests")), 0);
        const int rows = 300;
        QProcess a, b;
        for (auto *p : {&a, &b})
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        a.start(QStringLiteral(DB_WRITER_PATH), {t.filePath(), QStringLiteral("A"), QString::number(rows)});
        b.start(QStringLiteral(DB_WRITER_PATH), {t.filePath(), QStringLiteral("B"), QString::number(rows)});
        QVERIFY(a.waitForFinished(120000));
        QVERIFY(b.waitForFinished(120000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        QCOMPARE(t.count(QStringLiteral("results_tests"), QStringLiteral("result_test_bank='A'")), rows);
        QCOMPARE(t.count(QStringLiteral("results_tests"), QStringLiteral("result_test_bank='B'")), rows);
        QCOMPARE(t.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    }

    void writerWaitsForAnotherWritersTransaction()
    {
        TempDatabase t;
        QVERIFY(t.db().transaction());
        QSqlQuery q(t.db());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO results_tests (No_ID, result_test_bank) VALUES (0, 'held')")));
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(DB_WRITER_PATH), {t.filePath(), QStringLiteral("late"), QStringLiteral("5")});
        QVERIFY(p.waitForStarted());
        // Hold the write lock for a while: the other process must wait, not fail.
        QTest::qWait(1500);
        QCOMPARE(p.state(), QProcess::Running);
        QVERIFY(t.db().commit());
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(t.count(QStringLiteral("results_tests")), 6);
    }

    // A write stopped half-way (the folder made read-only during it) left its journal, which
    // this program may only read: the engine refuses the file ("unable to open database
    // file"). The error names the journal, the cause and the safe way out, and following it
    // (write permission back) opens the database as it was before the write.
    void aJournalThatCannotBeWrittenIsNamedWithTheWayOut()
    {
        TempDatabase t;
        const QString before = t.scalar(QStringLiteral("SELECT Student_S FROM system_settings")).toString();
        Database::Close(t.connectionName());
        QTemporaryDir crashed;
        const QString file = crashed.filePath(QStringLiteral("Quorinth.mdb"));
        {
            // The files as a write in progress leaves them: its journal holds the pages before it.
            QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            writer.setDatabaseName(t.filePath());
            QVERIFY(writer.open());
            QSqlQuery q(writer);
            QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY2(q.exec(QStringLiteral("UPDATE system_settings SET Student_S = 'half-written'")), qPrintable(q.lastError().text()));
            QVERIFY(QFile::copy(t.filePath(), file));
            QVERIFY(QFile::copy(Database::JournalFile(t.filePath()), Database::JournalFile(file)));
            // The engine writes the journal's magic number when it syncs the journal, before it
            // changes the database; a write stopped after that point leaves it there.
            QFile copied(Database::JournalFile(file));
            QVERIFY(copied.open(QIODevice::ReadWrite));
            QVERIFY(copied.write(QByteArray::fromHex("d9d505f920a163d7")) == 8);
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
            q.finish();
            writer.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        const QString journal = Database::JournalFile(QFileInfo(file).canonicalFilePath());
        QString error;
        {
            const ReadOnlyJournal readOnly(journal);
            QVERIFY(!Database::Open(QStringLiteral("blocked"), file, &error));
        }
        QVERIFY2(error.contains(QDir::toNativeSeparators(Database::JournalFile(file))), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("cannot open for writing")), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("Do not delete")), qPrintable(error));
        QVERIFY(QFileInfo::exists(Database::JournalFile(file))); // never removed here

        // The way out: the journal writable again.
        QVERIFY2(Database::Open(QStringLiteral("recovered"), file, &error), qPrintable(error));
        {
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("recovered")));
            QVERIFY(q.exec(QStringLiteral("SELECT Student_S FROM system_settings")) && q.next());
            QCOMPARE(q.value(0).toString(), before);
        }
        Database::Close(QStringLiteral("recovered"));
        QVERIFY(!QFileInfo::exists(Database::JournalFile(file)));
    }
};

QUORINTH_TEST_MAIN(SharedAccessTest)
#include "test_shared_access.moc"
