// `quorinthctl init URL` on a PostgreSQL server: the two roles and the row policies, proved by
// logging in as members of each role. The station role reads the exam content and runs the
// station's own attempt code, also after reconnecting, and resumes an attempt whose station
// was lost (then that station can no longer write to it), but changes nothing else; the
// administrator role reads and writes every table but cannot change the schema.
//
// Runs only when QUORINTH_TEST_SERVER holds the URL of a database whose user is a superuser
// (it creates databases and roles). Its databases are named after that database, and its
// roles after them, so runs on one server do not meet; all are dropped at the end.
#include "AdminDatabase.h"
#include "AnswerJournal.h"
#include "AnswerOutbox.h"
#include "AttemptController.h"
#include "fixtures/CtlRun.h"
#include "RecordSet.h"
#include "StationQueries.h"
#include "TestingSession.h"
#include "core/ContentBuilder.h"
#include "core/Database.h"
#include "core/DatabaseLocation.h"
#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"
#include "core/SqlDialect.h"
#include "fixtures/TestEnvironment.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Run = CtlRun;

// The outcome of a run is read from its exitCode, out and err, so the tests below see quorinthctl
// as its caller does.
Run ctl(const QStringList &args)
{
    return RunCtl(args);
}

// Connections go by name and are looked up again at each use. A test can therefore close and
// reopen one under the same name, and later tests that use the name get the new connection.
const QString Super = QStringLiteral("roles-super");     // superuser, on the test database
const QString Maintenance = QStringLiteral("roles-maint"); // superuser, on the maintenance database
const QString StationConn = QStringLiteral("roles-station");
const QString OtherStationConn = QStringLiteral("roles-other-station");
const QString AdminConn = QStringLiteral("roles-admin");
const QString StationA = QStringLiteral("roles-station-a"); // two more stations, keys of their own
const QString StationB = QStringLiteral("roles-station-b");
const QString StationMonitored = QStringLiteral("roles-station-monitored");
const QString StationRestarted = QStringLiteral("roles-station-restarted");

// An identifier cannot be a bound parameter, so names are put into the SQL text. The quotes keep
// upper case and odd characters as given, and an inner quote is doubled: a"b becomes "a""b".
QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Runs `sql` on `connection`; fails the test with the engine's text when it fails.
QSqlQuery mustRun(const QString &connection, const QString &sql, const QVariantList &values = {})
{
    // qFatal ends the whole process, not just the running test function, so callers use the
    // returned query without checking it.
    QSqlQuery q(QSqlDatabase::database(connection));
    // Without values the text goes straight to exec. PostgreSQL prepares only data statements such
    // as SELECT or UPDATE, so the CREATE, DROP and similar statements sent through here must take
    // this way.
    bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
    if (!values.isEmpty()) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        // A failed prepare skips exec, so lastError() still holds the text of the prepare.
        ok = ok && q.exec();
    }
    if (!ok)
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

// Gives the first column of the first row, or an invalid QVariant when there is no row. That reads
// as 0 or as an empty string, so a test that needs to tell a missing row from a zero has to count
// rows instead.
QVariant scalar(const QString &connection, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = mustRun(connection, sql, values);
    return q.next() ? q.value(0) : QVariant();
}

// Runs `sql` as a station: -1 when refused (insufficient privilege or row policy), else the
// rows it changed.
int stationWrite(const QString &connection, const QString &sql, const QVariantList &values = {})
{
    // Three outcomes must stay apart. A row the policies hide from the station does not match the
    // WHERE clause, so the statement succeeds with 0 rows. A right or a new row that is refused
    // gives -1. Any other error gives -2, which no test expects, so a mistyped statement cannot
    // pass for a refusal.
    QSqlQuery q(QSqlDatabase::database(connection));
    bool ok = q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    ok = ok && q.exec();
    if (ok)
        return q.numRowsAffected();
    // 42501 is PostgreSQL's code for insufficient privilege, and it is also raised when a new row
    // breaks a policy's check. Other errors are printed, since the caller sees no more than -2.
    if (q.lastError().nativeErrorCode() != QLatin1String("42501"))
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.lastError().nativeErrorCode() == QLatin1String("42501") ? -1 : -2;
}

// What a student gives on the test shown: the right rows.
QStringList rightAnswer(const AttemptController &c)
{
    // One entry for each option, in the order the session holds them: with "4" right and "5" wrong
    // the list is 1, 0 or 0, 1, depending on answerOrder.
    QStringList rows;
    for (const AnswerEntry &a : c.session().answerOrder)
        rows << QString::number(a.correct == 1 ? 1 : 0);
    return rows;
}

