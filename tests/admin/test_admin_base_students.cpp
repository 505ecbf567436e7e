// Students and student groups without windows: the editors' OK rules in order, saving and
// deleting as single write units on fixture databases (rows removed by another copy, texts
// too long for their columns, the group that gains a student between the question and the
// delete), the group filter's refill and the editor's preselection, the grid models, and what
// the testing station reads after these writes.

#include "Designations.h"
#include "StudentQueries.h"
#include "StudentRecords.h"
#include "core/Database.h"
#include "core/SchemaAdditions.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "uDM.h"

#include <QAbstractItemModelTester>
#include <QSqlQuery>

using namespace StudentRecords;
using StudentQueries::Group;
using Kind = Sql::Failure::Kind;

namespace {
// A form that passes the name rules, for tests to spoil or extend in one place. The group is
// optional so that a test can also build the form of an editor with no group selected.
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
    // The connection name is fixed, so it is closed again before returning and the next call can
    // open it anew. A failed open leaves ok false.
    const QString name = QStringLiteral("other copy");
    bool ok = false;
    if (Database::Open(name, file)) {
        // The query lives inside this block so that it is destroyed before Database::Close runs;
        // Qt wants no query left on a connection that is being closed.
        QSqlQuery q(QSqlDatabase::database(name));
        ok = q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        // True means that the statement ran, not that it matched a row: a DELETE that finds
        // nothing succeeds as well.
        ok = ok && q.exec();
    }
    Database::Close(name);
    return ok;
}
} // namespace

