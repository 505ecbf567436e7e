// The tables added beside the 2.5 schema: added once and in one unit, invisible to the 2.5
// version check, listed apart by quorinthctl, added by the administrator program to a file it
// opens, and explained once where they are missing.
#include "AdminDatabase.h"
#include "fixtures/CtlRun.h"
#include "core/Database.h"
#include "core/Schema.h"
#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"
#include "core/SqlDialect.h"
#include "core/TestGroupOptions.h"
#include "fixtures/FileSizeLimit.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "fixtures/TestServer.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace {

using Run = CtlRun;

Run ctl(const QStringList &args)
{
    return RunCtl(args);
}

// The additions' tables the database holds, by name.
QStringList additionTablesOf(const QSqlDatabase &db)
{
    QList<SqlDialect::CatalogueTable> tables;
    QString error;
    // A catalogue that cannot be read ends the test program here, so an empty list from this
    // function means that none of the tables exists and is not a hidden read error.
    if (!SqlDialect::ReadCatalogue(db, &tables, &error))
        qFatal("catalogue: %s", qPrintable(error));
    QStringList names;
    // Names are matched without regard to case, put in lower case and sorted, because engines may
    // report them in another case or order. The result can then be compared directly with
    // AllAdditionTables.
    for (const auto &t : tables)
        if (SchemaAdditions::TableNames().contains(t.name, Qt::CaseInsensitive))
            names << t.name.toLower();
    names.sort();
    return names;
}

// Gives 0 for a database that has no additions yet. A failed read ends the program, so a test
// cannot take an error for a version.
int versionOf(const QSqlDatabase &db)
{
    int version = -1;
    QString error;
    if (!SchemaAdditions::ReadVersion(db, &version, &error))
        qFatal("version: %s", qPrintable(error));
    return version;
}

// Has to stay in lower case and in alphabetical order, because it is compared element by element
// with the sorted list from additionTablesOf. A table added by a later addition must be entered at
// its place here.
const QStringList AllAdditionTables = {
    QStringLiteral("attempt_actions"),    QStringLiteral("attempt_choices"),      QStringLiteral("attempt_draws"),
    QStringLiteral("attempt_entries"),
    QStringLiteral("attempt_kept"),       QStringLiteral("attempt_runs"),         QStringLiteral("attempt_signing_keys"),
    QStringLiteral("schema_additions"),   QStringLiteral("student_extra_time"),   QStringLiteral("test_group_options")};
const int Latest = SchemaAdditions::LatestVersion;

