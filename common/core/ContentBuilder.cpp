/*
 * Fills a database with accounts, banks, tests, students, test groups and attempts, all over one
 * named connection. The add methods gather column values and pass them to insert, which builds the
 * statement and returns the new row's ID; that ID then goes into No_ID of the rows that belong to
 * it, so parents must be added before their children. Every statement goes through run, which
 * throws when it fails, so no method reports errors by its return value. No transaction is opened
 * here: a caller that wants several rows stored together, or a large fill done quickly, has to
 * open one.
 */
#include "core/ContentBuilder.h"

#include "core/Md5.h"
#include "core/Scramble.h"
#include "core/SqlDates.h"
#include "core/SqlDialect.h"
#include "core/TestGroupDefaults.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <stdexcept>

// Only the name is kept, and the connection is looked up at each call. It must therefore be
// registered under this name before the first statement, not before the builder is made.
ContentBuilder::ContentBuilder(QString connectionName) : m_connection(std::move(connectionName)) {}

namespace {
// The exception's message holds the SQL and the engine's error text but not the bound values.
void run(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!SqlDialect::ExecBound(q, sql, values))
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
}
} // namespace

// The returned ID only has a meaning after an insert; for other statements the result is to be
// ignored.
QVariant ContentBuilder::exec(const QString &sql, const QVariantList &values)
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery q(db);
    run(q, sql, values);
    return SqlDialect::LastInsertId(db, q);
}

// Gives the first column of the first row. Without a row the value is invalid, which callers here
// turn into 0 or an empty string, so a missing row raises no error.
QVariant ContentBuilder::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    run(q, sql, values);
    return q.next() ? q.value(0) : QVariant();
}

// Names, marks and values are collected in one loop, which keeps them in step whatever order the
// map has. QMap sorts by key, so order_no = 3 and No_ID = 7 become (No_ID,order_no) VALUES (?,?)
// with 7 and 3 bound. Table and column names cannot be bound and go into the SQL as they are, so
// they must come from code and never from input.
int ContentBuilder::insert(const QString &table, const QMap<QString, QVariant> &values)
{
    QStringList names, marks;
    QVariantList bound;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        bound << it.value();
    }
    return exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                bound)
        .toInt();
}

// The permissions and the role are scrambled with the login, so both values belong to this login:
// changing the login in the row means writing these two columns again. An empty password turns the
// password check flag off, while the hash column is filled in either case.
int ContentBuilder::addAccount(const Account &a)
{
    return insert(QStringLiteral("users_admin"),
                  {{QStringLiteral("user_active"), a.active ? 1 : 0},
                   {QStringLiteral("user_login_name"), a.login},
                   {QStringLiteral("user_first_page"), a.firstPage},
                   {QStringLiteral("user_use_password"), a.password.isEmpty() ? 0 : 1},
                   {QStringLiteral("user_password"), HashPassword(a.password)},
                   {QStringLiteral("user_first_name"), a.firstName},
                   {QStringLiteral("user_last_name"), a.lastName},
                   {QStringLiteral("user_permissions"), Scramble::ScrambleText(a.flags, a.login)},
                   {QStringLiteral("admin_tier1"),
                    Scramble::ScrambleRole(a.admin ? Scramble::Role::Administrator : Scramble::Role::User, a.login)}});
}

int ContentBuilder::addBank(const QString &name, const QString &author, const QString &description)
{
    // The next number is the count plus one: with three banks stored, the new one gets 4. This
    // continues the sequence as long as banks are only added.
    const int order = scalar(QStringLiteral("SELECT count(*) FROM test_banks")).toInt() + 1;
    return insert(QStringLiteral("test_banks"), {{QStringLiteral("order_no"), order},
                                                 {QStringLiteral("test_bank_name"), name},
                                                 {QStringLiteral("test_bank_author"), author},
                                                 {QStringLiteral("test_bank_description"), description}});
}

