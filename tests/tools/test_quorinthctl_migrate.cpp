// quorinthctl migrate run as a program: the demonstration database to a fresh server database
// and back to a folder comes back identical (rows, types, NULLs, non-ASCII text, ID
// sequences past deleted rows, schema listing); refusals and a failed copy leave the target
// as it was; backup and compact take a server URL. The server cases need
// QUORINTH_TEST_SERVER (a URL whose user may create databases) and make their own databases.
#include "CtlRun.h"
#include "core/Database.h"
#include "core/DatabaseLocation.h"
#include "core/Schema.h"
#include "fixtures/TestEnvironment.h"
#include "fixtures/TestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

QString serverUrl(const QString &database)
{
    auto location = DatabaseLocation::Parse(qEnvironmentVariable("QUORINTH_TEST_SERVER"), nullptr);
    location->database = database;
    return location->ToString();
}

// Empty databases on the test server, dropped when the suite ends.
class ServerDatabases
{
public:
    ~ServerDatabases()
    {
        for (const QString &name : std::as_const(m_names))
            run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        Database::Close(Connection);
    }

    QString createEmpty()
    {
        const QString name =
            QStringLiteral("qtest_migrate_%1_%2").arg(QCoreApplication::applicationPid()).arg(m_names.size() + 1);
        m_names << name;
        run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        if (!run(QStringLiteral("CREATE DATABASE %1").arg(name)))
            return {};
        return serverUrl(name);
    }

private:
    static inline const QString Connection = QStringLiteral("migrate-maintenance");
    QStringList m_names;

    bool run(const QString &sql)
    {
        if (!QSqlDatabase::database(Connection, false).isOpen() &&
            !Database::Open(Connection, qEnvironmentVariable("QUORINTH_TEST_SERVER")))
            return false;
        QSqlQuery q(QSqlDatabase::database(Connection));
        if (!q.exec(sql))
            qWarning().noquote() << sql << q.lastError().text();
        return q.isActive();
    }
};

// Runs statements on a database (file path or URL) through its own connection.
bool execOn(const QString &address, const QStringList &statements, QVariant *lastValue = nullptr)
{
    const QString connection = QStringLiteral("migrate-exec");
    bool ok = Database::Open(connection, address);
    {
        QSqlQuery q(QSqlDatabase::database(connection));
        for (const QString &sql : statements) {
            ok = ok && q.exec(sql);
            if (!ok)
                qWarning().noquote() << sql << q.lastError().text();
        }
        if (ok && lastValue)
            *lastValue = q.next() ? q.value(0) : QVariant();
    }
    Database::Close(connection);
    return ok;
}

