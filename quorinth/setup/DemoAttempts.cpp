/*
 * Writes simulated attempts into an existing database through one prepared statement per result
 * table. Add loads the active test groups with their banks, tests and students into memory; a
 * Generator then picks a day, a group and a student for each attempt, draws the tests, simulates
 * the answers and inserts the attempt row followed by its answer rows. All random choices come
 * from one seeded sequence, so the order of the draws, the order of the loaded rows and the
 * current date together decide the result. The whole run is one transaction, and a failure at any
 * step rolls it back.
 */
#include "DemoAttempts.h"

#include "core/QuestionTypes.h"

#include "TestingSession.h"
#include "core/Schema.h"
#include "core/SqlDates.h"
#include "core/SqlDialect.h"
#include "richtext/RichText.h"

#include <QDate>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace DemoAttempts {

namespace {

// Changing this value, or adding, removing or reordering a random draw in Generator, changes the
// rows that follow. The dates also move with the current day, because the window ends today.
constexpr quint32 Seed = 20071201;
// The demonstration's term examination opens three years back as well; the two spans should be
// changed together, or the early days of the window lose that group.
constexpr int HistoryYears = 3;

// Answered and draw keep pointers to these objects, so the lists holding them must not change once
// generation has started.
struct Test {
    QVariant name; // test_name as stored: the station copies it unchanged
    int type = 1;
    int points = 0;
    QList<QVariant> essayAnswers; // essays: answers typed to it, as RTF
};

struct Bank {
    QVariant name;
    QList<Test> tests;
};

// sid stays -1 for a student who typed the details, and the attempt row stores that value.
struct Student {
    int sid = -1;
    QVariant firstName, lastName, studentId, group;
};

// An invalid from or to leaves that side of the period open. quotas runs parallel to banks:
// quotas[i] tests are drawn from banks[i]. At most one of the two time limits is above zero,
// because loadGroups sets them in an either-or.
struct Group {
    int id = 0;
    QVariant name;
    QDate from, to;
    bool listedStudents = true;
    bool showAllTests = true;
    bool shuffleQuestions = false;
    int maxTests = 0;
    int retakes = 0;
    int wholeAttemptSeconds = 0; // 0: no whole-attempt limit
    int perTestSeconds = 0;      // 0: no per-test limit
    QList<Bank> banks;
    QList<int> quotas;
    QList<Student> students;
};

// Students who type their own details at a station whose test group lists none.
const char *const TypedFirstNames[] = {"Lena", "Tom", "Sofia", "Jonas", "Mia", "Lukas", "Zoë", "Noah", "Amélie", "Oskar"};
const char *const TypedLastNames[] = {"Keller", "Fischer", "Novák", "García", "Müller", "Hansen", "Rossi", "Kowalski", "Berg", "Şahin"};
const char *const TypedGroups[] = {"Class 7A", "Class 7B", "Class 8A", "Evening course"};

// What students type into an essay, by a word of the question (as stored), as the station
// saves the editor's document. A question none of them fits gets the last, general answers.
struct EssayTexts {
    const char *questionWord;
    const char *answers[3];
};
// Searched from the top, and the first match wins. The entry with the null word matches every
// question, so it must stay last.
const EssayTexts Essays[] = {
    {"trapezoid",
     {"First I add the two parallel sides, then I multiply by the height and divide by two.",
      "The area is the average of the two bases times the height.",
      "Cut it into a rectangle and two triangles and add their areas."}},
    {"holiday",
     {"We went to the seaside. We swam every day and ate fish in a small harbour restaurant.",
      "Last summer I visited my grandparents. We walked in the mountains and picked berries.\nIt rained on the last day.",
      "Holiday: beach, sun, café au lait, long évenings with friends."}},
    {"49",
     {"49 is almost 50, so 50 times 21 is 1050, minus 21 gives 1029.",
      "Round both numbers: 50 × 20 = 1000. The real answer is a bit more.",
      "49 × 20 = 980 and 49 more makes 1029."}},
    {nullptr, {"I don't know.", "See my notes.", "I ran out of time."}},
};

QList<QVariant> essayAnswersFor(const QString &question)
{
    // The search is case-sensitive and covers the stored text, markup included. The question about
    // working out 49 times 21 passes "trapezoid" and "holiday", stops at "49" and gets the three
    // answers of that entry.
    for (const EssayTexts &e : Essays)
        if (!e.questionWord || question.contains(QLatin1String(e.questionWord))) {
            QList<QVariant> out;
            for (const char *text : e.answers)
                out << QVariant(RichText::PlainTextToRtf(QString::fromUtf8(text)));
            return out;
        }
    return {};
}

// The result is false in every case, so a caller can report and leave in one statement. The text
// comes from the query's last error, so call this before the query is used again.
bool fail(QString *error, const QString &what, const QSqlQuery &q)
{
    if (error)
        *error = what + QStringLiteral(": ") + q.lastError().text();
    return false;
}

// Replaces *q with a new query and binds the values to the ? marks in order. Forward-only has to
// be set before exec to take effect; callers can then only step through the rows with next().
bool read(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QSqlQuery *q, QString *error)
{
    *q = QSqlQuery(db);
    q->setForwardOnly(true);
    q->prepare(sql);
    for (const QVariant &v : values)
        q->addBindValue(v);
    return q->exec() || fail(error, sql, *q);
}

// Text that is not a number becomes 0 and a negative number is raised to 0, which both mean no
// limit. The unit is the caller's: loadGroups multiplies a whole-attempt value by 60, so 30
// becomes 1800 seconds, and takes a per-test value of 60 as 60 seconds.
int minutesOrSeconds(const QVariant &v) { return qMax(0, v.toString().trimmed().toInt()); }

// Reads in stages: the groups, then for each group its banks, their tests, the quotas and the
// listed students. The "order by" clauses matter, because the random draws are positions in these
// lists: another row order would give other attempts from the same seed.
bool loadGroups(const QSqlDatabase &db, QList<Group> *groups, QString *error)
{
    QSqlQuery q;
    if (!read(db,
              QStringLiteral("select ID, test_group_name, test_group_act_date_from, test_group_act_date_to,"
                             " fill_students, show_all_tests, shuffle_questions, max_tests, test_group_limit_retakes,"
                             " time_limit, test_group_time_limit, test_group_time_limit_value, test_time_limit,"
                             " test_time_limit_value from test_groups where test_group_active=1 order by ID"),
              {}, &q, error))
        return false;
    while (q.next()) {
        Group g;
        g.id = q.value(0).toInt();
        g.name = q.value(1).toString();
        g.from = SqlDates::ReadDate(q.value(2));
        g.to = SqlDates::ReadDate(q.value(3));
        g.listedStudents = q.value(4).toInt() == 1;
        g.showAllTests = q.value(5).toInt() == 1;
        g.shuffleQuestions = q.value(6).toInt() == 1;
        g.maxTests = q.value(7).toInt();
        g.retakes = q.value(8).toInt();
        // The station's rule: the whole-attempt limit wins when both kinds are set.
        if (q.value(9).toInt() == 1 && q.value(10).toInt() == 1)
            g.wholeAttemptSeconds = minutesOrSeconds(q.value(11)) * 60;
        else if (q.value(9).toInt() == 1 && q.value(12).toInt() == 1)
            g.perTestSeconds = minutesOrSeconds(q.value(13));
        groups->append(g);
    }
    for (Group &g : *groups) {
        QSqlQuery b;
        if (!read(db,
                  QStringLiteral("select b.ID, b.test_bank_name from test_group_tests l join test_banks b"
                                 " on b.ID=l.test_group_test_ID where l.No_ID=? order by l.ID"),
                  {g.id}, &b, error))
            return false;
        // bankIds, g.banks and sizes share one index, so each bank adds one entry to all three. A
        // bank whose tests are all hidden stays in the lists with size 0.
        QList<int> bankIds;
        while (b.next()) {
            bankIds << b.value(0).toInt();
            g.banks.append({b.value(1).toString(), {}});
        }
        QList<int> sizes;
        for (qsizetype i = 0; i < bankIds.size(); ++i) {
            QSqlQuery t;
            if (!read(db,
                      QStringLiteral("select test_name, test_type, test_point from tests"
                                     " where No_ID=? and test_hidden<>1 order by order_no"),
                      {bankIds[i]}, &t, error))
                return false;
            while (t.next()) {
                Test test{t.value(0), t.value(1).toInt(), t.value(2).toInt(), {}};
                if (QuestionTypes::IsEssay(test.type))
                    test.essayAnswers = essayAnswersFor(test.name.toString());
                g.banks[i].tests.append(test);
            }
            sizes << int(g.banks[i].tests.size());
        }
        // Needs the sizes of all the group's banks, so it has to come after the loop that loads
        // the tests.
        g.quotas = ComputeQuotas(sizes, g.showAllTests, g.maxTests);
        if (!g.listedStudents)
            continue;
        QSqlQuery s;
        if (!read(db,
                  QStringLiteral("select s.ID, s.student_first_name, s.student_last_name, s.student_ID, sg.group_name"
                                 " from test_group_students l join student_groups sg on sg.ID=l.test_group_student_group_ID"
                                 " join students s on s.No_ID=sg.ID where l.No_ID=? order by l.ID, s.ID"),
                  {g.id}, &s, error))
            return false;
        // The group name is copied into result_group with each attempt, so it is cut to that
        // column's width once here instead of at every insert.
        const int groupSize = Schema::ColumnSize(QStringLiteral("results_students"), QStringLiteral("result_group"));
        while (s.next())
            g.students.append({s.value(0).toInt(), s.value(1).toString(), s.value(2).toString(),
                               s.value(3).toString(), s.value(4).toString().left(groupSize)});
    }
    // A group without tests, or one listing students but having none, cannot be taken.
    groups->erase(std::remove_if(groups->begin(), groups->end(),
                                 [](const Group &g) {
                                     // The quotas decide here, not the bank sizes: when they add
                                     // up to 0 there is nothing to draw. With such groups gone,
                                     // pick does not have to test for them.
                                     int drawn = 0;
                                     for (int quota : g.quotas)
                                         drawn += quota;
                                     return drawn == 0 || (g.listedStudents && g.students.isEmpty());
                                 }),
                  groups->end());
    return true;
}

// The statements the station runs, prepared once; the attempt row is written complete since
// nothing reads it between its start and its end here.
struct Writer {
    QSqlDatabase db;
    QSqlQuery attempt, test, essay;

