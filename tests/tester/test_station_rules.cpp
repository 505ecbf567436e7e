// The wizard's plain rules, the station settings and the data module's folder test and
// connection, without windows.

#include "PrepareRules.h"
#include "StationConnection.h"
#include "StationSettings.h"
#include "core/Md5.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestServer.h"
#include "fixtures/TestEnvironment.h"
#include "uDM.h"

#include <QDir>
#include <QFile>
#include <QSettings>

class StationRulesTest : public QObject
{
    Q_OBJECT

    void clearSettings()
    {
        QSettings s(QStringLiteral("Corvane"), QStringLiteral("Tester"));
        s.clear();
        s.sync();
    }

private Q_SLOTS:
    void init() { clearSettings(); }

    void activePeriod_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<bool>("open");
        const QDateTime now(QDate(2026, 5, 10), QTime(12, 0));
        QTest::newRow("inside") << now.addDays(-1) << now.addDays(1) << true;
        QTest::newRow("ended yesterday") << now.addDays(-10) << now.addDays(-1) << false;
        QTest::newRow("starts tomorrow") << now.addDays(1) << now.addDays(10) << false;
        QTest::newRow("ended a second ago") << now.addDays(-1) << now.addSecs(-1) << false;
        QTest::newRow("starts in a second") << now.addSecs(1) << now.addDays(1) << false;
        QTest::newRow("bounds are inside") << now << now << true;
        QTest::newRow("no end date") << now.addDays(-1) << QDateTime() << false;
        QTest::newRow("no start date") << QDateTime() << now.addDays(1) << true;
    }
    void activePeriod()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(bool, open);
        TestGroupRow g;
        g.activeFrom = from;
        g.activeTo = to;
        QCOMPARE(PrepareRules::IsWithinActivePeriod(g, QDateTime(QDate(2026, 5, 10), QTime(12, 0))), open);
    }

    void retakeLimit_data()
    {
        QTest::addColumn<bool>("listMode");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("reached");
        QTest::newRow("below") << true << 2 << 1 << false;
        QTest::newRow("at limit") << true << 2 << 2 << true;
        QTest::newRow("above") << true << 2 << 5 << true;
        QTest::newRow("no limit") << true << 0 << 50 << false;
        QTest::newRow("typed students never limited") << false << 1 << 3 << false;
    }
    void retakeLimit()
    {
        QFETCH(bool, listMode);
        QFETCH(int, limit);
        QFETCH(int, count);
        QFETCH(bool, reached);
        TestGroupRow g;
        g.fillStudents = listMode;
        g.limitRetakes = limit;
        QCOMPARE(PrepareRules::RetakeLimitReached(g, count), reached);
    }

    void messagesAndConditions()
    {
        QCOMPARE(PrepareRules::RetakeRefusal(2), QStringLiteral("Sorry, You have already taken this test 2 times."));
        using P = PrepareRules::TypedStudentProblem;
        QCOMPARE(PrepareRules::CheckTypedStudent(QStringLiteral("   "), QStringLiteral("Lee")), P::FirstName);
        QCOMPARE(PrepareRules::CheckTypedStudent(QStringLiteral("Ann"), QStringLiteral("\t ")), P::LastName);
        QCOMPARE(PrepareRules::CheckTypedStudent(QStringLiteral(" Ann"), QStringLiteral("Lee ")), P::None);
        const QStringList names{QStringLiteral("Final exam"), QStringLiteral("final exam")};
        QCOMPARE(PrepareRules::FindDefaultTestGroup(names, QStringLiteral("final exam")), 1);
        QCOMPARE(PrepareRules::FindDefaultTestGroup(names, QStringLiteral("Final exam ")), -1);
        QVERIFY(PrepareRules::IsBlankFolder(QStringLiteral("  \t")));
        QVERIFY(!PrepareRules::IsBlankFolder(QStringLiteral(" /srv/q")));
    }

    void settingsDefaultsAndRoundTrip()
    {
        StationSettings::Values v = StationSettings::Read();
        QCOMPARE(v.db, QString());
        QCOMPARE(v.defaultTestGroup, false);
        QCOMPARE(v.testGroup, QString());

        QVERIFY(StationSettings::WriteStationSettings(QStringLiteral(" /srv/q/"), true, QStringLiteral("Exam A")));
        // Unchecked keeps the stored name.
        QVERIFY(StationSettings::WriteStationSettings(QStringLiteral("/srv/r"), false, QStringLiteral("ignored")));
        v = StationSettings::Read();
        QCOMPARE(v.db, QStringLiteral("/srv/r"));
        QCOMPARE(v.defaultTestGroup, false);
        QCOMPARE(v.testGroup, QStringLiteral("Exam A"));

        // Stored under Corvane/Tester with the value names the administrators know; the flag as 0/1.
        QSettings raw(QStringLiteral("Corvane"), QStringLiteral("Tester"));
        QCOMPARE(raw.value(QStringLiteral("DB")).toString(), QStringLiteral("/srv/r"));
        QCOMPARE(raw.value(QStringLiteral("DefaultTestGroup")).toString(), QStringLiteral("0"));
    }

    void passwordHashStartsFromTheDefault()
    {
        QVERIFY(!StationSettings::Has(StationSettings::Key::Data));
        QCOMPARE(StationSettings::AdminPasswordHash(), HashPassword(QStringLiteral("907")));
        QVERIFY(StationSettings::Has(StationSettings::Key::Data));

        // A machine-wide default (as an installer sets it) takes the place of the shipped one.
        clearSettings();
        QSettings machine(QSettings::SystemScope, QStringLiteral("Corvane"), QStringLiteral("Tester"));
        machine.setValue(QStringLiteral("DefaultPassword"), QStringLiteral("site-pw"));
        machine.sync();
        QCOMPARE(StationSettings::AdminPasswordHash(), HashPassword(QStringLiteral("site-pw")));
        machine.clear();
        machine.sync();
    }

    void unwritableSettingsFileIsReported()
    {
        // A folder where the settings file should be makes every write fail.
        const QString file = StationSettings::Location();
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        QString error;
        QVERIFY(!StationSettings::WriteDatabaseFolder(QStringLiteral("/x"), &error));
        QVERIFY2(error.contains(file), qPrintable(error));
        QVERIFY(QDir(file).removeRecursively());
        QVERIFY(StationSettings::WriteDatabaseFolder(QStringLiteral("/x"), &error));
    }

    void folderTest_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usable");
        QTest::newRow("database") << "database" << true;
        QTest::newRow("trailing separator") << "trailing" << true;
        QTest::newRow("missing folder") << "missing" << false;
        QTest::newRow("blank folder") << "blank" << false;
        QTest::newRow("empty folder") << "empty" << false;
        QTest::newRow("not a database") << "garbage" << false;
        QTest::newRow("database without tables") << "notables" << false;
        QTest::newRow("unreachable server") << "unreachable" << false;
        QTest::newRow("URL with a password") << "password" << false;
    }
    void folderTest()
    {
        QFETCH(QString, kind);
        QFETCH(bool, usable);
        TempDatabase db;
        QTemporaryDir other;
        QString folder = db.folder();
        if (kind == QLatin1String("trailing")) {
            QUORINTH_FILE_ENGINE_ONLY("a folder's trailing separator");
            folder += QLatin1Char('/');
        } else if (kind == QLatin1String("unreachable")) {
            folder = QStringLiteral("postgresql://station@127.0.0.1:1/exams");
        } else if (kind == QLatin1String("password")) {
            folder = QStringLiteral("postgresql://station:secret@127.0.0.1:1/exams");
        } else if (kind == QLatin1String("missing")) {
            folder = other.filePath(QStringLiteral("nowhere"));
        } else if (kind == QLatin1String("blank")) {
            folder = QStringLiteral("   ");
        } else if (kind == QLatin1String("empty")) {
            folder = other.path();
        } else if (kind == QLatin1String("garbage")) {
            folder = other.path();
            QFile f(other.filePath(QStringLiteral("Quorinth.mdb")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        } else if (kind == QLatin1String("notables")) {
            db.builder().exec(QStringLiteral("DROP TABLE test_groups"));
        }
        Tdm dm;
        QCOMPARE(dm.TestDatabaseFolder(folder), usable);
        QVERIFY(!dm.IsConnected()); // the station's own connection is never touched
    }

    void connectReadsActiveGroupsInIdOrder()
    {
        TempDatabase db;
        db.builder().addTestGroup(QStringLiteral("B"));
        db.builder().addTestGroup(QStringLiteral("Off"), {{QStringLiteral("test_group_active"), 0}});
        db.builder().addTestGroup(QStringLiteral("A"));
        Tdm dm;
        QVERIFY(dm.ConnectDatabase(db.folder()));
        QVERIFY(dm.IsConnected());
        QCOMPARE(dm.adsTestGroups.size(), 2);
        QCOMPARE(dm.adsTestGroups.value(0, QStringLiteral("test_group_name")).toString(), QStringLiteral("B"));
        QCOMPARE(dm.adsTestGroups.value(1, QStringLiteral("test_group_name")).toString(), QStringLiteral("A"));
        QCOMPARE(dm.StudentSingular(), QStringLiteral("Student"));
        QStringList names;
        QVERIFY(dm.ActiveTestGroupNames(db.folder(), &names));
        QCOMPARE(names, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));

        QTemporaryDir empty;
        QVERIFY(!dm.ConnectDatabase(empty.path()));
        QVERIFY(!dm.IsConnected());
        QVERIFY(!dm.adsTestGroups.isOpen());
    }
};

QUORINTH_TEST_MAIN(StationRulesTest)
#include "test_station_rules.moc"
