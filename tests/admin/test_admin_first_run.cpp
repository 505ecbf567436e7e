// The first start's choices without windows, on temporary folders: each makes or finds the
// database as quorinthctl init, demo, admin-db and station-db do, and stores the setting only
// when the program can use what it names.
#include "AdminFirstRun.h"
#include "AdminSettings.h"
#include "StationSettings.h"
#include "StationSetup.h"
#include "core/Database.h"
#include "core/DatabaseSetup.h"
#include "core/InitialDatabase.h"
#include "core/SchemaAdditions.h"
#include "fixtures/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

using AdminFirstRun::Choice;

// Empties the settings of both applications, so a folder stored by one test cannot be read by the
// next. The sync writes the removal out at once instead of leaving it to a later flush.
void clearSettings()
{
    for (const char *application : {"Quorinth", "Tester"}) {
        QSettings s(QStringLiteral("Corvane"), QString::fromLatin1(application));
        s.clear();
        s.sync();
    }
}

// A count read from the database in `folder`, or -1.
int count(const QString &folder, const QString &table)
{
    const QString connection = QStringLiteral("first-run-count");
    // Stays -1 when the open or the query fails, so an unreadable table is never taken for an
    // empty one, which gives 0.
    int n = -1;
    {
        // The query lives in this inner scope because Qt wants no query alive on a connection that
        // is being removed; it is gone before the close below.
        QString error;
        if (Database::Open(connection, Database::Locate(folder), &error)) {
            QSqlQuery q(QSqlDatabase::database(connection));
            // A table name cannot be a bound value, so it is joined into the statement; callers
            // pass only fixed names.
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && q.next())
                n = q.value(0).toInt();
        }
    }
    Database::Close(connection);
    return n;
}

} // namespace

// Lets the enum travel through addColumn and QFETCH. It has to stand outside any namespace and
// ahead of the first use.
Q_DECLARE_METATYPE(AdminFirstRun::Choice)

class AdminFirstRunTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Results are compared as strings, so the expected path needs the platform's own separators.
    QString path(const QString &name) const { return QDir::toNativeSeparators(m_dir.filePath(name)); }

