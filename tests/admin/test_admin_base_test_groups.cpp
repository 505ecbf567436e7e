// Test groups without windows: the editor's Add defaults and Edit fill, the OK checks in order,
// the columns a save writes in add and edit mode, the link update, the choosers' rule, saving
// and deleting as single write units, and Enable/Disable on the chosen group by its ID.

#include "TestGroupListModel.h"
#include "TestGroupQueries.h"
#include "TestGroupRecords.h"
#include "core/SchemaAdditions.h"
#include "core/SqlDates.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QSqlField>

using namespace TestGroupRecords;
using TestGroupQueries::LinkTable;
using Kind = Sql::Failure::Kind;

namespace {
// A form that saves: one bank, one student group, list mode.
TestGroupForm validForm(const QString &name, const Link &bank, const Link &group)
{
    // The Add defaults are computed from a fixed moment, so no test here depends on the real
    // clock. The period ends one calendar month later, which for 14 December 2026 crosses the
    // year: addWritesNewGroupColumns expects 14 January 2027, 09:30.
    TestGroupForm f = DefaultForAdd(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    f.name = name;
    // The defaults have fillFromList on, and in that mode CheckForm wants at least one bank and
    // one student group. A test for typed mode has to switch fillFromList off itself.
    f.testBanks = {bank};
    f.studentGroups = {group};
    return f;
}

// Reads a test group's links back as bare Link values, name and ID, so they can be compared with a
// QList<Link> in one step. The order ReadLinks returns is kept, and the comparisons depend on it.
QList<Link> links(TempDatabase &db, LinkTable table, int id)
{
    QList<TestGroupQueries::LinkRow> rows;
    QString error;
    // QVERIFY leaves a function with a bare return, which does not fit one that returns a list.
    // Aborting through qFatal also keeps a failed read from passing as "no links".
    if (!TestGroupQueries::ReadLinks(db.db(), table, id, &rows, &error))
        qFatal("reading links failed: %s", qPrintable(error));
    QList<Link> result;
    for (const auto &r : rows)
        result.append(r.link);
    return result;
}

// Reads one stored column directly, past the form code under test. SQL cannot bind an identifier,
// so the column name is put into the text and must be a plain column name; the ID is bound.
QVariant column(TempDatabase &db, int id, const QString &name)
{
    return db.scalar(QStringLiteral("select %1 from test_groups where ID=?").arg(name), {id});
}

// The text expected with the step Activation::Step::ListChanged. That enumerator is scoped, so the
// equal names do not clash.
const QString ListChanged = QStringLiteral("Some records have been changed, now the database will be updated.");
} // namespace

// Qt Test calls the private slots one by one and runs a slot once per row of the slot with the
// same name plus _data. The class has no fields, and a slot that needs a database makes its own
// TempDatabase, so tests pass no rows to one another and can be run singly.
class TestGroupsBaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addDefaults()
    {
        // February: the period runs for 28 days.
        const TestGroupForm f = DefaultForAdd(QDateTime(QDate(2026, 2, 10), QTime(9, 30, 15)));
        QVERIFY(f.name.isEmpty() && f.author.isEmpty() && f.description.isEmpty());
        QCOMPARE(f.dateFrom, QDate(2026, 2, 10));
        // February tells a calendar month from a fixed number of days: adding 30 days to 10
        // February would give 12 March, not 10 March.
        QCOMPARE(f.dateTo, QDate(2026, 3, 10));
        // Both ends of the period get the time of day that was passed in, down to the 15 seconds.
        QCOMPARE(f.timeFrom, QTime(9, 30, 15));
        QCOMPARE(f.timeTo, QTime(9, 30, 15));
        QVERIFY(!f.timeLimitation);
        QVERIFY(f.wholeAttemptLimit && !f.perTestLimit);
        // The two limits are filled even though the time limitation is off. The same 120 and 40
        // come back in other tests as the values shown for unreadable stored text and written for
        // a limit that is not in use.
        QCOMPARE(f.minutes, 120);
        QCOMPARE(f.seconds, 40);
        QVERIFY(f.fillFromList);
        QCOMPARE(f.retakes, 0);
        QVERIFY(f.showAllQuestions);
        QCOMPARE(f.numberOfQuestions, QuestionsMin);
        QVERIFY(!f.notifyCorrectAnswer && !f.showCorrectAnswer && !f.showQuestionIntroduction &&
                !f.showQuestionExplanation && !f.shuffleAnswers && !f.showMistakes && !f.showPoints);
        QVERIFY(f.bypassQuestions && f.shuffleQuestions);
        QVERIFY(f.testBanks.isEmpty() && f.studentGroups.isEmpty());

        // EnablingOf works from the form alone. With the defaults the switches above these edits
        // are off, so the edits are disabled; retakes is enabled because the students are taken
        // from the list.
        const Enabling e = EnablingOf(f);
        QVERIFY(!e.radioButtons && !e.minutes && !e.seconds && !e.numberOfQuestions && !e.showCorrectAnswer);
        QVERIFY(e.retakes);
    }

    void dependentEnabling_data()
    {
        QTest::addColumn<bool>("timeLimitation");
        QTest::addColumn<bool>("wholeAttempt");
        QTest::addColumn<bool>("minutes");
        QTest::addColumn<bool>("seconds");
        // Minutes need both the time limitation and the whole-attempt choice, seconds need the
        // limitation and the per-test choice. The last row keeps the whole-attempt choice but
        // drops the limitation, so neither edit is enabled.
        QTest::newRow("limit, minutes chosen") << true << true << true << false;
        QTest::newRow("limit, seconds chosen") << true << false << false << true;
        QTest::newRow("no limit") << false << true << false << false;
    }
    void dependentEnabling()
    {
        QFETCH(bool, timeLimitation);
        QFETCH(bool, wholeAttempt);
        TestGroupForm f;
        f.timeLimitation = timeLimitation;
        f.wholeAttemptLimit = wholeAttempt;
        // The two limit choices act as a radio pair, so the form is kept in a state the editor can
        // produce: exactly one of them is set.
        f.perTestLimit = !wholeAttempt;
        // These three switches are set opposite to the Add defaults, so the last check of this
        // test sees the results that addDefaults does not: number of questions and correct answer
        // enabled, retakes disabled. They stay the same in all rows because the time limit does
        // not affect them.
        f.showAllQuestions = false;
        f.notifyCorrectAnswer = true;
        f.fillFromList = false;
        const Enabling e = EnablingOf(f);
        QCOMPARE(e.radioButtons, timeLimitation);
        // QTEST compares with the named column of the current data row, so the expected value
        // needs no QFETCH of its own.
        QTEST(e.minutes, "minutes");
        QTEST(e.seconds, "seconds");
        QVERIFY(e.numberOfQuestions && e.showCorrectAnswer && !e.retakes);
    }

