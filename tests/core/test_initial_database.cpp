#include "CtlCommands.h"
#include "core/Database.h"
#include "core/Md5.h"
#include "core/Schema.h"
#include "core/SchemaAdditions.h"
#include "core/Scramble.h"
#include "fixtures/TestEnvironment.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

class InitialDatabaseTest : public QObject
{
    Q_OBJECT

    static int ctl(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        QString o, e;
        QTextStream so(&o), se(&e);
        const int rc = RunCtlCommand(args, so, se);
        so.flush();
        se.flush();
        if (out) *out = o;
        if (err) *err = e;
        return rc;
    }

private slots:
    void initCreatesSettingsRowAndAdministrator()
    {
        QTemporaryDir dir;
        QString out;
        QCOMPARE(ctl({QStringLiteral("init"), dir.path()}, &out), 0);
        QVERIFY(out.contains(QStringLiteral("Quorinth.mdb")));
        QVERIFY(Database::Open(QStringLiteral("init"), Database::Locate(dir.path())));
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("init"));
            QCOMPARE(Schema::VersionOf(db), QStringLiteral("2.5"));
            QSqlQuery q(QStringLiteral("SELECT StudentGroup_S, StudentGroup_P, Student_S, Student_P FROM system_settings"), db);
            QVERIFY(q.next());
            QCOMPARE((QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}),
                     (QStringList{QStringLiteral("Group"), QStringLiteral("Groups"), QStringLiteral("Student"), QStringLiteral("Students")}));
            QVERIFY(!q.next());
            QSqlQuery u(QStringLiteral("SELECT user_active, user_login_name, user_use_password, user_password, "
                                       "user_permissions, admin_tier1 FROM users_admin"), db);
            QVERIFY(u.next());
            QCOMPARE(u.value(0).toInt(), 1);
            QCOMPARE(u.value(1).toString(), QStringLiteral("admin"));
            QCOMPARE(u.value(2).toInt(), 0);
            QCOMPARE(u.value(3).toString(), HashPassword(QString()));
            QCOMPARE(Scramble::UnscrambleText(u.value(4).toString(), QStringLiteral("admin")), QString(29, QLatin1Char('1')));
            QCOMPARE(Scramble::UnscrambleRole(u.value(5).toString(), QStringLiteral("admin")), Scramble::Role::Administrator);
            QVERIFY(!u.next());
        }
        Database::Close(QStringLiteral("init"));
    }

    void initRefusesExistingFile()
    {
        QTemporaryDir dir;
        QCOMPARE(ctl({QStringLiteral("init"), dir.path()}), 0);
        const QByteArray before = [&] { QFile f(dir.filePath(QStringLiteral("Quorinth.mdb"))); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QString err;
        QVERIFY(ctl({QStringLiteral("init"), dir.path()}, nullptr, &err) != 0);
        QVERIFY(err.contains(QStringLiteral("already exists")));
        QFile f(dir.filePath(QStringLiteral("Quorinth.mdb")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // A differently cased existing file counts too.
        QTemporaryDir other;
        QFile lower(other.filePath(QStringLiteral("quorinth.mdb")));
        QVERIFY(lower.open(QIODevice::WriteOnly));
        lower.close();
        QVERIFY(ctl({QStringLiteral("init"), other.path()}) != 0);
    }

    void schemaAndVersionCommandsPrintTheListing()
    {
        QTemporaryDir dir;
        QCOMPARE(ctl({QStringLiteral("init"), dir.path()}), 0);
        QString out;
        QCOMPARE(ctl({QStringLiteral("schema"), dir.path()}, &out), 0);
        // The 2.5 tables as the version's listing, then the tables added beside them.
        QVERIFY2(out.startsWith(Schema::CurrentListing() + QStringLiteral("\n\nAdditions beside the 2.5 tables, version %1:\n").arg(SchemaAdditions::LatestVersion)),
                 qPrintable(out));
        QCOMPARE(ctl({QStringLiteral("version"), dir.path()}, &out), 0);
        QCOMPARE(out.trimmed(), QStringLiteral("2.5"));
        QString err;
        QTemporaryDir empty;
        QVERIFY(ctl({QStringLiteral("version"), empty.path()}, nullptr, &err) != 0);
        QVERIFY(err.contains(QStringLiteral("does not exist")));
        QCOMPARE(ctl({QStringLiteral("frobnicate")}), 2);
        QCOMPARE(ctl({QStringLiteral("init")}), 2);
    }

    void demoHoldsEveryKindOfContent()
    {
        QTemporaryDir dir;
        QCOMPARE(ctl({QStringLiteral("demo"), dir.path()}), 0);
        QVERIFY(Database::Open(QStringLiteral("demo"), Database::Locate(dir.path())));
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("demo"));
            auto scalar = [&](const QString &sql) { QSqlQuery q(sql, db); return q.next() ? q.value(0).toInt() : -1; };
            QCOMPARE(Schema::VersionOf(db), QStringLiteral("2.5"));
            QVERIFY(scalar(QStringLiteral("SELECT count(*) FROM test_banks")) >= 2);
            QCOMPARE(scalar(QStringLiteral("SELECT count(DISTINCT test_type) FROM tests")), 4);
            QVERIFY(scalar(QStringLiteral("SELECT count(*) FROM tests WHERE test_introduction LIKE '{\\rtf%'")) >= 1);
            QVERIFY(scalar(QStringLiteral("SELECT count(*) FROM tests WHERE test_explanation_mode > 0")) >= 1);
            QVERIFY(scalar(QStringLiteral("SELECT count(*) FROM tests WHERE test_name LIKE '%\\pict%'")) >= 1);
            QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM student_groups")), 2);
            QCOMPARE(scalar(QStringLiteral("SELECT count(DISTINCT fill_students) FROM test_groups WHERE test_group_active=1")), 2);
            QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM test_groups t WHERE NOT EXISTS "
                                           "(SELECT 1 FROM test_group_tests g WHERE g.No_ID=t.ID)")), 0);
            // Ordered sets store positions 1..n.
            QCOMPARE(scalar(QStringLiteral("SELECT max(a.correct) FROM answers a JOIN tests t ON a.No_ID=t.ID WHERE t.test_type=4")), 4);
        }
        Database::Close(QStringLiteral("demo"));
    }

    void buildPlacesInitialDatabaseBesideThePrograms()
    {
        const QString data = QFileInfo(QStringLiteral(QUORINTHCTL_PATH)).dir().filePath(QStringLiteral("Data/Quorinth.mdb"));
        QVERIFY2(QFile::exists(data), qPrintable(data));
    }
};

QUORINTH_TEST_MAIN(InitialDatabaseTest)
#include "test_initial_database.moc"
