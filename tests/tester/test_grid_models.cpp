// The station's grid models under QAbstractItemModelTester: every signal they send is checked
// against what they report (counts, indexes, parents, data and header roles). RecordSetModel is
// the only grid model; it follows its RecordSet through reload() the way the wizard drives it.

#include "RecordSet.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>

class GridModelsTest : public QObject
{
    Q_OBJECT

    static QList<RecordSetModel::Column> studentColumns()
    {
        return {{QStringLiteral("No."), {}},
                {QStringLiteral("First Name"), QStringLiteral("student_first_name")},
                {QStringLiteral("Last Name"), QStringLiteral("student_last_name")}};
    }

    static bool openStudents(RecordSet &set, TempDatabase &db, int groupId)
    {
        QString error;
        const bool ok = set.open(db.db(), QStringLiteral("select * from students where No_ID=? order by ID"), {groupId}, &error);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }

    static QStringList column(const QAbstractItemModel &m, int col)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.data(m.index(r, col)).toString();
        return out;
    }

private Q_SLOTS:
    // Never opened, opened on rows, reopened on other rows and on none, closed: the tester
    // watches every reset, and a view on the model asks for what a grid paints.
    void recordSetModelFollowsItsSet()
    {
        TempDatabase db;
        const int three = db.builder().addStudentGroup(QStringLiteral("Three"));
        const int one = db.builder().addStudentGroup(QStringLiteral("One"));
        const int none = db.builder().addStudentGroup(QStringLiteral("None"));
        db.builder().addStudent(three, QStringLiteral("Ann"), QStringLiteral("Ash"), QStringLiteral("S1"));
        db.builder().addStudent(three, QStringLiteral("Ben"), QStringLiteral("Birch"), QStringLiteral("S2"));
        db.builder().addStudent(three, QStringLiteral("Cy"), QStringLiteral("Cedar"), QStringLiteral("S3"));
        db.builder().addStudent(one, QStringLiteral("Dee"), QStringLiteral("Dogwood"), QStringLiteral("S4"));

        RecordSet set;
        RecordSetModel model(&set, studentColumns());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTableView view;
        view.setModel(&model);
        view.resize(400, 200);
        view.show();
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        // never opened
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 3);
        QVERIFY(!model.data(model.index(0, 1)).isValid());

        QVERIFY(openStudents(set, db, three));
        model.reload();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(column(model, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(column(model, 1), (QStringList{QStringLiteral("Ann"), QStringLiteral("Ben"), QStringLiteral("Cy")}));
        QCOMPARE(column(model, 2), (QStringList{QStringLiteral("Ash"), QStringLiteral("Birch"), QStringLiteral("Cedar")}));
        view.selectRow(2);
        QVERIFY(view.grab().width() > 0);   // paints every cell through the model

        // reopened with fewer rows: the view's row 2 is gone
        QVERIFY(openStudents(set, db, one));
        model.reload();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(column(model, 1), QStringList{QStringLiteral("Dee")});
        QVERIFY(view.grab().width() > 0);

        // reopened on no rows
        QVERIFY(openStudents(set, db, none));
        model.reload();
        QVERIFY(set.isOpen());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 3);

        // filled again, then closed
        QVERIFY(openStudents(set, db, three));
        model.reload();
        QCOMPARE(model.rowCount(), 3);
        set.close();
        model.reload();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.data(model.index(0, 0)).isValid());
        QVERIFY(view.grab().width() > 0);
        QCOMPARE(resets.count(), 5);
    }

    // Header titles change in place (the designations), one headerDataChanged per column;
    // a column that does not exist changes nothing.
    void recordSetModelHeaders()
    {
        TempDatabase db;
        const int group = db.builder().addStudentGroup(QStringLiteral("G"));
        db.builder().addStudent(group, QStringLiteral("Ann"), QStringLiteral("Ash"), QStringLiteral("S1"));
        RecordSet set;
        QVERIFY(openStudents(set, db, group));
        RecordSetModel model(&set, studentColumns());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::headerDataChanged);

        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("First Name"));
        model.setColumnTitle(1, QStringLiteral("Given Name"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<Qt::Orientation>(), Qt::Horizontal);
        QCOMPARE(changed.at(0).at(1).toInt(), 1);
        QCOMPARE(changed.at(0).at(2).toInt(), 1);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Given Name"));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("No."));

        model.setColumnTitle(3, QStringLiteral("nowhere"));
        model.setColumnTitle(-1, QStringLiteral("nowhere"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Last Name"));
        QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);   // the base class numbers the rows
    }
};

QUORINTH_TEST_MAIN(GridModelsTest)
#include "test_grid_models.moc"