// Takes one test through show, check and record. It returns false both when no test is shown,
// which includes a draw that is used up, and when the record fails, so a test that expects false
// must know that a test was left.
bool answerNext(AttemptController &c, QString *error)
{
    if (c.ShowNext(error) != AttemptController::Next::Shown)
        return false;
    // An essay has no rows to mark and gets an empty list. The text is passed for both kinds of
    // test, so the helper does not depend on which of them the draw brings first.
    return c.Record(c.CheckAnswer(QuestionTypes::IsEssay(c.session().currentType) ? QStringList() : rightAnswer(c)),
                    QStringLiteral("{\\rtf1 Because.}"), error);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and they share one database, its
// attempts and the open connections. Some slots leave rows that later ones meet or clear, and the
// last one drops tables, so a new test belongs before onlyTheOwnerAddsTheAdditions and should
// remove what it adds to shared tables.
class ServerRolesTest : public QObject
{
    Q_OBJECT

    DatabaseLocation m_server;  // the maintenance database
    QString m_database;         // the test database, made empty and given to init
    QStringList m_databases;    // every database made here, dropped at the end
    QStringList m_roles;        // every role that may have been made here, dropped at the end
    // IDs of the content initTestCase builds: one bank with a choice test and an essay test,
    // linked to one test group, and one student whose group is linked to the same test group.
    int m_bank = 0, m_testGroup = 0, m_studentGroup = 0, m_student = 0, m_choiceTest = 0, m_essayTest = 0;
    int m_otherAttempt = 0;     // an attempt begun by another station (another key)
    int m_otherTracked = 0;     // a tracked attempt (draw and run) of that station
    int m_ownAttempt = 0;       // an attempt of this station, neither drawn nor run yet

    // Works on a copy of m_server, so host, port and whatever else the given URL holds stay the
    // same for each login and database.
    QString urlAs(const QString &user, const QString &database) const
    {
        DatabaseLocation l = m_server;
        l.user = user;
        l.database = database;
        return l.ToString();
    }
    QString url(const QString &database) const { return urlAs(m_server.user, database); }

    QString newDatabase(const QString &suffix)
    {
        // With a maintenance database named exam, process 4711 and the suffix roles, the name is
        // exam_4711_roles. Roles belong to the whole server and not to one database, so the names
        // derived from this one need the process number as much as the database does.
        const QString name = QStringLiteral("%1_%2_%3").arg(m_server.database).arg(QCoreApplication::applicationPid()).arg(suffix);
        // Noted before init has run: should init fail halfway, the cleanup still knows the names
        // it may have used. A name that was never made does no harm there, because the drop says
        // IF EXISTS.
        for (const char *role : {"_admin", "_station"})
            m_roles << name + QLatin1String(role);
        // A database can be left from an earlier process with the same number, or from the row
        // before in a data-driven test that uses the same suffix. FORCE ends sessions still open
        // on it, which would otherwise block the drop. Both statements run on the maintenance
        // connection, as a database cannot be dropped from within itself.
        mustRun(Maintenance, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(name)));
        mustRun(Maintenance, QStringLiteral("CREATE DATABASE %1").arg(quoted(name)));
        m_databases << name;
        return name;
    }

    bool roleExists(const QString &role)
    {
        // Roles are shared by the server's databases, so the maintenance connection sees those
        // that init makes while connected to another one.
        return scalar(Maintenance, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"), {role}).toInt() == 1;
    }

    // A login that is a member of `role`, as a site makes one; the password is the one the
    // tests' own login uses (PGPASSWORD), so the connection finds it where the programs do.
    QString addLogin(const QString &role)
    {
        // The login gets its rights from the membership alone, so what it can do is what init
        // granted to the role. A second call for the same role would drop the login and make it
        // again; later connections therefore use the name directly.
        const QString login = role + QStringLiteral("_login");
        // Put in front, so the cleanup drops a login before the role it is a member of.
        m_roles.prepend(login);
        const QString password = qEnvironmentVariable("PGPASSWORD");
        mustRun(Maintenance, QStringLiteral("DROP ROLE IF EXISTS %1").arg(quoted(login)));
        // CREATE ROLE takes no bound values, so the password stands in the text with its single
        // quotes doubled: o'k becomes 'o''k'. An empty PGPASSWORD leaves the clause out. The three
        // values are filled in by one arg call, so a %1 inside the password is not replaced again.
        mustRun(Maintenance, QStringLiteral("CREATE ROLE %1 LOGIN%2 IN ROLE %3")
                                 .arg(quoted(login),
                                      password.isEmpty() ? QString()
                                                         : QStringLiteral(" PASSWORD '%1'").arg(QString(password).replace(
                                                               QLatin1Char('\''), QStringLiteral("''"))),
                                      quoted(role)));
        return login;
    }

    // The grants and policies init leaves, as text, to compare two runs.
    QString rightsListing()
    {
        QStringList lines;
        // The connected user's own grants are left out, leaving those made to others. coalesce is
        // needed because a policy without one of its two conditions has null there, and null would
        // wipe out the whole line. Internal triggers, such as those behind foreign keys, are
        // skipped. ORDER BY 1 sorts the whole union, so two runs compare as text.
        QSqlQuery q = mustRun(Super, QStringLiteral(
            "SELECT 'table ' || table_name || ' ' || grantee || ' ' || privilege_type FROM information_schema.role_table_grants "
            "WHERE table_schema = 'public' AND grantee <> current_user "
            "UNION ALL SELECT 'column ' || table_name || '.' || column_name || ' ' || grantee || ' ' || privilege_type "
            "FROM information_schema.column_privileges WHERE table_schema = 'public' AND grantee <> current_user "
            "UNION ALL SELECT 'policy ' || tablename || ' ' || policyname || ' ' || roles::text || ' ' || cmd || ' ' || "
            "coalesce(qual, '') || ' ' || coalesce(with_check, '') FROM pg_policies "
            "UNION ALL SELECT 'trigger ' || tgname FROM pg_trigger WHERE NOT tgisinternal "
            "UNION ALL SELECT 'rls ' || relname FROM pg_class WHERE relrowsecurity ORDER BY 1"));
        while (q.next())
            lines << q.value(0).toString();
        return lines.join(QLatin1Char('\n'));
    }

    // Every row of every table, hashed: what a refused statement must leave as it was.
    QString contentFingerprint()
    {
        // Read as the superuser, since row policies would hide rows from a station and the private
        // schema is closed to both roles.
        QStringList parts;
        // string_agg runs in order of id, so the hash depends on the content and not on where the
        // rows lie on disk. An empty table gives null, which coalesce turns into an empty text so
        // that it still takes its place in the list.
        for (const char *table : {"answers", "results_essay", "results_students", "results_tests", "student_groups",
                                  "students", "system_settings", "test_banks", "test_group_students", "test_group_tests",
                                  "test_groups", "tests", "users_admin"})
            parts << scalar(Super, QStringLiteral("SELECT coalesce(md5(string_agg(t::text, '|' ORDER BY t.id)), '') FROM %1 t")
                                       .arg(QLatin1String(table)))
                         .toString();
        // The next three tables are ordered by their own key columns instead of an id.
        parts << scalar(Super, QStringLiteral("SELECT coalesce(md5(string_agg(k::text, '|' ORDER BY k.attempt_id)), '') "
                                              "FROM quorinth_private.attempt_keys k"))
                     .toString();
        parts << scalar(Super, QStringLiteral("SELECT coalesce(md5(string_agg(d::text, '|' ORDER BY d.draw_result_id, "
                                              "d.draw_position)), '') FROM attempt_draws d"))
                     .toString();
        parts << scalar(Super, QStringLiteral("SELECT coalesce(md5(string_agg(r::text, '|' ORDER BY r.run_result_id)), '') "
                                              "FROM attempt_runs r"))
                     .toString();
        return parts.join(QLatin1Char(','));
    }

    // Always connects to m_database, whichever name the connection gets, so it can be used only
    // after initTestCase has made that database and the login.
    void openAs(const QString &connection, const QString &login)
    {
        QString error;
        QVERIFY2(Database::Open(connection, urlAs(login, m_database), &error), qPrintable(error));
    }

    // The stations share one login, and so one set of grants. What sets them apart for the row
    // policies is the session key alone. The login must already exist, which initTestCase sees to.
    void openStation(const QString &connection, const QString &key)
    {
        openAs(connection, m_database + QStringLiteral("_station_login"));
        // Another station's process: its own key in each of its transactions.
        SqlDialect::UseSessionKey(QSqlDatabase::database(connection), key);
    }

    // Reads the stored row the way a station would get it, then sets showAllTests in the copy
    // only. The draw then takes both tests of the bank, which the tests that answer two of them
    // count on.
    TestGroupRow groupRow()
    {
        QSqlQuery q = mustRun(Super, QStringLiteral("SELECT * FROM test_groups WHERE id = ?"), {m_testGroup});
        q.next();
        TestGroupRow row = TestGroupRow::FromRecord(q.record());
        row.showAllTests = true;
        return row;
    }

    // The same values as the student row made in initTestCase.
    StudentIdentity student() const
    {
        return {m_student, QStringLiteral("S-1"), QStringLiteral("Doe"), QStringLiteral("Jane"), QStringLiteral("Class 1")};
    }

    // Tells which station holds an attempt. The table is closed to the station and administrator
    // roles, so it is read as the superuser.
    QString keyOf(int attempt)
    {
        return scalar(Super, QStringLiteral("SELECT session_key FROM quorinth_private.attempt_keys WHERE attempt_id = ?"),
                      {attempt}).toString();
    }

    // The session has no attempt yet. CreateAttempt gives it one, or a test sets attemptId by hand
    // to act on an attempt the station does not hold.
    TestingSession stationSession()
    {
        TestingSession s;
        s.setFixedSeed(7);
        s.group.id = m_testGroup;
        s.group.name = QStringLiteral("Term examination");
        s.group.showAllTests = true;
        s.student = {m_student, QStringLiteral("S-1"), QStringLiteral("Doe"), QStringLiteral("Jane"), QStringLiteral("Class 1")};
        return s;
    }

private slots:
    // A skip or failure here keeps the test functions from running, but cleanupTestCase is still
    // called, with whatever had been made by then.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORINTH_TEST_SERVER"))
            QSKIP("QUORINTH_TEST_SERVER is not set: no database server to test the roles on");
        QString error;
        // A location that parses but names no server is turned down too, since the roles and row
        // policies exist only on PostgreSQL.
        const auto server = DatabaseLocation::Parse(qEnvironmentVariable("QUORINTH_TEST_SERVER"), &error);
        QVERIFY2(server && server->isServer(), qPrintable(error));
        m_server = *server;
        QVERIFY2(Database::Open(Maintenance, m_server.ToString(), &error), qPrintable(error));

        m_database = newDatabase(QStringLiteral("roles"));
        // init is given a database that exists but is empty. It has to make the schema, the roles
        // and the grants in this one run, and the rest of the class builds on the result.
        const Run init = ctl({QStringLiteral("init"), url(m_database)});
        QCOMPARE(init.exitCode, 0);
        QVERIFY2(init.out.startsWith(QStringLiteral("Created %1\n").arg(url(m_database))), qPrintable(init.out));
        QVERIFY(init.out.contains(QStringLiteral("\"%1_station\" for the testing station (created, without login)").arg(m_database)));
        // After the role lines: what a login needs, directly or through a pooler.
        const QStringList initLines = init.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The output was split without empty parts, so the newline at its end leaves no blank
        // entry and last() is the line about logins. The entry before it must then be the one
        // about the station role.
        QCOMPARE(initLines.last(), QStringLiteral("  logins, also through a transaction pooler: CREATE ROLE station_07 LOGIN "
                                                  "PASSWORD '...' IN ROLE \"%1_station\"; (the same for an office with "
                                                  "\"%1_admin\"), and the login in the pooler's auth_file")
                                       .arg(m_database));
        QVERIFY(initLines.at(initLines.size() - 2).contains(QStringLiteral("for the testing station")));
        QVERIFY2(init.out.contains(QStringLiteral("  additions version %1 (added)\n").arg(SchemaAdditions::LatestVersion)), qPrintable(init.out));
        QVERIFY(roleExists(m_database + QStringLiteral("_admin")));
        // The role is a group without login; sites make logins that are members of it, as addLogin
        // does.
        QVERIFY(!scalar(Maintenance, QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = ?"),
                        {m_database + QStringLiteral("_station")}).toBool());

        // Opened after init, as the same user that ran it, so this connection owns the tables and
        // can also prepare and check what the two roles may not touch.
        QVERIFY2(Database::Open(Super, url(m_database), &error), qPrintable(error));
        ContentBuilder builder(Super);
        m_bank = builder.addBank(QStringLiteral("Algebra"));
        ContentBuilder::Test choice;
        choice.questionRtf = QStringLiteral("{\\rtf1 2+2?}");
        // One right and one wrong option, so the right answer is a list of two rows with a single
        // 1 in it.
        choice.answers = {{QStringLiteral("{\\rtf1 4}"), 1}, {QStringLiteral("{\\rtf1 5}"), 0}};
        m_choiceTest = builder.addTest(m_bank, choice);
        ContentBuilder::Test essay;
        essay.type = 3;
        essay.points = 3;
        essay.questionRtf = QStringLiteral("{\\rtf1 Why?}");
        m_essayTest = builder.addTest(m_bank, essay);
        m_studentGroup = builder.addStudentGroup(QStringLiteral("Class 1"));
        m_student = builder.addStudent(m_studentGroup, QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("S-1"));
        m_testGroup = builder.addTestGroup(QStringLiteral("Term examination"));
        // Without these two links the group would have no tests to draw and no student to sit
        // them.
        builder.linkBank(m_testGroup, m_bank);
        builder.linkStudentGroup(m_testGroup, m_studentGroup);

        openAs(StationConn, addLogin(m_database + QStringLiteral("_station")));
        // The name is written out instead of calling addLogin again, which would drop the login
        // StationConn has just used.
        openAs(OtherStationConn, m_database + QStringLiteral("_station_login"));
        openAs(AdminConn, addLogin(m_database + QStringLiteral("_admin")));

        // Another station: the same role, its own process key.
        SqlDialect::UseSessionKey(QSqlDatabase::database(OtherStationConn),
                                  QStringLiteral("0123456789abcdef0123456789abcdef"));
        TestingSession other = stationSession();
        // With maxTests at 1 the draw holds one of the two tests, which the size check below
        // confirms.
        other.group.showAllTests = false; // the draw of single positions (the other station reads too)
        other.group.maxTests = 1;
        QVERIFY(other.DrawTests(QSqlDatabase::database(OtherStationConn), &error));
        QVERIFY2(other.CreateAttempt(QSqlDatabase::database(OtherStationConn), &error), qPrintable(error));
        // This attempt is made by the session alone and has neither draw nor run rows. It stands
        // for OTHER in the refused statements that try to add such rows to it.
        m_otherAttempt = other.attemptId;
        QVERIFY(m_otherAttempt > 0);
        QCOMPARE(other.drawnTests.size(), 1);

        // The controller gets a function, not a connection, so it asks for the connection by name
        // when it needs it. The calls go in the order Draw, PrepareClocks, Start, as in the other
        // tests here.
        AttemptController tracked([] { return QSqlDatabase::database(OtherStationConn); });
        QVERIFY2(tracked.Draw(groupRow(), student(), 0, &error), qPrintable(error));
        tracked.PrepareClocks();
        QVERIFY2(tracked.Start(&error), qPrintable(error));
        QVERIFY(tracked.tracked());
        // Unlike m_otherAttempt this one has a draw and a running run. It stands for RUNNING in
        // the statements that try to change, take over or close them.
        m_otherTracked = tracked.session().attemptId;

        // Left without a draw or run, because rightsOnTheAdditions inserts both for this attempt
        // and expects the inserts to succeed.
        TestingSession own = stationSession();
        QVERIFY(own.DrawTests(QSqlDatabase::database(StationConn), &error));
        QVERIFY2(own.CreateAttempt(QSqlDatabase::database(StationConn), &error), qPrintable(error));
        m_ownAttempt = own.attemptId;
    }

    void cleanupTestCase()
    {
        // Closed before the drops, so that no session of this process is left on the databases
        // that go.
        for (const QString &c :
             {StationConn, OtherStationConn, StationA, StationB, StationMonitored, StationRestarted, AdminConn, Super})
            Database::Close(c);
        // The false argument keeps the lookup from opening the connection. After a skip, or a
        // failure before the server was reached, there is no open connection and nothing to drop.
        if (!QSqlDatabase::database(Maintenance, false).isOpen())
            return;
        // Results are not checked here, so one drop that fails does not keep the others from being
        // tried.
        QSqlQuery q(QSqlDatabase::database(Maintenance));
        // Databases go before roles: PostgreSQL refuses to drop a role while grants or policies in
        // some database still name it.
        for (const QString &name : std::as_const(m_databases))
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(name)));
        for (const QString &role : std::as_const(m_roles))
            q.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quoted(role)));
        Database::Close(Maintenance);
    }

    void initAgainChangesNothing()
    {
        // The three checks that follow make sure the listing really holds policies and triggers;
        // otherwise two empty texts would compare equal and prove nothing.
        const QString before = rightsListing();
        QVERIFY(before.contains(QStringLiteral("policy results_tests quorinth_station_answer")));
        QVERIFY(before.contains(QStringLiteral("policy attempt_runs quorinth_station_continue")));
        QVERIFY(before.contains(QStringLiteral("trigger quorinth_hand_over_attempt_key")));
        // Taken along with the rights, so the second run must leave the rows alone as well as the
        // grants.
        const QString content = contentFingerprint();
        const Run again = ctl({QStringLiteral("init"), url(m_database)});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.startsWith(QStringLiteral("Schema version 2.5 found in %1;").arg(url(m_database))),
                 qPrintable(again.out));
        QVERIFY(again.out.contains(QStringLiteral("(existing)")));
        QVERIFY2(again.out.contains(QStringLiteral("  additions version %1 (present)\n").arg(SchemaAdditions::LatestVersion)), qPrintable(again.out));
        QCOMPARE(rightsListing(), before);
        QCOMPARE(contentFingerprint(), content);
    }

    void stationReadsTheExam()
    {
        // Each query below runs with the station's rights. A missing grant would show as an error,
        // and rows hidden by a policy as a missing or short result, which is why some results are
        // also compared with the content from initTestCase.
        const QSqlDatabase db = QSqlDatabase::database(StationConn);
        QString error;
        RecordSet set;
        QVERIFY2(StationQueries::ActiveTestGroups(db, &set, &error), qPrintable(error));
        QVERIFY2(StationQueries::SystemSettings(db, &set, &error), qPrintable(error));
        QVERIFY2(StationQueries::StudentGroupsOfTestGroup(db, m_testGroup, &set, &error), qPrintable(error));
        QVERIFY2(StationQueries::StudentsOfGroup(db, m_studentGroup, &set, &error), qPrintable(error));
        int count = -1;
        QVERIFY2(StationQueries::CountAttempts(db, m_testGroup, m_student, &count, &error), qPrintable(error));
        QVERIFY(count >= 1); // the other station's attempt counts towards the retake limit
        QString word;
        QVERIFY2(StationQueries::StudentSingular(db, &word, &error), qPrintable(error));
        QCOMPARE(word, QStringLiteral("Student"));
        std::optional<StationQueries::TestRow> test;
        QVERIFY2(StationQueries::ReadTest(db, m_choiceTest, &test, &error), qPrintable(error));
        // ReadTest succeeding is not enough: a row the station could not see would leave the
        // optional empty without an error.
        QVERIFY(test.has_value());
        QList<StationQueries::AnswerRow> answers;
        QVERIFY2(StationQueries::ReadAnswers(db, m_choiceTest, 10, &answers, &error), qPrintable(error));
        // Both options are expected; the limit of 10 is well above the two the test has.
        QCOMPARE(answers.size(), 2);
        QString bank;
        QVERIFY2(StationQueries::BankName(db, m_bank, &bank, &error), qPrintable(error));
        QCOMPARE(bank, QStringLiteral("Algebra"));
    }

    void stationRunsItsAttemptAcrossReconnects()
    {
        // Uses the session directly, without a controller, to prove the single writes of an
        // attempt under the station's role: create it, add a choice answer and an essay answer,
        // finish it.
        QSqlDatabase db = QSqlDatabase::database(StationConn);
        QString error;
        TestingSession s = stationSession();
        QVERIFY2(s.DrawTests(db, &error), qPrintable(error));
        QCOMPARE(s.drawnTests.size(), 2);
        QVERIFY2(s.CreateAttempt(db, &error), qPrintable(error));
        QVERIFY(s.attemptId > m_otherAttempt); // lastval() gave the attempt's own ID
        // Checked as the superuser, so the result does not depend on what the station itself may
        // see.
        QCOMPARE(scalar(Super, QStringLiteral("SELECT result_last_name FROM results_students WHERE id = ?"), {s.attemptId}).toString(),
                 QStringLiteral("Doe"));
        QVERIFY2(s.RecordTestAnswer(db, true, 1, 4, QStringLiteral("{\\rtf1 2+2?}"), QStringLiteral("Algebra"), &error),
                 qPrintable(error));

        // The connection made again in the same process keeps the key, and with it the attempt.
        QVERIFY2(SqlDialect::Reconnect(db, &error), qPrintable(error));
        QVERIFY2(s.RecordEssayAnswer(db, QStringLiteral("{\\rtf1 Why?}"), QStringLiteral("{\\rtf1 Because.}"), 3, &error),
                 qPrintable(error));
        // The stronger case: the connection is closed altogether and a new one opened under its
        // name. No key is set here, yet the finish below must still reach the attempt.
        Database::Close(StationConn);
        openAs(StationConn, m_database + QStringLiteral("_station_login"));
        // The old handle belongs to the closed connection, so it is fetched again by name.
        db = QSqlDatabase::database(StationConn);
        // Set by hand, since no answer is scored in this test; the points must arrive in the row
        // as given.
        s.earnedPoints = 1;
        s.correctCount = 1;
        QVERIFY2(s.FinishAttemptRow(db, false, &error), qPrintable(error));

        QCOMPARE(scalar(Super, QStringLiteral("SELECT result_earned_points FROM results_students WHERE id = ?"), {s.attemptId}).toInt(), 1);
        QCOMPARE(scalar(Super, QStringLiteral("SELECT result_test_finished FROM results_students WHERE id = ?"), {s.attemptId}).toInt(), 1);
        // One row of each kind: the choice answer written before the reconnect and the essay
        // written after it, neither lost nor doubled.
        QCOMPARE(scalar(Super, QStringLiteral("SELECT count(*) FROM results_tests WHERE no_id = ?"), {s.attemptId}).toInt(), 1);
        QCOMPARE(scalar(Super, QStringLiteral("SELECT count(*) FROM results_essay WHERE no_id = ?"), {s.attemptId}).toInt(), 1);

        // The other station's attempt stays out of reach of the same code.
        TestingSession foreign = stationSession();
        // The same code and connection as above; nothing but the attempt's ID differs, so a
        // failure comes from the row policies.
        foreign.attemptId = m_otherAttempt;
        QVERIFY(!foreign.FinishAttemptRow(db, true, &error));
        QCOMPARE(error, Sql::RowGoneMessage()); // not refused: the row is not there for this station
        QVERIFY(!foreign.RecordTestAnswer(db, true, 1, 4, QStringLiteral("x"), QStringLiteral("Algebra"), &error));
        QVERIFY(!foreign.RecordEssayAnswer(db, QStringLiteral("x"), QStringLiteral("x"), 3, &error));
        // A null finish time shows that the failed finish did not reach the row.
        QVERIFY(scalar(Super, QStringLiteral("SELECT result_finish_time FROM results_students WHERE id = ?"), {m_otherAttempt}).isNull());
    }

    // A station that died leaves its attempt to another: the take-over hands the attempt to
    // the new station's session. Only a lost attempt (no heartbeat for the staleness limit by
    // the server's clock) can be taken, and the old session keeps no hold on it.
    void stationResumesALostAttempt()
    {
        openStation(StationA, QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
        openStation(StationB, QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
        const QSqlDatabase dbA = QSqlDatabase::database(StationA);
        const TestGroupRow group = groupRow();
        QString error, station;

        // A lambda can use StationA without capturing it, because it is a constant at namespace
        // scope.
        AttemptController a([] { return QSqlDatabase::database(StationA); });
        a.setStationName(QStringLiteral("PC-A"));
        QVERIFY2(a.Draw(group, student(), 0, &error), qPrintable(error));
        QCOMPARE(a.session().drawnTests.size(), 2);
        a.PrepareClocks();
        QVERIFY2(a.Start(&error), qPrintable(error));
        QVERIFY(a.tracked());
        const int attempt = a.session().attemptId;
        // A answers one of the two tests and leaves the other, so the station that takes over has
        // exactly one to answer.
        QVERIFY2(answerNext(a, &error), qPrintable(error));
        // A column name cannot be a bound value, so it is filled in with arg, while the attempt's
        // ID is bound at each use.
        const QString runOf = QStringLiteral("SELECT %1 FROM attempt_runs WHERE run_result_id = ?");
        // Kept to show that the refused resume below left the run as it was.
        const QString token = scalar(Super, runOf.arg(QStringLiteral("run_token")), {attempt}).toString();

        // While A beats, B takes nothing, even when its own limit would call the attempt lost.
        AttemptController b([] { return QSqlDatabase::database(StationB); });
        b.setStationName(QStringLiteral("PC-B"));
        // With a limit of 0 seconds B would count any silence as a loss. The answer must still be
        // InProgress, because the decision is not left to the limit of the station that asks.
        b.setStaleAfterSeconds(0);
        QCOMPARE(b.Resume(group, student(), attempt, &station, &error), AttemptController::Resumed::InProgress);
        QCOMPARE(station, QStringLiteral("PC-A"));
        QCOMPARE(scalar(Super, runOf.arg(QStringLiteral("run_token")), {attempt}).toString(), token);
        // The result is 0 and not -1: while the run is alive, the policies hide A's rows from B,
        // so the update finds nothing to change and is no error.
        QCOMPARE(stationWrite(StationB, QStringLiteral("UPDATE attempt_draws SET draw_answered = 1 WHERE draw_result_id = ?"),
                              {attempt}), 0);
        QCOMPARE(stationWrite(StationB, QStringLiteral("UPDATE attempt_runs SET run_beat_at = 0 WHERE run_result_id = ?"),
                              {attempt}), 0);

        // A dies: its last heartbeat is 100 s old by the server's clock.
        mustRun(Super, QStringLiteral("UPDATE attempt_runs SET run_beat_at = run_beat_at - 100 WHERE run_result_id = ?"),
                {attempt});
        // A lost run is there to be taken over, not to be moved onto another attempt.
        QCOMPARE(stationWrite(StationB, QStringLiteral("UPDATE attempt_runs SET run_result_id = ? WHERE run_result_id = ?"),
                              {m_otherAttempt, attempt}), -1);

        // Back to the normal limit. The 100 s of silence are beyond it, so the same call that gave
        // InProgress now gives Yes, and the key stored for the attempt becomes B's.
        b.setStaleAfterSeconds(AttemptController::DefaultStaleAfterSeconds);
        QCOMPARE(b.Resume(group, student(), attempt, &station, &error), AttemptController::Resumed::Yes);
        QCOMPARE(keyOf(attempt), QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
        QVERIFY2(answerNext(b, &error), qPrintable(error)); // its answer row, the draw's mark, a heartbeat
        // Enough ticks for one heartbeat to fall due, whatever the phase, so that the used seconds
        // on the server catch up with the session's count, which the next check compares.
        for (int i = 0; i < AttemptController::HeartbeatSeconds; ++i)
            QVERIFY(b.TickAttemptSecond());
        QCOMPARE(scalar(Super, runOf.arg(QStringLiteral("run_used_seconds")), {attempt}).toInt(), b.session().attemptSeconds);
        // One mark from A and one from B: the take-over kept what A had answered.
        QCOMPARE(scalar(Super, QStringLiteral("SELECT sum(draw_answered) FROM attempt_draws WHERE draw_result_id = ?"),
                        {attempt}).toInt(), 2);

        // A comes back: its session holds the attempt no longer.
        TestingSession old = stationSession();
        // Stands for A's late writes: the right attempt ID, sent over a connection whose key no
        // longer belongs to the attempt.
        old.attemptId = attempt;
        QVERIFY(!old.RecordTestAnswer(dbA, true, 1, 4, QStringLiteral("x"), QStringLiteral("Algebra"), &error));
        QVERIFY(!old.RecordEssayAnswer(dbA, QStringLiteral("x"), QStringLiteral("x"), 3, &error));
        QVERIFY(!old.FinishAttemptRow(dbA, false, &error));
        QCOMPARE(error, Sql::RowGoneMessage());
        QCOMPARE(stationWrite(StationA, QStringLiteral("UPDATE attempt_draws SET draw_points = 9 WHERE draw_result_id = ?"),
                              {attempt}), 0);
        // A learns of the loss from the server, at its next heartbeat at the latest. The loop ends
        // as soon as it does, and HeartbeatSeconds ticks are the most it may need.
        for (int i = 0; i < AttemptController::HeartbeatSeconds && !a.takenOver(); ++i)
            a.TickAttemptSecond();
        QVERIFY(a.takenOver());

        ResultSummary summary;
        QVERIFY2(b.Finish(false, QStringLiteral("Student"), &summary, &error), qPrintable(error));
        QVERIFY(!scalar(Super, QStringLiteral("SELECT result_finish_time FROM results_students WHERE id = ?"), {attempt}).isNull());
        QCOMPARE(scalar(Super, QStringLiteral("SELECT result_test_finished FROM results_students WHERE id = ?"), {attempt}).toInt(), 1);
        // Two answers in total, A's and B's. The writes tried through the old session would have
        // raised the number.
        QCOMPARE(scalar(Super, QStringLiteral("SELECT (SELECT count(*) FROM results_tests WHERE no_id = ?) + "
                                              "(SELECT count(*) FROM results_essay WHERE no_id = ?)"),
                        {attempt, attempt}).toInt(), 2);
        QCOMPARE(scalar(Super, runOf.arg(QStringLiteral("run_closed")), {attempt}).toInt(), 1);
        QCOMPARE(scalar(Super, runOf.arg(QStringLiteral("run_station")), {attempt}).toString(), QStringLiteral("PC-B"));
    }

    // A station keeps an answer while the server is out of reach and dies. Started again (a new
    // session, owning nothing), it sends its journal once the attempt's run is silent by the
    // server's clock, as a resume would take it: the answer arrives once, the run keeps its token.
    void aRestartedStationSendsWhatItKept()
    {
        // A connection name from the test before, now with another key, so it counts as a
        // different station.
        openStation(StationA, QStringLiteral("dddddddddddddddddddddddddddddddd"));
        // The folder outlives the block below, and with it the journal file. That is how the kept
        // answer reaches the restarted station.
        QTemporaryDir stationData;
        const QString journalPath = stationData.filePath(QStringLiteral("answer-journal.sqlite"));
        const TestGroupRow group = groupRow();
        QString error;
        int attempt = 0;
        {
            // The end of this block is the station's death: controller, outbox and journal are
            // destroyed and only the file remains. They are declared in this order so that the
            // ones holding a pointer go before what they point to.
            AnswerJournal journal;
            QVERIFY2(journal.Open(journalPath, &error), qPrintable(error));
            bool cut = false;
            // The outbox and the controller share this function. It reads the flag by reference,
            // so setting cut to true takes the server away from both at once: they then get a
            // connection that is not valid.
            const auto db = [&cut] { return cut ? QSqlDatabase() : QSqlDatabase::database(StationA); };
            AnswerOutbox outbox(&journal, db, [] { return QStringLiteral("the server"); });
            AttemptController a(db);
            a.setOutbox(&outbox);
            QVERIFY2(a.Draw(group, student(), 0, &error), qPrintable(error));
            a.PrepareClocks();
            QVERIFY2(a.Start(&error), qPrintable(error));
            QVERIFY(a.journaling());
            attempt = a.session().attemptId;
            QVERIFY2(answerNext(a, &error), qPrintable(error));
            cut = true;
            // Recording still succeeds without the server, because the answer goes to the journal.
            // One answer is now on the server and one is kept, hence the count of 1.
            QVERIFY2(answerNext(a, &error), qPrintable(error));
            QVERIFY(a.offline());
            QCOMPARE(a.keptCount(), 1);
        }
        const QString runOf = QStringLiteral("SELECT %1 FROM attempt_runs WHERE run_result_id = ?");
        const QString token = scalar(Super, runOf.arg(QStringLiteral("run_token")), {attempt}).toString();
        const QString answers = QStringLiteral("SELECT (SELECT count(*) FROM results_tests WHERE no_id = ?) + "
                                               "(SELECT count(*) FROM results_essay WHERE no_id = ?)");

        openStation(StationRestarted, QStringLiteral("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"));
        AnswerJournal journal;
        // The same file as before, opened by a new journal object, so what it holds comes from
        // disk and not from memory.
        QVERIFY2(journal.Open(journalPath, &error), qPrintable(error));
        AnswerOutbox outbox(&journal, [] { return QSqlDatabase::database(StationRestarted); },
                            [] { return QStringLiteral("the server"); });
        // Its last heartbeat is fresh: for all the server knows, it still runs somewhere.
        JournalSending::Outcome out = outbox.SendNow();
        // The answer must wait and not count as refused: the run is still fresh, and the server
        // may accept it later. The server keeps the one answer it had.
        QCOMPARE(out.stored, 0);
        QCOMPARE(out.waiting, 1);
        QCOMPARE(out.refused, 0);
        QCOMPARE(scalar(Super, answers, {attempt, attempt}).toInt(), 1);

        mustRun(Super, QStringLiteral("UPDATE attempt_runs SET run_beat_at = run_beat_at - 100 WHERE run_result_id = ?"),
                {attempt});
        // Nothing but the age of the heartbeat has changed since the last try. Now the answer is
        // stored, the journal is empty and the attempt's key is the restarted station's, while the
        // token stays as it was.
        out = outbox.SendNow();
        QCOMPARE(out.stored, 1);
        QCOMPARE(journal.PendingCount(), 0);
        QCOMPARE(scalar(Super, answers, {attempt, attempt}).toInt(), 2);
        QCOMPARE(scalar(Super, runOf.arg(QStringLiteral("run_token")), {attempt}).toString(), token);
        QCOMPARE(keyOf(attempt), QStringLiteral("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"));
        // Another session reads no attempt's signing key but its own.
        QCOMPARE(scalar(StationA, QStringLiteral("SELECT count(*) FROM attempt_signing_keys WHERE key_result_id = ?"),
                        {attempt}).toInt(), 0);

        // The student continues there: the resumed attempt signs with the attempt's key, and
        // its finish goes through the journal like its answers.
        AttemptController resumed([] { return QSqlDatabase::database(StationRestarted); });
        resumed.setOutbox(&outbox);
        QString station;
        QCOMPARE(resumed.Resume(group, student(), attempt, &station, &error), AttemptController::Resumed::Yes);
        QVERIFY(resumed.journaling());
        // Both tests are answered, one directly and one through the journal, so the resumed draw
        // has nothing left. Had the sent answer not marked its test in the draw, it would be shown
        // a second time.
        QCOMPARE(resumed.ShowNext(&error), AttemptController::Next::NoneLeft);
        ResultSummary summary;
        QVERIFY2(resumed.Finish(false, QStringLiteral("Student"), &summary, &error), qPrintable(error));
        // The finish has been sent too and does not wait in the journal.
        QCOMPARE(journal.PendingCount(), 0);
        QCOMPARE(scalar(Super, QStringLiteral("SELECT result_test_finished FROM results_students WHERE id = ?"), {attempt})
                     .toInt(),
                 1);
    }

    void stationRefusals_data()
    {
        // A third word, RUNNING, stands for the other station's attempt that has a draw and a live
        // run. The words are replaced in stationRefusals, because an attempt for OWN is made there
        // anew for each row.
        QTest::addColumn<QString>("sql");
        // Statements the station role must not get through. OWN is an attempt of this
        // station, OTHER one of another station; a refusal either fails or changes no row.
        const QList<std::pair<const char *, const char *>> cases = {
            {"read the accounts", "SELECT * FROM users_admin"},
            {"change an account", "UPDATE users_admin SET user_password = 'x'"},
            {"change a test", "UPDATE tests SET test_point = 9"},
            {"delete answers", "DELETE FROM answers"},
            {"add an answer option", "INSERT INTO answers (no_id, answer, correct) VALUES (1, 'x', 1)"},
            {"add a bank", "INSERT INTO test_banks (test_bank_name) VALUES ('x')"},
            {"rename a bank", "UPDATE test_banks SET test_bank_name = 'x'"},
            {"disable a test group", "UPDATE test_groups SET test_group_active = 0"},
            {"link a bank", "INSERT INTO test_group_tests (no_id, test_group_test_id) VALUES (1, 1)"},
            {"unlink a student group", "DELETE FROM test_group_students"},
            {"add a student", "INSERT INTO students (no_id, student_last_name) VALUES (1, 'x')"},
            {"change a student", "UPDATE students SET student_last_name = 'x'"},
            {"delete a student group", "DELETE FROM student_groups"},
            {"change the designations", "UPDATE system_settings SET student_s = 'x'"},
            {"finish another station's attempt", "UPDATE results_students SET result_earned_points = 99 WHERE id = OTHER"},
            {"answer for another station's attempt",
             "INSERT INTO results_tests (no_id, result_correct, result_point) VALUES (OTHER, 1, 1)"},
            {"write an essay into another station's attempt",
             "INSERT INTO results_essay (no_id, result_essay_answer) VALUES (OTHER, 'x')"},
            {"delete an attempt", "DELETE FROM results_students WHERE id = OTHER"},
            {"delete its own attempt", "DELETE FROM results_students WHERE id = OWN"},
            {"delete answer rows", "DELETE FROM results_tests"},
            {"change a stored answer", "UPDATE results_tests SET result_point = 0"},
            {"change an essay score", "UPDATE results_essay SET result_essay_score = 9"},
            {"move its own attempt to another student", "UPDATE results_students SET result_last_name = 'x' WHERE id = OWN"},
            {"choose an attempt ID", "INSERT INTO results_students (id, sid) VALUES (OTHER + 1000, 1)"},
            {"mark another station's draw answered", "UPDATE attempt_draws SET draw_answered = 1 WHERE draw_result_id = RUNNING"},
            {"add to another station's draw",
             "INSERT INTO attempt_draws (draw_result_id, draw_position, draw_test_id) VALUES (RUNNING, 99, 1)"},
            {"draw for another station's attempt",
             "INSERT INTO attempt_draws (draw_result_id, draw_position, draw_test_id) VALUES (OTHER, 0, 1)"},
            {"beat for another station's running attempt",
             "UPDATE attempt_runs SET run_beat_at = run_beat_at + 1 WHERE run_result_id = RUNNING"},
            {"take over a running attempt",
             "UPDATE attempt_runs SET run_token = 'x', run_station = 'PC' WHERE run_result_id = RUNNING"},
            {"close another station's running attempt", "UPDATE attempt_runs SET run_closed = 1 WHERE run_result_id = RUNNING"},
            {"run another station's attempt", "INSERT INTO attempt_runs (run_result_id, run_station, run_token, "
                                              "run_started_at, run_beat_at) VALUES (OTHER, 'PC', 't', 1, 2)"},
            {"keep answers chosen for another station's attempt",
             "INSERT INTO attempt_choices (choice_result_id, choice_test_id, choice_given) VALUES (OTHER, 1, '1:1')"},
            {"change the answers chosen", "UPDATE attempt_choices SET choice_given = '1:0'"},
            {"delete the answers chosen", "DELETE FROM attempt_choices"},
            {"read the attempt keys", "SELECT * FROM quorinth_private.attempt_keys"},
            {"claim another station's attempt", "INSERT INTO quorinth_private.attempt_keys VALUES (OTHER, 'x')"},
            {"create a table", "CREATE TABLE spare (a integer)"},
            {"drop a table", "DROP TABLE tests"},
        };
        for (const auto &[name, sql] : cases)
            QTest::newRow(name) << QString::fromLatin1(sql);
    }

    void stationRefusals()
    {
        QFETCH(QString, sql);
        QString error;
        // A fresh attempt for each row, so that a statement aimed at OWN meets an unfinished
        // attempt which this station certainly holds.
        TestingSession own = stationSession();
        QVERIFY(own.DrawTests(QSqlDatabase::database(StationConn), &error));
        QVERIFY2(own.CreateAttempt(QSqlDatabase::database(StationConn), &error), qPrintable(error));
        // The match is case sensitive, so the placeholders in capitals do not touch the table and
        // column names, and none of them is part of another word in the statements.
        sql.replace(QStringLiteral("OTHER"), QString::number(m_otherAttempt))
            .replace(QStringLiteral("OWN"), QString::number(own.attemptId))
            .replace(QStringLiteral("RUNNING"), QString::number(m_otherTracked));
        // The other station is alive: its heartbeat is fresh by the server's clock.
        mustRun(Super, QStringLiteral("UPDATE attempt_runs SET run_beat_at = floor(extract(epoch FROM clock_timestamp())) "
                                      "WHERE run_result_id = ?"),
                {m_otherTracked});

        // Taken after the attempt is made and the heartbeat renewed, so that nothing but the
        // station's statement lies between the two fingerprints.
        const QString before = contentFingerprint();
        QSqlQuery q(QSqlDatabase::database(StationConn));
        // A statement that succeeds must have changed 0 rows, and it must not be a SELECT: reading
        // the accounts or the keys counts as getting through even if no row comes back. One that
        // fails must fail for lack of rights, not for a typing error or a broken constraint.
        if (q.exec(sql))
            QVERIFY2(q.numRowsAffected() == 0 && !q.isSelect(), "the station's statement went through");
        else
            QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42501")); // insufficient privilege or row policy
        QCOMPARE(contentFingerprint(), before);
    }

    void adminReadsAndWritesEveryTable()
    {
        // As the administrator program opens a database.
        QString error;
        // Opened through the program's own class first, which has to accept the database under
        // this role; the table checks below use the separate AdminConn.
        QVERIFY2(AdminDatabase::OpenDatabase(urlAs(m_database + QStringLiteral("_admin_login"), m_database), &error),
                 qPrintable(error));
        QCOMPARE(AdminDatabase::SchemaVersion(), QStringLiteral("2.5"));
        AdminDatabase::CloseDatabase();

        for (const char *table : {"answers", "results_essay", "results_students", "results_tests", "student_groups",
                                  "students", "system_settings", "test_banks", "test_group_students", "test_group_tests",
                                  "test_groups", "tests", "users_admin"}) {
            const QString t = QString::fromLatin1(table);
            QSqlQuery q(QSqlDatabase::database(AdminConn));
            QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(t)), qPrintable(t + q.lastError().text()));
            // Works without naming columns, so one statement fits each of the tables.
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t)), qPrintable(t + q.lastError().text()));
            const QVariant id = SqlDialect::LastInsertId(QSqlDatabase::database(AdminConn), q);
            QVERIFY2(id.isValid(), qPrintable(t));
            // Sets the ID to itself: the right to update is proved without changing a value.
            q.prepare(QStringLiteral("UPDATE %1 SET id = id WHERE id = ?").arg(t));
            q.addBindValue(id);
            // The count matters as much as the success, since a row hidden by a policy would give
            // a successful update of 0 rows.
            QVERIFY2(q.exec() && q.numRowsAffected() == 1, qPrintable(t + q.lastError().text()));
            q.prepare(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(t));
            q.addBindValue(id);
            // The delete also removes the row inserted above, so the tables end up as they were.
            QVERIFY2(q.exec() && q.numRowsAffected() == 1, qPrintable(t + q.lastError().text()));
        }
        // Including an attempt a station began: the results page scores and deletes them.
        QSqlQuery q(QSqlDatabase::database(AdminConn));
        q.prepare(QStringLiteral("UPDATE results_students SET result_earned_points = 2 WHERE id = ?"));
        q.addBindValue(m_otherAttempt);
        QVERIFY2(q.exec() && q.numRowsAffected() == 1, qPrintable(q.lastError().text()));
    }

    // What each role may do with the additions' tables, as the init grants it.
    void rightsOnTheAdditions_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("allowed");
        // The attempt's ID is filled in later, once for each role. Data functions run after
        // initTestCase, so m_ownAttempt already has its value.
        const QString draw = QStringLiteral("INSERT INTO attempt_draws (draw_result_id, draw_position, draw_test_id) VALUES (%1, 0, 1)");
        const QString run = QStringLiteral("INSERT INTO attempt_runs (run_result_id, run_station, run_token, run_started_at, "
                                           "run_beat_at) VALUES (%1, 'PC', 't', 1, 2)");
        // The station's rows are its own attempt's; the administrator's need no attempt.
        for (const auto &[name, connection, id] : {std::tuple{"station", StationConn, m_ownAttempt}, std::tuple{"admin", AdminConn, 900002}}) {
            const QString c = connection;
            // Puts the role in front of the name, as in "station: insert a draw", since both roles
            // go through the same list.
            const auto row = [&](const char *what, const QString &sql, bool allowed) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), QLatin1String(what))))
                    << c << sql << allowed;
            };
            // Stands as the expected result for what the administrator may do and the station may
            // not.
            const bool admin = c == AdminConn;
            // The rows run in this order and build on each other: the inserts come before the
            // updates and deletes that use the same ID. The station's draw and run stay, since it
            // may not delete them.
            row("insert a draw", draw.arg(id), true);
            row("update a draw", QStringLiteral("UPDATE attempt_draws SET draw_answered = 1 WHERE draw_result_id = %1").arg(id), true);
            row("read the draws", QStringLiteral("SELECT count(*) FROM attempt_draws"), true);
            row("insert a run", run.arg(id), true);
            row("update a run", QStringLiteral("UPDATE attempt_runs SET run_beat_at = 3 WHERE run_result_id = %1").arg(id), true);
            row("read the runs", QStringLiteral("SELECT count(*) FROM attempt_runs"), true);
            row("delete a draw", QStringLiteral("DELETE FROM attempt_draws WHERE draw_result_id = %1").arg(id), admin);
            row("delete a run", QStringLiteral("DELETE FROM attempt_runs WHERE run_result_id = %1").arg(id), admin);
            row("read the options", QStringLiteral("SELECT count(*) FROM test_group_options"), true);
            row("write an option", QStringLiteral("INSERT INTO test_group_options (option_test_group_id) VALUES (%1)").arg(id), admin);
            row("delete an option", QStringLiteral("DELETE FROM test_group_options WHERE option_test_group_id = %1").arg(id), admin);
            row("read the additions' version", QStringLiteral("SELECT additions_version FROM schema_additions"), true);
            // False for both roles: the version belongs to whoever runs init.
            row("change the additions' version", QStringLiteral("UPDATE schema_additions SET additions_version = 9"), false);
            row("read the extra time", QStringLiteral("SELECT count(*) FROM student_extra_time"), true);
            // The administrator's row here and the one in the action log are not deleted in this
            // list. The two tests that follow clear these tables.
            row("give extra time", QStringLiteral("INSERT INTO student_extra_time (extra_student_id, extra_kind, extra_value) "
                                                  "VALUES (%1, 1, 50)").arg(id), admin);
            row("log a monitor action", QStringLiteral("INSERT INTO attempt_actions (action_result_id, action_at, action_account, "
                                                       "action_kind, action_minutes, action_reason) VALUES (%1, 1, 'a', 1, 10, 'r')").arg(id), admin);
            row("read the monitor's actions", QStringLiteral("SELECT count(*) FROM attempt_actions"), true);
            row("change a monitor action", QStringLiteral("UPDATE attempt_actions SET action_minutes = 600"), admin);
            row("keep the answers chosen", QStringLiteral("INSERT INTO attempt_choices (choice_result_id, choice_test_id, "
                                                          "choice_given) VALUES (%1, 1, '1:1,2:0')").arg(id), true);
            row("read the answers chosen", QStringLiteral("SELECT count(*) FROM attempt_choices"), true);
            row("delete the answers chosen", QStringLiteral("DELETE FROM attempt_choices WHERE choice_result_id = %1").arg(id), admin);
        }
    }
    void rightsOnTheAdditions()
    {
        QFETCH(QString, connection);
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        QSqlQuery q(QSqlDatabase::database(connection));
        // For a permitted statement success is all that is checked, not the number of rows; a
        // refused one must also carry the code for missing rights.
        QVERIFY2(q.exec(sql) == allowed, qPrintable(q.lastError().text()));
        if (!allowed)
            QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
    }

    // The monitor's reasons may be personal: a station reads only its own attempt's actions.
    void aStationReadsOnlyItsOwnAttemptsActions()
    {
        const QString log = QStringLiteral("INSERT INTO attempt_actions (action_result_id, action_at, action_account, "
                                           "action_kind, action_minutes, action_reason) VALUES (?, 1, 'admin', 1, 5, ?)");
        // Written as the superuser, one action for each station's attempt, so that both rows exist
        // and the difference lies in what the station can see.
        mustRun(Super, log, {m_ownAttempt, QStringLiteral("own")});
        mustRun(Super, log, {m_otherAttempt, QStringLiteral("other")});
        QSqlQuery q(QSqlDatabase::database(StationConn));
        QVERIFY2(q.exec(QStringLiteral("SELECT action_result_id, action_reason FROM attempt_actions")),
                 qPrintable(q.lastError().text()));
        QStringList seen;
        while (q.next())
            seen << q.value(1).toString();
        // Asks for one reason and against the other, instead of comparing the whole list, so rows
        // left by other tests do not matter.
        QVERIFY2(seen.contains(QStringLiteral("own")) && !seen.contains(QStringLiteral("other")), qPrintable(seen.join(u',')));
        mustRun(Super, QStringLiteral("DELETE FROM attempt_actions"), {});
    }

    // Under the station's role: the student's extra time in the limit, the minutes the monitor
    // adds, and a close by the monitor told apart from a take-over.
    void aStationFollowsTheMonitor()
    {
        openStation(StationMonitored, QStringLiteral("cccccccccccccccccccccccccccccccc"));
        mustRun(Super, QStringLiteral("INSERT INTO student_extra_time (extra_student_id, extra_kind, extra_value) VALUES (?, 1, 50)"),
                {m_student});
        // A failed check returns from the function at once. The guard clears both tables even
        // then, so that later tests do not meet this student's extra time.
        const auto forget = qScopeGuard([this] {
            mustRun(Super, QStringLiteral("DELETE FROM student_extra_time"), {});
            mustRun(Super, QStringLiteral("DELETE FROM attempt_actions"), {});
        });
        TestGroupRow group = groupRow();
        // Changed in the copy only; the stored group keeps its settings.
        group.timeLimit = group.groupTimeLimit = true;
        group.groupTimeLimitValue = QStringLiteral("10");
        AttemptController c([] { return QSqlDatabase::database(StationMonitored); });
        QString error;
        QVERIFY2(c.Draw(group, student(), 0, &error), qPrintable(error));
        c.PrepareClocks();
        QVERIFY2(c.Start(&error), qPrintable(error));
        QVERIFY(c.tracked());
        QVERIFY(c.extraTimeApplies());
        // The limit of 10 minutes is 600 s, and the student's extra time of kind 1 with value 50
        // adds half of it: 600 + 300 = 900.
        QCOMPARE(c.session().secondsLeft, 900);
        const int attempt = c.session().attemptId;
        QVERIFY2(answerNext(c, &error), qPrintable(error));

        const QString log = QStringLiteral("INSERT INTO attempt_actions (action_result_id, action_at, action_account, "
                                           "action_kind, action_minutes, action_reason) VALUES (?, 1, 'admin', ?, ?, 'late bus')");
        // Kind 1 with 10 minutes, logged by the administrator role as the monitor would do it. The
        // station hears of it only by asking the server.
        mustRun(AdminConn, log, {attempt, 1, 10});
        QStringList notices;
        // OrdersSeconds ticks are enough for the station to ask once. Collecting the notices in a
        // list also shows that the minutes are announced once and not again at a later tick.
        for (int i = 0; i < AttemptController::OrdersSeconds; ++i) {
            const AttemptController::Tick tick = c.TickAttemptSecond();
            if (tick.news == AttemptController::Tick::News::TimeAdded)
                notices << tick.notice;
        }
        QCOMPARE(notices, QStringList{QStringLiteral("10 minutes added")});
        // 900 + 600 = 1500: the added minutes count in full and are not raised by the student's
        // 50. The ticks of the loop take nothing off this value.
        QCOMPARE(c.session().secondsLeft, 1500);

        // The run is closed first and an action of kind 3 logged next. The closed run alone stops
        // the station; the logged action is there to tell it that the monitor did so.
        mustRun(AdminConn, QStringLiteral("UPDATE attempt_runs SET run_closed = 1 WHERE run_result_id = ?"), {attempt});
        mustRun(AdminConn, log, {attempt, 3, 0});
        // One of the two tests is still unanswered, so the failure comes from the closed run and
        // not from a draw that is used up.
        QVERIFY(!answerNext(c, &error));
        QVERIFY(c.takenOver());
        QVERIFY(c.closedByMonitor());
    }

    void adminCannotChangeTheSchema_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("create a table") << QStringLiteral("CREATE TABLE spare (a integer)");
        QTest::newRow("add a column") << QStringLiteral("ALTER TABLE tests ADD COLUMN spare integer");
        QTest::newRow("create an index") << QStringLiteral("CREATE INDEX spare ON tests (test_point)");
        QTest::newRow("drop a table") << QStringLiteral("DROP TABLE answers");
        // Switching the policies off is a right of the table's owner, and the administrator role
        // owns no table.
        QTest::newRow("turn off row security") << QStringLiteral("ALTER TABLE results_tests DISABLE ROW LEVEL SECURITY");
        QTest::newRow("create a schema") << QStringLiteral("CREATE SCHEMA spare");
        // Not a change to the schema, but closed to this role in the same way: the private schema
        // holds the keys that tie attempts to stations.
        QTest::newRow("read the attempt keys") << QStringLiteral("SELECT * FROM quorinth_private.attempt_keys");
    }

    void adminCannotChangeTheSchema()
    {
        QFETCH(QString, sql);
        QSqlQuery q(QSqlDatabase::database(AdminConn));
        // The error code is checked as well, because a statement could also fail for another
        // cause, such as a name that does not exist.
        QVERIFY(!q.exec(sql));
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
    }

    void refusedRoleNames_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("upper case") << QStringList{QStringLiteral("--station-role"), QStringLiteral("Station")};
        QTest::newRow("starts with a digit") << QStringList{QStringLiteral("--admin-role"), QStringLiteral("1admin")};
        QTest::newRow("a quote") << QStringList{QStringLiteral("--admin-role"), QStringLiteral("a\"; DROP ROLE x; --")};
        QTest::newRow("a hyphen") << QStringList{QStringLiteral("--station-role"), QStringLiteral("exam-station")};
        // PostgreSQL reserves names beginning with pg_ for its own roles.
        QTest::newRow("the server's prefix") << QStringList{QStringLiteral("--admin-role"), QStringLiteral("pg_exam")};
        // PostgreSQL cuts identifiers after 63 bytes by default, so a name of 64 would end up as a
        // different one.
        QTest::newRow("64 characters") << QStringList{QStringLiteral("--admin-role"), QString(64, QLatin1Char('a'))};
        QTest::newRow("empty") << QStringList{QStringLiteral("--admin-role"), QString()};
        // Each name would do by itself; it is the pair that is refused, since one role cannot have
        // both sets of rights.
        QTest::newRow("both the same") << QStringList{QStringLiteral("--admin-role"), QStringLiteral("exam"),
                                                      QStringLiteral("--station-role"), QStringLiteral("exam")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--role"), QStringLiteral("exam")};
        QTest::newRow("missing name") << QStringList{QStringLiteral("--station-role")};
    }

    void refusedRoleNames()
    {
        QFETCH(QStringList, options);
        // Each row starts from a new empty database: the suffix is the same, so newDatabase drops
        // the one the row before has used.
        const QString database = newDatabase(QStringLiteral("names"));
        const Run run = ctl(QStringList{QStringLiteral("init"), url(database)} + options);
        // Code 2 answers a wrong command line. The tests below expect 1 where the arguments are in
        // order but the database or a role is not acceptable.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(!run.err.isEmpty());
        // Refused before anything was made: no schema, no role.
        QCOMPARE(scalar(Maintenance, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname LIKE ?"),
                        {database + QLatin1Char('%')}).toInt(), 0);
        // Checked apart, since this name from the rows above does not begin with the database's
        // name and the pattern would miss it.
        QVERIFY(!roleExists(QStringLiteral("exam")));
    }

    void givenRoleNamesAreUsed()
    {
        const QString database = newDatabase(QStringLiteral("given"));
        const QString admin = database + QStringLiteral("_office");
        const QString station = database + QStringLiteral("_desk");
        // newDatabase notes only the default names, so these two have to be added for the cleanup.
        m_roles << admin << station;
        const Run run = ctl({QStringLiteral("init"), url(database), QStringLiteral("--station-role"), station,
                             QStringLiteral("--admin-role"), admin});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(roleExists(admin) && roleExists(station));
        // A given name replaces the default; the default role is not made beside it.
        QVERIFY(!roleExists(database + QStringLiteral("_admin")));
    }

    void otherSchemaIsRefused()
    {
        const QString database = newDatabase(QStringLiteral("other"));
        QString error;
        QVERIFY2(Database::Open(QStringLiteral("roles-other"), url(database), &error), qPrintable(error));
        // A table with a name from the schema but other columns: enough for the database to be
        // neither empty nor one that init knows.
        mustRun(QStringLiteral("roles-other"), QStringLiteral("CREATE TABLE tests (id integer)"));
        // Closed before init runs, so the test holds no session of its own on the database.
        Database::Close(QStringLiteral("roles-other"));

        const Run run = ctl({QStringLiteral("init"), url(database)});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("another schema")), qPrintable(run.err));
        // A refusal must come before the roles are made, as they would outlive the database on the
        // server.
        QVERIFY(!roleExists(database + QStringLiteral("_admin")));
        QVERIFY(!roleExists(database + QStringLiteral("_station")));
    }

    void stationRoleThatBypassesRowSecurityIsRefused()
    {
        const QString database = newDatabase(QStringLiteral("bypass"));
        const QString station = database + QStringLiteral("_station");
        // Made beforehand under the default name, so init finds the role instead of creating it.
        // PostgreSQL exempts a role with BYPASSRLS from row policies, and those are what keeps
        // stations apart. newDatabase has already noted the name for the cleanup.
        mustRun(Maintenance, QStringLiteral("CREATE ROLE %1 BYPASSRLS").arg(quoted(station)));
        const Run run = ctl({QStringLiteral("init"), url(database)});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("bypasses row security")), qPrintable(run.err));
        // The roles' transaction made nothing: the administrator role is not there either.
        QVERIFY(!roleExists(database + QStringLiteral("_admin")));
    }

    // Last, since it takes the additions away: the administrator role cannot add them, so
    // what needs them is off (said once); init as the owner adds them back.
    void onlyTheOwnerAddsTheAdditions()
    {
        // Dropped as the owner, which the administrator role could not do.
        for (const QString &table : SchemaAdditions::TableNames())
            mustRun(Super, QStringLiteral("DROP TABLE %1").arg(table));
        const QSqlDatabase admin = QSqlDatabase::database(AdminConn);
        // Begins at -1, a value that is no version, so the 0 checked below must have been written
        // by Apply: no additions are present.
        int before = -1, after = -1;
        QString error;
        QVERIFY(!SchemaAdditions::Apply(admin, &before, &after, &error));
        QVERIFY2(error.contains(QStringLiteral("permission denied")), qPrintable(error));
        QCOMPARE(after, 0);
        // The names are joined into one list: for a and b the text becomes IN ('a', 'b'). A count
        // of 0 shows that the failed Apply left no table half made.
        QCOMPARE(scalar(Super, QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_name IN ('%1')")
                                   .arg(SchemaAdditions::TableNames().join(QStringLiteral("', '"))))
                     .toInt(),
                 0);

        // The administrator program opens it all the same and leaves it to the owner.
        SchemaAdditions::ResetSaidOnceForTests();
        QVERIFY2(AdminDatabase::OpenDatabase(urlAs(m_database + QStringLiteral("_admin_login"), m_database), &error),
                 qPrintable(error));
        // The message has to name the command that helps, because this role cannot add the tables
        // itself.
        QVERIFY(!SchemaAdditions::Available(AdminDatabase::Connection(), &error));
        QVERIFY(error.contains(QStringLiteral("quorinthctl init URL")));
        AdminDatabase::CloseDatabase();

        // The database now has the schema and the roles but not the additions, and the same
        // command has to supply just what is missing.
        const Run init = ctl({QStringLiteral("init"), url(m_database)});
        QCOMPARE(init.exitCode, 0);
        QVERIFY2(init.out.contains(QStringLiteral("  additions version %1 (added)\n").arg(SchemaAdditions::LatestVersion)), qPrintable(init.out));
        // Asked over connections opened before the tables were dropped. Both roles find the
        // additions again without logging in anew, so the grants on the new tables are back too.
        QVERIFY2(SchemaAdditions::Available(admin, &error), qPrintable(error));
        QVERIFY2(SchemaAdditions::Available(QSqlDatabase::database(StationConn), &error), qPrintable(error));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it.
QUORINTH_TEST_MAIN(ServerRolesTest)
#include "test_server_roles.moc"
