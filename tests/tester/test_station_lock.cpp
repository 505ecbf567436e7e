// A running station holds the database's shared lock: another process sees the database in
// use while the station is connected, and free once it has closed.

#include "core/Database.h"
#include "core/DatabaseLock.h"
#include "fixtures/StationProcess.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestServer.h"
#include "fixtures/TestEnvironment.h"

class StationLockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QUORINTH_FILE_ENGINE_ONLY("the lock file beside the database file"); }

    void inUseWhileTheStationIsConnected()
    {
        TempDatabase db;
        db.builder().addTestGroup(QStringLiteral("Exam"));
        const QString file = db.filePath();
        Database::Close(db.connectionName());
        QVERIFY(!IsDatabaseInUse(file)); // nobody connected yet
        StationProcess station;
        QVERIFY(station.Start(QStringLiteral(TESTER_PATH), db)); // returns once the database is in use
        QCOMPARE(station.process().state(), QProcess::Running);
        QVERIFY(station.Stop());
        QVERIFY(!IsDatabaseInUse(file));
    }
};

QUORINTH_TEST_MAIN(StationLockTest)
#include "test_station_lock.moc"
