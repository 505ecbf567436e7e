/*
 * Checks the 2.5 table layout, and the helpers that find, open and write to a database, against
 * temporary databases. The tests start from a fresh database or an empty folder of their own, so
 * altered tables and rows do not carry over from one to the next. The layout is judged by its text
 * listing: a fresh database has to give the current listing, and a single change has to turn the
 * version into "Unknown". The other tests fix what the engine itself refuses, how letters are
 * compared, and in which text form dates and times are stored and read back.
 */
#include "core/Database.h"
#include "core/Schema.h"
#include "core/SqlDialect.h"
#include "core/SqlDates.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

// Qt Test runs the private slots one by one. A slot whose name ends in _data is no test: it fills
// the rows for the slot of the same name, which then runs once for each row.
class SchemaTest : public QObject
{
    Q_OBJECT

private:
    // Gives only success or failure, because a refused statement is an expected result here and
    // its error text is not needed.
    static bool run(QSqlDatabase db, const QString &sql)
    {
        QSqlQuery q(db);
        return q.exec(sql);
    }

private slots:
    void listingOfFreshDatabaseIsCurrentVersion()
    {
        TempDatabase t;
        QCOMPARE(Schema::ListingOf(t.db()), Schema::CurrentListing());
        QCOMPARE(Schema::VersionOf(t.db()), QStringLiteral("2.5"));
        const QStringList lines = Schema::CurrentListing().split(QLatin1Char('\n'));
        // These lines fix the form of the listing: the table name with an open bracket, then one
        // column a line indented by two spaces, with the closing bracket on the last column's
        // line. Column order is part of it.
        QCOMPARE(lines.mid(0, 6), (QStringList{QStringLiteral("answers("), QStringLiteral("  ID AUTOINC,"),
                                                QStringLiteral("  No_ID INTEGER,"), QStringLiteral("  answer undefined,"),
                                                QStringLiteral("  correct WORD)"), QStringLiteral("results_essay(")}));
        QVERIFY(lines.contains(QStringLiteral("  student_first_name WIDESTRING(50),")));
        QVERIFY(lines.contains(QStringLiteral("  result_date DATETIME,")));
        QCOMPARE(lines.last(), QStringLiteral("  admin_tier1 WIDESTRING(255))"));
        // The comma belongs to the match, so an ID column counts only where further columns follow
        // it in its table.
        QCOMPARE(lines.count(QStringLiteral("  ID AUTOINC,")), 13);
    }

