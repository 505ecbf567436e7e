// What the testing station sees after the administrator program changes a test group: each
// change is made through the administrator's own rules (save, Enable/Disable, delete), then the
// group is read the way the station's wizard reads it at its next start (its data module on its
// own connection, the wizard's rules, the attempt's draw and clocks).

#include "TestGroupQueries.h"
#include "TestGroupRecords.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include "AttemptTiming.h"
#include "PrepareRules.h"
#include "StationConnection.h"
#include "StationTypes.h"
#include "TestingSession.h"
#include "uDM.h"

#include <functional>

using namespace TestGroupRecords;

namespace {
// The station's wizard as it opens: a fresh connection and the list of test groups it offers.
struct StationView {
    // The module belongs to the view, so its list of test groups dates from the moment the view
    // was built. A test that changes the database and wants the new state has to build another
    // view.
    Tdm dm;
    // A failed connection ends the program through qFatal: the empty list it leaves could
    // otherwise pass for a station without active groups, which several checks expect.
    explicit StationView(const QString &folder)
    {
        if (!dm.ConnectDatabase(folder))
            qFatal("the station could not connect: %s", qPrintable(dm.lastError()));
    }
    // Copies the names in the order of the module's rows, with no sorting or filtering here. A
    // deactivated group is missing because the station's own reading leaves it out, and comparing
    // the lists also covers their order.
    QStringList names() const
    {
        QStringList list;
        for (int i = 0; i < dm.adsTestGroups.size(); ++i)
            list << dm.adsTestGroups.value(i, QStringLiteral("test_group_name")).toString();
        return list;
    }
    // Takes the first row whose name matches exactly and converts it to the record that the
    // wizard's rules work on. The result is empty when the station does not list the name, so
    // check it before dereferencing.
    std::optional<TestGroupRow> group(const QString &name) const
    {
        for (int i = 0; i < dm.adsTestGroups.size(); ++i)
            if (dm.adsTestGroups.value(i, QStringLiteral("test_group_name")).toString() == name)
                return TestGroupRow::FromRecord(dm.adsTestGroups.record(i));
        return std::nullopt;
    }
    // The names the wizard's "Group:" list offers in list mode.
    QStringList studentGroups(int testGroupId)
    {
        // Each call reopens the module's student group list for the given test group, replacing
        // the rows of the call before. Errors go to qFatal because QVERIFY contains a plain
        // return, which does not compile in a function with a result.
        QString error;
        if (!dm.OpenStudentGroupsOf(testGroupId, &error))
            qFatal("student groups: %s", qPrintable(error));
        QStringList list;
        for (int i = 0; i < dm.adsStudentGroups.size(); ++i)
            list << dm.adsStudentGroups.value(i, QStringLiteral("group_name")).toString();
        return list;
    }
};

using FormChange = std::function<void(TestGroupForm &)>;
} // namespace
// Lets a std::function be a column of a data-driven test (addColumn, QFETCH). The macro
// specializes a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FormChange)

class StationViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // Name and row ID of what init() put into the database. form() builds on them, so it is of use
    // only after init() has run.
    Link bankA, bankB, nurses, doctors;

    // An editedId of 0 adds a group, another value rewrites that row. The returned row ID is what
    // enable(), Delete() and the station's student group list are called with.
    int save(const TestGroupForm &form, int editedId = 0)
    {
        const WriteResult r = Save(db->db(), form, editedId);
        if (!r.done())
            qFatal("save failed: %s", qPrintable(r.failure ? r.failure->text : QString()));
        return r.id;
    }
    // Takes the administrator's route: read the list afresh, let DecideActivation choose the
    // question, then write. The group must be in the opposite state beforehand: with on = true for
    // an active group the decision is AskDisable and the comparison fails.
    void enable(int id, bool on)
    {
        QString error;
        QList<TestGroupQueries::ListedTestGroup> fresh;
        QVERIFY(TestGroupQueries::ReadList(db->db(), &fresh, &error));
        const Activation a = DecideActivation(fresh, id);
        QCOMPARE(a.step, on ? Activation::Step::AskEnable : Activation::Step::AskDisable);
        QVERIFY2(TestGroupQueries::SetActive(db->db(), id, on, &error), qPrintable(error));
    }
    TestGroupForm form(const QString &name) const
    {
        // The defaults are computed for a moment one minute ago, so that a period starting then
        // has already begun when the station compares it with its own clock.
        TestGroupForm f = DefaultForAdd(QDateTime::currentDateTime().addSecs(-60));
        f.name = name;
        f.testBanks = {bankA, bankB};
        f.studentGroups = {nurses};
        return f;
    }

