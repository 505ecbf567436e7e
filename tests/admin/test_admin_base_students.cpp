// Students and student groups without windows: the editors' OK rules in order, saving and
// deleting as single write units on fixture databases (rows removed by another copy, texts
// too long for their columns, the group that gains a student between the question and the
// delete), the group filter's refill and the editor's preselection, the grid models, and what
// the testing station reads after these writes.

#include "Designations.h"
#include "StudentQueries.h"
#include "StudentRecords.h"
#include "core/Database.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "uDM.h"

#include <QAbstractItemModelTester>
#include <QSqlQuery>

using namespace StudentRecords;
using StudentQueries::Group;
using Kind = Sql::Failure::Kind;

namespace {
StudentForm validStudent(std::optional<int> groupId)
{
    StudentForm f = EmptyForm(QDate(2001, 2, 3), groupId);
    f.firstName = QStringLiteral("Anna");
    f.lastName = QStringLiteral("Berg");
    return f;
}

// Runs one statement on a connection of its own: another copy of a program at work.
bool otherCopy(const QString &file, const QString &sql, const QVariantList &values)
{
    const QString name = QStringLiteral("other copy");
    bool ok = false;
    if (Database::Open(name, file)) {
        QSqlQuery q(QSqlDatabase::database(name));
        ok = q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    Database::Close(name);
    return ok;
}
} // namespace

class AdminStudentsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;

    int students(const QString &where = {}) { return db->count(QStringLiteral("students"), where); }
    int groups() { return db->count(QStringLiteral("student_groups")); }

private Q_SLOTS:
    void init() { db = std::make_unique<TempDatabase>(); }
    void cleanup() { db.reset(); }

