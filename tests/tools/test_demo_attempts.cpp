// `quorinthctl demo FOLDER --attempts N`: a results history whose rows hang together the way
// the station writes them, the same for the same N, and refused counts that leave nothing.
#include "fixtures/CtlRun.h"
#include "core/Database.h"
#include "core/SqlDates.h"
#include "fixtures/TestEnvironment.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace {

using Run = CtlRun;

// Hands the argument list on to RunCtl unchanged. The cases below use only exitCode, out and err
// of what it returns.
Run ctl(const QStringList &args)
{
    return RunCtl(args);
}

// Opens FOLDER's database for one test; closes it when done.
class Opened
{
public:
    // Registers the connection under the fixed Name on the path Database::Locate gives for the
    // folder. Opening can fail, so a test checks ok() before it asks for anything.
    explicit Opened(const QString &folder) : m_ok(Database::Open(Name, Database::Locate(folder))) {}
    ~Opened() { Database::Close(Name); }
    bool ok() const { return m_ok; }
    // Looks the connection up by name on each call instead of keeping a handle as a member, so the
    // object holds none of its own when the destructor closes the connection.
    QSqlDatabase db() const { return QSqlDatabase::database(Name); }
    // Gives the first column of the first row as a number, or -1 when there is no row. A statement
    // that fails to run also has no row, so a check that expects 0 fails on broken SQL instead of
    // passing by accident. A NULL in that column reads as 0.
    qint64 scalar(const QString &sql) const
    {
        QSqlQuery q(sql, db());
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    // Every row of the statement, one tab-joined text per row.
    QStringList rows(const QString &sql) const
    {
        // A failing statement gives an empty list here, the same as a table without rows, so
        // callers that compare lists also check a size.
        QSqlQuery q(sql, db());
        QStringList out;
        while (q.next()) {
            // NULL becomes the text <null>, which keeps it apart from an empty string when two
            // rows are compared and lets a caller test for it after splitting.
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            out << cells.join(QLatin1Char('\t'));
        }
        return out;
    }

private:
    static inline const QString Name = QStringLiteral("demo-attempts");
    bool m_ok;
};

// These three select every column, IDs included, and sort by ID, because the lists taken from two
// databases are compared position by position.
const QString AttemptsInOrder = QStringLiteral("select * from results_students order by ID");
const QString TestAnswersInOrder = QStringLiteral("select * from results_tests order by ID");
const QString EssaysInOrder = QStringLiteral("select * from results_essay order by ID");

} // namespace

