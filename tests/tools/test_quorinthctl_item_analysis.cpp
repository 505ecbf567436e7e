// quorinthctl item-analysis run as a program on a results history made in-process: which
// attempts are analysed (one test group, finished, the filter's dates and student group), how
// result rows become items (2.5 rows by bank and question text, tracked attempts by the drawn
// test's ID, both of one test the same item), essays (scored ones only), the answers chosen
// where the station kept them, the JSON's figures, the files written, and the refusals.
#include "CtlRun.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

const QString Exam = QStringLiteral("Exam");

// A plain Pearson correlation, written out as in a textbook, to check the tool's figure.
double correlation(const QList<double> &x, const QList<double> &y)
{
    const double n = double(x.size());
    double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sxx += x[i] * x[i];
        syy += y[i] * y[i];
    }
    return (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
}

bool near(const QJsonValue &v, double expected)
{
    return v.isDouble() && std::abs(v.toDouble() - expected) < 1e-3;
}

} // namespace

class QuorinthctlItemAnalysisTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    int m_group = 0;
    int m_single = 0, m_multiple = 0, m_ordered = 0, m_essay = 0;
    QList<int> m_singleAnswers; // right, wrong, wrong

    QString nameOf(int testId) { return m_db->scalar(QStringLiteral("select test_name from tests where ID=?"), {testId}).toString(); }

    // A finished 2.5 attempt: the three choice tests right or not, the essay scored or not (-1).
    int addAttempt(const QList<bool> &right, int essayScore, const QString &group = QStringLiteral("Class A"),
                   const QDate &date = {2026, 5, 4}, bool finished = true, int testGroup = 0)
    {
        ContentBuilder::Attempt a;
        a.testGroupId = testGroup ? testGroup : m_group;
        a.date = date;
        a.startTime = QTime(9, 0);
        a.finishTime = QTime(9, 30);
        a.firstName = QStringLiteral("Student");
        a.lastName = QString::number(m_db->count(QStringLiteral("results_students")) + 1);
        a.group = group;
        a.testGroupName = Exam;
        a.finished = finished;
        const QList<std::pair<int, int>> tests = {{m_single, 1}, {m_multiple, 2}, {m_ordered, 1}};
        for (int i = 0; i < tests.size(); ++i)
            a.tests << ContentBuilder::AttemptTest{right[i], tests[i].second, 20, nameOf(tests[i].first),
                                                   QStringLiteral("Algebra")};
        a.essays << ContentBuilder::AttemptEssay{nameOf(m_essay), RichText::PlainTextToRtf(QStringLiteral("text")), 5};
        const int id = m_db->builder().addAttempt(a);
        if (essayScore >= 0)
            m_db->builder().exec(QStringLiteral("update results_essay set result_essay_checkedup=1, result_essay_score=?"
                                                " where No_ID=?"),
                                 {essayScore, id});
        return id;
    }

    QJsonObject analyse(const QStringList &extra = {})
    {
        const Run r = ctl(QStringList{QStringLiteral("item-analysis"), m_db->folder(), QStringLiteral("--test-group"),
                                      QStringLiteral("exam"), QStringLiteral("--json")} + extra);
        if (r.exitCode != 0)
            qWarning().noquote() << "item-analysis:" << r.exitCode << r.err;
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    }

    static QJsonObject itemOf(const QJsonObject &analysis, const QString &question)
    {
        for (const QJsonValue &v : analysis.value(QStringLiteral("items")).toArray())
            if (v.toObject().value(QStringLiteral("question")).toString() == question)
                return v.toObject();
        return {};
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QString error;
        QVERIFY2(m_db->addAdditions(&error), qPrintable(error));
        const int algebra = m_db->addBank(QStringLiteral("Algebra"));
        const int writing = m_db->addBank(QStringLiteral("Writing"));
        m_single = m_db->addChoiceTest(algebra, 1, QStringLiteral("2 + 2?"),
                                       {QStringLiteral("*4"), QStringLiteral("5"), QStringLiteral("22")});
        m_multiple = m_db->addChoiceTest(algebra, 2, QStringLiteral("Even numbers?"),
                                         {QStringLiteral("*2"), QStringLiteral("3"), QStringLiteral("*4")}, 2);
        m_ordered = m_db->addOrderedTest(algebra, QStringLiteral("Smallest first"),
                                         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        m_essay = m_db->addEssayTest(writing, QStringLiteral("Describe a proof."), 5);
        m_singleAnswers.clear();
        for (const QVariant &id : {m_db->scalar(QStringLiteral("select min(ID) from answers where No_ID=?"), {m_single})})
            m_singleAnswers << id.toInt() << id.toInt() + 1 << id.toInt() + 2;
        m_group = m_db->builder().addTestGroup(Exam);
        m_db->builder().linkBank(m_group, algebra);
        m_db->builder().linkBank(m_group, writing);
    }
    void cleanup() { m_db.reset(); }

    // Four finished attempts of 2.5 rows; an unfinished one, one of another test group and one
    // outside the filter are left out.
    void resultRowsBecomeItemsByBankAndText()
    {
        const QList<QList<bool>> right = {{true, true, true}, {true, false, true}, {false, true, false}, {false, false, false}};
        const QList<int> essay = {4, 2, 1, 0};
        for (int i = 0; i < right.size(); ++i)
            addAttempt(right[i], essay[i]);
        addAttempt({true, true, true}, 5, QStringLiteral("Class A"), {2026, 5, 4}, false);
        addAttempt({true, true, true}, 5, QStringLiteral("Class A"), {2026, 5, 4}, true,
                   m_db->builder().addTestGroup(QStringLiteral("Other")));

        const QJsonObject a = analyse();
        QCOMPARE(a.value(QStringLiteral("attempts")).toInt(), 4);
        QCOMPARE(a.value(QStringLiteral("same_items")).toBool(), true);
        QCOMPARE(a.value(QStringLiteral("items")).toArray().size(), 4);

        const QJsonObject single = itemOf(a, QStringLiteral("2 + 2?"));
        QCOMPARE(single.value(QStringLiteral("bank")).toString(), QStringLiteral("Algebra"));
        QCOMPARE(single.value(QStringLiteral("type")).toString(), QStringLiteral("Single Choice"));
        QCOMPARE(single.value(QStringLiteral("points")).toDouble(), 1.0);
        QCOMPARE(single.value(QStringLiteral("attempts")).toInt(), 4);
        QVERIFY(near(single.value(QStringLiteral("facility")), 50));
        QVERIFY(!single.contains(QStringLiteral("answers"))); // 2.5 rows keep no choices
        const QJsonObject essayItem = itemOf(a, QStringLiteral("Describe a proof."));
        QCOMPARE(essayItem.value(QStringLiteral("bank")).toString(), QStringLiteral("Writing")); // found by its test
        QCOMPARE(essayItem.value(QStringLiteral("type")).toString(), QStringLiteral("Essay"));
        QVERIFY(near(essayItem.value(QStringLiteral("facility")), 100.0 * (4 + 2 + 1 + 0) / 4 / 5));

        // Totals 8, 4, 3, 0 of 9 points; the single choice's rest is the total without it.
        const QList<double> totals = {8, 4, 3, 0};
        QVERIFY(near(a.value(QStringLiteral("mean")), 100.0 * (8 + 4 + 3 + 0) / 4 / 9));
        QVERIFY(near(a.value(QStringLiteral("median")), 100.0 * (4 + 3) / 2 / 9));
        const QList<double> marks = {1, 1, 0, 0};
        QList<double> rest;
        for (int i = 0; i < 4; ++i)
            rest << totals[i] - marks[i];
        QVERIFY(near(single.value(QStringLiteral("discrimination")), 100 * correlation(marks, rest)));

        // The student group and the dates narrow the attempts as on the results page.
        addAttempt({true, true, true}, 5, QStringLiteral("Class B"), {2026, 6, 1});
        QCOMPARE(analyse().value(QStringLiteral("attempts")).toInt(), 5);
        QCOMPARE(analyse({QStringLiteral("--group"), QStringLiteral("class b")}).value(QStringLiteral("attempts")).toInt(), 1);
        QCOMPARE(analyse({QStringLiteral("--to"), QStringLiteral("2026-05-31")}).value(QStringLiteral("attempts")).toInt(), 4);
    }

    // An unscored essay has no mark: its item counts only the scored ones, and the attempts no
    // longer hold the same items.
    void unscoredEssaysAreLeftOut()
    {
        addAttempt({true, true, true}, 3);
        addAttempt({false, true, true}, -1);
        const QJsonObject a = analyse();
        QCOMPARE(a.value(QStringLiteral("attempts")).toInt(), 2);
        QCOMPARE(itemOf(a, QStringLiteral("Describe a proof.")).value(QStringLiteral("attempts")).toInt(), 1);
        QCOMPARE(a.value(QStringLiteral("same_items")).toBool(), false);
        QCOMPARE(a.value(QStringLiteral("note")).toString(), QStringLiteral("attempts drew different tests"));
        QVERIFY(a.value(QStringLiteral("mean")).isNull());
        QVERIFY(a.value(QStringLiteral("alpha")).isNull());
    }

    // A tracked attempt is read from its draw: the drawn test left unanswered is a 0, its own
    // result rows are not counted twice, and it joins the 2.5 attempts' items of the same tests.
    // The answers it kept are counted per answer.
    void trackedAttemptsAreMatchedByTestAndKeepTheirChoices()
    {
        addAttempt({true, true, true}, 4);
        addAttempt({false, false, false}, 0);
        const int tracked = addAttempt({true, false, false}, 2); // its 2.5 rows, as the station writes them too
        ContentBuilder &b = m_db->builder();
        const QString draw = QStringLiteral("insert into attempt_draws (draw_result_id, draw_position, draw_test_id,"
                                            " draw_answered, draw_correct, draw_points) values (?, ?, ?, ?, ?, ?)");
        b.exec(draw, {tracked, 0, m_single, 1, 1, 1});
        b.exec(draw, {tracked, 1, m_multiple, 1, 0, 0});
        b.exec(draw, {tracked, 2, m_ordered, 0, 0, 0});
        b.exec(draw, {tracked, 3, m_essay, 1, 0, 0});
        b.exec(QStringLiteral("insert into attempt_choices (choice_result_id, choice_test_id, choice_given) values (?, ?, ?)"),
               {tracked, m_single,
                QStringLiteral("%1:1,%2:0,%3:0").arg(m_singleAnswers[0]).arg(m_singleAnswers[1]).arg(m_singleAnswers[2])});

        const QJsonObject a = analyse();
        QCOMPARE(a.value(QStringLiteral("attempts")).toInt(), 3);
        QCOMPARE(a.value(QStringLiteral("items")).toArray().size(), 4);
        const QJsonObject single = itemOf(a, QStringLiteral("2 + 2?"));
        QCOMPARE(single.value(QStringLiteral("attempts")).toInt(), 3);
        QVERIFY(near(single.value(QStringLiteral("facility")), 100.0 * 2 / 3));
        const QJsonObject ordered = itemOf(a, QStringLiteral("Smallest first"));
        QCOMPARE(ordered.value(QStringLiteral("attempts")).toInt(), 3);
        QVERIFY(near(ordered.value(QStringLiteral("facility")), 100.0 / 3));
        // Totals: 1+2+1+4 = 8, 0, 1+0+0+2 = 3.
        QVERIFY(near(a.value(QStringLiteral("mean")), 100.0 * (8 + 0 + 3) / 3 / 9));

        const QJsonArray answers = single.value(QStringLiteral("answers")).toArray();
        QCOMPARE(answers.size(), 3);
        QCOMPARE(answers[0].toObject().value(QStringLiteral("answer")).toString(), QStringLiteral("4"));
        QCOMPARE(answers[0].toObject().value(QStringLiteral("right")).toBool(), true);
        QCOMPARE(answers[0].toObject().value(QStringLiteral("chosen")).toInt(), 1);
        QCOMPARE(answers[1].toObject().value(QStringLiteral("chosen")).toInt(), 0);
        QVERIFY(answers[1].toObject().value(QStringLiteral("mean_total")).isNull());
    }

    void filesAreWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("csv") << QStringLiteral("items.csv") << QStringList{QStringLiteral("items.csv")};
        QTest::newRow("xlsx") << QStringLiteral("items.xlsx") << QStringList{QStringLiteral("items.xlsx")};
    }
    void filesAreWritten()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, files);
        addAttempt({true, false, true}, 2);
        addAttempt({false, true, true}, 3);
        QTemporaryDir out;
        const Run r = ctl({QStringLiteral("item-analysis"), m_db->folder(), QStringLiteral("--test-group"), Exam,
                           out.filePath(name)});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("2 attempts, 4 items written to\n")), qPrintable(r.out));
        for (const QString &f : files)
            QVERIFY2(QFile::exists(out.filePath(f)) && QFile(out.filePath(f)).size() > 0, qPrintable(f));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown test group") << QStringList{QStringLiteral("--test-group"), QStringLiteral("Nope")} << 1
                                            << QStringLiteral("no test group is named \"Nope\"");
        QTest::newRow("no test group") << QStringList{QStringLiteral("--json")} << 2 << QStringLiteral("usage:");
        QTest::newRow("bad date") << QStringList{QStringLiteral("--test-group"), Exam, QStringLiteral("--from"), QStringLiteral("5/4/2026")}
                                  << 2 << QStringLiteral("takes a date as yyyy-MM-dd");
        QTest::newRow("dates reversed")
            << QStringList{QStringLiteral("--test-group"), Exam, QStringLiteral("--from"), QStringLiteral("2026-06-01"),
                           QStringLiteral("--to"), QStringLiteral("2026-05-01")}
            << 2 << QStringLiteral("is after --to");
        QTest::newRow("other file kind") << QStringList{QStringLiteral("--test-group"), Exam, QStringLiteral("out.pdf")} << 2
                                         << QStringLiteral("must end in .csv or .xlsx");
        QTest::newRow("json and a file") << QStringList{QStringLiteral("--test-group"), Exam, QStringLiteral("--json"),
                                                        QStringLiteral("out.csv")}
                                         << 2 << QStringLiteral("usage:");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--test-group"), Exam, QStringLiteral("--bank"), QStringLiteral("x")}
                                        << 2 << QStringLiteral("usage:");
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run r = ctl(QStringList{QStringLiteral("item-analysis"), m_db->folder()} + args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }
};

QUORINTH_TEST_MAIN(QuorinthctlItemAnalysisTest)
#include "test_quorinthctl_item_analysis.moc"