// Inserts the test and then its answers. If an answer fails, the exception leaves the test and the
// earlier answers stored, unless the caller has a transaction to roll back.
int ContentBuilder::addTest(int bankId, const Test &t)
{
    // Counted within the bank, so numbering starts at 1 in each one.
    const int order = scalar(QStringLiteral("SELECT count(*) FROM tests WHERE No_ID=?"), {bankId}).toInt() + 1;
    QMap<QString, QVariant> v{{QStringLiteral("order_no"), order},
                              {QStringLiteral("No_ID"), bankId},
                              {QStringLiteral("test_name"), t.questionRtf},
                              {QStringLiteral("test_type"), t.type},
                              {QStringLiteral("test_point"), t.points},
                              {QStringLiteral("test_hidden"), 0},
                              {QStringLiteral("test_explanation_mode"), t.explanationMode}};
    // Empty optional texts are left out of the statement, so their columns take the table's own
    // default and not an empty string.
    if (!t.introductionRtf.isEmpty()) v.insert(QStringLiteral("test_introduction"), t.introductionRtf);
    if (!t.explanationRightRtf.isEmpty()) v.insert(QStringLiteral("test_explanation_right"), t.explanationRightRtf);
    if (!t.explanationWrongRtf.isEmpty()) v.insert(QStringLiteral("test_explanation_wrong"), t.explanationWrongRtf);
    // The test goes first because each answer stores its ID in No_ID. The answers have no order
    // column here; they are inserted in the order of the list.
    const int id = insert(QStringLiteral("tests"), v);
    for (const Answer &a : t.answers)
        insert(QStringLiteral("answers"), {{QStringLiteral("No_ID"), id},
                                           {QStringLiteral("answer"), a.rtf},
                                           {QStringLiteral("correct"), a.correct}});
    return id;
}

int ContentBuilder::addStudentGroup(const QString &name, const QString &description)
{
    return insert(QStringLiteral("student_groups"), {{QStringLiteral("group_name"), name},
                                                     {QStringLiteral("group_desc"), description}});
}

// Two different IDs are involved: studentId is the text stored in student_ID, while the returned
// number is the row's own ID. Nothing here checks that the group exists.
int ContentBuilder::addStudent(int groupId, const QString &firstName, const QString &lastName, const QString &studentId)
{
    return insert(QStringLiteral("students"), {{QStringLiteral("No_ID"), groupId},
                                               {QStringLiteral("student_first_name"), firstName},
                                               {QStringLiteral("student_last_name"), lastName},
                                               {QStringLiteral("student_ID"), studentId}});
}

// Starts from a full set of columns for an active group and lets the caller's columns replace or
// extend it. A caller names only what matters to it, such as show_all_tests = 0 and max_tests =
// 200.
int ContentBuilder::addTestGroup(const QString &name, const QMap<QString, QVariant> &columns)
{
    // Read once, so both ends of the period are counted from the same moment: it opened 30 days
    // ago and closes in 30 days, which makes the group current when it is added.
    const QDateTime now = QDateTime::currentDateTime();
    QMap<QString, QVariant> v{
        {QStringLiteral("test_group_active"), 1},
        {QStringLiteral("test_group_name"), name},
        {QStringLiteral("test_group_act_date_from"), SqlDates::DateTimeValue(now.addDays(-30))},
        {QStringLiteral("test_group_act_date_to"), SqlDates::DateTimeValue(now.addDays(30))},
        {QStringLiteral("time_limit"), 0},
        {QStringLiteral("test_group_time_limit"), 1},
        {QStringLiteral("test_time_limit"), 0},
        {QStringLiteral("test_group_time_limit_value"), QString::number(TestGroupDefaults::WholeAttemptMinutes)},
        {QStringLiteral("test_time_limit_value"), QString::number(TestGroupDefaults::PerTestSeconds)},
        {QStringLiteral("shuffle_questions"), 0},
        {QStringLiteral("shuffle_answers"), 0},
        {QStringLiteral("show_all_tests"), 1},
        {QStringLiteral("max_tests"), 0},
        {QStringLiteral("notify_correct_answer"), 0},
        {QStringLiteral("show_correct_answer"), 0},
        {QStringLiteral("bypass_questions"), 0},
        {QStringLiteral("show_explanation"), 0},
        {QStringLiteral("show_mistakes"), 1},
        {QStringLiteral("show_points"), 1},
        {QStringLiteral("test_is_active"), 0},
        {QStringLiteral("fill_students"), 1},
        {QStringLiteral("test_group_limit_retakes"), 0},
        {QStringLiteral("show_question_introduction"), 0},
        {QStringLiteral("show_question_explanation"), 0},
    };
    // Inserting an existing key replaces the default; an unknown key becomes a further column.
    // Keys are compared by case, so Max_Tests would not replace max_tests but name the same column
    // a second time.
    for (auto it = columns.begin(); it != columns.end(); ++it)
        v.insert(it.key(), it.value());
    return insert(QStringLiteral("test_groups"), v);
}

