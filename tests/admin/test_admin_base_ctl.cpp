// quorinthctl admin-db, backup and compact, run as the real program a script would run:
// exit codes 0 (done), 1 (failed or refused), 3 (the database is in use).

#include "AdminDatabase.h"
#include "AdminSettings.h"
#include "DatabaseMaintenance.h"
#include "uDM.h"
#include "core/Database.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestServer.h"
#include "fixtures/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Code -1 means that the child gave no usable exit code: it did not start, ran past the time limit
// or crashed. No test expects -1, and out and err stay empty, so such a run fails its check.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// The child inherits this process's settings folder (HOME and XDG_CONFIG_HOME).
Run ctl(const QStringList &args, const QString &workingFolder = {})
{
    QProcess p;
    // Without a folder the child runs in this process's current folder; databaseFolder() passes
    // one so that a relative argument has a known base.
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.start(QStringLiteral(QUORINTHCTL_PATH), args);
    Run r;
    // The limit is in milliseconds, so a child gets one minute. One still running after that is
    // killed when p goes out of scope.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another program's SQLite database in write-ahead-log mode, under our file name, made with
// the engine directly (not through Database::Create).
void makeForeignWalDatabase(const QString &file)
{
    {
        // A connection name of its own leaves the default connection alone. db and q live in this
        // inner block because removeDatabase() needs the objects using the connection destroyed
        // first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const char *sql : {"PRAGMA journal_mode=WAL", "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)",
                                "INSERT INTO notes (text) VALUES ('kept')"})
            QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
        // Closing the last connection makes SQLite move the log into the main file and delete the
        // -wal file. So the bytes read afterwards are the whole database, and a -wal file seen
        // later comes from whoever opened it since.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

} // namespace

class AdminCtlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void databaseFolder()
    {
        QUORINTH_FILE_ENGINE_ONLY("database folders");
        // With the settings file gone the first --show has nothing to report, and
        // HasDatabaseFolder() below can tell whether one of the refused folders was stored after
        // all.
        QFile::remove(AdminSettings::Location());
        Run r = ctl({QStringLiteral("admin-db"), QStringLiteral("--show")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("no database folder")), qPrintable(r.err));

        // Not a database folder, and a database of another schema: refused, nothing stored.
        QTemporaryDir empty;
        QCOMPARE(ctl({QStringLiteral("admin-db"), empty.path()}).code, 1);
        TempDatabase old;
        old.builder().exec(QStringLiteral("ALTER TABLE tests ADD COLUMN extra INTEGER"));
        Database::Close(old.connectionName());
        r = ctl({QStringLiteral("admin-db"), old.folder()});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("Unknown")), qPrintable(r.err));
        QVERIFY(!AdminSettings::HasDatabaseFolder());

        // A usable folder given relative to the working folder is stored absolute.
        TempDatabase db;
        Database::Close(db.connectionName());
        // The name becomes the argument and the parent the working folder: for /tmp/abc the child
        // runs in /tmp with the argument abc. Stored as plain abc, the folder would depend on
        // where a later program starts.
        const QFileInfo folder(db.folder());
        r = ctl({QStringLiteral("admin-db"), folder.fileName()}, folder.absolutePath());
        QCOMPARE(r.code, 0);
        QCOMPARE(AdminSettings::DatabaseFolder(), QDir::toNativeSeparators(folder.absoluteFilePath()));
        r = ctl({QStringLiteral("admin-db"), QStringLiteral("--show")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), QDir::toNativeSeparators(folder.absoluteFilePath()));

        // The folder stored, but its database gone: --show says it is unusable.
        QVERIFY(QFile::remove(db.filePath()));
        QCOMPARE(ctl({QStringLiteral("admin-db"), QStringLiteral("--show")}).code, 1);
    }

    void aDatabaseOfAnotherSchemaIsNotTaken_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("admin-db") << QStringLiteral("admin-db");
        QTest::newRow("station-db") << QStringLiteral("station-db");
    }

    void aDatabaseOfAnotherSchemaIsNotTaken()
    {
        QUORINTH_FILE_ENGINE_ONLY("database folders");
        QFETCH(QString, command);
        TempDatabase good(QStringLiteral("good"));
        Database::Close(good.connectionName());
        // A good folder is stored first, so the --show at the end can prove that the refused one
        // did not replace it; databaseFolder() covers a refusal with nothing stored.
        QCOMPARE(ctl({command, good.folder()}).code, 0);

        // Test groups readable, but not the current schema: the programs would refuse it later.
        TempDatabase old(QStringLiteral("old"));
        old.builder().exec(QStringLiteral("ALTER TABLE tests ADD COLUMN extra INTEGER"));
        Database::Close(old.connectionName());
        Run r = ctl({command, old.folder()});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("the database is of version Unknown, not 2.5.")), qPrintable(r.err));
        r = ctl({command, QStringLiteral("--show")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), QDir::toNativeSeparators(QFileInfo(good.folder()).absoluteFilePath()));
    }

    void anotherProgramsDatabaseIsRefusedUnchanged()
    {
        QUORINTH_FILE_ENGINE_ONLY("another program's database file");
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Quorinth.mdb"));
        makeForeignWalDatabase(file);
        const QByteArray before = contentOf(file);
        // Checks the fixture itself: in another journal mode the -wal check below would prove
        // nothing.
        QCOMPARE(before.at(18), char(2)); // write-ahead log
        // A failed QVERIFY2 in here leaves only the lambda, so the test goes on to the next
        // opener, and the argument tells which one changed the file. The -wal check is needed
        // because opening such a database can create that file while the main one stays the same.
        const auto unchanged = [&](const char *after) {
            QVERIFY2(contentOf(file) == before, after);
            QVERIFY2(!QFileInfo::exists(file + QStringLiteral("-wal")), after);
        };

        QString error;
        QVERIFY(!AdminDatabase::OpenDatabase(folder.path(), &error));
        AdminDatabase::CloseDatabase();
        unchanged("the administrator program's open");
        {
            Tdm dm;
            QVERIFY(!dm.TestDatabaseFolder(folder.path()));
            QVERIFY(!dm.ConnectDatabase(folder.path()));
        }
        unchanged("the station's open");
        for (const QString &command : {QStringLiteral("version"), QStringLiteral("admin-db"), QStringLiteral("station-db"),
                                       QStringLiteral("compact")}) {
            const Run r = ctl({command, folder.path()});
            // version is judged by its output, since it reports the schema instead of refusing the
            // folder; the other commands must exit with 1. The comparison binds tighter than the
            // conditional operator, so the command picks which of the two checks applies.
            QVERIFY2(command == QLatin1String("version") ? r.out.trimmed() == QLatin1String("Unknown") : r.code == 1,
                     qPrintable(command + r.out + r.err));
            unchanged(qPrintable(QStringLiteral("quorinthctl ") + command));
        }
    }

    void backup()
    {
        QUORINTH_FILE_ENGINE_ONLY("a backup of the database file");
        TempDatabase db;
        QTemporaryDir target;
        const QStringList args{QStringLiteral("backup"), db.folder(), target.path()};

        // This process is connected: in use.
        Run r = ctl(args);
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.contains(QLatin1String(DatabaseMaintenance::Texts::BackupInUse)), qPrintable(r.err));
        // From here the same arguments succeed: this process's open connection was the only reason
        // for code 3.
        Database::Close(db.connectionName());

        r = ctl(args);
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith(QLatin1String("Backup created successfully.")), qPrintable(r.out));
        QVERIFY(QFileInfo::exists(target.filePath(QStringLiteral("Quorinth.mdb"))));
        // A second backup needs --overwrite.
        r = ctl(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("--overwrite")), qPrintable(r.err));
        QCOMPARE(ctl(args + QStringList{QStringLiteral("--overwrite")}).code, 0);
        // Into the database's own folder: refused.
        r = ctl({QStringLiteral("backup"), db.folder(), db.folder() + QLatin1Char('/'), QStringLiteral("--overwrite")});
        // The trailing slash makes the target differ from the database folder as text, so
        // comparing the two strings would miss that they are one folder. --overwrite is given to
        // show that it does not lift this refusal.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("Could not backup database.")), qPrintable(r.err));
        // --force gives 2, so a script can tell it from a refused or failed backup, which gives 1.
        QCOMPARE(ctl(args + QStringList{QStringLiteral("--force")}).code, 2);
    }

    void compact()
    {
        QUORINTH_FILE_ENGINE_ONLY("compaction of the database file");
        TempDatabase db;
        Run r = ctl({QStringLiteral("compact"), db.folder()});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.contains(QLatin1String(DatabaseMaintenance::Texts::CompactInUse)), qPrintable(r.err));
        Database::Close(db.connectionName());

        r = ctl({QStringLiteral("compact"), db.folder()});
        QCOMPARE(r.code, 0);
        // Taken after the run, because the second size printed must be that of the compacted file
        // on disk. The size before is not kept, so only its label is checked.
        const QString kb = QString::number(DatabaseMaintenance::SizeInKB(QFileInfo(db.filePath()).size()));
        QVERIFY2(r.out.startsWith(QStringLiteral("Compacting completed successfully.\n\nSize before compacting: ")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("\nSize after compacting:    %1 KB\n").arg(kb)), qPrintable(r.out));

        QTemporaryDir empty;
        QCOMPARE(ctl({QStringLiteral("compact"), empty.path()}).code, 1);
    }
};

QUORINTH_TEST_MAIN(AdminCtlTest)
#include "test_admin_base_ctl.moc"