// Each test runs on a fresh database from init(). The table for extra time is not part of it until
// applyAdditions() has run, so tests that count or read extra time call that first.
class AdminStudentsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;

    int students(const QString &where = {}) { return db->count(QStringLiteral("students"), where); }
    int groups() { return db->count(QStringLiteral("student_groups")); }
    int extraRows(const QString &where = {}) { return db->count(QStringLiteral("student_extra_time"), where); }
    void applyAdditions()
    {
        int before = 0, after = 0;
        QString error;
        QVERIFY2(SchemaAdditions::Apply(db->db(), &before, &after, &error), qPrintable(error));
    }
    // Three students of one group, their row IDs.
    QList<int> threeStudents()
    {
        const int g = db->builder().addStudentGroup(QStringLiteral("G"));
        // A braced list is evaluated from left to right, so the IDs come back in the order Anna,
        // Bo, Cy, and tests can address the students by position.
        return {db->builder().addStudent(g, QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("1")),
                db->builder().addStudent(g, QStringLiteral("Bo"), QStringLiteral("Ek"), QStringLiteral("2")),
                db->builder().addStudent(g, QStringLiteral("Cy"), QStringLiteral("Fox"), QStringLiteral("3"))};
    }
    // Reads the allowance back from the database, past the form and the list model. When the read
    // fails, the default allowance is returned and the reason appears as a warning in the test
    // output.
    ExtraTime::Allowance stored(int studentId)
    {
        ExtraTime::Allowance a;
        QString error;
        if (!ExtraTime::Read(db->db(), studentId, &a, &error))
            qWarning("%s", qPrintable(error));
        return a;
    }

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
        // A tab counts as a blank too. The first name is valid here, so the check moves on to the
        // last name.
        QTest::newRow("last name only blanks") << QStringLiteral("Anna") << QStringLiteral(" \t") << noLast
                                               << int(Field::LastName);
        // The focus of -1 is a filler: the test returns after a successful save and does not
        // compare it.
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
        // The third argument is the row being edited; 0 means a new student.
        const WriteResult r = SaveStudent(db->db(), f, 0);
        if (message.isEmpty()) {
            QVERIFY(r.done());
            QCOMPARE(students(), 1);
            return;
        }
        // A refused save carries the message and the field to focus in its refusal. The rules come
        // before the write, so the table has to stay empty.
        QVERIFY(r.failedAs(Kind::Refused));
        QCOMPARE(r.refusal->message, message);
        QCOMPARE(int(r.refusal->focus), focus);
        QCOMPARE(students(), 0);
    }

    // The editor's extra time: the kind and the number typed; out of range refused with the
    // range, focus on the extra time, nothing written.
    void extraTimeRules_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString percent = QStringLiteral("Extra time must be a percentage from 1 to 300.");
        const QString minutes = QStringLiteral("Extra time must be from 1 to 600 minutes.");
        const int p = int(ExtraTime::Kind::Percent), m = int(ExtraTime::Kind::Minutes);
        // 999 lies outside both ranges, but with no extra time chosen the typed text is not looked
        // at.
        QTest::newRow("none, whatever is typed") << int(ExtraTime::Kind::None) << QStringLiteral("999") << QString();
        QTest::newRow("a percentage offered") << p << QStringLiteral("50") << QString();
        QTest::newRow("the lowest percentage") << p << QStringLiteral("1") << QString();
        // Blanks around the number are accepted, and 300 itself still belongs to the range.
        QTest::newRow("the highest percentage") << p << QStringLiteral(" 300 ") << QString();
        QTest::newRow("percentage 0") << p << QStringLiteral("0") << percent;
        QTest::newRow("percentage above") << p << QStringLiteral("301") << percent;
        // An empty entry with a kind chosen is an error; it is not read as "no extra time".
        QTest::newRow("percentage left empty") << p << QString() << percent;
        QTest::newRow("percentage not a number") << p << QStringLiteral("half") << percent;
        QTest::newRow("the lowest minutes") << m << QStringLiteral("1") << QString();
        QTest::newRow("the highest minutes") << m << QStringLiteral("600") << QString();
        QTest::newRow("minutes 0") << m << QStringLiteral("0") << minutes;
        QTest::newRow("minutes above") << m << QStringLiteral("601") << minutes;
        QTest::newRow("minutes negative") << m << QStringLiteral("-5") << minutes;
    }
    void extraTimeRules()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        applyAdditions();
        const int g = db->builder().addStudentGroup(QStringLiteral("G"));
        StudentForm form = validStudent(g);
        // AllowanceOfInput does not report errors itself. Text such as "half" becomes an allowance
        // that the check on the next line refuses with the same message as a number out of range.
        form.extraTime = AllowanceOfInput(ExtraTime::Kind(kind), typed);
        const std::optional<Refusal> refusal = CheckStudent(form);
        QCOMPARE(refusal ? refusal->message : QString(), message);
        // Saves the same form although the check may have refused it: SaveStudent has to apply the
        // rule itself and not count on the caller having done so.
        const WriteResult saved = SaveStudent(db->db(), form, 0);
        QCOMPARE(saved.done(), message.isEmpty());
        if (!message.isEmpty()) {
            QCOMPARE(int(saved.refusal->focus), int(Field::ExtraTime));
            QCOMPARE(saved.refusal->message, message);
            QCOMPARE(students(), 0);
        }
        // A row exists only for an allowance that was accepted and is not None; a student without
        // extra time has no row at all.
        QCOMPARE(extraRows(), message.isEmpty() && kind != int(ExtraTime::Kind::None) ? 1 : 0);
        // The same rule for several students at once.
        const WriteResult bulk = SetExtraTime(db->db(), {}, form.extraTime);
        // The list of students was empty, so the message can only come from checking the allowance
        // itself, before any student is looked up.
        QCOMPARE(bulk.refusal ? bulk.refusal->message : QString(), message);
    }

    // The extra time is saved with the student, changed and removed by the editor; the
    // student list shows it.
    void extraTimeIsSavedWithTheStudent()
    {
        applyAdditions();
        const int g = db->builder().addStudentGroup(QStringLiteral("G"));
        StudentForm form = validStudent(g);
        form.extraTime = {ExtraTime::Kind::Percent, 50};
        const WriteResult added = SaveStudent(db->db(), form, 0);
        QVERIFY(added.done());
        QCOMPARE(stored(added.id), form.extraTime);

        StudentListModel model;
        // Watches the model during the reloads below and reports signals or indexes that break the
        // rules of item models.
        QAbstractItemModelTester tester(&model);
        QVERIFY(model.reload(db->db(), std::nullopt));
        QCOMPARE(model.headerData(StudentListModel::ExtraTimeColumn, Qt::Horizontal).toString(), QStringLiteral("Extra time"));
        QCOMPARE(model.index(0, StudentListModel::ExtraTimeColumn).data().toString(), QStringLiteral("50 %"));
        QCOMPARE(model.extraTime(0), form.extraTime);
        // The allowance is not part of the student record, so FormOf needs it as a second
        // argument. An editor opened from this row must show the extra time it will save again.
        QCOMPARE(FormOf(model.student(0), model.extraTime(0)).extraTime, form.extraTime);

        // Switching from a percentage to minutes has to replace the student's row: the count stays
        // 1 and no second allowance is left beside it.
        form.extraTime = {ExtraTime::Kind::Minutes, 20};
        QVERIFY(SaveStudent(db->db(), form, added.id).done());
        QCOMPARE(stored(added.id), form.extraTime);
        QCOMPARE(extraRows(), 1);
        QVERIFY(model.reload(db->db(), std::nullopt));
        QCOMPARE(model.index(0, StudentListModel::ExtraTimeColumn).data().toString(), QStringLiteral("20 min"));

        // The default allowance means none. Saving it removes the row, and the list then shows an
        // empty text, not a zero.
        form.extraTime = {};
        QVERIFY(SaveStudent(db->db(), form, added.id).done());
        QCOMPARE(extraRows(), 0);
        QVERIFY(model.reload(db->db(), std::nullopt));
        QCOMPARE(model.index(0, StudentListModel::ExtraTimeColumn).data().toString(), QString());

        // A save that fails keeps the extra time as it was: one unit with the student row.
        form.extraTime = {ExtraTime::Kind::Minutes, 30};
        // The student has no extra time row at this point, so saving 30 minutes needs an insert,
        // which is now made to fail. The changed first name belongs to the same unit and must be
        // undone with it.
        db->refuseWrites(QStringLiteral("insert"), QStringLiteral("student_extra_time"), QStringLiteral("refused"));
        form.firstName = QStringLiteral("Changed");
        QVERIFY(!SaveStudent(db->db(), form, added.id).done());
        QCOMPARE(students(QStringLiteral("student_first_name='Changed'")), 0);
        QCOMPARE(extraRows(), 0);
    }

    // One allowance for several students in one unit; none removes their rows.
    void extraTimeForSeveralStudents()
    {
        applyAdditions();
        const QList<int> ids = threeStudents();
        const ExtraTime::Allowance half{ExtraTime::Kind::Percent, 50};
        // The first student is listed twice, and the write must still succeed. The one between
        // them is left out and must keep having no extra time.
        QVERIFY(SetExtraTime(db->db(), {ids.at(0), ids.at(2), ids.at(0)}, half).done());
        QCOMPARE(stored(ids.at(0)), half);
        QCOMPARE(stored(ids.at(1)), ExtraTime::Allowance{});
        QCOMPARE(stored(ids.at(2)), half);
        const ExtraTime::Allowance minutes{ExtraTime::Kind::Minutes, 15};
        QVERIFY(SetExtraTime(db->db(), ids, minutes).done());
        // Also pins the stored form: minutes are kept as extra_kind 2 with the number itself in
        // extra_value.
        QCOMPARE(extraRows(QStringLiteral("extra_kind=2 and extra_value=15")), 3);
        // An empty allowance removes the rows of the two students named, which leaves 3 - 2 = 1
        // row, that of the first student.
        QVERIFY(SetExtraTime(db->db(), {ids.at(1), ids.at(2)}, {}).done());
        QCOMPARE(extraRows(), 1);
        QCOMPARE(stored(ids.at(0)), minutes);

        // A student another copy deleted meanwhile: nothing written, for none of them.
        QVERIFY(otherCopy(db->filePath(), QStringLiteral("DELETE FROM students WHERE ID=?"), {ids.at(2)}));
        // The missing student is the last in the list, after two that exist. The first must still
        // have 15 minutes and not 50 percent, which shows that the failure takes back the whole
        // unit.
        const WriteResult gone = SetExtraTime(db->db(), ids, half);
        QVERIFY(gone.failedAs(Kind::RowGone));
        QCOMPARE(stored(ids.at(0)), minutes);
        QCOMPARE(extraRows(), 1);
    }

    // Deleting students deletes their extra time in the same unit.
    void deletingStudentsRemovesTheirExtraTime()
    {
        applyAdditions();
        const QList<int> ids = threeStudents();
        QVERIFY(SetExtraTime(db->db(), ids, {ExtraTime::Kind::Minutes, 10}).done());
        // The single delete and the delete of several go through different functions, so both are
        // checked for removing the extra time: 3 rows, then 2, then 0.
        QVERIFY(DeleteStudent(db->db(), ids.at(0)).done());
        QCOMPARE(extraRows(QStringLiteral("extra_student_id=%1").arg(ids.at(0))), 0);
        QCOMPARE(extraRows(), 2);
        QVERIFY(DeleteStudents(db->db(), {ids.at(1), ids.at(2)}).done());
        QCOMPARE(students(), 0);
        QCOMPARE(extraRows(), 0);
    }
    void aFailedDeleteKeepsStudentsAndExtraTime()
    {
        applyAdditions();
        const QList<int> ids = threeStudents();
        QVERIFY(SetExtraTime(db->db(), ids, {ExtraTime::Kind::Minutes, 10}).done());
        // One of them already gone: the others stay, with their extra time.
        db->builder().exec(QStringLiteral("DELETE FROM students WHERE ID=?"), {ids.at(1)});
        // The missing student stands in the middle of the list, so the unit fails with one student
        // before it and one after it, and both have to survive.
        QVERIFY(DeleteStudents(db->db(), ids).failedAs(Kind::RowGone));
        QCOMPARE(students(), 2);
        // Still 3, although 2 students are left: the statement above deleted a student directly
        // and did not touch his extra time, and the failed unit removed none.
        QCOMPARE(extraRows(), 3);
    }

    // A database without the additions: nowhere to keep extra time. Students are saved and
    // deleted as ever; an allowance is not written and says why.
    void extraTimeWithoutTheAdditions()
    {
        const QList<int> ids = threeStudents();
        QString why;
        // Besides answering no, the function fills in a reason, which must mention extra time so
        // that the user can be told what is unavailable.
        QVERIFY(!ExtraTimeAvailable(db->db(), &why));
        QVERIFY2(why.contains(QStringLiteral("extra time")), qPrintable(why));
        // threeStudents() does not return its group, so the ID is read back; there is just one
        // group, and the minimum finds it.
        StudentForm form = validStudent(db->scalar(QStringLiteral("select min(ID) from student_groups")).toInt());
        QVERIFY(SaveStudent(db->db(), form, 0).done());
        QCOMPARE(students(), 4);
        form.extraTime = {ExtraTime::Kind::Percent, 25};
        // The student is not saved without the allowance: the whole save fails and the count stays
        // at 4, so nobody believes the extra time was stored.
        QVERIFY(!SaveStudent(db->db(), form, 0).done());
        QCOMPARE(students(), 4);
        QVERIFY(!SetExtraTime(db->db(), ids, form.extraTime).done());
        StudentListModel model;
        // Loading the list must not depend on the missing table: all four students appear, with an
        // empty extra time column.
        QVERIFY(model.reload(db->db(), std::nullopt));
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.index(0, StudentListModel::ExtraTimeColumn).data().toString(), QString());
        // Deleting normally removes extra time in the same unit. Here there is none to remove, and
        // that must not make the delete fail: 4 - 2 = 2 students remain.
        QVERIFY(DeleteStudents(db->db(), {ids.at(0), ids.at(1)}).done());
        QCOMPARE(students(), 2);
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
        // The last argument takes the error text; null is passed because the test needs just the
        // result. Success alone does not mean a student was found, hence the separate check of s.
        QVERIFY(StudentQueries::ReadStudent(db->db(), added.id, &s, nullptr));
        QVERIFY(s);
        QCOMPARE(s->firstName, QStringLiteral(" Anna ")); // not trimmed
        QCOMPARE(s->groupId, a);
        QCOMPARE(s->birthDay, QDate(2001, 2, 3));
        QCOMPARE(s->town, QStringLiteral("Åby"));
        QCOMPARE(s->miscInfo, QStringLiteral("line 1\nline 2"));
        // Reads the column directly, without the conversion of ReadStudent, to pin the stored form
        // of the date: year, month and day as text.
        QCOMPARE(db->scalar(QStringLiteral("select student_birth_day from students where ID=?"), {added.id}).toString(),
                 QStringLiteral("2001-02-03"));

        // Editing moves him to the other group and keeps his row.
        StudentForm edited = FormOf(*s);
        // FormOf must carry the group over, because saving writes the group of the form. An edit
        // that leaves it alone keeps the student where he is.
        QCOMPARE(edited.groupId, std::optional<int>(a));
        edited.groupId = b;
        edited.lastName = QStringLiteral("Lind");
        QVERIFY(SaveStudent(db->db(), edited, added.id).done());
        // No_ID in the students table holds the row ID of the student's group. Together with the
        // count below this shows that the edit changed the row and did not add one.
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
        // Refused does not imply that refusal is filled. This case has just a failure text, so
        // code that shows the result has to check refusal before reading its message or focus.
        QVERIFY(r.failedAs(Kind::Refused));
        QVERIFY(!r.refusal); // no field to show it at: the editor says the database error
        QVERIFY(!r.failure->text.isEmpty());
        QCOMPARE(students(), 0);

        // The selected group was removed by another copy while the editor was open.
        const int group = db->builder().addStudentGroup(QStringLiteral("A"));
        QVERIFY(otherCopy(db->filePath(), QStringLiteral("delete from student_groups where ID=?"), {group}));
        r = SaveStudent(db->db(), validStudent(group), 0);
        // The group is checked as part of saving, not taken from the editor's list as it was when
        // opened. Otherwise the student would point to a group that is gone and appear under none.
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
        // The pointers lead into f, so writing through them changes the form that is saved. Both
        // arrays share one index: fields[1], the street, goes with limits[1], 100 characters.
        QString *fields[] = {&f.firstName, &f.street, &f.phone};
        const int limits[] = {50, 100, 50};
        *fields[editedField] = QString(limits[editedField], QLatin1Char('x'));
        QVERIFY(SaveStudent(db->db(), f, id).done()); // the column's own size fits
        *fields[editedField] += QLatin1Char('x');
        // One character more, tried both as a new student and as an edit. The kind is Engine and
        // not Refused: the length is no rule of the editor, it is the database that rejects the
        // text, which must not be cut silently.
        QVERIFY(SaveStudent(db->db(), f, 0).failedAs(Kind::Engine));
        QVERIFY(SaveStudent(db->db(), f, id).failedAs(Kind::Engine));
        QCOMPARE(students(), 1);

        // The same for groups, with a name of 256 characters. The group added at the start has to
        // remain the only one.
        const WriteResult longName = SaveGroup(db->db(), {QString(256, QLatin1Char('g')), {}}, 0);
        QVERIFY(longName.failedAs(Kind::Engine));
        QCOMPARE(groups(), 1);
    }

    void writesToRowsAnotherCopyRemovedFail()
    {
        const int group = db->builder().addStudentGroup(QStringLiteral("A"));
        // This group never had students, so the failure of DeleteGroup below comes from the
        // missing row and not from the rule about groups with students.
        const int empty = db->builder().addStudentGroup(QStringLiteral("B"));
        const int id = db->builder().addStudent(group, QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("1"));
        QVERIFY(otherCopy(db->filePath(), QStringLiteral("delete from students where ID=?"), {id}));
        QVERIFY(otherCopy(db->filePath(), QStringLiteral("delete from student_groups where ID=?"), {empty}));

        // The four writes are all carried out, from left to right, when the list is built; the
        // loop then examines the results. Each one names a row that no longer exists.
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
        // The filter shows this text for "no group chosen", so a group of that name could not be
        // told from it. It is refused with the message for an empty name, also with blanks around
        // it.
        QTest::newRow("the filter's first entry") << QStringLiteral("- All Groups -");
        QTest::newRow("the filter's first entry with blanks") << QStringLiteral("  - All Groups - ");
    }
    void groupNameRules()
    {
        QFETCH(QString, name);
        // The list is built once, before the first pass, so group A exists in both passes: the
        // first tries to add a group, the second to rename A.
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
        // Comparing lower-case forms would miss this pair: the capital sigma becomes σ, while the
        // typed word ends in ς. Case folding maps all three forms to the same letter.
        QTest::newRow("Greek final sigma folds") << QStringLiteral("ΟΔΟΣ") << QStringLiteral("οδος");
        // The apostrophe must reach the database as part of the name, both when it is stored and
        // when the duplicate is looked for.
        QTest::newRow("quote in the name") << QStringLiteral("O'Brien's") << QStringLiteral("o'brien's");
    }
    void duplicateGroupNameIsRefusedOnlyWhenAdding()
    {
        QFETCH(QString, existing);
        QFETCH(QString, typed);
        const WriteResult first = SaveGroup(db->db(), {existing, QStringLiteral("first")}, 0);
        QVERIFY(first.done());
        // Folding serves the comparison alone; the name is stored with the letters as typed.
        QCOMPARE(db->scalar(QStringLiteral("select group_name from student_groups where ID=?"), {first.id}).toString(),
                 existing);

        const WriteResult second = SaveGroup(db->db(), {typed, {}}, 0);
        QVERIFY(second.failedAs(Kind::Refused));
        QCOMPARE(second.refusal->message, QStringLiteral("This group name already exists. Please enter another."));
        QCOMPARE(groups(), 1);

        // Renaming another group to that name is accepted: uniqueness is a rule of adding.
        const int other = db->builder().addStudentGroup(QStringLiteral("Other"));
        // Two groups may therefore carry the same name. Code that has to find a group again must
        // go by its ID, as the filter does.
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
        // The name is passed in for the message; the group to delete is chosen by the ID.
        const WriteResult r = DeleteGroup(db->db(), group, QStringLiteral("Class 1"));
        QVERIFY(r.failedAs(Kind::Refused));
        QCOMPARE(r.refusal->message, QStringLiteral("Class 1 cannot be removed because it contains students"));
        QCOMPARE(groups(), 1);
    }

    void studentAddedAfterTheQuestionKeepsTheGroup()
    {
        const int group = db->builder().addStudentGroup(QStringLiteral("Class 1"));
        // Starts as true so that the false checked below must have been written by the call and is
        // not just the initial value.
        bool has = true;
        QVERIFY(GroupHasStudents(db->db(), group, &has, nullptr));
        QVERIFY(!has); // the page asks for the confirmation now
        // Meanwhile another copy adds a student to the group.
        QVERIFY(otherCopy(db->filePath(),
                          QStringLiteral("insert into students (No_ID, student_first_name, student_last_name)"
                                         " values (?,?,?)"),
                          {group, QStringLiteral("Late"), QStringLiteral("Comer")}));
        // The answer obtained above is out of date by now. DeleteGroup counts the students again
        // within its own unit, so it refuses although the page was told that the group is empty.
        const WriteResult r = DeleteGroup(db->db(), group, QStringLiteral("Class 1"));
        QVERIFY(r.failedAs(Kind::Refused));
        QCOMPARE(r.refusal->message, QStringLiteral("Class 1 cannot be removed because it contains students"));
        QCOMPARE(groups(), 1);

        // The statement itself refuses too, should a caller skip the unit's count.
        QString error;
        // Calls the statement directly, without that count. It deletes a group only while it has
        // no students; here it matches no row, which the unit reports as a row that is gone
        // although the group still exists.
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
        // One entry more than groups: the entry for all groups comes first and has no ID. The
        // group at position i of the list is therefore entry i + 1.
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0].text, QStringLiteral("- All Groups -"));
        QVERIFY(!entries[0].groupId);
        QCOMPARE(entries[2].groupId, std::optional<int>(7));

        // ID 7 is at position 1 of the list, so the filter index is 1 + 1 = 2. A search by the
        // name "Same" would have stopped at index 1, the group with ID 3.
        QCOMPARE(RefilledFilterIndex(groups, 7), 2);
        QCOMPARE(RefilledFilterIndex(groups, 3), 1);
        QCOMPARE(RefilledFilterIndex(groups, std::nullopt), 0);
        QCOMPARE(RefilledFilterIndex(groups, 5), 0); // the chosen group was deleted
        // With no groups left, the entry for all groups is still there, so index 0 is valid even
        // for an empty list.
        QCOMPARE(RefilledFilterIndex({}, 7), 0);
    }

    void editorPreselectsTheFilteredGroup()
    {
        const QList<Group> groups{{3, QStringLiteral("A"), {}}, {7, QStringLiteral("B"), {}}};
        // The editor's list has no entry for all groups, so its indexes are those of the group
        // list itself: ID 7 gives 1 here, where the filter would give 2.
        QCOMPARE(EditorGroupIndexForAdd(groups, 7), 1);
        QCOMPARE(EditorGroupIndexForAdd(groups, std::nullopt), 0); // "- All Groups -": the first group
        // With no groups there is nothing to select. A save from that state has no group and is
        // refused, as studentWithoutAnExistingGroupIsNotWritten checks.
        QCOMPARE(EditorGroupIndexForAdd({}, std::nullopt), -1);
        QCOMPARE(EditorGroupIndexForEdit(groups, 7), 1);
        // Unlike adding, editing does not fall back to the first group: that would move the
        // student there with the next OK, without anyone having chosen it.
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
        // Reports each violation as a failure of this test, while the model is loaded and then
        // narrowed to one group.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDateFormat(QStringLiteral("dd.MM.yyyy"));
        model.setStudentWord(QStringLiteral("Pupil"));
        QVERIFY(model.reload(db->db(), std::nullopt));
        QCOMPARE(model.rowCount(), 2);
        // The heading is put together from the configured word for a student, so a changed
        // designation shows in the grid as well.
        QCOMPARE(model.headerData(StudentListModel::StudentIdColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Pupil ID"));
        QCOMPARE(model.headerData(StudentListModel::BirthDayColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Birth Day"));
        QCOMPARE(model.index(0, StudentListModel::BirthDayColumn).data().toString(), QStringLiteral("31.12.1999"));
        // The number column counts rows from 1, so the row at index 1 shows 2. It is a position in
        // the list, not the row ID.
        QCOMPARE(model.index(1, StudentListModel::NumberColumn).data().toString(), QStringLiteral("2"));
        QCOMPARE(model.index(1, StudentListModel::BirthDayColumn).data().toString(), QString()); // none stored

        // Reloading with a group replaces the rows and does not add to them: just Bo, the one
        // student of group B, is left.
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

        // The group has no students, so it may be deleted even though a test group is linked to
        // it.
        QVERIFY(DeleteGroup(db->db(), gone, QStringLiteral("Gone")).done());
        // The station stays connected through the deletion. Opening the list again is enough for
        // it to see the change; it does not have to restart.
        QVERIFY(dm.OpenStudentGroupsOf(exam, nullptr));
        QCOMPARE(dm.adsStudentGroups.size(), 1);
        QCOMPARE(dm.adsStudentGroups.value(0, QStringLiteral("group_name")).toString(), QStringLiteral("Kept"));
        dm.CloseConnection();
    }

    void stationReadsNewDesignations()
    {
        Designations words;
        // The words contain an umlaut, so the test also shows that such letters come back
        // unchanged through the station's own connection.
        words.studentSingular = QStringLiteral("Prüfling");
        words.studentPlural = QStringLiteral("Prüflinge");
        QVERIFY(words.Write(db->db(), nullptr));

        // The station connects after the words were written and is asked for the singular without
        // any further call to load it.
        Tdm dm;
        QVERIFY(dm.ConnectDatabase(db->folder()));
        QCOMPARE(dm.StudentSingular(), QStringLiteral("Prüfling"));
        dm.CloseConnection();
    }
};

QUORINTH_TEST_MAIN(AdminStudentsTest)
#include "test_admin_base_students.moc"