// Each case makes its own temporary folder, runs the program on it and then reads the database in
// that folder directly with SQL, so what is checked is the stored rows and not only what was
// printed.
class DemoAttemptsTest : public QObject
{
    Q_OBJECT

private slots:
    // Most checks here count the rows that break a rule and expect 0. The conditions inside a
    // query are joined with "or", so one broken condition is enough to count a row. To add a rule,
    // write the query for its violations, not for the good rows.
    void historyRowsHangTogether()
    {
        QTemporaryDir dir;
        const Run r = ctl({QStringLiteral("demo"), dir.path(), QStringLiteral("--attempts"), QStringLiteral("50")});
        QCOMPARE(r.exitCode, 0);
        Opened o(dir.path());
        QVERIFY(o.ok());

        QCOMPARE(o.scalar(QStringLiteral("select count(*) from results_students")), 50);
        // Both counts are kept because they are used twice: the printed summary must name exactly
        // these numbers, and their sum must be 7 to 12 answers per attempt, which is 350 to 600
        // for the 50 attempts.
        const qint64 tests = o.scalar(QStringLiteral("select count(*) from results_tests"));
        const qint64 essays = o.scalar(QStringLiteral("select count(*) from results_essay"));
        // Without at least one essay, the essay checks further down would count violations in an
        // empty table and pass while proving nothing.
        QVERIFY(essays > 0);
        QVERIFY2(r.out.contains(QStringLiteral("50 attempts with %1 test answers and %2 essays").arg(tests).arg(essays)),
                 qPrintable(r.out));
        // About ten answers per attempt.
        QVERIFY2(tests + essays >= 50 * 7 && tests + essays <= 50 * 12, qPrintable(QString::number(tests + essays)));

        // Every answer row belongs to an attempt, and no attempt has more rows than tests drawn.
        QCOMPARE(o.scalar(QStringLiteral("select count(*) from results_tests where No_ID not in (select ID from results_students)")), 0);
        QCOMPARE(o.scalar(QStringLiteral("select count(*) from results_essay where No_ID not in (select ID from results_students)")), 0);
        // result_tests_count is the upper limit for test and essay rows taken together. An attempt
        // with a count of 10 passes with 9 test rows and 1 essay, or with fewer rows, and is
        // counted as broken with 11.
        QCOMPARE(o.scalar(QStringLiteral(
                     "select count(*) from results_students s where result_tests_count <"
                     " (select count(*) from results_tests t where t.No_ID=s.ID) + (select count(*) from results_essay e where e.No_ID=s.ID)")),
                 0);

        // The totals of an ended attempt are its answer rows' totals; a station that died left
        // neither totals nor a finish time, and the attempt unfinished.
        QCOMPARE(o.scalar(QStringLiteral(
                     "select count(*) from results_students s where result_finish_time is not null and ("
                     " result_correct_tests <> (select count(*) from results_tests t where t.No_ID=s.ID and t.result_correct=1)"
                     " or result_earned_points <> (select coalesce(sum(result_point), 0) from results_tests t"
                     "                             where t.No_ID=s.ID and t.result_correct=1)"
                     " or result_earned_points > result_max_points)")),
                 0);
        // The query before this one looks only at attempts with a finish time. This one takes the
        // rest: both totals must be NULL, not 0, and result_test_finished must be 0.
        QCOMPARE(o.scalar(QStringLiteral("select count(*) from results_students where result_finish_time is null and"
                                         " (result_earned_points is not null or result_correct_tests is not null"
                                         "  or result_test_finished <> 0)")),
                 0);

        // Copies as the station makes them: test group, student and group, question and bank.
        QCOMPARE(o.scalar(QStringLiteral("select count(*) from results_students s join test_groups g on g.ID=s.test_group_ID"
                                         " where g.test_group_name <> s.result_test_group_name")),
                 0);
        // The join in the previous query silently drops an attempt whose test_group_ID matches no
        // group, so such attempts have to be counted separately here.
        QCOMPARE(o.scalar(QStringLiteral("select count(*) from results_students where test_group_ID not in (select ID from test_groups)")), 0);
        // Attempts with SID -1 are exempt from the comparison. For the others, a single students
        // row must match the ID, student number, both names and group name at once; matches spread
        // over several students do not count.
        QCOMPARE(o.scalar(QStringLiteral(
                     "select count(*) from results_students s where SID <> -1 and not exists (select 1 from students st"
                     " join student_groups sg on sg.ID=st.No_ID where st.ID=s.SID and st.student_ID=s.result_student_ID"
                     " and st.student_last_name=s.result_last_name and st.student_first_name=s.result_first_name"
                     " and sg.group_name=s.result_group)")),
                 0);
        // The bank is compared together with the question, so a question text copied with the name
        // of another bank is counted. Only types 1, 2 and 4 may appear in results_tests; type 3
        // belongs to the essay query below.
        QCOMPARE(o.scalar(QStringLiteral(
                     "select count(*) from results_tests r where not exists (select 1 from tests t join test_banks b on b.ID=t.No_ID"
                     " where t.test_name=r.result_test_name and b.test_bank_name=r.result_test_bank"
                     " and t.test_point=r.result_point and t.test_type in (1, 2, 4))")),
                 0);
        // The essays must still be ungraded: not checked, score 0 and comments NULL. The doubled
        // backslash is C++ escaping, so the SQL pattern is {\rtf% and an answer in plain text is
        // counted as broken.
        QCOMPARE(o.scalar(QStringLiteral(
                     "select count(*) from results_essay r where result_essay_checkedup <> 0 or result_essay_score <> 0"
                     " or result_essay_comments is not null or result_essay_answer not like '{\\rtf%' or not exists"
                     " (select 1 from tests t where t.test_type=3 and t.test_name=r.result_essay_question"
                     " and t.test_point=r.result_essay_points)")),
                 0);

        // Dates within the last few years, times of a school day, finish after start.
        const QDate today = QDate::currentDate();
        // Splitting on tabs works because the three selected columns hold only dates and times.
        // The cells come in the order of the select list: date, start, finish.
        for (const QString &row : o.rows(QStringLiteral("select result_date, result_start_time, result_finish_time from results_students"))) {
            const QStringList cells = row.split(QLatin1Char('\t'));
            const QDate date = SqlDates::ReadDate(cells[0]);
            // Qt numbers the days from Monday as 1, so a limit of 5 leaves out Saturday and
            // Sunday. The range is measured from the day the test runs, so the dates have to move
            // along with the calendar.
            QVERIFY2(date.isValid() && date <= today && date >= today.addYears(-3) && date.dayOfWeek() <= 5, qPrintable(row));
            const QTime start = SqlDates::ReadTime(cells[1]);
            QVERIFY2(start.isValid() && start >= QTime(8, 0), qPrintable(row));
            // An attempt that never ended has no finish time and is skipped. The others are
            // compared as times of day only, so an attempt running past midnight would fail here.
            if (cells[2] != QLatin1String("<null>"))
                QVERIFY2(SqlDates::ReadTime(cells[2]) > start, qPrintable(row));
        }
        // The rules above would also hold if all 50 attempts fell on one day. More than 20
        // different dates shows that they are spread out.
        QVERIFY(o.scalar(QStringLiteral("select count(distinct result_date) from results_students")) > 20);
    }

