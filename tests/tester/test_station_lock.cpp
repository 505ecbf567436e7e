// A running station holds the database's shared lock: another process sees the database in
// use while the station is connected, and free once it has closed.

#include "core/Database.h"
#include "core/DatabaseLock.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QProcess>
#include <QSettings>

class StationLockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inUseWhileTheStationIsConnected()
    {
        TempDatabase db;
        db.builder().addTestGroup(QStringLiteral("Exam"));
        const QString file = db.filePath();
        Database::Close(db.connectionName()); // this process holds no connection of its own now
        {
            QSettings s(QStringLiteral("Corvane"), QStringLiteral("Tester"));
            s.setValue(QStringLiteral("DB"), db.folder());
        }
        QVERIFY(!IsDatabaseInUse(file));

        QTemporaryDir runtime; // the station's instance server lives here, apart from any other
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), runtime.path());
        QProcess station;
        station.setProcessEnvironment(env);
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station.start(QStringLiteral(TESTER_PATH), {});
        QVERIFY(station.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(IsDatabaseInUse(file), 20000);
        QCOMPARE(station.state(), QProcess::Running);

        station.terminate();
        QVERIFY(station.waitForFinished(10000));
        QVERIFY(!IsDatabaseInUse(file));
    }
};

QUORINTH_TEST_MAIN(StationLockTest)
#include "test_station_lock.moc"
