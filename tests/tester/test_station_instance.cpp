// One station per user session, with real processes: a second `tester` started while one
// runs asks the first to come to the front and exits; the first stays.
// The station's server is a local socket named in TMPDIR, which the test main gives this run
// alone (the stations started here inherit it): a station the user has open is not seen.

#include "core/ProgramNames.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "ui/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSettings>

class StationInstanceTest : public QObject
{
    Q_OBJECT

    static bool serverAnswers(const QString &name)
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        const bool up = probe.waitForConnected(200);
        probe.abort();
        return up;
    }

    static void startStation(QProcess &p)
    {
        // The child inherits this run's private settings folder and TMPDIR, and the offscreen platform.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(TESTER_PATH), {});
    }

private Q_SLOTS:
    void secondCopyExitsFirstStays()
    {
        TempDatabase db;
        db.builder().addTestGroup(QStringLiteral("Exam"));
        {
            QSettings s(QStringLiteral("Corvane"), QStringLiteral("Tester"));
            s.setValue(QStringLiteral("DB"), db.folder());
        }
        const QString server = SingleInstance(QString::fromLatin1(ProgramNames::StationInstanceKey)).serverName();
        QVERIFY2(QDir::tempPath().startsWith(TestEnvironment::SettingsFolder() + QLatin1Char('/')),
                 "the stations of this test must meet only each other");
        QVERIFY2(!serverAnswers(server), "a station is already running with this test's TMPDIR");

        QProcess first;
        startStation(first);
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(serverAnswers(server), 20000);
        QVERIFY(QFileInfo::exists(QDir(QDir::tempPath()).filePath(server)));

        QProcess second;
        startStation(second);
        QVERIFY(second.waitForStarted());
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // The first copy is still running and still answers.
        QTest::qWait(200);
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(serverAnswers(server));

        first.terminate();
        QVERIFY(first.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!serverAnswers(server), 5000);

        // With the first gone, a new copy runs instead of exiting.
        QProcess third;
        startStation(third);
        QVERIFY(third.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(serverAnswers(server), 20000);
        QCOMPARE(third.state(), QProcess::Running);
        third.terminate();
        QVERIFY(third.waitForFinished(10000));
    }

    // A station that cannot start listening ends as a second start does, whether another
    // station started at the same moment holds the start or the server's name is taken: two
    // stations started at once never both run.
    void aStationThatCannotListenEnds_data()
    {
        QTest::addColumn<bool>("nameTaken");
        QTest::newRow("another station is starting") << false;
        QTest::newRow("the name is taken") << true;
    }
    void aStationThatCannotListenEnds()
    {
        QFETCH(bool, nameTaken);
        TempDatabase db;
        {
            QSettings s(QStringLiteral("Corvane"), QStringLiteral("Tester"));
            s.setValue(QStringLiteral("DB"), db.folder());
        }
        const SingleInstance instance(QString::fromLatin1(ProgramNames::StationInstanceKey));
        const QString server = instance.serverName();
        const QString serverPath = QDir(QDir::tempPath()).filePath(server);
        QVERIFY2(!serverAnswers(server), "a station is already running with this test's TMPDIR");
        QLockFile starting(instance.startLockPath());
        if (nameTaken) {
            QFile::remove(serverPath); // a server file the stations above left
            QVERIFY(QDir().mkpath(serverPath)); // nothing can bind there
        }
        else
            QVERIFY(starting.tryLock(0));

        QProcess station;
        startStation(station);
        QVERIFY(station.waitForStarted());
        const bool ended = station.waitForFinished(20000);
        if (!ended) {
            station.kill();
            station.waitForFinished(5000);
        }
        if (nameTaken)
            QDir().rmdir(serverPath);
        QVERIFY2(ended, "the station runs beside the one that holds the name");
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QCOMPARE(station.exitCode(), 0);
    }
};

QUORINTH_TEST_MAIN(StationInstanceTest)
#include "test_station_instance.moc"
