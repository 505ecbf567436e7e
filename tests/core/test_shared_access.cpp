#include "fixtures/TempDatabase.h"
#include "fixtures/TestServer.h"
#include "fixtures/TestEnvironment.h"

#include <QProcess>
#include <QSqlQuery>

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
};

QUORINTH_TEST_MAIN(SharedAccessTest)
#include "test_shared_access.moc"
