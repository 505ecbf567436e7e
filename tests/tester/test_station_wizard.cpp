// The preparation wizard on a fixture database: start-up states, list and typed mode, the
// active period, the retake limit, the default test group and leaving the station.

#include "StationClock.h"
#include "StationSettings.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestServer.h"
#include "fixtures/TestEnvironment.h"
#include "core/SqlDates.h"
#include "uDM.h"
#include "uPrepare.h"
#include "ui/ErrorReport.h"
#include "ui/MessageDialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>

namespace {

// One record per call of the attempt starter, so a test can check both that testing began and what
// was handed over.
struct Start {
    TestGroupRow group;
    StudentIdentity student;
    // Earlier attempts as the wizard reported them. Under a test group without a limit this is 0,
    // even with 5 attempts in the table (see retakeLimit).
    int retakeCount;
};

// A wizard on its own data module; attempts are recorded instead of run.
struct Wizard {
    // Must stay declared before w: the wizard is built on this address, and members are destroyed
    // in reverse order, so the window goes before its data module.
    Tdm dm;
    TfrmPrepare w{&dm};
    QList<Start> starts;
    // The answer the wizard gets from the starter: true hides it behind the testing window, false
    // leaves it open on the student page.
    bool attemptStarts = true;
    // Fresh and empty, so a database beside the program exists only in the test that copies one
    // here.
    QTemporaryDir programFolder;

    // Leaves the window hidden on purpose. The database is looked up and read at show(), so a test
    // can still copy files or change attemptStarts first.
    Wizard()
    {
        w.setProgramFolder(programFolder.path());
        // Group and student are copied into the list, so they can be checked after the call has
        // returned. The lambda holds this, which ties it to the object it was made in.
        w.setAttemptStarter([this](const TestGroupRow &g, const StudentIdentity &s, int n) {
            starts.append({g, s, n});
            return attemptStarts;
        });
    }
    // Type and object name must both match the widget. findChild() gives null otherwise, and
    // callers use the result at once.
    template<class T> T *child(const char *name) { return w.findChild<T *>(QString::fromLatin1(name)); }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }
    // Rows count from 0 in list order; in the fixture 0 is Geometry and 1 is Open quiz.
    void selectTestGroup(int row)
    {
        auto *grid = child<QTableView>("dbgTestGroups");
        grid->setCurrentIndex(grid->model()->index(row, 1));
    }
    // The row counts within the student group now chosen in the combo box, so pick the group
    // first. In Class 7a, 0 is Ann and 1 is Bob.
    void selectStudent(int row)
    {
        auto *grid = child<QTableView>("dbgStudents");
        grid->setCurrentIndex(grid->model()->index(row, 1));
    }
    // Hidden and disabled count alike, so tests do not fix which of the two the wizard uses.
    // isVisible() also needs the window itself to be shown, so this is false before show().
    bool usable(const char *name) { return button(name)->isVisible() && button(name)->isEnabled(); }
    // Overwrites all four boxes; an argument of {} empties its box rather than leaving the former
    // text.
    void typeStudent(const QString &first, const QString &last, const QString &group, const QString &id)
    {
        child<QLineEdit>("edtNewFirstName")->setText(first);
        child<QLineEdit>("edtNewLastName")->setText(last);
        child<QLineEdit>("edtNewGroup")->setText(group);
        child<QLineEdit>("edtNewID")->setText(id);
    }
};

// Clears every stored setting first, so a default test group from an earlier test cannot carry
// over. A null folder leaves the key out altogether, while a blank one such as "   " is stored;
// hence isNull() and not isEmpty().
void setDatabase(const QString &folder)
{
    QSettings s(QStringLiteral("Corvane"), QStringLiteral("Tester"));
    s.clear();
    if (!folder.isNull())
        s.setValue(QStringLiteral("DB"), folder);
    s.sync();
}

// Keeps the stored database folder and adds the name. Call it after setDatabase(), which would
// wipe the name again.
void setDefaultTestGroup(const QString &name)
{
    QVERIFY(StationSettings::WriteStationSettings(StationSettings::Read().db, true, name));
}

} // namespace