QStringList tablesOn(const QString &address)
{
    QStringList names;
    const QString connection = QStringLiteral("migrate-tables");
    if (Database::Open(connection, address)) {
        QList<SqlDialect::CatalogueTable> tables;
        if (SqlDialect::ReadCatalogue(QSqlDatabase::database(connection), &tables, nullptr))
            for (const auto &t : tables)
                names << t.name;
    }
    Database::Close(connection);
    return names;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Rows of one file that the other lacks, compared by SQLite itself (type and NULL included),
// for every table and the ID sequences; empty when the two files hold the same rows.
QStringList differencesBetween(const QString &fileA, const QString &fileB)
{
    const QString connection = QStringLiteral("migrate-compare");
    QStringList differences;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(fileA);
        QSqlQuery q(db);
        if (!db.open() || !q.prepare(QStringLiteral("ATTACH DATABASE ? AS other"))) {
            differences << QStringLiteral("cannot open");
        } else {
            q.addBindValue(fileB);
            if (!q.exec())
                differences << q.lastError().text();
            QStringList tables{QStringLiteral("sqlite_sequence")};
            for (const Schema::Table &t : Schema::Tables())
                tables << QString::fromLatin1(t.name);
            for (const QString &t : tables)
                for (const auto &[from, to] : {std::pair{"main", "other"}, std::pair{"other", "main"}}) {
                    if (!q.exec(QStringLiteral("SELECT count(*) FROM (SELECT * FROM %2.%1 EXCEPT SELECT * FROM %3.%1)")
                                    .arg(t, QLatin1String(from), QLatin1String(to))) ||
                        !q.next())
                        differences << t + QStringLiteral(": ") + q.lastError().text();
                    else if (q.value(0).toInt() != 0)
                        differences << QStringLiteral("%1: %2 rows only in %3").arg(t).arg(q.value(0).toInt()).arg(QLatin1String(from));
                }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return differences;
}

#define REQUIRE_SERVER()                                                                                   \
    do {                                                                                                   \
        if (!TestServer::Enabled())                                                                        \
            QSKIP("needs a PostgreSQL server: QUORINTH_TEST_SERVER=postgresql://user@host:port/dbname");   \
    } while (false)

} // namespace

class MigrateTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ServerDatabases m_server;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString demoFile() const { return path(QStringLiteral("demo/Quorinth.mdb")); }

    static constexpr const char *NonAscii = "Zoë Ångström-Øberg 学生 Ğış 🙂";

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const Run demo = ctl({QStringLiteral("demo"), path(QStringLiteral("demo")), QStringLiteral("--attempts"),
                              QStringLiteral("200")});
        QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));
        // Rows deleted at the end of two tables: their IDs are never handed out again, in the
        // copy either. Texts that only survive an exact copy: non-ASCII, empty but not NULL,
        // NULL, a zero.
        QVERIFY(execOn(demoFile(),
                       {QStringLiteral("DELETE FROM answers WHERE ID > (SELECT max(ID) - 3 FROM answers)"),
                        QStringLiteral("DELETE FROM results_tests WHERE ID > (SELECT max(ID) - 2 FROM results_tests)"),
                        QStringLiteral("INSERT INTO students (No_ID, student_first_name, student_last_name, student_ID, "
                                       "student_town, student_phone, student_misc_info) VALUES (1, '%1', '%1', '', '', NULL, '')")
                            .arg(QString::fromUtf8(NonAscii)),
                        QStringLiteral("INSERT INTO students (No_ID, student_first_name, student_last_name, student_ID, "
                                       "student_misc_info) VALUES (0, NULL, 'NULL', '0', NULL)")}));
    }

    void roundTripThroughAServerIsExact()
    {
        REQUIRE_SERVER();
        const QString url = m_server.createEmpty();
        QVERIFY(!url.isEmpty());
        const Run there = ctl({QStringLiteral("migrate"), path(QStringLiteral("demo")), url});
        QVERIFY2(there.exitCode == 0, qPrintable(there.err + there.out));
        QCOMPARE(there.err, QString());
        QVERIFY2(there.out.contains(QLatin1String("All 13 tables agree.")), qPrintable(there.out));
        QCOMPARE(there.out.count(QLatin1String("  ok\n")), Schema::Tables().size());
        QVERIFY(!there.out.contains(QLatin1String("MISMATCH")));

        // On the server itself: the texts as written, empty text apart from NULL.
        QVariant found;
        QVERIFY(execOn(url, {QStringLiteral("SELECT count(*) FROM students WHERE student_first_name = '%1' AND "
                                            "student_misc_info = '' AND student_phone IS NULL AND student_ID = ''")
                                 .arg(QString::fromUtf8(NonAscii))},
                       &found));
        QCOMPARE(found.toInt(), 1);
        QVERIFY(execOn(url, {QStringLiteral("SELECT count(*) FROM students WHERE student_first_name IS NULL AND "
                                            "student_last_name = 'NULL' AND student_misc_info IS NULL AND No_ID = 0")},
                       &found));
        QCOMPARE(found.toInt(), 1);

        const QString back = path(QStringLiteral("back"));
        const Run home = ctl({QStringLiteral("migrate"), url, back});
        QVERIFY2(home.exitCode == 0, qPrintable(home.err + home.out));
        QVERIFY2(home.out.contains(QLatin1String("All 13 tables agree.")), qPrintable(home.out));
        const QString backFile = QDir(back).filePath(QStringLiteral("Quorinth.mdb"));
        QCOMPARE(differencesBetween(demoFile(), backFile), QStringList());

        // The 2.5 tables alike everywhere; the additions are not copied, and the copy says so.
        const auto tablesOf = [this](const QString &location) {
            const QString out = ctl({QStringLiteral("schema"), location}).out;
            return out.left(out.indexOf(QLatin1String("\nAdditions beside")));
        };
        const QString listing = tablesOf(path(QStringLiteral("demo")));
        QVERIFY(listing.startsWith(QLatin1String("answers(")));
        QCOMPARE(tablesOf(back), listing);
        QCOMPARE(tablesOf(url), listing);
        QVERIFY2(there.out.contains(QLatin1String("Not copied: the additions")), qPrintable(there.out));
        QCOMPARE(ctl({QStringLiteral("version"), back}).out, QStringLiteral("2.5\n"));

        // The next answer gets the same ID everywhere: past the rows deleted at the end.
        QVariant fileNext, serverNext, copyNext, maxId;
        QVERIFY(execOn(demoFile(), {QStringLiteral("SELECT seq + 1 FROM sqlite_sequence WHERE name = 'answers'")}, &fileNext));
        QVERIFY(execOn(demoFile(), {QStringLiteral("SELECT max(ID) FROM answers")}, &maxId));
        QCOMPARE(fileNext.toInt(), maxId.toInt() + 4);
        QVERIFY(execOn(url, {QStringLiteral("INSERT INTO answers (No_ID, answer, correct) VALUES (1, 'x', 0) RETURNING ID")},
                       &serverNext));
        QVERIFY(execOn(backFile, {QStringLiteral("INSERT INTO answers (No_ID, answer, correct) VALUES (1, 'x', 0) RETURNING ID")},
                       &copyNext));
        QCOMPARE(serverNext.toInt(), fileNext.toInt());
        QCOMPARE(copyNext.toInt(), fileNext.toInt());
    }

    // Each refusal exits 1, says why, and leaves the target exactly as it was.
    void refusalsLeaveTheTargetUnchanged()
    {
        REQUIRE_SERVER();
        const QString demo = path(QStringLiteral("demo"));

        // A server database that already holds tables (the initial database).
        const QString full = TestServer::CreateDatabase();
        const Run intoFull = ctl({QStringLiteral("migrate"), demo, full});
        QCOMPARE(intoFull.exitCode, 1);
        QVERIFY2(intoFull.err.contains(QLatin1String("already holds tables")), qPrintable(intoFull.err));
        QVariant banks;
        QVERIFY(execOn(full, {QStringLiteral("SELECT count(*) FROM test_banks")}, &banks));
        QCOMPARE(banks.toInt(), 0);
        QCOMPARE(ctl({QStringLiteral("version"), full}).out, QStringLiteral("2.5\n"));

        // A folder that holds a Quorinth.mdb already (here in another case of letters).
        const QString occupied = path(QStringLiteral("occupied"));
        QVERIFY(QDir().mkpath(occupied));
        {
            QFile f(QDir(occupied).filePath(QStringLiteral("quorinth.MDB")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        const Run intoFile = ctl({QStringLiteral("migrate"), full, occupied});
        QCOMPARE(intoFile.exitCode, 1);
        QVERIFY2(intoFile.err.contains(QLatin1String("already exists")), qPrintable(intoFile.err));
        QCOMPARE(entriesOf(occupied), QStringList{QStringLiteral("quorinth.MDB")});
        QCOMPARE(contentOf(QDir(occupied).filePath(QStringLiteral("quorinth.MDB"))), QByteArray("keep me"));
        TestServer::DropDatabase(full);

        // A server source of another schema: no folder is made.
        const QString foreign = m_server.createEmpty();
        QVERIFY(execOn(foreign, {QStringLiteral("CREATE TABLE answers (ID integer)")}));
        const QString notMade = path(QStringLiteral("not made"));
        const Run fromForeign = ctl({QStringLiteral("migrate"), foreign, notMade});
        QCOMPARE(fromForeign.exitCode, 1);
        QVERIFY2(fromForeign.err.contains(QLatin1String("of version Unknown")), qPrintable(fromForeign.err));
        QVERIFY(!QFileInfo::exists(notMade));

        // A file source of another schema: the server database stays empty.
        const QString oldFolder = path(QStringLiteral("old"));
        QVERIFY(QDir().mkpath(oldFolder));
        QVERIFY(QFile::copy(demoFile(), QDir(oldFolder).filePath(QStringLiteral("Quorinth.mdb"))));
        QVERIFY(execOn(QDir(oldFolder).filePath(QStringLiteral("Quorinth.mdb")),
                       {QStringLiteral("ALTER TABLE answers ADD COLUMN extra INTEGER")}));
        const QString empty = m_server.createEmpty();
        const Run fromOld = ctl({QStringLiteral("migrate"), oldFolder, empty});
        QCOMPARE(fromOld.exitCode, 1);
        QVERIFY2(fromOld.err.contains(QLatin1String("of version Unknown")), qPrintable(fromOld.err));
        QCOMPARE(tablesOn(empty), QStringList());
    }

    // Without any server: the command line alone is refused, and a password never echoed.
    void badCommandLinesAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString demo = path(QStringLiteral("demo"));
        const QString missing = path(QStringLiteral("missing"));
        QTest::newRow("password in the target URL")
            << QStringList{QStringLiteral("migrate"), demo, QStringLiteral("postgresql://quorinth:s3cretpw@127.0.0.1:1/x")}
            << 1 << QStringLiteral("A password does not belong");
        QTest::newRow("password in the source URL")
            << QStringList{QStringLiteral("migrate"), QStringLiteral("postgres://u:s3cretpw@localhost/db"), missing}
            << 1 << QStringLiteral("A password does not belong");
        QTest::newRow("no database in the URL")
            << QStringList{QStringLiteral("migrate"), QStringLiteral("postgresql://u@localhost"), missing}
            << 1 << QStringLiteral("names no database");
        QTest::newRow("two folders") << QStringList{QStringLiteral("migrate"), demo, missing} << 2
                                     << QStringLiteral("one of SOURCE and TARGET is a folder");
        QTest::newRow("no database in the source folder")
            << QStringList{QStringLiteral("migrate"), missing, QStringLiteral("postgresql://u@127.0.0.1:1/x")} << 1
            << QStringLiteral("There is no database file");
    }

    void badCommandLinesAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run r = ctl(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!(r.out + r.err).contains(QLatin1String("s3cretpw")));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("missing"))));
    }

    // A row the server cannot hold (a NUL character in a text) fails the copy part-way: the
    // one unit is undone, so not even the schema stays.
    void aFailedCopyLeavesTheServerEmpty()
    {
        REQUIRE_SERVER();
        const QString folder = path(QStringLiteral("nul"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = QDir(folder).filePath(QStringLiteral("Quorinth.mdb"));
        QVERIFY(QFile::copy(demoFile(), file));
        QVERIFY(execOn(file, {QStringLiteral("UPDATE students SET student_misc_info = 'a' || char(0) || 'b' "
                                             "WHERE ID = (SELECT max(ID) FROM students)")}));
        const QString url = m_server.createEmpty();
        const Run r = ctl({QStringLiteral("migrate"), folder, url});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("undone")), qPrintable(r.err));
        QCOMPARE(tablesOn(url), QStringList());
        QVariant domains;
        QVERIFY(execOn(url, {QStringLiteral("SELECT count(*) FROM pg_type WHERE typname IN ('word', 'datetime')")}, &domains));
        QCOMPARE(domains.toInt(), 0);
    }

    void backupAndCompactTakeAServer()
    {
        REQUIRE_SERVER();
        const QString url = m_server.createEmpty();
        QVERIFY(ctl({QStringLiteral("migrate"), path(QStringLiteral("demo")), url}).exitCode == 0);

        const Run compact = ctl({QStringLiteral("compact"), url});
        QCOMPARE(compact.exitCode, 0);
        QCOMPARE(compact.out, QStringLiteral("The database server compacts its own tables (VACUUM); nothing was done.\n"));

        const QString target = path(QStringLiteral("server backup"));
        QVERIFY(QDir().mkpath(target));
        const Run backup = ctl({QStringLiteral("backup"), url, target});
        QVERIFY2(backup.exitCode == 0, qPrintable(backup.err));
        QVERIFY(backup.out.startsWith(QLatin1String("Backup created successfully.")));
        const QString file = QDir(target).filePath(QStringLiteral("Quorinth.mdb"));
        QCOMPARE(differencesBetween(demoFile(), file), QStringList());

        const QByteArray first = contentOf(file);
        const Run again = ctl({QStringLiteral("backup"), url, target});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QLatin1String("--overwrite")), qPrintable(again.err));
        QCOMPARE(contentOf(file), first);
        QVERIFY(execOn(url, {QStringLiteral("DELETE FROM results_essay")}));
        QCOMPARE(ctl({QStringLiteral("backup"), url, target, QStringLiteral("--overwrite")}).exitCode, 0);
        QVariant essays;
        QVERIFY(execOn(file, {QStringLiteral("SELECT count(*) FROM results_essay")}, &essays));
        QCOMPARE(essays.toInt(), 0);
        QCOMPARE(entriesOf(target), (QStringList{QStringLiteral("Quorinth.mdb"), QStringLiteral("Quorinth.mdb.lock")}));
    }
};

QUORINTH_TEST_MAIN(MigrateTest)
#include "test_quorinthctl_migrate.moc"