    // Runs the command twice with the same count in two separate folders and expects the tables to
    // be equal in every column, so nothing that varies from run to run may end up in a row.
    void sameCountGivesTheSameRows()
    {
        QTemporaryDir first, second;
        QCOMPARE(ctl({QStringLiteral("demo"), first.path(), QStringLiteral("--attempts"), QStringLiteral("40")}).exitCode, 0);
        QCOMPARE(ctl({QStringLiteral("demo"), second.path(), QStringLiteral("--attempts"), QStringLiteral("40")}).exitCode, 0);
        Opened a(first.path());
        QVERIFY(a.ok());
        // Everything is read from the first database into lists before the second is opened. Both
        // Opened objects use the same connection name, so the comparison must not go back to the
        // first one later.
        const QStringList attempts = a.rows(AttemptsInOrder), tests = a.rows(TestAnswersInOrder), essays = a.rows(EssaysInOrder);
        // Two empty lists would compare equal; the fixed size rules that out.
        QCOMPARE(attempts.size(), 40);
        {
            Opened b(second.path());
            QVERIFY(b.ok());
            QCOMPARE(b.rows(AttemptsInOrder), attempts);
            QCOMPARE(b.rows(TestAnswersInOrder), tests);
            QCOMPARE(b.rows(EssaysInOrder), essays);
        }
    }

    // In each row, options is what follows the folder on the command line, and message is a part
    // of the expected error output.
    void badCountsAreRefusedBeforeAnythingIsCreated_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        // The placeholder takes the refused text exactly as it was typed, so "50x" must be quoted
        // whole and not as 50.
        const QString number = QStringLiteral("--attempts takes a whole number from 1 to 10000000, not \"%1\"");
        const QString attempts = QStringLiteral("--attempts");
        QTest::newRow("text") << QStringList{attempts, QStringLiteral("abc")} << number.arg(QStringLiteral("abc"));
        QTest::newRow("negative") << QStringList{attempts, QStringLiteral("-1")} << number.arg(QStringLiteral("-1"));
        QTest::newRow("zero") << QStringList{attempts, QStringLiteral("0")} << number.arg(QStringLiteral("0"));
        QTest::newRow("trailing letters") << QStringList{attempts, QStringLiteral("50x")} << number.arg(QStringLiteral("50x"));
        // One above the upper limit; the "zero" row is one below the lower limit.
        QTest::newRow("too many") << QStringList{attempts, QStringLiteral("10000001")} << number.arg(QStringLiteral("10000001"));
        // A missing value is answered with the usage line, since there is no text to quote in the
        // number message.
        QTest::newRow("no number") << QStringList{attempts} << QStringLiteral("usage: quorinthctl demo FOLDER [--attempts N]");
        // The value 5 is valid, so only the option's name can cause the refusal. An unknown option
        // must not be ignored and a database made without attempts.
        QTest::newRow("misspelt option") << QStringList{QStringLiteral("--attempt"), QStringLiteral("5")}
                                         << QStringLiteral("usage: quorinthctl demo FOLDER [--attempts N]");
    }

    // Expects exit code 2, the message on standard error and nothing on standard output. The
    // folder itself exists already, made by QTemporaryDir, so "nothing created" is checked on the
    // files inside it.
    void badCountsAreRefusedBeforeAnythingIsCreated()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const Run r = ctl(QStringList{QStringLiteral("demo"), dir.path()} + options);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // Checked both at the path Database::Locate gives for this folder and under the fixed name
        // Quorinth.mdb, so the result does not hang on what Locate answers for a folder without a
        // database.
        QVERIFY(!QFile::exists(Database::Locate(dir.path())));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Quorinth.mdb"))));
    }
};

QUORINTH_TEST_MAIN(DemoAttemptsTest)
#include "test_demo_attempts.moc"