    // Has to succeed before Generator::run is called. Generator::one binds the ? marks by
    // position, so a column added in the middle of a statement shifts the indexes there. The two
    // literal zeros of the essay statement take no index, which makes the points value number 3.
    bool prepare(const QSqlDatabase &database, QString *error)
    {
        db = database;
        attempt = QSqlQuery(db);
        test = QSqlQuery(db);
        essay = QSqlQuery(db);
        if (!attempt.prepare(QStringLiteral(
                "insert into results_students (test_group_ID, SID, result_date, result_start_time, result_finish_time,"
                " result_student_ID, result_last_name, result_first_name, result_group, result_test_group_name,"
                " result_max_points, result_earned_points, result_tests_count, result_correct_tests,"
                " result_test_finished) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            return fail(error, QStringLiteral("results_students"), attempt);
        if (!test.prepare(QStringLiteral("insert into results_tests (No_ID, result_correct, result_point, result_time,"
                                         " result_test_name, result_test_bank) values (?, ?, ?, ?, ?, ?)")))
            return fail(error, QStringLiteral("results_tests"), test);
        if (!essay.prepare(QStringLiteral("insert into results_essay (No_ID, result_essay_question, result_essay_answer,"
                                          " result_essay_checkedup, result_essay_score, result_essay_points)"
                                          " values (?, ?, ?, 0, 0, ?)")))
            return fail(error, QStringLiteral("results_essay"), essay);
        return true;
    }
};

// One simulated answer, kept in memory until the attempt row exists, because the answer rows need
// its ID. The pointers lead into the generator's m_groups. correct is never true for an essay;
// emptyEssay is set for every timed-out test but read only for essays.
struct Answered {
    const Test *test;
    const Bank *bank;
    bool correct;
    int seconds;
    bool emptyEssay;
};

// Holds the state of one run: the random sequence, the retake counts, and values prepared once
// because they are bound again and again. It expects a prepared Writer and neither begins nor ends
// the transaction, which is left to Add.
class Generator
{
public:
    Generator(QList<Group> groups, const QDate &today) : m_groups(std::move(groups)), m_rng(Seed)
    {
        // m_days[i] is the text for m_first plus i days, with today as the last entry. One random
        // offset therefore gives both the date to check and the value to bind.
        m_first = today.addYears(-HistoryYears);
        for (QDate d = m_first; d <= today; d = d.addDays(1))
            m_days << QVariant(d.toString(QStringLiteral("yyyy-MM-dd")));
        // One unfilled slot for each second of a day; spent fills a slot the first time that
        // duration occurs.
        for (int s = 0; s < 24 * 3600; ++s)
            m_spent << QVariant();
        m_emptyEssay = RichText::PlainTextToRtf(QString()); // a per-test time-out saves the emptied editor
        for (const char *name : TypedFirstNames) m_typedFirst << QString::fromUtf8(name);
        for (const char *name : TypedLastNames) m_typedLast << QString::fromUtf8(name);
        for (const char *name : TypedGroups) m_typedGroups << QString::fromUtf8(name);
    }

    bool run(Writer &w, qint64 count, Summary *summary, QString *error, const std::function<void(qint64)> &progress)
    {
        // From 100,000 attempts on, progress is reported at every tenth: 250,000 attempts report
        // after each 25,000. Smaller runs get step 0, which is tested before the remainder is
        // taken, so there is no division by zero.
        const qint64 step = count >= 100'000 ? count / 10 : 0;
        for (qint64 n = 1; n <= count; ++n) {
            if (!one(w, summary, error))
                return false;
            if (step && progress && n % step == 0)
                progress(n);
        }
        return true;
    }

private:
    // Gives 0 to n-1. For n of 1 or less it returns 0 without using up a random number.
    int below(int n) { return n <= 1 ? 0 : int(m_rng.bounded(quint32(n))); }
    bool chance(int percent) { return below(100) < percent; }

    // A school day of the history window, and a test group open on it whose retake limit the
    // student has not reached (the station refuses such a student).
    bool pick(QDate *day, int *groupIndex, Student *student)
    {
        // Only groups with retake limits, all reached: no student may take another attempt.
        for (int tries = 0; tries < 100'000; ++tries) {
            // A weekend day is dropped and a new day drawn instead of being shifted to a
            // neighbour, so Mondays and Fridays are not favoured. Each dropped day uses up one
            // try.
            const int offset = below(int(m_days.size()));
            const QDate d = m_first.addDays(offset);
            if (d.dayOfWeek() > 5)
                continue;
            QList<int> open;
            // The first and last day of the period both count as open.
            for (int i = 0; i < m_groups.size(); ++i)
                if ((!m_groups[i].from.isValid() || m_groups[i].from <= d) && (!m_groups[i].to.isValid() || d <= m_groups[i].to))
                    open << i;
            // A group whose students have all reached the limit is taken off this day's list and
            // another one is tried. When the list runs empty, the outer loop draws a new day.
            while (!open.isEmpty()) {
                const int at = below(int(open.size()));
                const Group &g = m_groups[open[at]];
                if (!g.listedStudents) {
                    *student = typedStudent();
                } else {
                    QList<int> allowed;
                    // A limit of 0 or less means unlimited. With a limit of 3, students with 0, 1
                    // or 2 attempts are allowed and one with 3 is not. The counts cover this run
                    // only, not attempts already in the database.
                    for (int s = 0; s < g.students.size(); ++s)
                        if (g.retakes <= 0 || m_taken.value({g.id, g.students[s].sid}) < g.retakes)
                            allowed << s;
                    if (allowed.isEmpty()) {
                        open.removeAt(at);
                        continue;
                    }
                    *student = g.students[allowed[below(int(allowed.size()))]];
                    // Counted at the pick, before the row is written. A failed insert ends the
                    // whole run, so the count cannot drift away from the rows.
                    ++m_taken[{g.id, student->sid}];
                }
                *day = d;
                *groupIndex = open[at];
                // one needs the offset again to bind the prepared date text from m_days.
                m_dayIndex = offset;
                return true;
            }
        }
        return false;
    }

    // The student number runs from P-100 to P-999 and may repeat. Typed students are not entered
    // in m_taken, so no retake limit applies to them.
    Student typedStudent()
    {
        Student s;
        s.sid = -1;
        s.firstName = m_typedFirst[below(int(m_typedFirst.size()))];
        s.lastName = m_typedLast[below(int(m_typedLast.size()))];
        s.studentId = QStringLiteral("P-%1").arg(100 + below(900));
        s.group = m_typedGroups[below(int(m_typedGroups.size()))];
        return s;
    }

    // The station's draw: each bank's quota of distinct tests, in bank order, shuffled within
    // the bank when the group shuffles.
    QList<std::pair<const Test *, const Bank *>> draw(const Group &g)
    {
        QList<std::pair<const Test *, const Bank *>> drawn;
        for (qsizetype b = 0; b < g.banks.size(); ++b) {
            const Bank &bank = g.banks[b];
            const int size = int(bank.tests.size());
            // A bank without a quota entry gives no tests, and a quota above the bank's size is
            // cut to it. Without shuffling, sorting brings back the stored order: positions 4, 0,
            // 2 become 0, 2, 4.
            const int quota = qMin(g.quotas.value(b), size);
            QList<int> positions = PickDistinctPositions(size, quota, m_rng);
            if (!g.shuffleQuestions)
                std::sort(positions.begin(), positions.end());
            for (int p : positions)
                drawn.append({&bank.tests[p], &bank});
        }
        return drawn;
    }

    // The returned reference leads into m_spent, which must therefore keep its size after the
    // constructor.
    const QVariant &spent(int seconds)
    {
        QVariant &v = m_spent[qBound(0, seconds, int(m_spent.size()) - 1)];
        if (!v.isValid())
            v = SqlDates::SecondsAsTimeValue(seconds);
        return v;
    }

    // Simulates the attempt completely in memory, then writes it. After a false result some rows
    // of the attempt may already be inserted, so the caller has to roll back.
    bool one(Writer &w, Summary *summary, QString *error)
    {
        QDate day;
        int groupIndex = 0;
        Student student;
        if (!pick(&day, &groupIndex, &student)) {
            if (error) *error = QStringLiteral("Every student has used up the retakes of every open test group.");
            return false;
        }
        const Group &g = m_groups[groupIndex];
        const auto drawn = draw(g);
        int maxPoints = 0;
        for (const auto &t : drawn)
            maxPoints += t.first->points;

        // Most attempts are completed; some are stopped by the student, a few are left behind
        // by a station that died (no finish time, no totals).
        const int outcome = below(100);
        // Of the values 0 to 99, 0 is a station that died, 1 to 6 a student who stopped and 7 to
        // 99 a complete attempt: 1, 6 and 93 percent.
        const bool dies = outcome < 1;
        const bool stops = !dies && outcome < 7;
        // below gives at most the size minus one, so an interrupted attempt leaves at least one
        // test unanswered and may have no answers at all.
        const int toAnswer = (dies || stops) ? below(int(drawn.size())) : int(drawn.size());
        // 35 to 95, the percentage chance of a right answer, drawn once so that it holds for the
        // whole attempt.
        const int skill = 35 + below(61);

        QList<Answered> answered;
        int elapsed = 0;
        bool timeOver = false;
        for (int i = 0; i < toAnswer; ++i) {
            const Test &t = *drawn[i].first;
            const bool essay = QuestionTypes::IsEssay(t.type);
            // 60 to 599 seconds for an essay, 4 to 88 for the other types.
            int seconds = essay ? 60 + below(540) : 4 + below(85);
            bool timedOut = false;
            // With a limit of 60, a test drawn at 75 seconds is recorded with 61 to 63 and counts
            // as wrong. Essays take at least 60 seconds, so under that limit nearly all of them
            // time out and are saved empty.
            if (g.perTestSeconds > 0 && seconds > g.perTestSeconds) {
                // The test clock runs on while "Time for this test is over." is open.
                seconds = g.perTestSeconds + 1 + below(3);
                timedOut = true;
            }
            // With a limit of 1800 and 1750 seconds gone, a 60-second test no longer fits: the
            // loop ends with elapsed at 1801 and only the earlier answers are kept.
            if (g.wholeAttemptSeconds > 0 && elapsed + seconds > g.wholeAttemptSeconds) {
                timeOver = true; // the test on screen is not recorded
                elapsed = g.wholeAttemptSeconds + 1;
                break;
            }
            // The pause of 2 to 5 seconds counts towards the attempt but not towards the time
            // recorded for the answer.
            elapsed += seconds + 2 + below(4); // feedback and moving on
            answered.append({&t, drawn[i].second, !essay && !timedOut && below(100) < skill, seconds, timedOut});
        }

        // A whole-attempt time-out ends the attempt before the student stops it or the station dies.
        const bool died = dies && !timeOver;
        // A time-out counts as finished, like a complete attempt; a stopped or died one is stored
        // as 0.
        const bool finished = timeOver || (!dies && !stops);
        int correct = 0, earned = 0;
        for (const Answered &a : answered)
            if (a.correct) {
                ++correct;
                earned += a.test->points;
            }
        // Attempts start from 8:00 until just before 16:00. The seconds added for the finish are
        // capped because QTime wraps at midnight, which would put the finish before the start.
        const QTime start = QTime(8, 0).addMSecs(below(8 * 3600 * 1000));
        const QTime finish = start.addSecs(qMin(elapsed + 1, start.secsTo(QTime(23, 59, 59))));
        // A died attempt stores these nulls as finish time, earned points and correct count, but
        // still records its maximum points and number of tests.
        const QVariant nullText(QMetaType(QMetaType::QString));
        const QVariant nullNumber(QMetaType(QMetaType::Int));

        QSqlQuery &a = w.attempt;
        a.bindValue(0, g.id);
        a.bindValue(1, student.sid);
        a.bindValue(2, m_days[m_dayIndex]);
        a.bindValue(3, SqlDates::TimeValue(start));
        a.bindValue(4, died ? nullText : SqlDates::TimeValue(finish.addMSecs(below(1000))));
        a.bindValue(5, student.studentId);
        a.bindValue(6, student.lastName);
        a.bindValue(7, student.firstName);
        a.bindValue(8, student.group);
        a.bindValue(9, g.name);
        a.bindValue(10, maxPoints);
        a.bindValue(11, died ? nullNumber : QVariant(earned));
        a.bindValue(12, int(drawn.size()));
        a.bindValue(13, died ? nullNumber : QVariant(correct));
        a.bindValue(14, finished ? 1 : 0);
        if (!a.exec())
            return fail(error, QStringLiteral("results_students"), a);
        // Read directly after the insert: an answer row inserted first on the same connection
        // would replace the last ID.
        const QVariant attemptId = SqlDialect::LastInsertId(w.db, a);
        ++summary->attempts;

        for (const Answered &r : answered) {
            // An essay goes only to results_essay, unchecked and with score 0. Its points are part
            // of the attempt's maximum but not of the earned points.
            if (QuestionTypes::IsEssay(r.test->type)) {
                QSqlQuery &e = w.essay;
                e.bindValue(0, attemptId);
                e.bindValue(1, r.test->name);
                const QList<QVariant> &typed = r.test->essayAnswers;
                e.bindValue(2, r.emptyEssay ? m_emptyEssay : typed[below(int(typed.size()))]);
                e.bindValue(3, r.test->points);
                if (!e.exec())
                    return fail(error, QStringLiteral("results_essay"), e);
                ++summary->essayAnswers;
                continue;
            }
            QSqlQuery &t = w.test;
            t.bindValue(0, attemptId);
            t.bindValue(1, r.correct ? 1 : 0);
            t.bindValue(2, qBound(0, r.test->points, 255));
            t.bindValue(3, spent(r.seconds));
            t.bindValue(4, r.test->name);
            t.bindValue(5, r.bank->name);
            if (!t.exec())
                return fail(error, QStringLiteral("results_tests"), t);
            ++summary->testAnswers;
        }
        return true;
    }

    QList<Group> m_groups;
    QRandomGenerator m_rng;
    QDate m_first;
    QList<QVariant> m_days;
    // Set by pick and valid for the attempt being built.
    int m_dayIndex = 0;
    QList<QVariant> m_spent;
    QVariant m_emptyEssay;
    QStringList m_typedFirst, m_typedLast, m_typedGroups;
    // Attempts picked in this run, by group ID and student ID; a missing pair reads as 0.
    QHash<std::pair<int, int>, int> m_taken;
};

} // namespace

// Checks the count and loads the groups before the transaction starts, so these failures leave
// nothing to undo. summary is filled only after a successful commit and keeps its old content
// otherwise. summary and error may be null.
bool Add(const QString &connection, qint64 count, Summary *summary, QString *error,
         const std::function<void(qint64)> &progress)
{
    if (count < 1 || count > MaxAttempts) {
        if (error) *error = QStringLiteral("The number of attempts must be from 1 to %1.").arg(MaxAttempts);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(connection);
    QList<Group> groups;
    if (!loadGroups(db, &groups, error))
        return false;
    if (groups.isEmpty()) {
        if (error) *error = QStringLiteral("No active test group with tests and students to take.");
        return false;
    }
    // Index pages of a large history stay in memory while it is written.
    if (!SqlDialect::IsServer(db))
        QSqlQuery(QStringLiteral("PRAGMA cache_size=-65536"), db);
    if (!db.transaction()) {
        if (error) *error = db.lastError().text();
        return false;
    }
    Summary done;
    bool ok = false;
    {
        // The inner block destroys the prepared statements before the commit or rollback that
        // follows.
        Writer writer;
        Generator generator(std::move(groups), QDate::currentDate());
        ok = writer.prepare(db, error) && generator.run(writer, count, &done, error, progress);
    }
    // A failed commit clears ok, so the rollback below runs for it too.
    if (ok && !db.commit()) {
        if (error) *error = db.lastError().text();
        ok = false;
    }
    if (!ok)
        db.rollback();
    else if (summary)
        *summary = done;
    return ok;
}

} // namespace DemoAttempts