private Q_SLOTS:
    // Runs once and prepares the three folders the tests share: "existing" with a usable database,
    // "empty" with none, and "old" with a database that lacks a table. Accepted choices that
    // create something use other folders, so these keep their state from row to row.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(QDir().mkpath(path(QStringLiteral("existing"))) && QDir().mkpath(path(QStringLiteral("empty"))), "folders");
        int before = 0, after = 0;
        QVERIFY2(DatabaseSetup::CreateFolderDatabase(path(QStringLiteral("existing")), &before, &after, &error), qPrintable(error));
        QVERIFY2(QDir().mkpath(path(QStringLiteral("old"))) &&
                     InitialDatabase::Create(path(QStringLiteral("old")), &error), qPrintable(error));
        const QString connection = QStringLiteral("first-run-old");
        {
            QVERIFY(Database::Open(connection, Database::Locate(path(QStringLiteral("old"))), &error));
            // Without the students table the schema no longer counts as current, which is what the
            // "old" rows rely on.
            QSqlQuery(QSqlDatabase::database(connection)).exec(QStringLiteral("DROP TABLE students"));
        }
        Database::Close(connection);
    }
    // Qt Test calls this before every test function and again before every data row, so each row
    // starts with nothing stored.
    void init() { clearSettings(); }

    void needsChoiceOnlyWithoutASetting()
    {
        QVERIFY(AdminFirstRun::NeedsChoice());
        QVERIFY(StationSetup::NeedsChoice());
        // Set and now missing is not a first start: the login's own messages say so.
        QVERIFY(AdminSettings::WriteDatabaseFolder(path(QStringLiteral("gone"))));
        // The folder "gone" is never made: a stored value alone settles the answer, whether or not
        // it can be used.
        QVERIFY(!AdminFirstRun::NeedsChoice());
        QString error;
        QVERIFY(StationSettings::WriteDatabaseFolder(path(QStringLiteral("gone")), &error));
        QVERIFY(!StationSetup::NeedsChoice());
    }

    // Rows for choices(). A refused row without an expected start accepts any reason that is not
    // empty.
    void choices_data()
    {
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<QString>("location"); // under the temporary folder unless a URL
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("error");    // the start of the reason
        QTest::addColumn<int>("testGroups");   // in the database set, when done
        // Neither "new" nor "school" exists beforehand, so both levels have to be made.
        QTest::newRow("create new, folder made") << Choice::CreateNew << "new/school" << true << QString() << 0;
        QTest::newRow("create over a database") << Choice::CreateNew << "existing" << false << QString() << 0;
        QTest::newRow("open existing") << Choice::OpenExisting << "existing" << true << QString() << 0;
        QTest::newRow("open an empty folder") << Choice::OpenExisting << "empty" << false
                                              << QStringLiteral("Quorinth cannot use the database in ") << 0;
        QTest::newRow("open an old schema") << Choice::OpenExisting << "old" << false
                                            << QStringLiteral("Quorinth cannot use the database in ") << 0;
        QTest::newRow("no folder") << Choice::OpenExisting << "" << false << QStringLiteral("Choose a folder.") << 0;
        // The folder holds a usable database, yet it is refused because this choice takes only an
        // address.
        QTest::newRow("server for a folder") << Choice::ConnectServer << "existing" << false
                                             << QStringLiteral("A server address reads") << 0;
        QTest::newRow("folder for a server") << Choice::OpenExisting << "postgresql://u@localhost:1/x" << false
                                             << QStringLiteral("This is the address of a database server") << 0;
        QTest::newRow("demonstration") << Choice::Demonstration << "demo" << true << QString() << 2;
        QTest::newRow("demonstration over a database") << Choice::Demonstration << "existing" << false << QString() << 0;
    }
    void choices()
    {
        QFETCH(Choice, choice);
        QFETCH(QString, location);
        QFETCH(bool, done);
        QFETCH(QString, error);
        QFETCH(int, testGroups);
        const bool url = location.startsWith(QLatin1String("postgresql:"));
        // An address must pass through unchanged, since path() would put it under the temporary
        // folder. "new/school" becomes a full path there.
        const QString given = url || location.isEmpty() ? location : path(location);
        // Noted before Apply runs, to compare afterwards: true for "existing", false for "empty".
        const bool existed = !url && QFile::exists(QDir(given).filePath(QString::fromLatin1(Database::FileName)));
        QString stored, why;
        QCOMPARE(AdminFirstRun::Apply(choice, given, &stored, &why), done);
        if (!done) {
            QVERIFY2(why.startsWith(error) && !why.isEmpty(), qPrintable(why));
            // init() cleared the setting, so an empty value here shows that the refusal stored
            // nothing.
            QCOMPARE(AdminSettings::DatabaseFolder(), QString());
            // A refused choice leaves a database it found as it was, and makes none.
            if (!url && !location.isEmpty())
                QCOMPARE(QFile::exists(QDir(given).filePath(QString::fromLatin1(Database::FileName))), existed);
            return;
        }
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(stored, given);
        QCOMPARE(AdminSettings::DatabaseFolder(), given);
        QVERIFY(DatabaseSetup::FolderHoldsCurrentSchema(given, &why));
        QCOMPARE(count(given, QStringLiteral("users_admin")), 1);
        // testGroups is a lower bound: the demonstration needs at least 2. With 0 the check still
        // fails on an unreadable table, as count() then gives -1.
        if (choice != Choice::OpenExisting)
            QCOMPARE(count(given, QStringLiteral("test_groups")) >= testGroups, true);
        if (choice == Choice::Demonstration)
            QVERIFY(count(given, QStringLiteral("students")) > 0);
        int additions = 0;
        {
            // The name exists only in this block, so the close after it repeats the text; closing
            // waits until the handles used here are gone.
            const QString connection = QStringLiteral("first-run-additions");
            QVERIFY(Database::Open(connection, Database::Locate(given), &why));
            QVERIFY(SchemaAdditions::ReadVersion(QSqlDatabase::database(connection), &additions, &why));
        }
        Database::Close(QStringLiteral("first-run-additions"));
        // init adds the additions; the administrator program adds them when it opens a demo.
        if (choice != Choice::Demonstration)
            QCOMPARE(additions, SchemaAdditions::LatestVersion);
    }

    // A relative folder is stored made absolute, as admin-db stores it.
    void relativeFolderStoredAbsolute()
    {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QString stored, why;
        const bool done = AdminFirstRun::Apply(Choice::OpenExisting, QStringLiteral("existing"), &stored, &why);
        // The current folder belongs to the whole process. It is put back before the result is
        // checked, because a failing QVERIFY2 returns at once and would leave later tests in the
        // wrong folder.
        QDir::setCurrent(before);
        QVERIFY2(done, qPrintable(why));
        QCOMPARE(stored, path(QStringLiteral("existing")));
        QCOMPARE(AdminSettings::DatabaseFolder(), stored);
    }

    void stationPointsAtUsableFoldersOnly_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("stored");
        QTest::newRow("database") << "existing" << true;
        QTest::newRow("empty folder") << "empty" << false;
        QTest::newRow("old schema") << "old" << false;
    }
    void stationPointsAtUsableFoldersOnly()
    {
        QFETCH(QString, folder);
        QFETCH(bool, stored);
        QString value, why;
        const DatabaseSetup::StoreResult result = StationSetup::PointAt(path(folder), &value, &why);
        QCOMPARE(result, stored ? DatabaseSetup::StoreResult::Stored : DatabaseSetup::StoreResult::Unusable);
        // The folder is reported back even when it is refused; only the setting read next tells
        // the two cases apart.
        QCOMPARE(value, path(folder));
        QCOMPARE(StationSettings::Read().db, stored ? path(folder) : QString());
        // After a refusal the station still has no setting, so its first start would ask again.
        QCOMPARE(StationSetup::NeedsChoice(), !stored);
        QCOMPARE(why.isEmpty(), stored);
    }
};

// The moc output has to be included after this because the Q_OBJECT class is defined in a source
// file, not a header.
QUORINTH_TEST_MAIN(AdminFirstRunTest)
#include "test_admin_first_run.moc"