    void fillForEditReadsColumnsAndLinksInOrder()
    {
        TempDatabase db;
        // The names are chosen against the alphabet: sorting by name would put "First bank" in
        // front, while the links are added with "Second bank" first. The final comparison can
        // therefore tell link order from name order.
        const int b1 = db.addBank(QStringLiteral("Second bank")), b2 = db.addBank(QStringLiteral("First bank"));
        const int g = db.builder().addStudentGroup(QStringLiteral("Nurses"));
        // The row mixes ordinary values with ones the editor cannot show, so a single read covers
        // both plain copying and repair. Most flags are set opposite to the Add defaults, so a
        // flag that is not read from its column would show up.
        const int id = db.builder().addTestGroup(
            QStringLiteral("Exam"),
            {{QStringLiteral("test_group_author"), QStringLiteral("Dr. Who")},
             {QStringLiteral("test_group_description"), QStringLiteral("About it")},
             {QStringLiteral("test_group_act_date_from"), SqlDates::DateTimeValue(QDateTime(QDate(2026, 1, 2), QTime(8, 15)))},
             {QStringLiteral("test_group_act_date_to"), SqlDates::DateTimeValue(QDateTime(QDate(2026, 3, 4), QTime(17, 45)))},
             {QStringLiteral("time_limit"), 1},
             {QStringLiteral("test_group_time_limit"), 0},
             {QStringLiteral("test_time_limit"), 1},
             {QStringLiteral("test_group_time_limit_value"), QStringLiteral("abc")}, // not a number: the default
             {QStringLiteral("test_time_limit_value"), QStringLiteral("5000")},      // above the spin edit
             {QStringLiteral("show_all_tests"), 0},
             {QStringLiteral("max_tests"), 0}, // below the spin edit
             {QStringLiteral("fill_students"), 2}, // anything but 1: typed mode
             {QStringLiteral("test_group_limit_retakes"), -3},
             {QStringLiteral("notify_correct_answer"), 1},
             {QStringLiteral("show_correct_answer"), 1},
             {QStringLiteral("bypass_questions"), 0},
             {QStringLiteral("shuffle_questions"), 0},
             {QStringLiteral("shuffle_answers"), 1},
             {QStringLiteral("show_mistakes"), 1},
             {QStringLiteral("show_points"), 0},
             {QStringLiteral("show_question_introduction"), 1},
             {QStringLiteral("show_question_explanation"), 1}});
        db.builder().linkBank(id, b1);
        db.builder().linkBank(id, b2);
        db.builder().linkStudentGroup(id, g);

        std::optional<TestGroupForm> form;
        QString error;
        // The form is handed back through an optional and the error text through a string.
        // QVERIFY2 prints that text, so a failed read names its cause.
        QVERIFY2(ReadForEdit(db.db(), id, &form, &error), qPrintable(error));
        QVERIFY(form);
        const TestGroupForm &f = *form;
        QCOMPARE(f.name, QStringLiteral("Exam"));
        QCOMPARE(f.author, QStringLiteral("Dr. Who"));
        QCOMPARE(f.description, QStringLiteral("About it"));
        QCOMPARE(f.dateFrom, QDate(2026, 1, 2));
        QCOMPARE(f.timeFrom, QTime(8, 15));
        QCOMPARE(f.dateTo, QDate(2026, 3, 4));
        QCOMPARE(f.timeTo, QTime(17, 45));
        QVERIFY(f.timeLimitation && !f.wholeAttemptLimit && f.perTestLimit);
        // Text that is not a number gives the default 120, while a number above the range, such as
        // the 5000 seconds, is cut to the nearest bound. The minutes are repaired although this
        // row uses the per-test limit.
        QCOMPARE(f.minutes, 120);
        QCOMPARE(f.seconds, SecondsMax);
        QVERIFY(!f.showAllQuestions);
        // The stored 0 is below the range and is raised to the lower bound, just as the stored -3
        // retakes become 0 below.
        QCOMPARE(f.numberOfQuestions, QuestionsMin);
        QVERIFY(!f.fillFromList);
        QCOMPARE(f.retakes, 0);
        QVERIFY(f.notifyCorrectAnswer && f.showCorrectAnswer && !f.bypassQuestions && !f.shuffleQuestions &&
                f.shuffleAnswers && f.showMistakes && !f.showPoints && f.showQuestionIntroduction &&
                f.showQuestionExplanation);
        // The links in the order they were added, not the banks' order.
        QCOMPARE(f.testBanks, (QList<Link>{{QStringLiteral("Second bank"), b1}, {QStringLiteral("First bank"), b2}}));
        QCOMPARE(f.studentGroups, (QList<Link>{{QStringLiteral("Nurses"), g}}));

        // A row another copy deleted is no form.
        db.builder().exec(QStringLiteral("delete from test_groups where ID=?"), {id});
        // The optional still holds the form of the first read, so this also checks that a failed
        // read empties it instead of leaving old data for the caller. The reference f points into
        // that form and must not be used from here on.
        QVERIFY(!ReadForEdit(db.db(), id, &form, &error));
        QVERIFY(!form);
    }