private Q_SLOTS:
    void init()
    {
        db = std::make_unique<TempDatabase>();
        bankA = {QStringLiteral("Anatomy"), db->addBank(QStringLiteral("Anatomy"))};
        bankB = {QStringLiteral("Biology"), db->addBank(QStringLiteral("Biology"))};
        // Three tests in Anatomy and two in Biology: an attempt that shows all questions draws 3 +
        // 2 = 5, the number most rows of the options test expect.
        for (int i = 0; i < 3; ++i)
            db->addChoiceTest(bankA.id, 1, QStringLiteral("A%1").arg(i), {QStringLiteral("*yes"), QStringLiteral("no")});
        for (int i = 0; i < 2; ++i)
            db->addChoiceTest(bankB.id, 1, QStringLiteral("B%1").arg(i), {QStringLiteral("*yes"), QStringLiteral("no")});
        nurses = {QStringLiteral("Nurses"), db->builder().addStudentGroup(QStringLiteral("Nurses"))};
        doctors = {QStringLiteral("Doctors"), db->builder().addStudentGroup(QStringLiteral("Doctors"))};
        db->builder().addStudent(nurses.id, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("N1"));
    }
    void cleanup()
    {
        db.reset();
    }

    void lifecycleIsSeenAtTheNextWizard()
    {
        const int id = save(form(QStringLiteral("Midterm")));
        QCOMPARE(StationView(db->folder()).names(), QStringList{}); // created deactivated

        enable(id, true);
        QCOMPARE(StationView(db->folder()).names(), QStringList{QStringLiteral("Midterm")});

        TestGroupForm renamed = form(QStringLiteral("Final"));
        // Doctors is linked first although Nurses was added to the database first. The two orders
        // differ on purpose, so the check below can tell link order from ID order.
        renamed.studentGroups = {doctors, nurses};
        save(renamed, id);
        {
            StationView station(db->folder());
            QCOMPARE(station.names(), QStringList{QStringLiteral("Final")}); // still active, new name
            // The link rows are in the order they were added; the station lists groups by ID.
            QCOMPARE(station.studentGroups(id), (QStringList{QStringLiteral("Nurses"), QStringLiteral("Doctors")}));
        }

        enable(id, false);
        QCOMPARE(StationView(db->folder()).names(), QStringList{});
        // Enabled again so that the deletion acts on a group the station lists. Without this step
        // the empty list after it would prove nothing, as a deactivated group is not listed
        // either.
        enable(id, true);

        QString error;
        QVERIFY(Delete(db->db(), id, &error));
        QCOMPARE(StationView(db->folder()).names(), QStringList{});
        // The renamed group had two links to student groups; deleting it has to remove both link
        // rows along with the group itself.
        QCOMPARE(db->count(QStringLiteral("test_group_students")), 0);
    }

    void optionsAsTheStationReadsThem_data()
    {
        QTest::addColumn<FormChange>("change");
        QTest::addColumn<bool>("withinPeriod");
        QTest::addColumn<bool>("listMode");
        QTest::addColumn<int>("retakeLimit"); // as the station applies it (0: none)
        QTest::addColumn<int>("timeMode");
        QTest::addColumn<int>("limitSeconds");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<QString>("feedback"); // notify, right answer, bypass, mistakes, points, intro, explanation

        // Leaves the form as form() builds it. The type is spelled out here and in the rows below
        // because a bare lambda has a type of its own, which would not match the FormChange
        // column.
        const FormChange none = [](TestGroupForm &) {};
        // In the feedback string the third character stands for bypass, so "0010000" means that
        // bypassing questions is on and the other six options are off.
        QTest::newRow("defaults") << none << true << true << 0 << int(TimeMode::None) << 0 << 5 << "0010000";
        QTest::newRow("period over") << FormChange([](TestGroupForm &f) {
            f.dateFrom = QDate::currentDate().addDays(-10);
            f.dateTo = QDate::currentDate().addDays(-1);
        }) << false << true << 0 << int(TimeMode::None) << 0 << 5 << "0010000";
        QTest::newRow("period not begun") << FormChange([](TestGroupForm &f) {
            f.dateFrom = QDate::currentDate().addDays(1);
            f.dateTo = QDate::currentDate().addDays(9);
        }) << false << true << 0 << int(TimeMode::None) << 0 << 5 << "0010000";
        // The form carries retakes = 2, yet the expected limit is 0: without the student list the
        // station applies no limit. This mode is also saved without student groups.
        QTest::newRow("typed mode ignores retakes") << FormChange([](TestGroupForm &f) {
            f.fillFromList = false;
            f.retakes = 2;
            f.studentGroups.clear();
        }) << true << false << 0 << int(TimeMode::None) << 0 << 5 << "0010000";
        QTest::newRow("list mode with retakes") << FormChange([](TestGroupForm &f) { f.retakes = 2; })
                                                << true << true << 2 << int(TimeMode::None) << 0 << 5 << "0010000";
        QTest::newRow("whole-attempt limit") << FormChange([](TestGroupForm &f) {
            f.timeLimitation = true;
            f.minutes = 15;
        }) << true << true << 0 << int(TimeMode::WholeAttempt) << 15 * 60 << 5 << "0010000";
        // The whole-attempt switch is turned off and the per-test one on. Seconds reach the
        // station unchanged (25), while the minutes of the row above are converted: 15 * 60 = 900.
        QTest::newRow("per-test limit") << FormChange([](TestGroupForm &f) {
            f.timeLimitation = true;
            f.wholeAttemptLimit = false;
            f.perTestLimit = true;
            f.seconds = 25;
        }) << true << true << 0 << int(TimeMode::PerTest) << 25 << 5 << "0010000";
        QTest::newRow("three questions") << FormChange([](TestGroupForm &f) {
            f.showAllQuestions = false;
            f.numberOfQuestions = 3;
        }) << true << true << 0 << int(TimeMode::None) << 0 << 3 << "0010000";
        QTest::newRow("feedback and results shown, no bypass") << FormChange([](TestGroupForm &f) {
            f.notifyCorrectAnswer = true;
            f.showCorrectAnswer = true;
            f.bypassQuestions = false;
            f.showMistakes = true;
            f.showPoints = true;
            f.showQuestionIntroduction = true;
            f.showQuestionExplanation = true;
        }) << true << true << 0 << int(TimeMode::None) << 0 << 5 << "1101111";
    }
    void optionsAsTheStationReadsThem()
    {
        QFETCH(FormChange, change);
        TestGroupForm f = form(QStringLiteral("Exam"));
        change(f);
        const int id = save(f);
        enable(id, true);

        StationView station(db->folder());
        const std::optional<TestGroupRow> group = station.group(QStringLiteral("Exam"));
        QVERIFY(group); // listed whatever its period: the period is checked at Next
        // QTEST compares the value with the column of that name in the current row, so these lines
        // need no QFETCH of their own.
        QTEST(PrepareRules::IsWithinActivePeriod(*group, QDateTime::currentDateTime()), "withinPeriod");
        QTEST(group->fillStudents, "listMode");
        QFETCH(int, retakeLimit);
        QCOMPARE(PrepareRules::RetakeLimitApplies(*group), retakeLimit > 0);
        // Checks both sides of the limit: with 2 retakes allowed, a count of 1 has not reached it
        // and a count of 2 has.
        if (retakeLimit > 0) {
            QVERIFY(!PrepareRules::RetakeLimitReached(*group, retakeLimit - 1));
            QVERIFY(PrepareRules::RetakeLimitReached(*group, retakeLimit));
        }
        if (group->fillStudents)
            QCOMPARE(station.studentGroups(id), QStringList{QStringLiteral("Nurses")});

        const TimeLimit limit = SetupTimeLimit(*group);
        QTEST(int(limit.mode), "timeMode");
        QTEST(limit.seconds, "limitSeconds");

        TestingSession session;
        session.group = *group;
        // Questions are shuffled by default, so a fixed seed makes the draw come out the same in
        // each run.
        session.setFixedSeed(7);
        QString error;
        // The draw reads through the station's connection and not through db->db(), so it sees
        // what the administrator's save has committed.
        QVERIFY2(session.DrawTests(Station::Connection(), &error), qPrintable(error));
        QCOMPARE(session.bankIds, (QList<int>{bankA.id, bankB.id})); // banks in link order
        QTEST(session.testsTotal(), "drawn");

        // Builds the seven characters in the order given at the feedback column. Changing the
        // order here means changing the strings of all rows.
        const auto bit = [](bool on) { return on ? QLatin1Char('1') : QLatin1Char('0'); };
        const QString feedback = QString() + bit(group->notifyCorrectAnswer) + bit(group->showCorrectAnswer) +
                                 bit(group->bypassQuestions) + bit(group->showMistakes) + bit(group->showPoints) +
                                 bit(group->showQuestionIntroduction) + bit(group->showQuestionExplanation);
        QTEST(feedback, "feedback");
        QVERIFY(group->shuffleQuestions && !group->shuffleAnswers);
    }
};

QUORINTH_TEST_MAIN(StationViewTest)
#include "test_admin_base_station_view.moc"