    void studentRulesInOrder_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        const QString noFirst = QStringLiteral("Please enter the first name.");
        const QString noLast = QStringLiteral("Please enter the last name.");
        QTest::newRow("both empty: first name first") << QString() << QString() << noFirst << int(Field::FirstName);
        QTest::newRow("first name only blanks") << QStringLiteral("  ") << QStringLiteral("Berg") << noFirst
                                                << int(Field::FirstName);
        QTest::newRow("last name only blanks") << QStringLiteral("Anna") << QStringLiteral(" \t") << noLast
                                               << int(Field::LastName);
        QTest::newRow("both given") << QStringLiteral("Anna") << QStringLiteral("Berg") << QString() << -1;
    }
    void studentRulesInOrder()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, message);
        QFETCH(int, focus);
        const int group = db->builder().addStudentGroup(QStringLiteral("A"));
        StudentForm f = validStudent(group);
        f.firstName = first;
        f.lastName = last;
        const WriteResult r = SaveStudent(db->db(), f, 0);
        if (message.isEmpty()) {
            QVERIFY(r.done());
            QCOMPARE(students(), 1);
            return;
        }
        QVERIFY(r.failedAs(Kind::Refused));
        QCOMPARE(r.refusal->message, message);
        QCOMPARE(int(r.refusal->focus), focus);
        QCOMPARE(students(), 0);
    }

    void studentIsStoredAsTypedAndEdited()
    {
        const int a = db->builder().addStudentGroup(QStringLiteral("A"));
        const int b = db->builder().addStudentGroup(QStringLiteral("B"));
        StudentForm f = validStudent(a);
        f.firstName = QStringLiteral(" Anna ");
        f.studentId = QStringLiteral("S-1");
        f.street = QStringLiteral("Main St 1");
        f.town = QStringLiteral("Åby");
        f.miscInfo = QStringLiteral("line 1\nline 2");
        const WriteResult added = SaveStudent(db->db(), f, 0);
        QVERIFY(added.done());

        std::optional<StudentQueries::Student> s;
        QVERIFY(StudentQueries::ReadStudent(db->db(), added.id, &s, nullptr));
        QVERIFY(s);
        QCOMPARE(s->firstName, QStringLiteral(" Anna ")); // not trimmed
        QCOMPARE(s->groupId, a);
        QCOMPARE(s->birthDay, QDate(2001, 2, 3));
        QCOMPARE(s->town, QStringLiteral("Åby"));
        QCOMPARE(s->miscInfo, QStringLiteral("line 1\nline 2"));
        QCOMPARE(db->scalar(QStringLiteral("select student_birth_day from students where ID=?"), {added.id}).toString(),
                 QStringLiteral("2001-02-03"));

        // Editing moves him to the other group and keeps his row.
        StudentForm edited = FormOf(*s);
        QCOMPARE(edited.groupId, std::optional<int>(a));
        edited.groupId = b;
        edited.lastName = QStringLiteral("Lind");
        QVERIFY(SaveStudent(db->db(), edited, added.id).done());
        QCOMPARE(students(QStringLiteral("No_ID=%1 and student_last_name='Lind'").arg(b)), 1);
        QCOMPARE(students(), 1);

        // The student's own identifier is not unique.
        StudentForm twin = validStudent(a);
        twin.studentId = QStringLiteral("S-1");
        QVERIFY(SaveStudent(db->db(), twin, 0).done());
        QCOMPARE(students(QStringLiteral("student_ID='S-1'")), 2);
    }

    void studentWithoutAnExistingGroupIsNotWritten()
    {
        // No group selected (the editor's list was empty): nothing to point No_ID at.
        WriteResult r = SaveStudent(db->db(), validStudent(std::nullopt), 0);
        QVERIFY(r.failedAs(Kind::Refused));
        QVERIFY(!r.refusal); // no field to show it at: the editor says the database error
        QVERIFY(!r.failure->text.isEmpty());
        QCOMPARE(students(), 0);

        // The selected group was removed by another copy while the editor was open.
        const int group = db->builder().addStudentGroup(QStringLiteral("A"));
        QVERIFY(otherCopy(db->filePath(), QStringLiteral("delete from student_groups where ID=?"), {group}));
        r = SaveStudent(db->db(), validStudent(group), 0);
        QVERIFY(r.failedAs(Kind::RowGone));
        QCOMPARE(r.failure->text, Sql::RowGoneMessage());
        QCOMPARE(students(), 0);
    }

    void textTooLongForItsColumnFailsTheWrite_data()
    {
        QTest::addColumn<int>("editedField");
        for (int i = 0; i < 3; ++i)
            QTest::addRow("field %d", i) << i;
    }
    void textTooLongForItsColumnFailsTheWrite()
    {
        QFETCH(int, editedField);
        const int group = db->builder().addStudentGroup(QStringLiteral("A"));
        const int id = db->builder().addStudent(group, QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("1"));
        StudentForm f = validStudent(group);
        QString *fields[] = {&f.firstName, &f.street, &f.phone};
        const int limits[] = {50, 100, 50};
        *fields[editedField] = QString(limits[editedField], QLatin1Char('x'));
        QVERIFY(SaveStudent(db->db(), f, id).done()); // the column's own size fits
        *fields[editedField] += QLatin1Char('x');
        QVERIFY(SaveStudent(db->db(), f, 0).failedAs(Kind::Engine));
        QVERIFY(SaveStudent(db->db(), f, id).failedAs(Kind::Engine));
        QCOMPARE(students(), 1);

        const WriteResult longName = SaveGroup(db->db(), {QString(256, QLatin1Char('g')), {}}, 0);
        QVERIFY(longName.failedAs(Kind::Engine));
        QCOMPARE(groups(), 1);
    }

    void writesToRowsAnotherCopyRemovedFail()
    {
        const int group = db->builder().addStudentGroup(QStringLiteral("A"));
        const int empty = db->builder().addStudentGroup(QStringLiteral("B"));
        const int id = db->builder().addStudent(group, QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("1"));
        QVERIFY(otherCopy(db->filePath(), QStringLiteral("delete from students where ID=?"), {id}));
        QVERIFY(otherCopy(db->filePath(), QStringLiteral("delete from student_groups where ID=?"), {empty}));

        for (const WriteResult &r : {SaveStudent(db->db(), validStudent(group), id), DeleteStudent(db->db(), id),
                                     SaveGroup(db->db(), {QStringLiteral("B2"), {}}, empty),
                                     DeleteGroup(db->db(), empty, QStringLiteral("B"))}) {
            QVERIFY(r.failedAs(Kind::RowGone));
            QCOMPARE(r.failure->text, Sql::RowGoneMessage());
        }
        QCOMPARE(students(), 0); // the update did not become an insert
        QCOMPARE(groups(), 1);
    }

    void groupNameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("   ");
        QTest::newRow("the filter's first entry") << QStringLiteral("- All Groups -");
        QTest::newRow("the filter's first entry with blanks") << QStringLiteral("  - All Groups - ");
    }
    void groupNameRules()
    {
        QFETCH(QString, name);
        for (int editedId : {0, db->builder().addStudentGroup(QStringLiteral("A"))}) {
            const WriteResult r = SaveGroup(db->db(), {name, QStringLiteral("d")}, editedId);
            QVERIFY(r.failedAs(Kind::Refused));
            QCOMPARE(r.refusal->message, QStringLiteral("Please enter the group name."));
        }
        QCOMPARE(db->scalar(QStringLiteral("select group_name from student_groups")).toString(), QStringLiteral("A"));
    }

    void duplicateGroupNameIsRefusedOnlyWhenAdding_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("typed");
        QTest::newRow("same") << QStringLiteral("Class 1") << QStringLiteral("Class 1");
        QTest::newRow("ASCII case") << QStringLiteral("class a") << QStringLiteral("CLASS A");
        QTest::newRow("non-ASCII case") << QStringLiteral("ärzte") << QStringLiteral("ÄRZTE");
        QTest::newRow("Greek final sigma folds") << QStringLiteral("ΟΔΟΣ") << QStringLiteral("οδος");
        QTest::newRow("quote in the name") << QStringLiteral("O'Brien's") << QStringLiteral("o'brien's");
    }
    void duplicateGroupNameIsRefusedOnlyWhenAdding()
    {
        QFETCH(QString, existing);
        QFETCH(QString, typed);
        const WriteResult first = SaveGroup(db->db(), {existing, QStringLiteral("first")}, 0);
        QVERIFY(first.done());
        QCOMPARE(db->scalar(QStringLiteral("select group_name from student_groups where ID=?"), {first.id}).toString(),
                 existing);

        const WriteResult second = SaveGroup(db->db(), {typed, {}}, 0);
        QVERIFY(second.failedAs(Kind::Refused));
        QCOMPARE(second.refusal->message, QStringLiteral("This group name already exists. Please enter another."));
        QCOMPARE(groups(), 1);

        // Renaming another group to that name is accepted: uniqueness is a rule of adding.
        const int other = db->builder().addStudentGroup(QStringLiteral("Other"));
        QVERIFY(SaveGroup(db->db(), {typed, QStringLiteral("renamed")}, other).done());
        QCOMPARE(db->scalar(QStringLiteral("select group_name from student_groups where ID=?"), {other}).toString(), typed);
    }

    void groupWithStudentsIsNotDeleted()
    {
        const int group = db->builder().addStudentGroup(QStringLiteral("Class 1"));
        db->builder().addStudent(group, QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("1"));
        bool has = false;
        QVERIFY(GroupHasStudents(db->db(), group, &has, nullptr));
        QVERIFY(has);
        const WriteResult r = DeleteGroup(db->db(), group, QStringLiteral("Class 1"));
        QVERIFY(r.failedAs(Kind::Refused));
        QCOMPARE(r.refusal->message, QStringLiteral("Class 1 cannot be removed because it contains students"));
        QCOMPARE(groups(), 1);
    }

    void studentAddedAfterTheQuestionKeepsTheGroup()
    {
        const int group = db->builder().addStudentGroup(QStringLiteral("Class 1"));
        bool has = true;
        QVERIFY(GroupHasStudents(db->db(), group, &has, nullptr));
        QVERIFY(!has); // the page asks for the confirmation now
        // Meanwhile another copy adds a student to the group.
        QVERIFY(otherCopy(db->filePath(),
                          QStringLiteral("insert into students (No_ID, student_first_name, student_last_name)"
                                         " values (?,?,?)"),
                          {group, QStringLiteral("Late"), QStringLiteral("Comer")}));
        const WriteResult r = DeleteGroup(db->db(), group, QStringLiteral("Class 1"));
        QVERIFY(r.failedAs(Kind::Refused));
        QCOMPARE(r.refusal->message, QStringLiteral("Class 1 cannot be removed because it contains students"));
        QCOMPARE(groups(), 1);

        // The statement itself refuses too, should a caller skip the unit's count.
        QString error;
        QVERIFY(!Sql::RunWriteUnit(
            db->db(), [&](Sql::WriteUnit &unit) { return StudentQueries::DeleteEmptyGroup(unit, group); }, &error));
        QCOMPARE(error, Sql::RowGoneMessage());
        QCOMPARE(groups(), 1);

        // Once empty it goes.
        QVERIFY(otherCopy(db->filePath(), QStringLiteral("delete from students where No_ID=?"), {group}));
        QVERIFY(DeleteGroup(db->db(), group, QStringLiteral("Class 1")).done());
        QCOMPARE(groups(), 0);
    }

    void filterRefillKeepsTheChosenGroupById()
    {
        // Two groups may share a name after a rename; the filter must stay on the chosen one.
        const QList<Group> groups{{3, QStringLiteral("Same"), {}}, {7, QStringLiteral("Same"), {}},
                                  {9, QStringLiteral("Other"), {}}};
        const QList<FilterEntry> entries = FilterEntries(groups);
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0].text, QStringLiteral("- All Groups -"));
        QVERIFY(!entries[0].groupId);
        QCOMPARE(entries[2].groupId, std::optional<int>(7));

        QCOMPARE(RefilledFilterIndex(groups, 7), 2);
        QCOMPARE(RefilledFilterIndex(groups, 3), 1);
        QCOMPARE(RefilledFilterIndex(groups, std::nullopt), 0);
        QCOMPARE(RefilledFilterIndex(groups, 5), 0); // the chosen group was deleted
        QCOMPARE(RefilledFilterIndex({}, 7), 0);
    }

    void editorPreselectsTheFilteredGroup()
    {
        const QList<Group> groups{{3, QStringLiteral("A"), {}}, {7, QStringLiteral("B"), {}}};
        QCOMPARE(EditorGroupIndexForAdd(groups, 7), 1);
        QCOMPARE(EditorGroupIndexForAdd(groups, std::nullopt), 0); // "- All Groups -": the first group
        QCOMPARE(EditorGroupIndexForAdd({}, std::nullopt), -1);
        QCOMPARE(EditorGroupIndexForEdit(groups, 7), 1);
        QCOMPARE(EditorGroupIndexForEdit(groups, 5), -1); // his group is gone: nothing selected
    }

    void studentGridShowsTheChosenGroup()
    {
        const int a = db->builder().addStudentGroup(QStringLiteral("A"));
        const int b = db->builder().addStudentGroup(QStringLiteral("B"));
        StudentForm f = validStudent(a);
        f.studentId = QStringLiteral("X1");
        f.birthDay = QDate(1999, 12, 31);
        QVERIFY(SaveStudent(db->db(), f, 0).done());
        db->builder().addStudent(b, QStringLiteral("Bo"), QStringLiteral("Ek"), QStringLiteral("X2"));

        StudentListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDateFormat(QStringLiteral("dd.MM.yyyy"));
        model.setStudentWord(QStringLiteral("Pupil"));
        QVERIFY(model.reload(db->db(), std::nullopt));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.headerData(StudentListModel::StudentIdColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Pupil ID"));
        QCOMPARE(model.headerData(StudentListModel::BirthDayColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Birth Day"));
        QCOMPARE(model.index(0, StudentListModel::BirthDayColumn).data().toString(), QStringLiteral("31.12.1999"));
        QCOMPARE(model.index(1, StudentListModel::NumberColumn).data().toString(), QStringLiteral("2"));
        QCOMPARE(model.index(1, StudentListModel::BirthDayColumn).data().toString(), QString()); // none stored

        QVERIFY(model.reload(db->db(), b));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, StudentListModel::StudentIdColumn).data().toString(), QStringLiteral("X2"));
    }

    void stationNoLongerOffersADeletedGroup()
    {
        const int kept = db->builder().addStudentGroup(QStringLiteral("Kept"));
        const int gone = db->builder().addStudentGroup(QStringLiteral("Gone"));
        const int exam = db->builder().addTestGroup(QStringLiteral("Exam"));
        db->builder().linkStudentGroup(exam, kept);
        db->builder().linkStudentGroup(exam, gone);

        Tdm dm;
        QVERIFY(dm.ConnectDatabase(db->folder()));
        QVERIFY(dm.OpenStudentGroupsOf(exam, nullptr));
        QCOMPARE(dm.adsStudentGroups.size(), 2);

        QVERIFY(DeleteGroup(db->db(), gone, QStringLiteral("Gone")).done());
        QVERIFY(dm.OpenStudentGroupsOf(exam, nullptr));
        QCOMPARE(dm.adsStudentGroups.size(), 1);
        QCOMPARE(dm.adsStudentGroups.value(0, QStringLiteral("group_name")).toString(), QStringLiteral("Kept"));
        dm.CloseConnection();
    }

    void stationReadsNewDesignations()
    {
        Designations words;
        words.studentSingular = QStringLiteral("Prüfling");
        words.studentPlural = QStringLiteral("Prüflinge");
        QVERIFY(words.Write(db->db(), nullptr));

        Tdm dm;
        QVERIFY(dm.ConnectDatabase(db->folder()));
        QCOMPARE(dm.StudentSingular(), QStringLiteral("Prüfling"));
        dm.CloseConnection();
    }
};

QUORINTH_TEST_MAIN(AdminStudentsTest)
#include "test_admin_base_students.moc"