    // One row for each kind of change. The statements of a row run in order on a fresh database,
    // so the kinds cannot hide one another.
    void anyColumnChangeGivesUnknown_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("added column") << QStringList{QStringLiteral("ALTER TABLE students ADD COLUMN extra INTEGER")};
        QTest::newRow("removed column") << QStringList{QStringLiteral("ALTER TABLE tests DROP COLUMN test_hidden")};
        QTest::newRow("renamed column")
            << QStringList{QStringLiteral("ALTER TABLE answers RENAME COLUMN correct TO is_correct")};
        QTest::newRow("extra table") << QStringList{QStringLiteral("CREATE TABLE publish (ID INTEGER)")};
        // Names stay the same and only answer and No_ID change places. SQLite cannot move a column
        // within a table, so the table is built anew, the old one dropped and the new one given
        // its name.
        QTest::newRow("reordered columns")
            << QStringList{QStringLiteral("CREATE TABLE answers2 (ID INTEGER PRIMARY KEY AUTOINCREMENT, answer NTEXT, "
                                          "No_ID INTEGER, correct TINYINT)"),
                           QStringLiteral("DROP TABLE answers"), QStringLiteral("ALTER TABLE answers2 RENAME TO answers")};
        // SQLite has no statement that changes a declared size either, hence the same detour
        // through a second table.
        QTest::newRow("changed size")
            << QStringList{QStringLiteral("CREATE TABLE s2 (ID INTEGER PRIMARY KEY AUTOINCREMENT, group_name NVARCHAR(200), "
                                          "group_desc NTEXT)"),
                           QStringLiteral("DROP TABLE student_groups"), QStringLiteral("ALTER TABLE s2 RENAME TO student_groups")};
        QTest::newRow("dropped table") << QStringList{QStringLiteral("DROP TABLE results_essay")};
    }

    void anyColumnChangeGivesUnknown()
    {
        QFETCH(QStringList, statements);
        TempDatabase t;
        for (const QString &sql : statements) {
            QSqlQuery q(t.db());
            // A statement that fails stops the test here, so the version is judged only after the
            // change has really been made.
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
        QCOMPARE(Schema::VersionOf(t.db()), QStringLiteral("Unknown"));
    }

    // Each row holds one complete INSERT and whether the engine has to take it. The pairs sit on
    // both sides of a limit: 50 and 51 characters, 255 and 256, 0 and -1.
    void engineRefusesOversizedTextsAndWordsOutOfRange_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("accepted");
        const QString student = QStringLiteral("INSERT INTO students (No_ID, student_first_name) VALUES (1, '%1')");
        QTest::newRow("50 characters") << student.arg(QString(50, QLatin1Char('x'))) << true;
        QTest::newRow("51 characters") << student.arg(QString(51, QLatin1Char('x'))) << false;
        // U+0416 takes two bytes in UTF-8, so this name is 100 bytes long. That it is accepted
        // shows the limit counts characters, not bytes.
        QTest::newRow("50 non-ASCII characters") << student.arg(QString(50, QChar(0x0416))) << true;
        const QString word = QStringLiteral("INSERT INTO answers (No_ID, correct) VALUES (1, %1)");
        QTest::newRow("word 0") << word.arg(0) << true;
        QTest::newRow("word 255") << word.arg(255) << true;
        QTest::newRow("word 256") << word.arg(256) << false;
        QTest::newRow("word -1") << word.arg(-1) << false;
        QTest::newRow("word text") << word.arg(QStringLiteral("'yes'")) << false;
        // 2147483648 is 2^31, one more than a signed 32-bit integer holds. SQLite's own integers
        // have 64 bits, so there the refusal has to come from a rule in the schema.
        QTest::newRow("integer too large")
            << QStringLiteral("INSERT INTO tests (No_ID, test_point) VALUES (1, 2147483648)") << false;
    }

    void engineRefusesOversizedTextsAndWordsOutOfRange()
    {
        QFETCH(QString, sql);
        QFETCH(bool, accepted);
        TempDatabase t;
        // The sum over the three tables lets one check serve all rows, whichever table the
        // statement names. Taking it before as well keeps rows of the initial content out of the
        // result.
        const int before = t.count(QStringLiteral("students")) + t.count(QStringLiteral("answers")) + t.count(QStringLiteral("tests"));
        QCOMPARE(run(t.db(), sql), accepted);
        const int after = t.count(QStringLiteral("students")) + t.count(QStringLiteral("answers")) + t.count(QStringLiteral("tests"));
        QCOMPARE(after - before, accepted ? 1 : 0);
    }

    // The limit has to hold for bound values too, not just for text written into the statement.
    void boundFiftyOneCharacterFirstNameFailsAndStoresNothing()
    {
        TempDatabase t;
        QSqlQuery q(t.db());
        q.prepare(QStringLiteral("INSERT INTO students (No_ID, student_first_name, student_last_name) VALUES (?, ?, ?)"));
        q.addBindValue(1);
        q.addBindValue(QString(51, QLatin1Char('a')));
        q.addBindValue(QStringLiteral("Short"));
        QVERIFY(!q.exec());
        QVERIFY(!q.lastError().text().isEmpty());
        QCOMPARE(t.count(QStringLiteral("students")), 0);
    }

    // A column that prefers numbers would turn 007 into 7 and lose the zeros.
    void textLooksLikeNumberStaysText()
    {
        TempDatabase t;
        QSqlQuery q(t.db());
        q.prepare(QStringLiteral("INSERT INTO students (No_ID, student_ID) VALUES (1, ?)"));
        q.addBindValue(QStringLiteral("007"));
        QVERIFY(q.exec());
        QCOMPARE(t.scalar(QStringLiteral("SELECT student_ID FROM students")).toString(), QStringLiteral("007"));
    }

    void fileNameMatchesWithoutRegardToCase()
    {
        TempDatabase t;
        const QString found = Database::Locate(t.folder(), QStringLiteral("quorinth.mdb"));
        // The path comes back as the file is spelled on disk, not as the caller spelled it.
        QCOMPARE(found, t.filePath());
        // A folder that already ends in a slash must give the same path, without a doubled slash.
        QCOMPARE(Database::Locate(t.folder() + QStringLiteral("/"), QStringLiteral("QUORINTH.MDB")), t.filePath());
        QString error;
        QVERIFY(Database::Open(QStringLiteral("second"), found, &error));
        Database::Close(QStringLiteral("second"));
    }

    void openingNeverCreatesOrAcceptsJunk()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("Quorinth.mdb"));
        QString error;
        QVERIFY(!Database::Open(QStringLiteral("x"), missing, &error));
        QVERIFY(!error.isEmpty());
        // SQLite creates a missing file by default when it opens one, so the failed call must not
        // leave an empty database behind.
        QVERIFY(!QFile::exists(missing));

        QFile junk(missing);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // SQLite does not look at a file's content until the first access, so Open has to read
        // from it to notice that this is no database.
        junk.write(QByteArray(4096, 'j'));
        junk.close();
        // Cleared so that the check below cannot pass on the text left by the first failure.
        error.clear();
        QVERIFY(!Database::Open(QStringLiteral("x"), missing, &error));
        QVERIFY(!error.isEmpty());
    }

    // SQLite's built-in lower() and NOCASE fold ASCII letters only, so Ä and Ж need the folding
    // tested here.
    void foldCaseComparesNonAsciiLetters()
    {
        TempDatabase t;
        t.builder().exec(QStringLiteral("INSERT INTO users_admin (user_login_name) VALUES (?)"), {QStringLiteral("ÄrzteЖУК")});
        const QString sql = QStringLiteral("SELECT count(*) FROM users_admin WHERE %1 = %2")
                                .arg(SqlDialect::FoldCase(QStringLiteral("user_login_name")), SqlDialect::FoldCase(QStringLiteral("?")));
        QCOMPARE(t.scalar(sql, {QStringLiteral("äRZTEжук")}).toInt(), 1);
        // Folding removes the difference of case and nothing else: A and Ä stay different letters.
        QCOMPARE(t.scalar(sql, {QStringLiteral("Arzteжук")}).toInt(), 0);
        QCOMPARE(Database::FoldCase(QStringLiteral("ΣΟΦΙΑ Ünal")), Database::FoldCase(QStringLiteral("σοφια üNAL")));
    }

    void dateConventionRoundTrips()
    {
        TempDatabase t;
        const QDate d(2026, 12, 13);
        const QTime tm(9, 5, 30, 250);
        const QDateTime dt(d, tm);
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds. They are stored as a time of day and
        // have to come back as 3725.
        t.builder().exec(QStringLiteral("INSERT INTO results_students (result_date, result_start_time, result_finish_time) VALUES (?, ?, ?)"),
                         {SqlDates::DateValue(d), SqlDates::TimeValue(tm), SqlDates::SecondsAsTimeValue(3725)});
        t.builder().exec(QStringLiteral("INSERT INTO test_groups (test_group_act_date_from) VALUES (?)"), {SqlDates::DateTimeValue(dt)});
        QCOMPARE(t.scalar(QStringLiteral("SELECT result_date FROM results_students")).toString(), QStringLiteral("2026-12-13"));
        QCOMPARE(t.scalar(QStringLiteral("SELECT result_start_time FROM results_students")).toString(), QStringLiteral("09:05:30.250"));
        QCOMPARE(SqlDates::ReadDate(t.scalar(QStringLiteral("SELECT result_date FROM results_students"))), d);
        QCOMPARE(SqlDates::ReadTime(t.scalar(QStringLiteral("SELECT result_start_time FROM results_students"))), tm);
        QCOMPARE(SqlDates::ReadSecondsOfDay(t.scalar(QStringLiteral("SELECT result_finish_time FROM results_students"))), 3725);
        QCOMPARE(SqlDates::ReadDateTime(t.scalar(QStringLiteral("SELECT test_group_act_date_from FROM test_groups"))), dt);
        // The engine's own functions read the stored form.
        QCOMPARE(t.scalar(QStringLiteral("SELECT date(test_group_act_date_from) FROM test_groups")).toString(), QStringLiteral("2026-12-13"));
        // The T between date and time is accepted as well as the blank.
        QCOMPARE(SqlDates::ReadDateTime(QStringLiteral("2026-12-13T09:05:30")), QDateTime(d, QTime(9, 5, 30)));
        QVERIFY(!SqlDates::ReadDateTime(QStringLiteral("garbage")).isValid());
        QVERIFY(!SqlDates::ReadDateTime(QStringLiteral("2026-12-13 25:00:00")).isValid());
        QVERIFY(!SqlDates::ReadDate(QStringLiteral("2026-02-30")).isValid());
        QVERIFY(!SqlDates::ReadDate(QStringLiteral("2026-1x-01")).isValid());
        QCOMPARE(SqlDates::ReadTime(QStringLiteral("09:05")), QTime(9, 5));
        QCOMPARE(SqlDates::ReadTime(QStringLiteral("23:59:59.999")), QTime(23, 59, 59, 999));
        QVERIFY(!SqlDates::ReadTime(QStringLiteral("09:61:00")).isValid());
        // A stored time that falls into a daylight-saving gap where the program runs is still
        // the time stored (times of attempts are wall-clock values, not instants).
        const QByteArray zone = qgetenv("TZ");
        // On this date clocks in Berlin jump from 02:00 to 03:00, so 02:30 does not exist there.
        // The C library keeps the zone it has read, hence tzset after each change of TZ.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        const QDateTime inGap = SqlDates::ReadDateTime(QStringLiteral("2026-03-29 02:30:00"));
        // A variable that was not set is removed again, since an empty TZ is a setting of its own.
        // The old zone is put back before the comparisons because a failing one leaves the
        // function at once, and later tests would run in the wrong zone.
        zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
        tzset();
        QCOMPARE(inGap.date(), QDate(2026, 3, 29));
        QCOMPARE(inGap.time(), QTime(2, 30));
        QVERIFY(!SqlDates::ReadDate(QVariant()).isValid());
        // NULL reads as 0 seconds, the same as midnight, so the number alone does not tell the two
        // apart.
        QCOMPARE(SqlDates::ReadSecondsOfDay(QVariant()), 0);
    }

    void standardSqliteToolReadsTheFile()
    {
        const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        QUORINTH_REQUIRE_INPUT(!sqlite3.isEmpty(), "the sqlite3 command-line tool",
                               "Debian package sqlite3; scripts/install-deps.sh installs it");
        TempDatabase t;
        QProcess p;
        // The tool reads the file while the test's own connection is still there. The first
        // statement prints the one administrator's login name, the second prints ok for an
        // undamaged file.
        p.start(sqlite3, {t.filePath(), QStringLiteral("SELECT user_login_name FROM users_admin; PRAGMA integrity_check;")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("admin"), QStringLiteral("ok")}));
    }
};

QUORINTH_TEST_MAIN(SchemaTest)
#include "test_schema.moc"