    // Most refused rows break several rules at once, so the message that comes back shows which
    // check ran first. The order is blank name, taken name (when adding), banks, then student
    // groups (in list mode).
    void checksRunInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<bool>("banks");
        QTest::addColumn<bool>("groups");
        QTest::addColumn<bool>("fillFromList");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("focus");
        // The enum values go through the table as int, and the test casts the results of CheckForm
        // the same way before comparing.
        const int general = int(EditorPage::General), banksPage = int(EditorPage::TestBanks),
                  groupsPage = int(EditorPage::StudentGroups);
        const int name = int(Focus::Name), changeBanks = int(Focus::ChangeTestBanks),
                  changeGroups = int(Focus::ChangeStudentGroups);
        const QString enterName = QStringLiteral("Please enter the Test Group Name.");
        const QString exists = QStringLiteral("This Test Group already exists. Please enter another name.");
        const QString chooseBanks = QStringLiteral("Please choose Test Bank(s).");
        const QString chooseGroups = QStringLiteral("Please choose Student Group(s).");
        // Three spaces count as blank. The row also has a taken name, no banks and no groups, yet
        // the name message wins.
        QTest::newRow("blank name first") << "   " << true << true << false << false << true << enterName << general << name;
        QTest::newRow("taken name before banks") << "X" << true << true << false << false << true << exists << general << name;
        // With adding false the taken name is passed over and the next broken rule, the missing
        // banks, is reported.
        QTest::newRow("taken name ignored when editing") << "X" << false << true << false << false << true << chooseBanks << banksPage << changeBanks;
        QTest::newRow("no banks before groups") << "X" << true << false << false << false << true << chooseBanks << banksPage << changeBanks;
        QTest::newRow("list mode needs groups") << "X" << true << false << true << false << true << chooseGroups << groupsPage << changeGroups;
        // An empty message stands for "accepted". The page and focus of such a row are fillers,
        // because the test returns before comparing them.
        QTest::newRow("typed mode without groups") << "X" << true << false << true << false << false << QString() << 0 << 0;
        QTest::newRow("complete") << "X" << true << false << true << true << true << QString() << 0 << 0;
    }
    void checksRunInOrder()
    {
        QFETCH(QString, name);
        QFETCH(bool, adding);
        QFETCH(bool, nameTaken);
        QFETCH(bool, banks);
        QFETCH(bool, groups);
        QFETCH(bool, fillFromList);
        QFETCH(QString, message);
        TestGroupForm f;
        f.name = name;
        f.fillFromList = fillFromList;
        if (banks)
            f.testBanks = {{QStringLiteral("B"), 1}};
        if (groups)
            f.studentGroups = {{QStringLiteral("G"), 1}};
        const std::optional<Refusal> r = CheckForm(f, adding, nameTaken);
        // A refusal must be there exactly when the row has a message. After this check the early
        // return covers the accepted rows, where r is empty and must not be dereferenced.
        QCOMPARE(r.has_value(), !message.isEmpty());
        if (!r)
            return;
        QCOMPARE(r->message, message);
        QTEST(int(r->page), "page");
        QTEST(int(r->focus), "focus");
    }

    void addRefusesATakenNameIgnoringCaseEditAcceptsIt()
    {
        TempDatabase db;
        const Link bank{QStringLiteral("Bank"), db.addBank(QStringLiteral("Bank"))};
        const Link group{QStringLiteral("G"), db.builder().addStudentGroup(QStringLiteral("G"))};
        // An ID of 0 makes Save add a group; any other ID makes it edit that row. The result's id
        // is what later steps use to address the new row.
        const WriteResult first = Save(db.db(), validForm(QStringLiteral("ÄRZTE"), bank, group), 0);
        QVERIFY(first.done());

        // The names differ in the case of an umlaut. A comparison that folds only the ASCII
        // letters would find them different and let the second group through.
        const WriteResult twin = Save(db.db(), validForm(QStringLiteral("ärzte"), bank, group), 0);
        // Refused is the kind for a failed OK check and comes with the refusal's message and
        // place; a write the database rejects is reported as Engine instead.
        QVERIFY(twin.failedAs(Kind::Refused));
        QCOMPARE(twin.refusal->message, QStringLiteral("This Test Group already exists. Please enter another name."));
        QCOMPARE(db.count(QStringLiteral("test_groups")), 1);
        QCOMPARE(db.count(QStringLiteral("test_group_tests")), 1); // no links of the refused group

        // A quote in the name is a name like any other (bound, not pasted).
        const WriteResult quoted = Save(db.db(), validForm(QStringLiteral("O'Brien's"), bank, group), 0);
        QVERIFY(quoted.done());
        // The check that ignores case has to work for quoted names too: this one differs from the
        // group just saved by its capitals alone.
        QVERIFY(Save(db.db(), validForm(QStringLiteral("o'brien's"), bank, group), 0).failedAs(Kind::Refused));

        // Edit mode does not check: another group may be saved under the first one's name.
        const WriteResult edited = Save(db.db(), validForm(QStringLiteral("ärzte"), bank, group), quoted.id);
        // After this save two groups have names equal but for case, "ÄRZTE" and "ärzte". Code that
        // looks a test group up must therefore go by ID and not by name.
        QVERIFY(edited.done());
        QCOMPARE(column(db, quoted.id, QStringLiteral("test_group_name")).toString(), QStringLiteral("ärzte"));
    }

    void addWritesNewGroupColumns()
    {
        TempDatabase db;
        const Link bank{QStringLiteral("Bank"), db.addBank(QStringLiteral("Bank"))};
        TestGroupForm f = validForm(QStringLiteral("Manual"), bank, {});
        // The empty braces passed above put one blank link into the list. The list has to be
        // emptied, otherwise the form would count as having a student group.
        f.studentGroups.clear();
        f.fillFromList = false; // typed mode saves without student groups
        f.timeLimitation = false;
        f.minutes = 7; // not used while the limit is off
        f.author = QStringLiteral("Me");
        const WriteResult r = Save(db.db(), f, 0);
        QVERIFY(r.done());
        const auto value = [&](const char *c) { return column(db, r.id, QString::fromLatin1(c)); };
        // Checked with isNull because toInt would give 0 for both NULL and a stored 0. New groups
        // get NULL.
        QVERIFY(value("test_group_active").isNull()); // created deactivated
        // Adding writes all the limit columns even when the limit is off, using the defaults: the
        // whole-attempt choice, 120 minutes and 40 seconds. The 7 typed into the form is dropped.
        QCOMPARE(value("time_limit").toInt(), 0);
        QCOMPARE(value("test_group_time_limit").toInt(), 1);
        QCOMPARE(value("test_time_limit").toInt(), 0);
        QCOMPARE(value("test_group_time_limit_value").toString(), QStringLiteral("120"));
        QCOMPARE(value("test_time_limit_value").toString(), QStringLiteral("40"));
        QCOMPARE(value("fill_students").toInt(), 0);
        QCOMPARE(value("show_all_tests").toInt(), 1);
        // With "show all questions" on, a new row gets 0 and not the form's numberOfQuestions,
        // which the defaults set to QuestionsMin. On reading, this 0 must then not be reported as
        // an unfit value.
        QCOMPARE(value("max_tests").toInt(), 0);
        QCOMPARE(value("bypass_questions").toInt(), 1);
        QCOMPARE(value("shuffle_questions").toInt(), 1);
        QCOMPARE(value("test_group_author").toString(), QStringLiteral("Me"));
        QCOMPARE(SqlDates::ReadDateTime(value("test_group_act_date_to")), QDateTime(QDate(2027, 1, 14), QTime(9, 30)));
        QCOMPARE(db.count(QStringLiteral("test_group_students")), 0);
        // The comparison covers both name and ID of the link, so a link with the right name to the
        // wrong bank would fail.
        QCOMPARE(links(db, LinkTable::TestBanks, r.id), QList<Link>{bank});
    }

    void editKeepsWhatTheFormDoesNotSet_data()
    {
        QTest::addColumn<QVariant>("storedMaxTests");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("expectedMaxTests");
        // The 5 in the form is there to be ignored: while all questions are shown, a stored NULL
        // becomes 0 and a stored number is left alone. The number is written once "show all" is
        // off.
        QTest::newRow("show all, empty max_tests -> 0") << QVariant() << true << 5 << 0;
        QTest::newRow("show all, max_tests kept") << QVariant(7) << true << 5 << 7;
        QTest::newRow("number of questions written") << QVariant(7) << false << 5 << 5;
        QTest::newRow("never outside the spin edit") << QVariant(7) << false << 0 << QuestionsMin;
    }
    // Tests ColumnsFor without saving. It returns the columns an update would set, so a column
    // that is to keep its stored value must be absent from the list, not repeated in it.
    void editKeepsWhatTheFormDoesNotSet()
    {
        QFETCH(QVariant, storedMaxTests);
        QFETCH(bool, showAll);
        QFETCH(int, number);
        TempDatabase db;
        const int id = db.builder().addTestGroup(QStringLiteral("G"),
            {{QStringLiteral("max_tests"), storedMaxTests},
             {QStringLiteral("test_group_time_limit"), 0},
             {QStringLiteral("test_time_limit"), 1},
             {QStringLiteral("test_group_time_limit_value"), QStringLiteral("33")},
             {QStringLiteral("test_time_limit_value"), QStringLiteral("44")},
             {QStringLiteral("test_group_limit_retakes"), 3},
             {QStringLiteral("show_correct_answer"), 1}});
        std::optional<QSqlRecord> stored;
        QString error;
        // ColumnsFor needs the stored row to tell an edit from an add and to see which columns are
        // still NULL. Reading a real row gives it the NULLs as the database driver reports them.
        QVERIFY(TestGroupQueries::ReadRow(db.db(), id, &stored, &error));
        // The link IDs are made up. That does no harm here because ColumnsFor gets no database and
        // the form is not saved.
        TestGroupForm f = validForm(QStringLiteral("G"), {QStringLiteral("B"), 1}, {QStringLiteral("S"), 1});
        f.showAllQuestions = showAll;
        f.numberOfQuestions = number;
        f.timeLimitation = false;
        f.fillFromList = false;
        f.notifyCorrectAnswer = false;
        f.showCorrectAnswer = false;
        const TestGroupQueries::ColumnValues columns = ColumnsFor(f, stored);
        // Looks a column up in the list and returns a marker when it is absent. An empty variant
        // would not do, because it could not be told from a column that is written as NULL.
        const auto written = [&](const QString &c) {
            for (const auto &[name, value] : columns)
                if (name == c)
                    return value;
            return QVariant(QStringLiteral("(kept)"));
        };
        QFETCH(int, expectedMaxTests);
        // In the row "max_tests kept" the expected 7 is not compared: the value stays because the
        // column is not written, so the marker is expected. The other three rows expect a written
        // number: 0, 5 and QuestionsMin.
        QCOMPARE(written(QStringLiteral("max_tests")).toString(),
                 (!showAll || storedMaxTests.isNull()) ? QString::number(expectedMaxTests) : QStringLiteral("(kept)"));
        // Limit off, typed mode and notify off leave their other columns as stored.
        QCOMPARE(written(QStringLiteral("time_limit")).toInt(), 0);
        // The form says false for showing the correct answer while the row has 1. As notifying is
        // off, that edit is disabled and its column must not be touched, so switching notification
        // on again brings the old choice back. The same goes for the limits 33 and 44 and the 3
        // retakes.
        for (const char *kept : {"test_group_time_limit", "test_time_limit", "test_group_time_limit_value",
                                 "test_time_limit_value", "test_group_limit_retakes", "show_correct_answer",
                                 "test_group_active"})
            QCOMPARE(written(QString::fromLatin1(kept)).toString(), QStringLiteral("(kept)"));
    }

    void timeLimitColumns()
    {
        // Minutes chosen on a row without a per-test value: the per-test default is filled in.
        TestGroupForm f;
        f.timeLimitation = true;
        f.wholeAttemptLimit = true;
        f.perTestLimit = false;
        f.minutes = 45;
        // A hand-made record is enough, since ColumnsFor works on values only. Fields appended
        // without a value are NULL, which makes this a stored row with neither limit filled in.
        QSqlRecord stored;
        stored.append(QSqlField(QStringLiteral("test_time_limit_value"), QMetaType(QMetaType::QString)));
        stored.append(QSqlField(QStringLiteral("test_group_time_limit_value"), QMetaType(QMetaType::QString)));
        const auto columns = ColumnsFor(f, stored);
        // As in the test above, the marker "(kept)" stands for a column that is not in the list.
        // Values are compared as text because the limits are stored as text and the flags as
        // numbers.
        const auto find = [&](const TestGroupQueries::ColumnValues &cs, const char *c) {
            for (const auto &[name, value] : cs)
                if (name == QLatin1String(c))
                    return value.toString();
            return QStringLiteral("(kept)");
        };
        QCOMPARE(find(columns, "time_limit"), QStringLiteral("1"));
        QCOMPARE(find(columns, "test_group_time_limit"), QStringLiteral("1"));
        QCOMPARE(find(columns, "test_group_time_limit_value"), QStringLiteral("45"));
        QCOMPARE(find(columns, "test_time_limit"), QStringLiteral("0"));
        // The per-test limit is not chosen, but its stored value is NULL, so 40 is written.
        // Without that NULL it would be left out, as the second half shows for the minutes.
        QCOMPARE(find(columns, "test_time_limit_value"), QStringLiteral("40"));
        // Seconds chosen on a row that has both values: only the seconds change.
        stored.setValue(QStringLiteral("test_time_limit_value"), QStringLiteral("9"));
        stored.setValue(QStringLiteral("test_group_time_limit_value"), QStringLiteral("8"));
        f.wholeAttemptLimit = false;
        f.perTestLimit = true;
        // This form was not read from a row, so it has no record of a stored value to put back.
        // The number is simply cut to SecondsMax.
        f.seconds = 1200; // above the spin edit's range
        const auto perTest = ColumnsFor(f, stored);
        QCOMPARE(find(perTest, "test_group_time_limit"), QStringLiteral("0"));
        QCOMPARE(find(perTest, "test_time_limit"), QStringLiteral("1"));
        QCOMPARE(find(perTest, "test_time_limit_value"), QString::number(SecondsMax));
        // The stored 8 stays, and the 45 still in the form is not written, because the minutes are
        // not the chosen limit.
        QCOMPARE(find(perTest, "test_group_time_limit_value"), QStringLiteral("(kept)"));
    }

    // A stored value its spin edit cannot show is shown clamped, named in the warning, and
    // written back as stored by a save that did not change that edit.
    void storedValuesTheEditsCannotShowAreKept_data()
    {
        QTest::addColumn<QString>("columnName");
        QTest::addColumn<QVariant>("stored");
        // A field of -1 means that no unfit value is expected. Otherwise it is the SpinField that
        // must appear in the form's unshown list.
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("shown");
        const QVariant none;
        const int minutes = int(SpinField::Minutes), seconds = int(SpinField::Seconds),
                  questions = int(SpinField::NumberOfQuestions), retakes = int(SpinField::Retakes);
        QTest::newRow("retakes above") << "test_group_limit_retakes" << QVariant(1500) << retakes << RetakesMax;
        QTest::newRow("retakes below") << "test_group_limit_retakes" << QVariant(-3) << retakes << RetakesMin;
        QTest::newRow("minutes above") << "test_group_time_limit_value" << QVariant(QStringLiteral("1500")) << minutes
                                       << MinutesMax;
        // The default 120 is shown, not a bound. It lies within the range, but the stored text
        // still has to be reported because it differs from what the user sees.
        QTest::newRow("minutes not a number") << "test_group_time_limit_value" << QVariant(QStringLiteral("abc"))
                                              << minutes << 120;
        // Zero seconds are shown as the default 40, unlike zero questions, which are shown as the
        // lower bound.
        QTest::newRow("seconds zero") << "test_time_limit_value" << QVariant(QStringLiteral("0")) << seconds << 40;
        QTest::newRow("questions above") << "max_tests" << QVariant(5000) << questions << QuestionsMax;
        QTest::newRow("questions zero while used") << "max_tests" << QVariant(0) << questions << QuestionsMin;
        // 999 is the upper bound itself, so it still fits: nothing is recorded and no warning is
        // given. One test row above, 1500 is cut to the same number and is recorded.
        QTest::newRow("in range: nothing kept") << "test_group_limit_retakes" << QVariant(999) << -1 << RetakesMax;
    }
    void storedValuesTheEditsCannotShowAreKept()
    {
        QFETCH(QString, columnName);
        QFETCH(QVariant, stored);
        QFETCH(int, field);
        QFETCH(int, shown);
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("B"));
        const int group = db.builder().addStudentGroup(QStringLiteral("G"));
        // Every edit in use, so each column is written by a save.
        QMap<QString, QVariant> columns{{QStringLiteral("time_limit"), 1},
                                        {QStringLiteral("test_group_time_limit"), 1},
                                        {QStringLiteral("test_time_limit"), 0},
                                        {QStringLiteral("show_all_tests"), 0},
                                        {QStringLiteral("max_tests"), 10},
                                        {QStringLiteral("fill_students"), 1}};
        // The seconds are written only while the per-test limit is chosen. Without this switch the
        // save would leave the column out, and the stored value would survive without the put-back
        // being tested.
        if (columnName == QLatin1String("test_time_limit_value")) {
            columns[QStringLiteral("test_group_time_limit")] = 0;
            columns[QStringLiteral("test_time_limit")] = 1;
        }
        // QMap's insert replaces an existing entry, so for the max_tests rows the 10 above gives
        // way to the value under test.
        columns.insert(columnName, stored);
        const int id = db.builder().addTestGroup(QStringLiteral("Exam"), columns);
        // The row is in list mode, so the form read from it needs a bank and a student group to
        // get through the OK checks.
        db.builder().linkBank(id, bank);
        db.builder().linkStudentGroup(id, group);

        std::optional<TestGroupForm> form;
        QString error;
        QVERIFY2(ReadForEdit(db.db(), id, &form, &error), qPrintable(error));
        // -1 is no SpinField. The one row that has it tests the retakes column, so that edit is
        // looked at instead.
        const SpinField shownField = field < 0 ? SpinField::Retakes : SpinField(field);
        const int shownValue = shownField == SpinField::Minutes             ? form->minutes
                               : shownField == SpinField::Seconds           ? form->seconds
                               : shownField == SpinField::NumberOfQuestions ? form->numberOfQuestions
                                                                            : form->retakes;
        QCOMPARE(shownValue, shown);
        // An entry holds the field, the value as stored and the value shown in its place, for
        // example retakes, 1500 and RetakesMax. The save needs the stored one, since the edit
        // itself has only the shown number.
        const QList<UnshownValue> expected =
            field < 0 ? QList<UnshownValue>{} : QList<UnshownValue>{{SpinField(field), stored, shown}};
        QCOMPARE(form->unshown, expected);
        QCOMPARE(UnshownValuesWarning(form->unshown).isEmpty(), field < 0);

        // Saved with another field changed: the stored value stays as it was.
        form->author = QStringLiteral("Someone");
        QVERIFY(Save(db.db(), *form, id).done());
        // Compared as text because some of these columns hold text and others numbers. For "abc"
        // this means the unreadable text itself must survive the save.
        QCOMPARE(column(db, id, columnName).toString(), stored.toString());
        QCOMPARE(column(db, id, QStringLiteral("test_group_author")).toString(), QStringLiteral("Someone"));
    }

    void unshownValuesWarningNamesFieldAndValue()
    {
        // An empty text is the sign that there is nothing to warn about, so the heading and
        // closing line must not appear on their own.
        QCOMPARE(UnshownValuesWarning({}), QString());
        // The fields are named in the order of the list, one line each, with the stored value in
        // quotes, the number shown and the range. The quotes keep text such as "abc" apart from
        // the sentence around it.
        QCOMPARE(UnshownValuesWarning({{SpinField::Retakes, QVariant(1500), 999},
                                       {SpinField::Minutes, QVariant(QStringLiteral("abc")), 120}}),
                 QStringLiteral("Some stored values of this Test Group do not fit their fields:\r\n"
                                "Limit of retakes: stored value \"1500\", shown as 999 (the field takes 0 to 999)\r\n"
                                "Test Group time limitation (minutes): stored value \"abc\", shown as 120 (the field "
                                "takes 1 to 999)\r\n"
                                "These values are saved unchanged unless you change their fields."));
    }

    void aGroupThatNeverHadANumberIsNotWarned()
    {
        // "Show all questions" with max_tests 0: what every new group stores.
        TempDatabase db;
        const int id = db.builder().addTestGroup(QStringLiteral("Plain"));
        std::optional<TestGroupForm> form;
        QString error;
        QVERIFY2(ReadForEdit(db.db(), id, &form, &error), qPrintable(error));
        QVERIFY(form->showAllQuestions);
        // The same stored 0 is reported in the row "questions zero while used". Here all questions
        // are shown, so the number is not in use, and warning about it would trouble the user on
        // opening any plain group.
        QCOMPARE(form->unshown, QList<UnshownValue>{});
    }

    void renamedBankIsRelinkedByTheChooser()
    {
        TempDatabase db;
        const int alpha = db.addBank(QStringLiteral("Alpha")), keep = db.addBank(QStringLiteral("Keep"));
        const Link group{QStringLiteral("G"), db.builder().addStudentGroup(QStringLiteral("G"))};
        TestGroupForm f = validForm(QStringLiteral("Exam"), {QStringLiteral("Keep"), keep}, group);
        f.testBanks.append({QStringLiteral("Alpha"), alpha});
        const int id = Save(db.db(), f, 0).id;
        QVERIFY(id > 0);
        // The row ID of the link is remembered because name and bank ID alone cannot show whether
        // the row was kept or deleted and inserted again.
        const int keptRow = db.scalar(QStringLiteral("select ID from test_group_tests where test_group_test='Keep'")).toInt();
        // Only the bank's own row is renamed. A link row carries its own copy of the name, so it
        // still says "Alpha" for this bank's ID.
        db.builder().exec(QStringLiteral("update test_banks set test_bank_name='Beta' where ID=?"), {alpha});

        std::optional<TestGroupForm> form;
        QString error;
        QVERIFY(ReadForEdit(db.db(), id, &form, &error));
        QList<Link> offered;
        QVERIFY(TestGroupQueries::ReadTestBanks(db.db(), &offered, &error));
        QCOMPARE(offered, (QList<Link>{{QStringLiteral("Beta"), alpha}, {QStringLiteral("Keep"), keep}}));
        // A bank counts as checked when both ID and name match a link. "Beta" has the linked ID
        // but not the linked name, so it is unchecked. The flags run parallel to the offered list,
        // and 100 is the length names are cut to before comparing.
        QList<bool> checked = CheckedInChooser(offered, form->testBanks, 100);
        QCOMPARE(checked, (QList<bool>{false, true})); // the renamed bank shows unchecked
        checked[0] = true;
        // Chosen returns the links in the offered order, Beta then Keep. The stored order still
        // comes out as Keep then Beta, because the save leaves Keep's row in place and adds the
        // new one behind it.
        form->testBanks = Chosen(offered, checked);
        QVERIFY(Save(db.db(), *form, id).done());

        // The old link is replaced by one with the new name; the kept one is untouched.
        QCOMPARE(links(db, LinkTable::TestBanks, id),
                 (QList<Link>{{QStringLiteral("Keep"), keep}, {QStringLiteral("Beta"), alpha}}));
        QCOMPARE(db.scalar(QStringLiteral("select ID from test_group_tests where test_group_test='Keep'")).toInt(), keptRow);
    }

    void linkNamesAreCutAndLinkedById()
    {
        TempDatabase db;
        // The bank name has 151 characters and the group name 80, both longer than the link tables
        // take. The banks and groups themselves keep the full names, so link and source no longer
        // agree letter for letter.
        const QString longBank = QString(150, QLatin1Char('b')) + QStringLiteral("ä");
        const QString longGroup = QString(80, QLatin1Char('g'));
        const Link bank{longBank, db.addBank(longBank)};
        const Link group{longGroup, db.builder().addStudentGroup(longGroup)};
        const WriteResult r = Save(db.db(), validForm(QStringLiteral("Long"), bank, group), 0);
        QVERIFY(r.done());
        // The names are cut to 100 and 50 characters, but the IDs are complete and still lead to
        // the right bank and group.
        QCOMPARE(links(db, LinkTable::TestBanks, r.id), (QList<Link>{{longBank.left(100), bank.id}}));
        QCOMPARE(links(db, LinkTable::StudentGroups, r.id), (QList<Link>{{longGroup.left(50), group.id}}));

        // Saving again with the full names changes no link row, and the chooser finds them checked.
        const QVariant rowId = db.scalar(QStringLiteral("select ID from test_group_tests"));
        // The save must cut the names before it compares them with the stored links. Comparing the
        // full names would find no match and replace the row, giving it a new ID.
        QVERIFY(Save(db.db(), validForm(QStringLiteral("Long"), bank, group), r.id).done());
        QCOMPARE(db.scalar(QStringLiteral("select ID from test_group_tests")), rowId);
        QCOMPARE(db.count(QStringLiteral("test_group_tests")), 1);
        // The chooser is given the same limit of 100 for the same reason: the offered name is
        // still uncut, the linked one is not.
        QCOMPARE(CheckedInChooser({bank}, links(db, LinkTable::TestBanks, r.id), 100), QList<bool>{true});
    }

    void aFailingWriteLeavesNothingHalfSaved()
    {
        TempDatabase db;
        const Link bank{QStringLiteral("B"), db.addBank(QStringLiteral("B"))};
        const Link group{QStringLiteral("G"), db.builder().addStudentGroup(QStringLiteral("G"))};
        const int id = Save(db.db(), validForm(QStringLiteral("Before"), bank, group), 0).id;
        // Set only after the first group has been saved, because that save inserts a student link
        // too and would have failed.
        db.refuseWrites(QStringLiteral("insert"), QStringLiteral("test_group_students"), QStringLiteral("refused"));

        // Add: the row and its bank link were written before the failing student link.
        const WriteResult added = Save(db.db(), validForm(QStringLiteral("New"), bank, group), 0);
        // The name "New" is free and the form complete, so the OK checks pass and the failure
        // comes from the database, reported as Engine.
        QVERIFY(added.failedAs(Kind::Engine));
        QCOMPARE(db.count(QStringLiteral("test_groups")), 1);
        QCOMPARE(db.count(QStringLiteral("test_group_tests")), 1);

        // Edit: the row update is undone with the failed link.
        const Link other{QStringLiteral("H"), db.builder().addStudentGroup(QStringLiteral("H"))};
        // The edit must bring a student group that is not linked yet. With the old one there would
        // be no link to insert, the refusal would not strike and the save would go through.
        const WriteResult edited = Save(db.db(), validForm(QStringLiteral("After"), bank, other), id);
        QVERIFY(edited.failedAs(Kind::Engine));
        QCOMPARE(column(db, id, QStringLiteral("test_group_name")).toString(), QStringLiteral("Before"));
        QCOMPARE(links(db, LinkTable::StudentGroups, id), QList<Link>{group});

        // A name too long for its column fails the whole unit the same way.
        db.allowWrites(QStringLiteral("test_group_students"), QStringLiteral("refuse_insert_test_group_students"));
        // The refusal has been lifted above, so the name of 51 characters is the only cause of
        // failure left. The bank link, which belongs to the same unit, must not remain.
        QVERIFY(Save(db.db(), validForm(QString(51, QLatin1Char('n')), bank, group), 0).failedAs(Kind::Engine));
        QCOMPARE(db.count(QStringLiteral("test_groups")), 1);
        QCOMPARE(db.count(QStringLiteral("test_group_tests")), 1);
    }

    void editOfARowAnotherCopyDeletedIsAnError()
    {
        TempDatabase db;
        const int id = db.builder().addTestGroup(QStringLiteral("Gone"));
        db.builder().exec(QStringLiteral("delete from test_groups where ID=?"), {id});
        const WriteResult r = Save(db.db(), validForm(QStringLiteral("Gone"), {QStringLiteral("B"), 1}, {QStringLiteral("G"), 1}), id);
        // The update finds no row, which SQL itself does not treat as an error, so the save has to
        // notice it. RowGone lets the caller tell this from a refused form and from a database
        // error.
        QVERIFY(r.failedAs(Kind::RowGone));
        QCOMPARE(r.failure->text, Sql::RowGoneMessage());
        // The lost group must not be added again, and no links may be written for an ID that has
        // no row.
        QCOMPARE(db.count(QStringLiteral("test_groups")), 0);
        QCOMPARE(db.count(QStringLiteral("test_group_tests")), 0);
    }

    void deleteRemovesLinksAndRowInOneUnit()
    {
        TempDatabase db;
        const Link bank{QStringLiteral("B"), db.addBank(QStringLiteral("B"))};
        const Link group{QStringLiteral("G"), db.builder().addStudentGroup(QStringLiteral("G"))};
        const int doomed = Save(db.db(), validForm(QStringLiteral("Doomed"), bank, group), 0).id;
        // This group shares the bank and the student group with the doomed one. A delete that went
        // by those instead of by the test group's ID would take its links too.
        const int other = Save(db.db(), validForm(QStringLiteral("Other"), bank, group), 0).id;
        db.builder().exec(QStringLiteral("insert into results_students (test_group_ID, SID, result_test_group_name) "
                                         "values (?, -1, 'Doomed')"),
                          {doomed});
        QCOMPARE(DeleteQuestion(QStringLiteral("Doomed")), QStringLiteral("Delete this Test Group?\n\rDoomed"));

        // A failure at the row leaves the links too.
        db.refuseWrites(QStringLiteral("delete"), QStringLiteral("test_groups"), QStringLiteral("refused"));
        QString error;
        QVERIFY(!Delete(db.db(), doomed, &error));
        // No_ID is the column in which both link tables hold the test group's ID.
        QCOMPARE(db.count(QStringLiteral("test_group_tests"), QStringLiteral("No_ID=%1").arg(doomed)), 1);
        QCOMPARE(db.count(QStringLiteral("test_group_students"), QStringLiteral("No_ID=%1").arg(doomed)), 1);
        // A refusal is lifted by its name, made of "refuse", the kind of write and the table.
        // Without lifting it, the second delete would fail as well.
        db.allowWrites(QStringLiteral("test_groups"), QStringLiteral("refuse_delete_test_groups"));

        QVERIFY2(Delete(db.db(), doomed, &error), qPrintable(error));
        QCOMPARE(db.count(QStringLiteral("test_groups")), 1);
        QCOMPARE(db.count(QStringLiteral("test_group_tests")), 1);
        QCOMPARE(db.count(QStringLiteral("test_group_students")), 1);
        QCOMPARE(links(db, LinkTable::TestBanks, other), QList<Link>{bank});
        QCOMPARE(db.count(QStringLiteral("results_students")), 1); // results remain
        // Deleting it again (another copy was first) is a failure, not a success.
        QVERIFY(!Delete(db.db(), doomed, &error));
    }

    void giveBackLostTimeIsSavedReadAndDeletedWithTheTestGroup()
    {
        TempDatabase db;
        int before = 0, after = 0;
        QString error;
        // A TempDatabase starts without the tables for the additional options. They have to be
        // created before the first save, or the option would be dropped without an error.
        QVERIFY2(SchemaAdditions::Apply(db.db(), &before, &after, &error), qPrintable(error));
        QVERIFY(AvailabilityOfOptions(db.db()).available);
        QCOMPARE(AvailabilityOfOptions(db.db()).tooltip, QString());
        const Link bank{QStringLiteral("B"), db.addBank(QStringLiteral("B"))};
        const Link group{QStringLiteral("G"), db.builder().addStudentGroup(QStringLiteral("G"))};
        QVERIFY(!DefaultForAdd(QDateTime::currentDateTime()).giveBackLostTime); // off by default

        TestGroupForm f = validForm(QStringLiteral("Resumable"), bank, group);
        f.giveBackLostTime = true;
        const WriteResult added = Save(db.db(), f, 0);
        QVERIFY(added.done());
        // Reads the option's own table by the test group's ID, so the saved value is checked
        // independently of ReadForEdit.
        const auto stored = [&](int id) {
            return db.scalar(QStringLiteral("select option_give_back_lost_time from test_group_options "
                                            "where option_test_group_id=?"),
                             {id});
        };
        QCOMPARE(stored(added.id).toInt(), 1);
        std::optional<TestGroupForm> read;
        QVERIFY2(ReadForEdit(db.db(), added.id, &read, &error), qPrintable(error));
        QVERIFY(read->giveBackLostTime);

        read->giveBackLostTime = false;
        // Saving the form that was just read, with one field changed, follows the path of the
        // editor. The value must go back from 1 to 0, so an edit has to update the option and not
        // merely insert it once.
        QVERIFY(Save(db.db(), *read, added.id).done());
        QCOMPARE(stored(added.id).toInt(), 0);
        QVERIFY2(ReadForEdit(db.db(), added.id, &read, &error), qPrintable(error));
        QVERIFY(!read->giveBackLostTime);

        // A group saved before the option existed has no row and reads as off.
        const int older = db.builder().addTestGroup(QStringLiteral("Older"));
        QVERIFY2(ReadForEdit(db.db(), older, &read, &error), qPrintable(error));
        QVERIFY(!read->giveBackLostTime);

        QVERIFY2(Delete(db.db(), added.id, &error), qPrintable(error));
        // The older group never had a row here, so an empty table shows that the deleted group's
        // option went with it.
        QCOMPARE(db.count(QStringLiteral("test_group_options")), 0);
    }

    // The option is written in the test group's own unit: when it fails, nothing is saved or
    // deleted.
    void giveBackLostTimeSharesTheTestGroupsUnit()
    {
        TempDatabase db;
        int before = 0, after = 0;
        QString error;
        QVERIFY2(SchemaAdditions::Apply(db.db(), &before, &after, &error), qPrintable(error));
        const Link bank{QStringLiteral("B"), db.addBank(QStringLiteral("B"))};
        const Link group{QStringLiteral("G"), db.builder().addStudentGroup(QStringLiteral("G"))};
        const int kept = Save(db.db(), validForm(QStringLiteral("Kept"), bank, group), 0).id;
        // refuseWrites returns the name of the refusal it sets up, and allowWrites needs that name
        // to lift it again.
        const QString trigger =
            db.refuseWrites(QStringLiteral("insert"), QStringLiteral("test_group_options"), QStringLiteral("refused"));
        QVERIFY(Save(db.db(), validForm(QStringLiteral("New"), bank, group), 0).failedAs(Kind::Engine));
        QCOMPARE(db.count(QStringLiteral("test_groups")), 1);
        // One group and one bank link are those of "Kept". The new group's row and links must be
        // gone together with its refused option.
        QCOMPARE(db.count(QStringLiteral("test_group_tests")), 1);
        db.allowWrites(QStringLiteral("test_group_options"), trigger);

        db.refuseWrites(QStringLiteral("delete"), QStringLiteral("test_group_options"), QStringLiteral("refused"));
        QVERIFY(!Delete(db.db(), kept, &error));
        QCOMPARE(db.count(QStringLiteral("test_groups")), 1);
        // "Kept" was saved with the option off and still has a row: a save writes the off state
        // too. That is why a refused insert could stop a plain group above, and why the delete has
        // a row to stumble over here.
        QCOMPARE(db.count(QStringLiteral("test_group_options")), 1);
    }

    void withoutTheAdditionsTheOptionIsOffAndNotOffered()
    {
        TempDatabase db;
        SchemaAdditions::ResetSaidOnceForTests();
        const OptionsAvailability a = AvailabilityOfOptions(db.db());
        QVERIFY(!a.available);
        // Only the beginning is compared, so the tooltip may go on after this sentence. On failure
        // the whole text is printed.
        QVERIFY2(a.tooltip.startsWith(QStringLiteral("Not available: the database lacks the tables that keep this option.")),
                 qPrintable(a.tooltip));
        const Link bank{QStringLiteral("B"), db.addBank(QStringLiteral("B"))};
        const Link group{QStringLiteral("G"), db.builder().addStudentGroup(QStringLiteral("G"))};
        TestGroupForm f = validForm(QStringLiteral("Plain"), bank, group);
        // The option is asked for although there is no table to keep it. The save must still
        // succeed and lose just this one setting, because the rest of the group does not depend on
        // the additions.
        f.giveBackLostTime = true;
        const WriteResult r = Save(db.db(), f, 0);
        QVERIFY(r.done());
        std::optional<TestGroupForm> read;
        QString error;
        QVERIFY2(ReadForEdit(db.db(), r.id, &read, &error), qPrintable(error));
        QVERIFY(!read->giveBackLostTime);
        // Deleting has to cope with the absent option table too, otherwise groups could not be
        // removed from a database without the additions.
        QVERIFY2(Delete(db.db(), r.id, &error), qPrintable(error));
        QCOMPARE(db.count(QStringLiteral("test_groups")), 0);
    }

    void activationActsOnTheChosenGroupById()
    {
        TempDatabase db;
        // The groups are made inactive explicitly, since one added without this column counts as
        // active, as listModelRolesAndHeaders shows with "On".
        const auto off = QMap<QString, QVariant>{{QStringLiteral("test_group_active"), QVariant()}};
        const int g1 = db.builder().addTestGroup(QStringLiteral("G1"), off);
        const int g2 = db.builder().addTestGroup(QStringLiteral("G2"), off);
        const int g3 = db.builder().addTestGroup(QStringLiteral("G3"), off);
        QList<TestGroupQueries::ListedTestGroup> fresh;
        QString error;

        // The chosen group moved up a row: it is still the one asked about.
        db.builder().exec(QStringLiteral("delete from test_groups where ID=?"), {g1});
        QVERIFY(TestGroupQueries::ReadList(db.db(), &fresh, &error));
        // DecideActivation looks the chosen ID up in a freshly read list. With G1 gone, G3 has
        // moved from row 2 to row 1, and a row number remembered from before would now be out of
        // range.
        Activation a = DecideActivation(fresh, g3);
        QCOMPARE(a.step, Activation::Step::AskEnable);
        QCOMPARE(a.row, 1);
        QCOMPARE(a.question, QStringLiteral("Enable this Test Group?"));

        // The chosen group is gone: the message, and nothing is toggled (not the row now there).
        db.builder().exec(QStringLiteral("delete from test_groups where ID=?"), {g3});
        QVERIFY(TestGroupQueries::ReadList(db.db(), &fresh, &error));
        a = DecideActivation(fresh, g3);
        QCOMPARE(a.step, Activation::Step::ListChanged);
        QCOMPARE(a.question, ListChanged);
        // An update that matches no row is no SQL error, so SetActive must report it itself. This
        // covers a group that vanishes between the question and the write.
        QVERIFY(!TestGroupQueries::SetActive(db.db(), g3, true, &error)); // a gone row is no success
        QCOMPARE(error, Sql::RowGoneMessage());
        QVERIFY(column(db, g2, QStringLiteral("test_group_active")).isNull());

        // Enable then Disable writes 1 then 0 on that row only.
        QVERIFY(TestGroupQueries::SetActive(db.db(), g2, true, &error));
        // The list must be read again: the decision goes by the state in the list, and the old one
        // would still show G2 as inactive and ask to enable it.
        QVERIFY(TestGroupQueries::ReadList(db.db(), &fresh, &error));
        a = DecideActivation(fresh, g2);
        QCOMPARE(a.step, Activation::Step::AskDisable);
        QCOMPARE(a.question, QStringLiteral("Disable this Test Group?"));
        QVERIFY(TestGroupQueries::SetActive(db.db(), g2, false, &error));
        QCOMPARE(column(db, g2, QStringLiteral("test_group_active")).toInt(), 0);
    }

    void listModelRolesAndHeaders()
    {
        TempDatabase db;
        db.builder().addTestGroup(QStringLiteral("On"), {{QStringLiteral("test_group_author"), QStringLiteral("A")}});
        db.builder().addTestGroup(QStringLiteral("Off"), {{QStringLiteral("test_group_active"), 0}});
        db.builder().addTestGroup(QStringLiteral("Null"), {{QStringLiteral("test_group_active"), QVariant()}});
        TestGroupListModel model;
        // The tester follows the model's signals and checks its indexes and row counts on every
        // change, reporting faults as test failures. It is attached before the first reload so
        // that both filling and clearing are watched.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(model.reload(db.db()));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Test Group Name"));
        // The number column counts from 1, so row 2 shows "3". It is the position in the list, not
        // the ID.
        QCOMPARE(model.index(2, TestGroupListModel::NumberColumn).data().toString(), QStringLiteral("3"));
        QCOMPARE(model.index(0, TestGroupListModel::NameColumn).data().toString(), QStringLiteral("On"));
        QCOMPARE(model.testGroup(0).author, QStringLiteral("A"));
        // Both a stored 0 and NULL read as inactive. Both occur: new groups have NULL, and
        // disabling writes 0.
        const QList<bool> active{true, false, false};
        for (int row = 0; row < 3; ++row)
            QCOMPARE(model.index(row, 1).data(TestGroupListModel::IsActiveRole).toBool(), active.at(row));
        // Goes from row to ID by the role and back by rowOf, the way a selection can be found
        // again after the list has been reloaded.
        QCOMPARE(model.rowOf(model.index(1, 0).data(TestGroupListModel::TestGroupIdRole).toInt()), 1);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the code moc
// generates for it has to be included at the end, after the class. Without it the program would
// not link.
QUORINTH_TEST_MAIN(TestGroupsBaseTest)
#include "test_admin_base_test_groups.moc"
