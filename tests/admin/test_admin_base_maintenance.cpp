// Backup and compaction of the database file: the exclusive lock ("in use"), a backup that
// never touches the database or destroys an earlier backup, and a compaction that keeps
// every row and ID and never loses the original, even when it stops between two steps.

#include "DatabaseMaintenance.h"
#include "core/Database.h"
#include "core/DatabaseCopy.h"
#include "core/DatabaseLock.h"
#include "core/Schema.h"
#include "fixtures/FileSizeLimit.h"
#include "fixtures/StationProcess.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "fixtures/TestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <stdexcept>

using namespace DatabaseMaintenance;
using R = DatabaseMaintenance::Result;

Q_DECLARE_METATYPE(DatabaseMaintenance::Step)

namespace {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray hashOf(const QString &path)
{
    return QCryptographicHash::hash(contentOf(path), QCryptographicHash::Sha256);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A database with rows worth compacting: one bank of `tests` tests with long questions.
// Returns the tests' IDs in order.
QList<int> fillBank(TempDatabase &db, int tests)
{
    const int bank = db.addBank(QStringLiteral("Bank"));
    QList<int> ids;
    for (int i = 0; i < tests; ++i)
        ids << db.addChoiceTest(bank, 1, QStringLiteral("Question %1 ").arg(i).repeated(200), {QStringLiteral("*yes"), QStringLiteral("no")});
    return ids;
}

QList<int> testIds(const QString &databaseFile)
{
    QList<int> ids;
    [&] {
        QString error;
        QVERIFY2(Database::Open(QStringLiteral("check"), databaseFile, &error), qPrintable(error));
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
        QVERIFY(q.exec(QStringLiteral("SELECT ID FROM tests ORDER BY ID")));
        while (q.next())
            ids << q.value(0).toInt();
    }();
    Database::Close(QStringLiteral("check"));
    return ids;
}

// The ID the next test would get: proves the ID sequence survived.
int nextTestId(const QString &databaseFile)
{
    ContentBuilder builder(QStringLiteral("next"));
    int id = -1;
    [&] {
        QString error;
        QVERIFY2(Database::Open(QStringLiteral("next"), databaseFile, &error), qPrintable(error));
        const int bank = builder.scalar(QStringLiteral("SELECT min(ID) FROM test_banks")).toInt();
        ContentBuilder::Test t;
        t.questionRtf = QStringLiteral("{\\rtf1 new}");
        id = builder.addTest(bank, t);
    }();
    Database::Close(QStringLiteral("next"));
    return id;
}

// Makes the step hook do something for one test and clears it afterwards.
struct StepHookScope {
    explicit StepHookScope(std::function<bool(Step)> hook) { SetStepHookForTests(std::move(hook)); }
    ~StepHookScope() { SetStepHookForTests({}); }
};

#define REQUIRE_SERVER()                                                                                   \
    do {                                                                                                   \
        if (!TestServer::Enabled())                                                                        \
            QSKIP("server engine only: QUORINTH_TEST_SERVER is not set");                                  \
    } while (false)

struct Crash : std::runtime_error {
    Crash() : std::runtime_error("stopped") {}
};

} // namespace

class MaintenanceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizesInKB_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("kb");
        QTest::newRow("empty") << qint64(0) << qint64(0);
        QTest::newRow("just under half") << qint64(511) << qint64(0);
        QTest::newRow("half, even below") << qint64(512) << qint64(0);
        QTest::newRow("just over half") << qint64(513) << qint64(1);
        QTest::newRow("one") << qint64(1024) << qint64(1);
        QTest::newRow("one and a half: up to 2") << qint64(1536) << qint64(2);
        QTest::newRow("two and a half: down to 2") << qint64(2560) << qint64(2);
        QTest::newRow("three and a half: up to 4") << qint64(3584) << qint64(4);
        QTest::newRow("large") << qint64(5) * 1024 * 1024 * 1024 + 1023 << qint64(5) * 1024 * 1024 + 1;
    }

    void sizesInKB()
    {
        QFETCH(qint64, bytes);
        QFETCH(qint64, kb);
        QCOMPARE(SizeInKB(bytes), kb);
    }

    void compactionReport()
    {
        QCOMPARE(CompactionReport({122880, 98816}),
                 QStringLiteral("Compacting completed successfully.\r\n\r\nSize before compacting: 120 KB\r\n"
                                "Size after compacting:    96 KB"));
        QCOMPARE(CompactionReport({std::nullopt, std::nullopt}), QStringLiteral("Compacting completed successfully."));
    }

    void backupCopiesTheDatabase()
    {
        QUORINTH_FILE_ENGINE_ONLY("a byte copy of the file");
        TempDatabase db;
        fillBank(db, 3);
        Database::Close(db.connectionName());
        QTemporaryDir target;
        QString error;
        QCOMPARE(BackupDatabase(db.filePath(), target.path(), false, &error), R::Done);
        QCOMPARE(entriesOf(target.path()), QStringList{QStringLiteral("Quorinth.mdb")});
        QCOMPARE(hashOf(target.filePath(QStringLiteral("Quorinth.mdb"))), hashOf(db.filePath()));
        QCOMPARE(testIds(target.filePath(QStringLiteral("Quorinth.mdb"))), testIds(db.filePath()));
    }

    void backupIntoTheDatabaseItselfIsRefusedFirst_data()
    {
        QTest::addColumn<QString>("databaseName");
        QTest::addColumn<QString>("folderSuffix");
        QTest::newRow("its own folder") << "Quorinth.mdb" << "";
        QTest::newRow("with a trailing separator") << "Quorinth.mdb" << "/";
        QTest::newRow("through another path") << "Quorinth.mdb" << "/./sub/..";
        QTest::newRow("the station's spelling") << "quorinth.mdb" << "";
        QTest::newRow("another case, trailing separator") << "QUORINTH.MDB" << "/";
    }

    void backupIntoTheDatabaseItselfIsRefusedFirst()
    {
        QUORINTH_FILE_ENGINE_ONLY("the target folder is the database file's own");
        QFETCH(QString, databaseName);
        QFETCH(QString, folderSuffix);
        TempDatabase db;
        Database::Close(db.connectionName());
        const QString file = QDir(db.folder()).filePath(databaseName);
        if (file != db.filePath())
            QVERIFY(QFile::rename(db.filePath(), file));
        QDir(db.folder()).mkdir(QStringLiteral("sub"));
        // Still connected: the refusal comes before the lock is even asked for.
        QVERIFY(Database::Open(QStringLiteral("held"), file));
        const QByteArray before = hashOf(file);
        const QDateTime modified = QFileInfo(file).lastModified();
        const QStringList entries = entriesOf(db.folder());
        QString error;
        QCOMPARE(BackupDatabase(file, db.folder() + folderSuffix, true, &error), R::TargetIsDatabase);
        QVERIFY2(error.contains(QLatin1String("database itself")), qPrintable(error));
        Database::Close(QStringLiteral("held"));
        QCOMPARE(hashOf(file), before);
        QCOMPARE(QFileInfo(file).lastModified(), modified);
        QCOMPARE(entriesOf(db.folder()), entries);
    }

    void backupThroughALinkedFolderIsRefused()
    {
        QUORINTH_FILE_ENGINE_ONLY("the target folder is the database file's own");
        TempDatabase db;
        Database::Close(db.connectionName());
        QTemporaryDir elsewhere;
        const QString link = elsewhere.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(db.folder(), link));
        QCOMPARE(BackupDatabase(db.filePath(), link, true), R::TargetIsDatabase);
    }

    void existingBackupIsReplacedOnlyWhenAsked()
    {
        QUORINTH_FILE_ENGINE_ONLY("a byte copy of the file");
        TempDatabase db;
        Database::Close(db.connectionName());
        QTemporaryDir target;
        // An earlier backup in the station's spelling is the same backup.
        const QString earlier = target.filePath(QStringLiteral("quorinth.mdb"));
        writeFile(earlier, "earlier backup");
        QString error;
        QCOMPARE(BackupFilePath(target.path()), earlier);
        QCOMPARE(BackupDatabase(db.filePath(), target.path(), false, &error), R::TargetExists);
        QCOMPARE(contentOf(earlier), QByteArray("earlier backup"));
        QCOMPARE(BackupDatabase(db.filePath(), target.path(), true, &error), R::Done);
        QCOMPARE(entriesOf(target.path()), QStringList{QStringLiteral("quorinth.mdb")});
        QCOMPARE(hashOf(earlier), hashOf(db.filePath()));
    }

    void failedCopyKeepsTheEarlierBackup()
    {
        TempDatabase db;
        Database::Close(db.connectionName());
        QTemporaryDir target;
        const QString earlier = target.filePath(QStringLiteral("Quorinth.mdb"));
        writeFile(earlier, "earlier backup");
        {
            const StepHookScope failing([](Step step) { return step != Step::BackupWritten; });
            QString error;
            QCOMPARE(BackupDatabase(db.filePath(), target.path(), true, &error), R::Failed);
            QVERIFY(!error.isEmpty());
        }
        QCOMPARE(contentOf(earlier), QByteArray("earlier backup"));
        QCOMPARE(entriesOf(target.path()), QStringList{QStringLiteral("Quorinth.mdb")}); // no temporary file left

        // A folder of that name cannot be replaced by a file: it fails and stays.
        QTemporaryDir other;
        QVERIFY(QDir(other.path()).mkpath(QStringLiteral("Quorinth.mdb/inside")));
        QCOMPARE(BackupDatabase(db.filePath(), other.path(), false), R::TargetExists);
        QCOMPARE(BackupDatabase(db.filePath(), other.path(), true), R::Failed);
        QVERIFY(QFileInfo(other.filePath(QStringLiteral("Quorinth.mdb/inside"))).isDir());
        QCOMPARE(entriesOf(other.path()), QStringList{QStringLiteral("Quorinth.mdb")});
    }

    void aBackupThatRunsOutOfRoomSaysWhy()
    {
        QUORINTH_FILE_ENGINE_ONLY("a byte copy of the file");
#ifndef QUORINTH_HAS_FILE_SIZE_LIMIT
        QSKIP("needs a file size limit (POSIX)");
#else
        TempDatabase db;
        fillBank(db, 40);
        Database::Close(db.connectionName());
        QTemporaryDir target;
        QString error;
        {
            // Room for part of the first chunk only: the write is cut short, the next one fails.
            const FileSizeLimit room(16 * 1024);
            QVERIFY(room.isSet());
            QCOMPARE(BackupDatabase(db.filePath(), target.path(), false, &error), R::Failed);
        }
        QVERIFY2(error.startsWith(QStringLiteral("\"%1\" could not be written: ").arg(BackupFilePath(target.path()))),
                 qPrintable(error));
        QVERIFY2(error.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
        QVERIFY(entriesOf(target.path()).isEmpty());
#endif
    }

    void backupIntoAMissingFolderFails()
    {
        TempDatabase db;
        Database::Close(db.connectionName());
        QTemporaryDir target;
        QCOMPARE(BackupDatabase(db.filePath(), target.filePath(QStringLiteral("missing")), false), R::Failed);
        QVERIFY(!QFileInfo::exists(target.filePath(QStringLiteral("missing"))));
    }

    void neitherRunsWhileAConnectionIsOpen()
    {
        QUORINTH_FILE_ENGINE_ONLY("the lock file beside the database");
        TempDatabase db; // its connection stays open: the shared lock is held
        QTemporaryDir target;
        const QByteArray before = hashOf(db.filePath());
        QString error;
        QCOMPARE(BackupDatabase(db.filePath(), target.path(), false, &error), R::InUse);
        Sizes sizes;
        QCOMPARE(CompactDatabase(db.filePath(), &sizes, &error), R::InUse);
        QVERIFY(entriesOf(target.path()).isEmpty());
        QVERIFY(!QFileInfo::exists(CompactionCopyPath(db.filePath())));
        QVERIFY(!sizes.before && !sizes.after);
        Database::Close(db.connectionName());
        QCOMPARE(hashOf(db.filePath()), before);
    }

    void aCompactionWhileAConnectionOpensLeavesItOnTheFileInPlace()
    {
        QUORINTH_FILE_ENGINE_ONLY("the lock file beside the database");
        TempDatabase db;
        fillBank(db, 10);
        Database::Close(db.connectionName());
        // A compaction starts just as a station's connection is being opened: it must either
        // wait for that connection to go or find it in use, never rename a new file over the
        // one the connection holds (a replaced file is read-only to it).
        std::optional<Result> compaction;
        bool compacting = false;
        const QString file = db.filePath();
        Database::SetOpenStepHookForTests([&compaction, &compacting, file] {
            if (compacting)
                return; // the compaction opens the file too
            compacting = true;
            compaction = CompactDatabase(file, nullptr);
        });
        const auto noHook = qScopeGuard([] { Database::SetOpenStepHookForTests({}); });
        const QString station = QStringLiteral("station-connecting");
        QString error;
        QVERIFY2(Database::Open(station, db.filePath(), &error), qPrintable(error));
        QVERIFY(compaction.has_value());
        QCOMPARE(*compaction, R::InUse);
        {
            QSqlQuery q(QSqlDatabase::database(station));
            QVERIFY2(q.exec(QStringLiteral("UPDATE tests SET test_point = test_point + 1")), qPrintable(q.lastError().text()));
            QVERIFY(q.numRowsAffected() > 0);
        }
        Database::Close(station);
    }

    void compactionShrinksAndKeepsIds()
    {
        QUORINTH_FILE_ENGINE_ONLY("the file's own compaction");
        TempDatabase db;
        const QList<int> ids = fillBank(db, 120);
        // Delete the newest two thirds: the sequence must still remember the highest ID.
        const QList<int> kept = ids.mid(0, 40);
        db.builder().exec(QStringLiteral("DELETE FROM answers WHERE No_ID > ?"), {kept.last()});
        db.builder().exec(QStringLiteral("DELETE FROM tests WHERE ID > ?"), {kept.last()});
        Database::Close(db.connectionName());
        const qint64 before = QFileInfo(db.filePath()).size();

        Sizes sizes;
        QString error;
        QCOMPARE(CompactDatabase(db.filePath(), &sizes, &error), R::Done);
        QCOMPARE(sizes.before, std::optional<qint64>(before));
        QCOMPARE(sizes.after, std::optional<qint64>(QFileInfo(db.filePath()).size()));
        QVERIFY2(*sizes.after < before / 2, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(*sizes.after)));
        QCOMPARE(entriesOf(db.folder()), (QStringList{QStringLiteral("Quorinth.mdb"), QStringLiteral("Quorinth.mdb.lock")}));
        QCOMPARE(testIds(db.filePath()), kept);
        QCOMPARE(nextTestId(db.filePath()), ids.last() + 1);
    }

    void compactionRefusesAnOldDatabase()
    {
        QUORINTH_FILE_ENGINE_ONLY("the file's own compaction");
        TempDatabase db;
        db.builder().exec(QStringLiteral("ALTER TABLE tests ADD COLUMN extra INTEGER"));
        Database::Close(db.connectionName());
        const QByteArray before = hashOf(db.filePath());
        QString error;
        QCOMPARE(CompactDatabase(db.filePath(), nullptr, &error), R::Failed);
        QVERIFY2(error.contains(QLatin1String("Unknown")), qPrintable(error));
        QCOMPARE(hashOf(db.filePath()), before);
        QVERIFY(!QFileInfo::exists(CompactionCopyPath(db.filePath())));
    }

    void stoppedCompactionKeepsTheOriginal_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("crash");
        QTest::newRow("fails after the copy") << Step::CompactCopyMade << false;
        QTest::newRow("fails after the check") << Step::CompactCopyChecked << false;
        QTest::newRow("crashes after the copy") << Step::CompactCopyMade << true;
        QTest::newRow("crashes after the check") << Step::CompactCopyChecked << true;
    }

    void stoppedCompactionKeepsTheOriginal()
    {
        QUORINTH_FILE_ENGINE_ONLY("the file's own compaction");
        QFETCH(Step, step);
        QFETCH(bool, crash);
        TempDatabase db;
        const QList<int> ids = fillBank(db, 30);
        db.builder().exec(QStringLiteral("DELETE FROM tests WHERE ID = ?"), {ids[10]});
        Database::Close(db.connectionName());
        const QByteArray before = hashOf(db.filePath());
        const QList<int> rows = testIds(db.filePath());
        const QString copy = CompactionCopyPath(db.filePath());
        {
            const StepHookScope stop([=](Step at) {
                if (at == step && crash)
                    throw Crash();
                return at != step;
            });
            QString error;
            if (crash)
                QVERIFY_THROWS_EXCEPTION(Crash, CompactDatabase(db.filePath(), nullptr, &error));
            else
                QCOMPARE(CompactDatabase(db.filePath(), nullptr, &error), R::Failed);
        }
        // The original is as it was and can be used; a crash leaves the copy behind.
        QCOMPARE(hashOf(db.filePath()), before);
        QCOMPARE(testIds(db.filePath()), rows);
        QCOMPARE(QFileInfo::exists(copy), crash);
        QVERIFY(!IsDatabaseInUse(db.filePath()));

        // The next run starts afresh and leaves no copy.
        QString error;
        QCOMPARE(CompactDatabase(db.filePath(), nullptr, &error), R::Done);
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(testIds(db.filePath()), rows);
        QCOMPARE(nextTestId(db.filePath()), ids.last() + 1);
    }

    void aRunningStationKeepsBothAway()
    {
        QUORINTH_FILE_ENGINE_ONLY("the lock file beside the database");
        TempDatabase db;
        db.builder().addTestGroup(QStringLiteral("Exam"));
        const QString file = db.filePath();
        StationProcess station;
        QVERIFY(station.Start(QStringLiteral(TESTER_PATH), db));

        QTemporaryDir target;
        QCOMPARE(CompactDatabase(file, nullptr), R::InUse);
        QCOMPARE(BackupDatabase(file, target.path(), false), R::InUse);
        QVERIFY(!QFileInfo::exists(CompactionCopyPath(file)));
        QVERIFY(entriesOf(target.path()).isEmpty());
        QCOMPARE(station.process().state(), QProcess::Running);

        QVERIFY(station.Stop());
        QCOMPARE(CompactDatabase(file, nullptr), R::Done);
        QCOMPARE(BackupDatabase(file, target.path(), false), R::Done);
    }

    // A server database is backed up while connections stay open: a database file of one
    // snapshot, every row and ID sequence as on the server.
    void serverBackupIsAFileSnapshotWhileInUse()
    {
        REQUIRE_SERVER();
        TempDatabase db; // stays connected
        const QList<int> ids = fillBank(db, 5);
        db.builder().exec(QStringLiteral("DELETE FROM tests WHERE ID = ?"), {ids.last()});
        QTemporaryDir target;
        QString error;
        QCOMPARE(BackupDatabase(db.filePath(), target.path(), false, &error), R::Done);
        QCOMPARE(entriesOf(target.path()), QStringList{QStringLiteral("Quorinth.mdb")});
        const QString file = target.filePath(QStringLiteral("Quorinth.mdb"));
        QList<DatabaseCopy::TableSummary> onServer, inFile;
        QVERIFY2(DatabaseCopy::Summarize(db.db(), &onServer, &error), qPrintable(error));
        QVERIFY2(Database::Open(QStringLiteral("backup"), file, &error), qPrintable(error));
        QCOMPARE(Schema::VersionOf(QSqlDatabase::database(QStringLiteral("backup"))), QStringLiteral("2.5"));
        QVERIFY2(DatabaseCopy::Summarize(QSqlDatabase::database(QStringLiteral("backup")), &inFile, &error), qPrintable(error));
        Database::Close(QStringLiteral("backup"));
        QVERIFY(inFile == onServer);
        QCOMPARE(testIds(file), ids.mid(0, ids.size() - 1));
        QCOMPARE(nextTestId(file), ids.last() + 1); // the deleted last test's ID stays used
    }

    void serverBackupKeepsAnEarlierOne()
    {
        REQUIRE_SERVER();
        TempDatabase db;
        fillBank(db, 2);
        QTemporaryDir target;
        const QString earlier = target.filePath(QStringLiteral("quorinth.mdb"));
        writeFile(earlier, "earlier backup");
        QString error;
        QCOMPARE(BackupDatabase(db.filePath(), target.path(), false, &error), R::TargetExists);
        {
            const StepHookScope failing([](Step step) { return step != Step::BackupWritten; });
            QCOMPARE(BackupDatabase(db.filePath(), target.path(), true, &error), R::Failed);
        }
        QCOMPARE(contentOf(earlier), QByteArray("earlier backup"));
        QCOMPARE(entriesOf(target.path()), QStringList{QStringLiteral("quorinth.mdb")}); // no temporary file left

        // Only a database of this version is copied table by table.
        QVERIFY(QSqlQuery(db.db()).exec(QStringLiteral("ALTER TABLE tests ADD COLUMN extra INTEGER"))); // not prepared: a server refuses
        QCOMPARE(BackupDatabase(db.filePath(), target.path(), true, &error), R::Failed);
        QVERIFY2(error.contains(QLatin1String("Unknown")), qPrintable(error));
        QCOMPARE(contentOf(earlier), QByteArray("earlier backup"));
        QCOMPARE(entriesOf(target.path()), QStringList{QStringLiteral("quorinth.mdb")});

        QVERIFY(QSqlQuery(db.db()).exec(QStringLiteral("ALTER TABLE tests DROP COLUMN extra"))); // not prepared: a server refuses
        QCOMPARE(BackupDatabase(db.filePath(), target.path(), true, &error), R::Done);
        QCOMPARE(entriesOf(target.path()), QStringList{QStringLiteral("quorinth.mdb")});
        QCOMPARE(testIds(earlier), testIds(db.filePath()));
    }

    void serverCompactionIsLeftToTheServer()
    {
        REQUIRE_SERVER();
        TempDatabase db;
        fillBank(db, 3);
        const QList<int> before = testIds(db.filePath());
        Sizes sizes{1, 2};
        QString error;
        QCOMPARE(CompactDatabase(db.filePath(), &sizes, &error), R::LeftToServer);
        QCOMPARE(error, QStringLiteral("The database server compacts its own tables (VACUUM); nothing was done."));
        QVERIFY(!sizes.before && !sizes.after);
        QCOMPARE(testIds(db.filePath()), before);
        // A location no program could open is not reported as done.
        QCOMPARE(CompactDatabase(QStringLiteral("postgresql://u:secret@localhost/db"), &sizes, &error), R::Failed);
        QVERIFY2(error.contains(QLatin1String("password")) && !error.contains(QLatin1String("secret")), qPrintable(error));
    }
};

QUORINTH_TEST_MAIN(MaintenanceTest)
#include "test_admin_base_maintenance.moc"