// The link row holds the bank's ID and a copy of its name, cut to 100 characters. The copy is
// taken now, and nothing here updates it if the bank is renamed later. For an unknown bank ID the
// lookup finds no name, but the row is still inserted.
void ContentBuilder::linkBank(int testGroupId, int bankId)
{
    const QString name = scalar(QStringLiteral("SELECT test_bank_name FROM test_banks WHERE ID=?"), {bankId}).toString();
    insert(QStringLiteral("test_group_tests"), {{QStringLiteral("No_ID"), testGroupId},
                                                {QStringLiteral("test_group_test_ID"), bankId},
                                                {QStringLiteral("test_group_test"), name.left(100)}});
}

// Works as linkBank does, with the copied name cut to 50 characters.
void ContentBuilder::linkStudentGroup(int testGroupId, int studentGroupId)
{
    const QString name = scalar(QStringLiteral("SELECT group_name FROM student_groups WHERE ID=?"), {studentGroupId}).toString();
    insert(QStringLiteral("test_group_students"), {{QStringLiteral("No_ID"), testGroupId},
                                                   {QStringLiteral("test_group_student_group_ID"), studentGroupId},
                                                   {QStringLiteral("test_group_student_group"), name.left(50)}});
}

// Points, counts and the finished flag are stored as given and not worked out from the lists of
// tests and essays, so the caller has to keep them in agreement. The attempt is inserted first,
// since its ID links the detail rows.
int ContentBuilder::addAttempt(const Attempt &a)
{
    const int id = insert(QStringLiteral("results_students"),
                          {{QStringLiteral("test_group_ID"), a.testGroupId},
                           {QStringLiteral("SID"), a.sid},
                           {QStringLiteral("result_date"), SqlDates::DateValue(a.date)},
                           {QStringLiteral("result_start_time"), SqlDates::TimeValue(a.startTime)},
                           {QStringLiteral("result_finish_time"), SqlDates::TimeValue(a.finishTime)},
                           {QStringLiteral("result_student_ID"), a.studentId},
                           {QStringLiteral("result_last_name"), a.lastName},
                           {QStringLiteral("result_first_name"), a.firstName},
                           {QStringLiteral("result_group"), a.group},
                           {QStringLiteral("result_test_group_name"), a.testGroupName},
                           {QStringLiteral("result_max_points"), a.maxPoints},
                           {QStringLiteral("result_earned_points"), a.earnedPoints},
                           {QStringLiteral("result_tests_count"), a.testsCount},
                           {QStringLiteral("result_correct_tests"), a.correctTests},
                           {QStringLiteral("result_test_finished"), a.finished ? 1 : 0}});
    // Each row carries the question's text and its bank and no ID of a test, so it can describe a
    // question that is not in the tests table.
    for (const AttemptTest &t : a.tests)
        insert(QStringLiteral("results_tests"), {{QStringLiteral("No_ID"), id},
                                                 {QStringLiteral("result_correct"), t.correct ? 1 : 0},
                                                 {QStringLiteral("result_point"), t.point},
                                                 {QStringLiteral("result_time"), SqlDates::SecondsAsTimeValue(t.seconds)},
                                                 {QStringLiteral("result_test_name"), t.questionRtf},
                                                 {QStringLiteral("result_test_bank"), t.bank}});
    // Essays are stored as not yet checked, with a score of 0; the points given go into a column
    // of their own.
    for (const AttemptEssay &e : a.essays)
        insert(QStringLiteral("results_essay"), {{QStringLiteral("No_ID"), id},
                                                 {QStringLiteral("result_essay_question"), e.questionRtf},
                                                 {QStringLiteral("result_essay_answer"), e.answerRtf},
                                                 {QStringLiteral("result_essay_checkedup"), 0},
                                                 {QStringLiteral("result_essay_score"), 0},
                                                 {QStringLiteral("result_essay_points"), e.points}});
    return id;
}
