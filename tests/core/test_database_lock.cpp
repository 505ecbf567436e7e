// "In use": every connection holds a shared lock beside the database, and the exclusive lock
// (backup, compaction) is refused while any is held, in this process or another.

#include "core/Database.h"
#include "core/DatabaseLock.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestServer.h"
#include "fixtures/TestEnvironment.h"

#include <QFile>

class DatabaseLockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QUORINTH_FILE_ENGINE_ONLY("the lock file beside the database file"); }

    void sharedLocksExcludeTheExclusiveOne()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Quorinth.mdb"));
        DatabaseLock a, b, x;
        bool inUse = false;
        QVERIFY(a.TryLock(file, DatabaseLock::Mode::Shared, &inUse));
        QVERIFY(b.TryLock(file, DatabaseLock::Mode::Shared, &inUse));
        QVERIFY(!x.TryLock(file, DatabaseLock::Mode::Exclusive, &inUse));
        QVERIFY(inUse);
        // Letting one shared lock go keeps the other: locks belong to their own file handle.
        b.Unlock();
        QVERIFY(IsDatabaseInUse(file));
        a.Unlock();
        QVERIFY(!IsDatabaseInUse(file));
        QVERIFY(x.TryLock(file, DatabaseLock::Mode::Exclusive, &inUse));
        QVERIFY(!a.TryLock(file, DatabaseLock::Mode::Shared, &inUse));
        QVERIFY(inUse);
    }

    void everyConnectionHoldsTheSharedLock()
    {
        TempDatabase t; // holds its connection open
        QVERIFY(IsDatabaseInUse(t.filePath()));
        QVERIFY(QFile::exists(DatabaseLock::LockFilePath(t.filePath())));
        Database::Close(t.connectionName());
        QVERIFY(!IsDatabaseInUse(t.filePath()));

        // Opening and closing a second connection leaves the first one's lock in place.
        QVERIFY(Database::Open(QStringLiteral("first"), t.filePath()));
        QVERIFY(Database::Open(QStringLiteral("second"), t.filePath()));
        Database::Close(QStringLiteral("second"));
        QVERIFY(IsDatabaseInUse(t.filePath()));
        Database::Close(QStringLiteral("first"));
        QVERIFY(!IsDatabaseInUse(t.filePath()));
    }

    void noConnectionWhileTheExclusiveLockIsHeld()
    {
        TempDatabase t;
        Database::Close(t.connectionName());
        DatabaseLock backup;
        bool inUse = false;
        QVERIFY(backup.TryLock(t.filePath(), DatabaseLock::Mode::Exclusive, &inUse));
        QString error;
        QVERIFY(!Database::Open(QStringLiteral("late"), t.filePath(), &error));
        QVERIFY2(error.contains(QLatin1String("backed up or compacted")), qPrintable(error));
        backup.Unlock();
        QVERIFY(Database::Open(QStringLiteral("late"), t.filePath(), &error));
        Database::Close(QStringLiteral("late"));
    }
};

QUORINTH_TEST_MAIN(DatabaseLockTest)
#include "test_database_lock.moc"