// Every test follows the same order: init() builds the database and points the settings at it, the
// test alters rows through the builder, queues the answers to expected messages, and only then
// creates and shows a Wizard.
class StationWizardTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // Row IDs handed back by the builder, set anew in init(). Bob has no field of his own: he is
    // added right after Ann, so he is ann + 1.
    int geometry = 0, typed = 0, groupA = 0, groupB = 0, emptyGroup = 0, ann = 0;

private Q_SLOTS:
    // Runs before each test function and each of its data rows, so changes to the database never
    // reach the next one.
    void init()
    {
        StationClock::SetNowForTests({});
        db = std::make_unique<TempDatabase>();
        ContentBuilder &b = db->builder();
        // Class 7b is added before 7a so that ID order differs from name order; listMode can then
        // tell which of the two the wizard sorts by.
        groupB = b.addStudentGroup(QStringLiteral("Class 7b"));
        groupA = b.addStudentGroup(QStringLiteral("Class 7a"));
        emptyGroup = b.addStudentGroup(QStringLiteral("Nobody"));
        ann = b.addStudent(groupA, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("A-1"));
        b.addStudent(groupA, QStringLiteral("Bob"), QStringLiteral("Marx"), QStringLiteral("A-2"));
        b.addStudent(groupB, QStringLiteral("Cy"), QStringLiteral("Ode"), QStringLiteral("B-1"));
        geometry = b.addTestGroup(QStringLiteral("Geometry"), {{QStringLiteral("test_group_description"),
                                                                 QStringLiteral("Angles and areas")}});
        // Linked in another order than the IDs (7a before 7b), so order of linking cannot pass for
        // ID order either.
        b.linkStudentGroup(geometry, groupA);
        b.linkStudentGroup(geometry, groupB);
        b.linkStudentGroup(geometry, emptyGroup);
        // fill_students = 0 is what turns on typed mode. No student groups are linked, as the
        // student types the details.
        typed = b.addTestGroup(QStringLiteral("Open quiz"), {{QStringLiteral("fill_students"), 0}});
        setDatabase(db->folder());
    }
    // Runs even if a check failed and left the test early, so a fake clock does not outlast
    // activePeriod. The Wizard is local to the test and has already let go of the database here.
    void cleanup()
    {
        db.reset();
        StationClock::SetNowForTests({});
    }

    void noUsableDatabaseLeavesOnlyExit_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("no setting") << QString();
        QTest::newRow("missing folder") << QStringLiteral("/nonexistent/quorinth");
        QTest::newRow("blank folder") << QStringLiteral("   ");
        // Only a marker: the test swaps it for a real temporary folder.
        QTest::newRow("not a database") << QStringLiteral("garbage");
    }
    void noUsableDatabaseLeavesOnlyExit()
    {
        QFETCH(QString, folder);
        QTemporaryDir garbage;
        if (folder == QLatin1String("garbage")) {
            // Folder and file both exist, so it is the content that makes the database unusable.
            // Leaving this block closes f, which writes the text out before the wizard looks.
            QFile f(garbage.filePath(QStringLiteral("quorinth.mdb")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database at all");
            folder = garbage.path();
        }
        setDatabase(folder);
        MessageDialogHook hook; // any message fails the test
        Wizard z;
        z.w.show();
        QCOMPARE(z.w.currentPage(), TfrmPrepare::wpChoose);
        QVERIFY(!z.usable("btnNext"));
        QVERIFY(!z.usable("btnBack"));
        QVERIFY(z.usable("btnCancel"));
        QCOMPARE(z.child<QTableView>("dbgTestGroups")->model()->rowCount(), 0);
        QVERIFY(hook.requests().isEmpty());
    }

    void firstStartUsesTheDataFolderBesideTheProgram()
    {
        QUORINTH_FILE_ENGINE_ONLY("a database file copied beside the program");
        // Null, not blank: the setting has to be missing for this to be a first start.
        setDatabase(QString());
        Wizard z;
        QVERIFY(QDir(z.programFolder.path()).mkpath(QStringLiteral("Data")));
        // Possible only after the Wizard exists, since it owns the folder, and still in time
        // because the search happens at show().
        QVERIFY(QFile::copy(db->filePath(), z.programFolder.filePath(QStringLiteral("Data/Quorinth.mdb"))));
        z.w.show();
        // The folder found is also stored, so later starts read it from the settings.
        QCOMPARE(StationSettings::Read().db, QDir(z.programFolder.path()).filePath(QStringLiteral("Data")));
        QCOMPARE(z.child<QTableView>("dbgTestGroups")->model()->rowCount(), 2);
        QVERIFY(z.usable("btnNext"));
    }

    void noActiveTestGroups()
    {
        db->builder().exec(QStringLiteral("UPDATE test_groups SET test_group_active=0"));
        MessageDialogHook hook;
        // Answers are queued before the message appears, because it comes up inside show() and
        // waits for one.
        hook.answer(DialogResult::OK);
        Wizard z;
        z.w.show();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("There are no tests to take.")});
        QCOMPARE(hook.requests()[0].caption, QStringLiteral("Tester"));
        QCOMPARE(hook.requests()[0].kind, MessageKind::Warning);
        // Next on the empty list says it again and goes nowhere.
        hook.answer(DialogResult::OK);
        // click() does nothing on a disabled button, so a second message also proves that Next
        // stayed enabled.
        z.button("btnNext")->click();
        QCOMPARE(hook.requests().size(), 2);
        QCOMPARE(z.w.currentPage(), TfrmPrepare::wpChoose);
    }

    void connectionFailureIsReported()
    {
        // The folder passes the test (test groups readable) but the designations are gone.
        db->builder().exec(QStringLiteral("DROP TABLE system_settings"));
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        Wizard z;
        z.w.show();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Could not connect to the database")});
        QCOMPARE(hook.requests()[0].kind, MessageKind::Error);
        // Failing halfway leaves the data module disconnected, not open with part of its data.
        QVERIFY(!z.dm.IsConnected());
        QCOMPARE(z.child<QTableView>("dbgTestGroups")->model()->rowCount(), 0);
    }

    void listMode()
    {
        // Student_S is the station's word for a student; the column heading built from it is
        // checked below as "Pupil ID".
        db->builder().exec(QStringLiteral("UPDATE system_settings SET Student_S='Pupil'"));
        MessageDialogHook hook;
        Wizard z;
        z.w.show();
        QCOMPARE(z.child<QTableView>("dbgTestGroups")->model()->rowCount(), 2);
        QCOMPARE(z.child<QTableView>("dbgTestGroups")->model()->index(1, 0).data().toInt(), 2);
        // Nothing has been selected yet, so the description shows that the first row is made
        // current at start-up.
        QCOMPARE(z.child<QPlainTextEdit>("memDescription")->toPlainText(), QStringLiteral("Angles and areas"));
        QVERIFY(!z.usable("btnBack"));
        QTest::keyClick(z.child<QTableView>("dbgTestGroups"), Qt::Key_Return); // Enter is Next
        QCOMPARE(z.w.currentPage(), TfrmPrepare::wpDefinedStudent);
        // Next enables just the student page that fits the mode of the test group.
        QVERIFY(!z.w.isPageEnabled(TfrmPrepare::wpEnterStudent));
        QCOMPARE(z.child<QLabel>("pnlTestName")->text(), QStringLiteral("Geometry"));

        // Student groups in ID order, first one selected with its students.
        auto *cb = z.child<QComboBox>("cbStudentGroup");
        QCOMPARE(cb->count(), 3);
        QCOMPARE(cb->itemText(0), QStringLiteral("Class 7b"));
        QCOMPARE(cb->itemText(1), QStringLiteral("Class 7a"));
        auto *students = z.child<QTableView>("dbgStudents");
        QCOMPARE(students->model()->rowCount(), 1);
        QCOMPARE(students->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Pupil ID"));

        // A group without students leaves Start Testing unusable.
        cb->setCurrentIndex(2);
        // setCurrentIndex() does not emit activated(), the signal of a user's own choice, so the
        // handler is called directly.
        z.w.cbStudentGroupChange();
        QCOMPARE(students->model()->rowCount(), 0);
        QVERIFY(!z.usable("btnFinish"));
        QVERIFY(z.usable("btnBack"));
        QVERIFY(z.usable("btnCancel"));

        cb->setCurrentIndex(1);
        z.w.cbStudentGroupChange();
        QCOMPARE(students->model()->rowCount(), 2);
        QCOMPARE(students->model()->index(1, 2).data().toString(), QStringLiteral("Marx"));
        z.selectStudent(1);
        QVERIFY(z.usable("btnFinish"));
        z.button("btnFinish")->click();
        QCOMPARE(z.starts.size(), 1);
        const Start &s = z.starts[0];
        QCOMPARE(s.group.id, geometry);
        // Bob's row ID: he was added straight after Ann.
        QCOMPARE(s.student.sid, ann + 1);
        QCOMPARE(s.student.firstName, QStringLiteral("Bob"));
        QCOMPARE(s.student.lastName, QStringLiteral("Marx"));
        QCOMPARE(s.student.studentId, QStringLiteral("A-2"));
        QCOMPARE(s.student.group, QStringLiteral("Class 7a"));
        QCOMPARE(s.retakeCount, 0);
        QVERIFY(z.w.isHidden()); // the testing window took over
        QVERIFY(hook.requests().isEmpty());
    }

    void typedMode()
    {
        db->builder().exec(QStringLiteral("UPDATE system_settings SET Student_S='Pupil'"));
        MessageDialogHook hook;
        Wizard z;
        z.attemptStarts = false; // e.g. Cancel at "Are you ready": the wizard stays
        z.w.show();
        z.selectTestGroup(1);
        z.button("btnNext")->click();
        QCOMPARE(z.w.currentPage(), TfrmPrepare::wpEnterStudent);
        QVERIFY(!z.w.isPageEnabled(TfrmPrepare::wpDefinedStudent));
        QCOMPARE(z.child<QLabel>("lblStudentID")->text(), QStringLiteral("Pupil ID:"));
        QCOMPARE(z.child<QLabel>("RzPanel1")->text(), QStringLiteral("Open quiz"));

        // Spaces alone count as no name. The first name is checked before the last, so the second
        // try fills it to reach the other message.
        z.typeStudent(QStringLiteral("   "), QStringLiteral("Lee"), {}, {});
        hook.answer(DialogResult::OK);
        z.button("btnFinish")->click();
        z.typeStudent(QStringLiteral("Ann"), QStringLiteral(" "), {}, {});
        hook.answer(DialogResult::OK);
        z.button("btnFinish")->click();
        QCOMPARE(hook.texts(), (QStringList{QStringLiteral("Enter the first name"), QStringLiteral("Enter the last name")}));
        QVERIFY(z.starts.isEmpty());

        // Texts go on exactly as typed, quotes and all.
        const QString first = QStringLiteral(" O'Brien\"; DROP TABLE students; --");
        // Only the check ignores spaces: the leading one here and the trailing one in "Lee " must
        // arrive untrimmed. The empty student ID is accepted.
        z.typeStudent(first, QStringLiteral("Lee "), QStringLiteral("7'c"), {});
        QTest::keyClick(z.child<QLineEdit>("edtNewGroup"), Qt::Key_Return); // Enter is Start Testing
        QCOMPARE(z.starts.size(), 1);
        // A typed student has no row in the students table, and -1 stands for that.
        QCOMPARE(z.starts[0].student.sid, -1);
        QCOMPARE(z.starts[0].student.firstName, first);
        QCOMPARE(z.starts[0].student.lastName, QStringLiteral("Lee "));
        QCOMPARE(z.starts[0].student.group, QStringLiteral("7'c"));
        QCOMPARE(z.starts[0].student.studentId, QString());
        QVERIFY(z.w.isVisible());

        // Back returns to the choice; Next again empties the typed boxes.
        z.button("btnBack")->click();
        QCOMPARE(z.w.currentPage(), TfrmPrepare::wpChoose);
        z.button("btnNext")->click();
        QCOMPARE(z.child<QLineEdit>("edtNewFirstName")->text(), QString());
    }

    void activePeriod_data()
    {
        QTest::addColumn<int>("fromDays");
        QTest::addColumn<int>("toDays");
        // Days relative to the fake now: this period ran from 10 days ago to yesterday, the next
        // one runs from tomorrow to 10 days ahead.
        QTest::newRow("ended yesterday") << -10 << -1;
        QTest::newRow("starts tomorrow") << 1 << 10;
    }
    void activePeriod()
    {
        QFETCH(int, fromDays);
        QFETCH(int, toDays);
        // A fixed moment keeps the result independent of the day the test runs.
        const QDateTime now(QDate(2026, 3, 1), QTime(9, 30));
        StationClock::SetNowForTests([now] { return now; });
        // No WHERE, so both test groups get the period, whichever is current.
        db->builder().exec(QStringLiteral("UPDATE test_groups SET test_group_act_date_from=?, test_group_act_date_to=?"),
                           {SqlDates::DateTimeValue(now.addDays(fromDays)), SqlDates::DateTimeValue(now.addDays(toDays))});
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        Wizard z;
        z.w.show();
        z.button("btnNext")->click();
        // A period that has not begun gets the same text as one that has ended.
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Time to take this test is over.")});
        QCOMPARE(z.w.currentPage(), TfrmPrepare::wpChoose);
        QVERIFY(!z.w.isPageEnabled(TfrmPrepare::wpDefinedStudent));
        QVERIFY(!z.w.isPageEnabled(TfrmPrepare::wpEnterStudent));

        // Inside the period (fake clock moved) the same group opens.
        StationClock::SetNowForTests([now, fromDays] { return now.addDays(fromDays > 0 ? 2 : -5); });
        z.button("btnNext")->click();
        QCOMPARE(z.w.currentPage(), TfrmPrepare::wpDefinedStudent);
    }

    void aThousandLinkedStudentGroupsAreListed()
    {
        // Each group once, in ID order, however many are linked (a link repeated included).
        ContentBuilder &b = db->builder();
        // One transaction for the 2000 and more inserts; otherwise each would be committed by
        // itself, which is slow.
        b.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 1000; ++i)
            b.linkStudentGroup(geometry, b.addStudentGroup(QStringLiteral("Group %1").arg(i)));
        // init() has linked this group already, so a plain join would return it twice and the
        // count below would be 1004.
        b.linkStudentGroup(geometry, groupA);
        b.exec(QStringLiteral("COMMIT"));
        MessageDialogHook hook; // no message
        Wizard z;
        z.w.show();
        z.button("btnNext")->click();
        QCOMPARE(z.w.currentPage(), TfrmPrepare::wpDefinedStudent);
        auto *cb = z.child<QComboBox>("cbStudentGroup");
        // The 3 groups from init() plus the 1000 added here.
        QCOMPARE(cb->count(), 1003);
        QCOMPARE(cb->itemText(0), QStringLiteral("Class 7b"));
        QCOMPARE(cb->itemText(1002), QStringLiteral("Group 999"));
        QVERIFY(hook.requests().isEmpty());
    }

    void failedListQueriesAreReportedNotTakenForEmpty_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<bool>("atNext");
        QTest::newRow("student groups at Next") << QStringLiteral("test_group_students") << true;
        QTest::newRow("earlier attempts at Start Testing") << QStringLiteral("results_students") << false;
    }
    void failedListQueriesAreReportedNotTakenForEmpty()
    {
        QFETCH(QString, broken);
        QFETCH(bool, atNext);
        // A limit above 0 is needed for the earlier attempts to matter at Start Testing.
        db->builder().exec(QStringLiteral("UPDATE test_groups SET test_group_limit_retakes=3 WHERE ID=?"), {geometry});
        MessageDialogHook hook;
        Wizard z;
        z.w.show();
        // For the second row the student page must load while the tables are still whole, so that
        // only Start Testing meets the broken one.
        if (!atNext) {
            z.button("btnNext")->click();
            z.selectStudent(0);
        }
        // Another program breaks the table the next step reads.
        db->builder().exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_gone").arg(broken));
        hook.answer(DialogResult::OK);
        // The engine's own words go to the log; the student is shown the station's message.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(broken)));
        z.button(atNext ? "btnNext" : "btnFinish")->click();
        QCOMPARE(hook.requests().size(), 1);
        QCOMPARE(hook.requests()[0].kind, MessageKind::Error);
        QCOMPARE(hook.texts()[0], DatabaseErrorText());
        QVERIFY(z.starts.isEmpty());
        // Without student groups there is nobody to start with, so the failure must not leave
        // Start Testing open.
        if (atNext)
            QVERIFY(!z.usable("btnFinish"));
    }

    void retakeLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("earlier");
        QTest::addColumn<bool>("refused");
        // 2 earlier attempts reach the limit of 2, so a third is refused; 1 of 2 still leaves one,
        // and a limit of 0 means none at all.
        QTest::newRow("two of two, one stopped") << 2 << 2 << true;
        QTest::newRow("one of two") << 2 << 1 << false;
        QTest::newRow("no limit") << 0 << 5 << false;
    }
    void retakeLimit()
    {
        QFETCH(int, limit);
        QFETCH(int, earlier);
        QFETCH(bool, refused);
        db->builder().exec(QStringLiteral("UPDATE test_groups SET test_group_limit_retakes=? WHERE ID=?"), {limit, geometry});
        // The first attempt is stored as not finished, so the refused row reaches 2 only if
        // stopped attempts count too.
        for (int i = 0; i < earlier; ++i)
            db->builder().exec(QStringLiteral("INSERT INTO results_students (test_group_ID, SID, result_test_finished) "
                                              "VALUES (?, ?, ?)"),
                               {geometry, ann, i == 0 ? 0 : 1});
        // Attempts of another student and of another test group do not count.
        db->builder().exec(QStringLiteral("INSERT INTO results_students (test_group_ID, SID) VALUES (?, ?)"), {geometry, ann + 1});
        db->builder().exec(QStringLiteral("INSERT INTO results_students (test_group_ID, SID) VALUES (?, ?)"), {typed, ann});
        MessageDialogHook hook;
        if (refused)
            hook.answer(DialogResult::OK);
        Wizard z;
        z.w.show();
        z.button("btnNext")->click();
        auto *cb = z.child<QComboBox>("cbStudentGroup");
        // Index 1 is Class 7a, Ann's group, because the list is in ID order.
        cb->setCurrentIndex(1);
        z.w.cbStudentGroupChange();
        z.selectStudent(0); // Ann
        z.button("btnFinish")->click();
        if (refused) {
            QCOMPARE(hook.texts(), QStringList{QStringLiteral("Sorry, You have already taken this test 2 times.")});
            QVERIFY(z.starts.isEmpty());
        } else {
            QVERIFY(hook.requests().isEmpty());
            QCOMPARE(z.starts.size(), 1);
            // With limit 2 and 1 earlier attempt the starter gets 1; with limit 0 and 5 earlier it
            // gets 0.
            QCOMPARE(z.starts[0].retakeCount, limit > 0 ? earlier : 0);
        }
    }

    void defaultTestGroup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("page");
        QTest::newRow("list mode") << "Geometry" << int(TfrmPrepare::wpDefinedStudent);
        QTest::newRow("typed mode") << "Open quiz" << int(TfrmPrepare::wpEnterStudent);
        QTest::newRow("blank name: student chooses") << "   " << int(TfrmPrepare::wpChoose);
    }
    // A default test group takes the student straight to the page for its mode at show(). The
    // choice page is then disabled, which leaves Back with nowhere to go.
    void defaultTestGroup()
    {
        QFETCH(QString, name);
        QFETCH(int, page);
        setDefaultTestGroup(name);
        MessageDialogHook hook;
        Wizard z;
        z.w.show();
        QCOMPARE(int(z.w.currentPage()), page);
        if (page != TfrmPrepare::wpChoose) {
            QVERIFY(!z.w.isPageEnabled(TfrmPrepare::wpChoose));
            QVERIFY(!z.usable("btnBack"));
            // Usable at once in both modes: the list has a student in its first group, and typed
            // names are checked only on the click.
            QVERIFY(z.usable("btnFinish"));
        }
        QVERIFY(hook.requests().isEmpty());
    }

    void defaultTestGroupGone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("not active") << "UPDATE test_groups SET test_group_active=0 WHERE test_group_name='Geometry'";
        QTest::newRow("renamed") << "UPDATE test_groups SET test_group_name='Geometry I' WHERE test_group_name='Geometry'";
        // Shows that the name is compared with case: "geometry" is not the default "Geometry".
        QTest::newRow("case differs") << "UPDATE test_groups SET test_group_name='geometry' WHERE test_group_name='Geometry'";
    }
    // Open quiz is still active in all three rows, yet the wizard does not fall back to the list:
    // a default that cannot be found ends in the same message as having no tests.
    void defaultTestGroupGone()
    {
        QFETCH(QString, change);
        setDefaultTestGroup(QStringLiteral("Geometry"));
        db->builder().exec(change);
        MessageDialogHook hook;
        // Two answers, one for each show() below.
        hook.answer(DialogResult::OK);
        hook.answer(DialogResult::OK);
        Wizard z;
        z.w.show();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("There are no tests to take.")});
        QCOMPARE(z.w.currentPage(), TfrmPrepare::wpChoose);
        // Stricter than an empty list without a default, where Next stays enabled and repeats the
        // message.
        QVERIFY(!z.usable("btnNext"));
        QVERIFY(z.usable("btnCancel"));
        QVERIFY(!z.dm.IsConnected());
        // At every start again.
        z.w.hide();
        // The start-up work belongs to showing the window, so hiding and showing it again repeats
        // the search and the message.
        z.w.show();
        QCOMPARE(hook.requests().size(), 2);
    }

    void leavingTheStation()
    {
        MessageDialogHook hook;
        Wizard z;
        // The wizard does not end the program itself; it emits this signal, and the count tells
        // how often.
        QSignalSpy end(&z.w, &TfrmPrepare::stationEndRequested);
        z.w.show();
        hook.answer(DialogResult::No);
        z.button("btnCancel")->click();
        QCOMPARE(end.count(), 0);
        QCOMPARE(hook.requests().last().text, QStringLiteral("Do you wish to finish testing?"));
        QCOMPARE(hook.requests().last().buttons, mbYesNo);
        QCOMPARE(hook.requests().last().kind, MessageKind::Confirmation);
        hook.answer(DialogResult::Yes);
        z.button("btnCancel")->click();
        QCOMPARE(end.count(), 1);
        // The menu and closing the window ask nothing: end.count() goes on to 3 while the messages
        // stay at the 2 from Cancel.
        z.w.findChild<QAction *>(QStringLiteral("mnuExit"))->trigger();
        QCOMPARE(end.count(), 2);
        z.w.close();
        QCOMPARE(end.count(), 3);
        QCOMPARE(hook.requests().size(), 2);
    }

    void returnToChooseReloads()
    {
        MessageDialogHook hook;
        Wizard z;
        z.w.show();
        z.button("btnNext")->click();
        // No student is picked by hand; the first one of the first group, Cy in Class 7b, is
        // already current.
        z.button("btnFinish")->click();
        QVERIFY(z.w.isHidden());
        // Added while the wizard is hidden, so the list can grow from 2 to 3 only if
        // ReturnToChoose() reads the database again.
        db->builder().addTestGroup(QStringLiteral("Added meanwhile"));
        z.w.ReturnToChoose();
        QVERIFY(z.w.isVisible());
        QCOMPARE(z.w.currentPage(), TfrmPrepare::wpChoose);
        QCOMPARE(z.child<QTableView>("dbgTestGroups")->model()->rowCount(), 3);
    }
};

// The .moc include that follows is required because the Q_OBJECT class is defined in this .cpp and
// not in a header.
QUORINTH_TEST_MAIN(StationWizardTest)
#include "test_station_wizard.moc"