// The lines logged in the additions' category while the object lives.
class AdditionsLog
{
public:
    // A Qt message handler is a plain function pointer, so the lambda cannot capture the object
    // and reaches its list through static members. Two of these objects must therefore not live at
    // the same time: the second would take over the list of the first.
    AdditionsLog()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            // Lines of the category are kept without their message type and are not printed.
            // Everything else goes on to the handler that was installed before, so the test
            // framework still sees its own messages. The null test covers a message that arrives
            // before s_previous is stored below.
            if (s_lines && QByteArray(context.category) == "quorinth.additions")
                s_lines->append(text);
            else if (s_previous)
                s_previous(type, context, text);
        });
        s_previous = m_previous;
    }
    ~AdditionsLog()
    {
        // The old handler goes back first and the pointer is cleared after it, so the lambda is
        // out of use before the list it writes to is destroyed.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList &lines() const { return m_lines; }

private:
    // Points into the living object and owns nothing; null while no log is being kept.
    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// The tests work on fresh temporary databases that start as plain 2.5 databases at additions
// version 0, so none depends on what another left behind. They bring a database to some state with
// SchemaAdditions::Apply or with plain SQL, then look at it from outside: through the version
// check, the catalogue, quorinthctl or the administrator program.
class SchemaAdditionsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // What has been said once is remembered for the whole process. Qt Test calls init before
        // each test function and each data row, so clearing it here lets the tests that count log
        // lines start from nothing, in whatever order they run.
        SchemaAdditions::ResetSaidOnceForTests();
    }

    void addedOnceThenNothingChanges()
    {
        TempDatabase t;
        QCOMPARE(versionOf(t.db()), 0);
        QCOMPARE(additionTablesOf(t.db()), QStringList());
        QCOMPARE(Schema::VersionOf(t.db()), QStringLiteral("2.5"));

        // Both start at -1, which is no version, so the comparisons with 0 and Latest show that
        // Apply really filled them in.
        int before = -1, after = -1;
        QString error;
        QVERIFY2(SchemaAdditions::Apply(t.db(), &before, &after, &error), qPrintable(error));
        QCOMPARE(before, 0);
        QCOMPARE(after, Latest);
        QCOMPARE(versionOf(t.db()), Latest);
        QCOMPARE(additionTablesOf(t.db()), AllAdditionTables);
        QVERIFY(SchemaAdditions::Available(t.db(), &error));
        // The 2.5 tables are untouched and still the whole 2.5 listing.
        QCOMPARE(Schema::ListingOf(t.db()), Schema::CurrentListing());
        QCOMPARE(Schema::VersionOf(t.db()), QStringLiteral("2.5"));

        // The listing is taken between the two calls. The second Apply has to find Latest,
        // succeed, and leave both the listing and the single version row as they were; a row added
        // at every call would make the count 2.
        QString listing = SchemaAdditions::ListingOf(t.db(), &error);
        QVERIFY2(SchemaAdditions::Apply(t.db(), &before, &after, &error), qPrintable(error));
        QCOMPARE(before, Latest);
        QCOMPARE(after, Latest);
        QCOMPARE(t.count(QStringLiteral("schema_additions")), 1);
        QCOMPARE(SchemaAdditions::ListingOf(t.db(), &error), listing);
    }

    void columnsKeepTheirDefaultsAndKeys()
    {
        TempDatabase t;
        int before = 0, after = 0;
        QString error;
        QVERIFY2(SchemaAdditions::Apply(t.db(), &before, &after, &error), qPrintable(error));
        ContentBuilder &b = t.builder();
        // The counters are left out of the INSERT, so the values read below come from the column
        // defaults.
        b.exec(QStringLiteral("INSERT INTO attempt_runs (run_result_id, run_station, run_token, run_started_at, run_beat_at) "
                              "VALUES (7, 'PC-1', 'k', 4102444800, 4102444860)"));
        QCOMPARE(t.scalar(QStringLiteral("SELECT run_beat_at FROM attempt_runs WHERE run_result_id = 7")).toLongLong(),
                 4102444860LL); // past 2^31: seconds after 2038
        QCOMPARE(t.scalar(QStringLiteral("SELECT run_used_seconds + run_resumes + run_given_back_seconds + run_closed "
                                         "FROM attempt_runs")).toInt(),
                 0);
        b.exec(QStringLiteral("INSERT INTO attempt_draws (draw_result_id, draw_position, draw_test_id) VALUES (7, 0, 3)"));
        // This column has no default and stays NULL when it is not given, unlike the three
        // counters checked next.
        QVERIFY(t.scalar(QStringLiteral("SELECT draw_answer_ids FROM attempt_draws")).isNull());
        QCOMPARE(t.scalar(QStringLiteral("SELECT draw_answered + draw_correct + draw_points FROM attempt_draws")).toInt(), 0);

        // The keys and NOT NULL refuse what they should, on either engine.
        const auto refused = [&](const QString &sql) {
            QSqlQuery q(t.db());
            return !q.exec(sql);
        };
        // Result 7 already has a draw at position 0. Another draw_test_id does not help, so the
        // key does not include that column.
        QVERIFY(refused(QStringLiteral("INSERT INTO attempt_draws (draw_result_id, draw_position, draw_test_id) VALUES (7, 0, 4)")));
        QVERIFY(refused(QStringLiteral("INSERT INTO attempt_runs (run_result_id, run_station, run_token, run_started_at, "
                                       "run_beat_at) VALUES (7, 'PC-2', 'k', 1, 1)")));
        // Result 8 has no run yet, so it is the missing run_station that is refused and not a
        // repeated key.
        QVERIFY(refused(QStringLiteral("INSERT INTO attempt_runs (run_result_id, run_token, run_started_at, run_beat_at) "
                                       "VALUES (8, 'k', 1, 1)")));
        QVERIFY(refused(QStringLiteral("INSERT INTO test_group_options (option_test_group_id, option_give_back_lost_time) "
                                       "VALUES (1, NULL)")));
    }

    void twoFivePathsAcceptADatabaseWithAdditions()
    {
        TempDatabase t;
        int before = 0, after = 0;
        QString error;
        QVERIFY2(SchemaAdditions::Apply(t.db(), &before, &after, &error), qPrintable(error));
        // How the station and every tool open the database.
        QVERIFY2(Database::Open(QStringLiteral("second"), t.filePath(), &error), qPrintable(error));
        QCOMPARE(Schema::VersionOf(QSqlDatabase::database(QStringLiteral("second"))), QStringLiteral("2.5"));
        Database::Close(QStringLiteral("second"));
        // The administrator program's login check.
        QVERIFY2(AdminDatabase::OpenDatabase(t.folder(), &error), qPrintable(error));
        QCOMPARE(AdminDatabase::SchemaVersion(), QStringLiteral("2.5"));
        AdminDatabase::CloseDatabase();
        // The whole output is compared, so the version command must not mention the additions at
        // all.
        const Run version = ctl({QStringLiteral("version"), t.folder()});
        QCOMPARE(version.out, QStringLiteral("2.5\n"));
    }

    void anyOtherTableStillMakesItUnknown()
    {
        TempDatabase t;
        int before = 0, after = 0;
        QString error;
        QVERIFY2(SchemaAdditions::Apply(t.db(), &before, &after, &error), qPrintable(error));
        // The name begins like those of the additions' tables, but a prefix is not enough: a table
        // that is not one of them makes the version Unknown.
        t.builder().exec(QStringLiteral("CREATE TABLE attempt_notes (note_id INTEGER)"));
        QCOMPARE(Schema::VersionOf(t.db()), QStringLiteral("Unknown"));
        QVERIFY(Schema::ListingOf(t.db()).contains(QStringLiteral("attempt_notes(")));
    }

    // An addition that fails half-way leaves the version it found and none of its tables.
    void aFailedAdditionLeavesNothingOfIt_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("a table in the way") << false;
        QTest::newRow("the disk full") << true;
    }
    void aFailedAdditionLeavesNothingOfIt()
    {
        QFETCH(bool, fullDisk);
        TempDatabase t;
        QString error;
        int before = -1, after = -1;
        if (!fullDisk) {
            // The last of the addition's tables exists already, in another shape.
            t.builder().exec(QStringLiteral("CREATE TABLE test_group_options (something INTEGER)"));
            QVERIFY(!SchemaAdditions::Apply(t.db(), &before, &after, &error));
        } else {
#ifndef QUORINTH_HAS_FILE_SIZE_LIMIT
            QSKIP("no file size limit on this system");
#else
            QUORINTH_FILE_ENGINE_ONLY("the file cannot grow");
            // The limit is the present size of the file, so there is no room for the pages that
            // new tables need. The object ends with this block, before the checks below read the
            // database again.
            const FileSizeLimit room(QFileInfo(t.filePath()).size());
            QVERIFY(room.isSet());
            QVERIFY(!SchemaAdditions::Apply(t.db(), &before, &after, &error));
#endif
        }
        QVERIFY(!error.isEmpty());
        // Both are reported on failure too: the version found and, since nothing was added, the
        // same version afterwards.
        QCOMPARE(before, 0);
        QCOMPARE(after, 0);
        QCOMPARE(versionOf(t.db()), 0);
        const QStringList left = additionTablesOf(t.db());
        // The table in the way bears the name of one of the additions' tables, so additionTablesOf
        // finds it. It is the one the test made itself; the tables created before the failure must
        // be gone again.
        QCOMPARE(left, fullDisk ? QStringList() : QStringList{QStringLiteral("test_group_options")});
        QVERIFY(!SchemaAdditions::Available(t.db(), &error));
    }

    // A database of the first additions gets the later ones and keeps its rows.
    void anEarlierVersionIsCompletedInOrder()
    {
        TempDatabase t;
        // Version 1 is built by hand from the statements of the first addition alone. They create
        // schema_additions and test_group_options, which is why the rows can be inserted next.
        for (const QString &sql : SchemaAdditions::CreateStatements(SchemaAdditions::All().first(), SqlDialect::EngineOf(t.db())))
            t.builder().exec(sql);
        t.builder().exec(QStringLiteral("INSERT INTO schema_additions (additions_version) VALUES (1)"));
        t.builder().exec(QStringLiteral("INSERT INTO test_group_options (option_test_group_id, option_give_back_lost_time) "
                                        "VALUES (4, 1)"));
        QString error;
        // Part of the additions is not enough to be available, and the message names the version
        // that was found.
        QVERIFY(!SchemaAdditions::Available(t.db(), &error));
        QVERIFY2(error.contains(QStringLiteral("version 1")), qPrintable(error));
        int before = 0, after = 0;
        QVERIFY2(SchemaAdditions::Apply(t.db(), &before, &after, &error), qPrintable(error));
        QCOMPARE(before, 1);
        QCOMPARE(after, Latest);
        QCOMPARE(additionTablesOf(t.db()), AllAdditionTables);
        // The row for group 4 was stored before Apply, so finding it shows that the existing table
        // was kept and not made anew. The version is likewise changed in its row and not added as
        // a second one.
        QCOMPARE(t.count(QStringLiteral("test_group_options"), QStringLiteral("option_test_group_id=4")), 1);
        QCOMPARE(t.count(QStringLiteral("schema_additions")), 1);
    }

    void aNewerReleasesVersionIsLeftAlone()
    {
        TempDatabase t;
        int before = 0, after = 0;
        QString error;
        QVERIFY2(SchemaAdditions::Apply(t.db(), &before, &after, &error), qPrintable(error));
        // The number has to stay above LatestVersion, or this no longer tests a newer version.
        // Apply then succeeds without lowering it, and the additions still count as available.
        t.builder().exec(QStringLiteral("UPDATE schema_additions SET additions_version = 5"));
        QVERIFY2(SchemaAdditions::Apply(t.db(), &before, &after, &error), qPrintable(error));
        QCOMPARE(before, 5);
        QCOMPARE(after, 5);
        QCOMPARE(versionOf(t.db()), 5);
        QVERIFY(SchemaAdditions::Available(t.db(), &error));
    }

    void ctlSchemaListsTheAdditionsAfterThe25Tables()
    {
        TempDatabase t;
        const Run without = ctl({QStringLiteral("schema"), t.folder()});
        QCOMPARE(without.exitCode, 0);
        // Without additions the section is still printed, with version 0 and the word none, so the
        // output has the same two parts in either state.
        QCOMPARE(without.out, Schema::CurrentListing() +
                                  QStringLiteral("\n\nAdditions beside the 2.5 tables, version 0: none\n"));
        int before = 0, after = 0;
        QString error;
        QVERIFY2(SchemaAdditions::Apply(t.db(), &before, &after, &error), qPrintable(error));
        const Run with = ctl({QStringLiteral("schema"), t.folder()});
        QCOMPARE(with.exitCode, 0);
        const QString head = Schema::CurrentListing() + QStringLiteral("\n\nAdditions beside the 2.5 tables, version %1:\n").arg(Latest);
        QVERIFY2(with.out.startsWith(head), qPrintable(with.out));
        // The rest after the heading is checked line by line at a few places only, so a new column
        // or table need not change this test, unless its name sorts before attempt_actions.
        const QStringList added = with.out.mid(head.size()).split(QLatin1Char('\n'));
        QCOMPARE(added.first(), QStringLiteral("attempt_actions("));
        QVERIFY(added.contains(QStringLiteral("attempt_draws(")));
        QVERIFY(added.contains(QStringLiteral("  draw_answer_ids undefined,")));
        QVERIFY(added.contains(QStringLiteral("  run_beat_at BIGINT,")));
        QVERIFY(added.contains(QStringLiteral("schema_additions(")));
        QVERIFY(added.contains(QStringLiteral("  option_give_back_lost_time INTEGER)")));
    }

    void ctlInitMakesANewFileWithThem()
    {
        QUORINTH_FILE_ENGINE_ONLY("a new file");
        QTemporaryDir dir;
        const Run init = ctl({QStringLiteral("init"), dir.path()});
        QCOMPARE(init.exitCode, 0);
        QVERIFY2(init.out.contains(QStringLiteral("  additions version %1 (added)\n").arg(Latest)), qPrintable(init.out));
        QString error;
        // The file is found through Locate, as init was given just the folder.
        QVERIFY2(Database::Open(QStringLiteral("made"), Database::Locate(dir.path()), &error), qPrintable(error));
        QCOMPARE(versionOf(QSqlDatabase::database(QStringLiteral("made"))), Latest);
        QCOMPARE(Schema::VersionOf(QSqlDatabase::database(QStringLiteral("made"))), QStringLiteral("2.5"));
        Database::Close(QStringLiteral("made"));
    }

    void theAdministratorProgramAddsThemToAFile()
    {
        QUORINTH_FILE_ENGINE_ONLY("on a server the owner adds them");
        TempDatabase t;
        // The log must exist before the database is opened, because the line is written during
        // OpenDatabase.
        AdditionsLog log;
        QString error;
        QVERIFY2(AdminDatabase::OpenDatabase(t.folder(), &error), qPrintable(error));
        QCOMPARE(versionOf(t.db()), Latest);
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().endsWith(QStringLiteral("(version 0 -> %1)").arg(Latest)), qPrintable(log.lines().first()));
        AdminDatabase::CloseDatabase();
        // Opened again: nothing to add, nothing said.
        QVERIFY2(AdminDatabase::OpenDatabase(t.folder(), &error), qPrintable(error));
        AdminDatabase::CloseDatabase();
        // The log has been kept since before the first opening, so a count that is still 1 means
        // the second opening added no line.
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(Schema::VersionOf(t.db()), QStringLiteral("2.5"));
    }

    void theAdministratorProgramLeavesAServerToItsOwner()
    {
        if (!TestServer::Enabled())
            QSKIP("needs QUORINTH_TEST_SERVER");
        TempDatabase t;
        AdditionsLog log;
        QString error;
        QVERIFY2(AdminDatabase::OpenDatabase(t.folder(), &error), qPrintable(error));
        AdminDatabase::CloseDatabase();
        QCOMPARE(versionOf(t.db()), 0);
        QCOMPARE(additionTablesOf(t.db()), QStringList());
        // Nothing is created on the server. The one line logged names the command with which its
        // owner can add the tables.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().contains(QStringLiteral("quorinthctl init URL")), qPrintable(log.lines().first()));
    }

    // Missing additions switch features off and say why once per process, not on every use.
    void missingAdditionsAreExplainedOnce()
    {
        TempDatabase t;
        AdditionsLog log;
        QString why;
        QVERIFY(!SchemaAdditions::Available(t.db(), &why));
        QVERIFY2(why.contains(QStringLiteral("version 0")), qPrintable(why));
        QVERIFY(!SchemaAdditions::AvailableOrSayWhy(t.db()));
        QVERIFY(!SchemaAdditions::AvailableOrSayWhy(t.db()));
        // Starts as true, so the false read below must have been written by the call. The read
        // itself succeeds: missing additions mean the option is off and are not an error.
        bool on = true;
        QVERIFY(TestGroupOptions::ReadGiveBackLostTime(t.db(), 1, &on, &why));
        QVERIFY(!on);
        // Two calls of AvailableOrSayWhy and one read of an option together leave a single line,
        // with the same text that is given in why.
        QCOMPARE(log.lines(), QStringList{why});
    }

    void theTestGroupOptionIsOffUntilStored()
    {
        TempDatabase t;
        int before = 0, after = 0;
        QString error;
        QVERIFY2(SchemaAdditions::Apply(t.db(), &before, &after, &error), qPrintable(error));
        bool on = true;
        QVERIFY2(TestGroupOptions::ReadGiveBackLostTime(t.db(), 3, &on, &error), qPrintable(error));
        QVERIFY(!on);
        // The first write makes the row and the next two change it. The count of 1 after the loop
        // shows that they did not add rows of their own.
        for (const bool value : {true, false, true}) {
            QVERIFY2(Sql::RunWriteUnit(
                         t.db(), [&](Sql::WriteUnit &unit) { return TestGroupOptions::WriteGiveBackLostTime(unit, 3, value); },
                         &error),
                     qPrintable(error));
            QVERIFY2(TestGroupOptions::ReadGiveBackLostTime(t.db(), 3, &on, &error), qPrintable(error));
            QCOMPARE(on, value);
        }
        QCOMPARE(t.count(QStringLiteral("test_group_options")), 1);
        QVERIFY2(Sql::RunWriteUnit(t.db(), [&](Sql::WriteUnit &unit) { return TestGroupOptions::DeleteOptions(unit, 3); },
                                   &error),
                 qPrintable(error));
        QCOMPARE(t.count(QStringLiteral("test_group_options")), 0);
    }
};

QUORINTH_TEST_MAIN(SchemaAdditionsTest)
#include "test_schema_additions.moc"
