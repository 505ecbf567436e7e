// A station process killed in the middle of an attempt (kill -9, nothing written on the way
// out) and a second station process that resumes it: the rest of the drawn tests in their
// order, nothing stored twice, the totals of the stored answers, and the time used as it
// passed, whichever way the second station's own clock is wrong.

#include "AttemptController.h"
#include "core/SchemaAdditions.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Driver = QStringLiteral(STATION_DRIVER_PATH);
constexpr int LimitMinutes = 30;

// The numbers after `key ` on each line that starts with it.
QList<QStringList> lines(const QString &out, const QString &key)
{
    QList<QStringList> found;
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(' ')))
            found << line.split(QLatin1Char(' ')).mid(1);
    return found;
}

QList<int> ids(const QString &commaSeparated)
{
    QList<int> list;
    for (const QString &id : commaSeparated.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << id.toInt();
    return list;
}

// The tests answered, in the order the process answered them, and how many of them right.
QList<int> answered(const QString &out, int *right)
{
    QList<int> tests;
    for (const QStringList &a : lines(out, QStringLiteral("answered"))) {
        tests << a.value(0).toInt();
        *right += a.value(1) == QLatin1String("1") ? 1 : 0;
    }
    return tests;
}

// The value after `name` in a line such as "finished 4 correct 3 earned 5 seconds 12".
int field(const QStringList &line, const QString &name)
{
    const qsizetype at = line.indexOf(name);
    return at < 0 ? -1 : line.value(at + 1).toInt();
}

} // namespace

class TestAttemptResumeProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledStationsAttemptIsResumedByAnotherProcess_data()
    {
        QTest::addColumn<int>("clockOffset"); // of the resuming station, in seconds
        QTest::newRow("same clock") << 0;
        QTest::newRow("resuming clock 10 minutes ahead") << 600;
        QTest::newRow("resuming clock 10 minutes behind") << -600;
    }
    void aKilledStationsAttemptIsResumedByAnotherProcess()
    {
        QFETCH(int, clockOffset);
        TempDatabase db;
        int before = 0, after = 0;
        QString error;
        QVERIFY2(SchemaAdditions::Apply(db.db(), &before, &after, &error), qPrintable(error));

        // Every kind of test, worth different points, drawn and shown in a shuffled order.
        const int bank = db.addBank(QStringLiteral("Mixed"));
        db.addChoiceTest(bank, int(QuestionTypes::Code::SingleChoice), QStringLiteral("Single one"),
                         {QStringLiteral("a"), QStringLiteral("*b"), QStringLiteral("c")}, 2);
        db.addChoiceTest(bank, int(QuestionTypes::Code::MultipleChoice), QStringLiteral("Multiple"),
                         {QStringLiteral("*a"), QStringLiteral("b"), QStringLiteral("*c"), QStringLiteral("d")}, 3);
        db.addOrderedTest(bank, QStringLiteral("Ordered"), {QStringLiteral("first"), QStringLiteral("second"),
                                                            QStringLiteral("third")}, {}, 4);
        db.addEssayTest(bank, QStringLiteral("Essay"), 5);
        db.addChoiceTest(bank, int(QuestionTypes::Code::SingleChoice), QStringLiteral("Single two"),
                         {QStringLiteral("*yes"), QStringLiteral("no")}, 1);
        db.addChoiceTest(bank, int(QuestionTypes::Code::MultipleChoice), QStringLiteral("Multiple two"),
                         {QStringLiteral("a"), QStringLiteral("*b")}, 2);
        db.addChoiceTest(bank, int(QuestionTypes::Code::SingleChoice), QStringLiteral("Single three"),
                         {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("*z")}, 3);
        const int group = db.builder().addTestGroup(
            QStringLiteral("Exam"), {{QStringLiteral("show_all_tests"), 1},
                                     {QStringLiteral("shuffle_questions"), 1},
                                     {QStringLiteral("shuffle_answers"), 1},
                                     {QStringLiteral("fill_students"), 1},
                                     {QStringLiteral("time_limit"), 1},
                                     {QStringLiteral("test_group_time_limit"), 1},
                                     {QStringLiteral("test_time_limit"), 0},
                                     {QStringLiteral("test_group_time_limit_value"), QString::number(LimitMinutes)}});
        db.builder().linkBank(group, bank);
        const int studentGroup = db.builder().addStudentGroup(QStringLiteral("Class 1"));
        db.builder().linkStudentGroup(group, studentGroup);
        const int student = db.builder().addStudent(studentGroup, QStringLiteral("Jane"), QStringLiteral("Doe"),
                                                    QStringLiteral("S-1"));
        const QStringList seat{db.folder(), QStringLiteral("--group"), QString::number(group),
                               QStringLiteral("--student"), QString::number(student)};

        QElapsedTimer real;
        real.start();
        QProcess first;
        first.start(Driver, seat + QStringList{QStringLiteral("--answer"), QStringLiteral("3"),
                                               QStringLiteral("--then-hang")});
        QString out1;
        qint64 startedMs = -1; // when the first station said the attempt had started
        const auto read1 = [&] {
            out1 += QString::fromUtf8(first.readAllStandardOutput());
            if (startedMs < 0 && out1.contains(QLatin1String("attempt ")))
                startedMs = real.elapsed();
            return out1;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(read1().contains(QLatin1String("hanging\n")),
                                  qPrintable(out1 + QString::fromUtf8(first.readAllStandardError())), 60000);
        const int attempt = lines(out1, QStringLiteral("attempt")).value(0).value(0).toInt();
        QVERIFY(attempt > 0);
        const QList<int> drawn = ids(lines(out1, QStringLiteral("drawn")).value(0).value(0));
        QCOMPARE(drawn.size(), 7);
        int right = 0;
        const QList<int> answeredFirst = answered(out1, &right);
        QCOMPARE(answeredFirst, drawn.mid(0, 3));

        // Left alone, the station's clocks go on and write a heartbeat of their own before it dies.
        const QString used = QStringLiteral("select run_used_seconds from attempt_runs where run_result_id=%1").arg(attempt);
        QTRY_VERIFY_WITH_TIMEOUT(db.scalar(used).toInt() >= AttemptController::HeartbeatSeconds, 30000);
        first.kill();
        QVERIFY(first.waitForFinished());
        const QString ofAttempt = QStringLiteral("No_ID=%1").arg(attempt);
        QCOMPARE(db.count(QStringLiteral("results_tests"), ofAttempt) + db.count(QStringLiteral("results_essay"), ofAttempt),
                 3);

        QProcess second;
        second.start(Driver, seat + QStringList{QStringLiteral("--resume"), QStringLiteral("--stale-after"),
                                                QStringLiteral("2"), QStringLiteral("--clock-offset"),
                                                QString::number(clockOffset)});
        QVERIFY(second.waitForFinished(120000));
        const double realSeconds = double(real.elapsed() - startedMs) / 1000.0;
        const QString out2 = QString::fromUtf8(second.readAllStandardOutput());
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0,
                 qPrintable(out2 + QString::fromUtf8(second.readAllStandardError())));

        // The same attempt, its clock where the first station left it plus the time lost.
        const QStringList resumed = lines(out2, QStringLiteral("resumed")).value(0);
        QCOMPARE(resumed.value(0).toInt(), attempt);
        QVERIFY2(field(resumed, QStringLiteral("used")) >= AttemptController::HeartbeatSeconds, qPrintable(out2));
        QCOMPARE(field(resumed, QStringLiteral("left")), LimitMinutes * 60 - field(resumed, QStringLiteral("used")));

        // The rest of the draw, in its order, each once.
        QList<int> rest = drawn;
        for (const int id : answeredFirst)
            rest.removeOne(id);
        QCOMPARE(answered(out2, &right), rest);
        QCOMPARE(db.count(QStringLiteral("results_tests"), ofAttempt) + db.count(QStringLiteral("results_essay"), ofAttempt),
                 7);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from (select result_test_name as q from results_tests where %1"
                                          " union select result_essay_question from results_essay where %1) as answered")
                               .arg(ofAttempt))
                     .toInt(),
                 7);

        // Finished, with the totals of the stored answers, the first station's among them.
        const QString row = QStringLiteral(" from results_students where ID=%1").arg(attempt);
        QCOMPARE(db.scalar(QStringLiteral("select result_test_finished") + row).toInt(), 1);
        const int correct = db.scalar(QStringLiteral("select result_correct_tests") + row).toInt();
        const int earned = db.scalar(QStringLiteral("select result_earned_points") + row).toInt();
        QCOMPARE(correct, db.count(QStringLiteral("results_tests"), ofAttempt + QStringLiteral(" and result_correct=1")));
        QCOMPARE(earned, db.scalar(QStringLiteral("select coalesce(sum(result_point), 0) from results_tests where %1 and"
                                                  " result_correct=1")
                                       .arg(ofAttempt))
                             .toInt());
        QCOMPARE(correct, right);
        QVERIFY(correct > 0 && correct < 6);
        const QStringList finished = lines(out2, QStringLiteral("finished")).value(0);
        QCOMPARE(field(finished, QStringLiteral("correct")), correct);
        QCOMPARE(field(finished, QStringLiteral("earned")), earned);

        // The time used is the time that passed, from the first station's start to the end,
        // the time lost to the failure included; the second station's clock changes nothing.
        const int usedSeconds = db.scalar(used).toInt();
        QCOMPARE(field(finished, QStringLiteral("seconds")), usedSeconds);
        QVERIFY2(qAbs(double(usedSeconds) - realSeconds) <= 3.0,
                 qPrintable(QStringLiteral("used %1 s, passed %2 s").arg(usedSeconds).arg(realSeconds)));
    }

    // A station that cannot reach the database keeps its answers in its journal, and is killed
    // with them still there. Started again, it sends them before anything else, each once; the
    // attempt it then resumes sees them answered.
    void aStationKilledWhileOfflineSendsItsJournalWhenStartedAgain()
    {
        TempDatabase db;
        int before = 0, after = 0;
        QString error;
        QVERIFY2(SchemaAdditions::Apply(db.db(), &before, &after, &error), qPrintable(error));
        const int bank = db.addBank(QStringLiteral("Choices"));
        for (int i = 1; i <= 5; ++i)
            db.addChoiceTest(bank, int(QuestionTypes::Code::SingleChoice), QStringLiteral("Question %1").arg(i),
                             {QStringLiteral("*right"), QStringLiteral("wrong")}, i);
        const int group = db.builder().addTestGroup(QStringLiteral("Quiz"), {{QStringLiteral("show_all_tests"), 1},
                                                                             {QStringLiteral("fill_students"), 1}});
        db.builder().linkBank(group, bank);
        const int studentGroup = db.builder().addStudentGroup(QStringLiteral("Class 1"));
        db.builder().linkStudentGroup(group, studentGroup);
        const int student = db.builder().addStudent(studentGroup, QStringLiteral("Jane"), QStringLiteral("Doe"),
                                                    QStringLiteral("S-1"));
        QTemporaryDir stationData;
        const QStringList seat{db.folder(), QStringLiteral("--group"), QString::number(group),
                               QStringLiteral("--student"), QString::number(student), QStringLiteral("--journal"),
                               stationData.filePath(QStringLiteral("answer-journal.sqlite"))};

        QProcess first;
        first.start(Driver, seat + QStringList{QStringLiteral("--answer"), QStringLiteral("4"), QStringLiteral("--offline-after"),
                                               QStringLiteral("2"), QStringLiteral("--then-hang")});
        QString out1;
        QTRY_VERIFY2_WITH_TIMEOUT((out1 += QString::fromUtf8(first.readAllStandardOutput())).contains(QLatin1String("hanging\n")),
                                  qPrintable(out1 + QString::fromUtf8(first.readAllStandardError())), 60000);
        const int attempt = lines(out1, QStringLiteral("attempt")).value(0).value(0).toInt();
        int right = 0;
        const QList<int> answeredFirst = answered(out1, &right);
        QCOMPARE(answeredFirst.size(), 4);
        const QString ofAttempt = QStringLiteral("No_ID=%1").arg(attempt);
        QCOMPARE(db.count(QStringLiteral("results_tests"), ofAttempt), 2);
        first.kill();
        QVERIFY(first.waitForFinished());
        QCOMPARE(db.count(QStringLiteral("results_tests"), ofAttempt), 2);

        QProcess second;
        second.start(Driver, seat + QStringList{QStringLiteral("--resume"), QStringLiteral("--stale-after"),
                                                QStringLiteral("2")});
        QVERIFY(second.waitForFinished(120000));
        const QString out2 = QString::fromUtf8(second.readAllStandardOutput());
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0,
                 qPrintable(out2 + QString::fromUtf8(second.readAllStandardError())));
        QCOMPARE(lines(out2, QStringLiteral("sent")).value(0), (QStringList{QStringLiteral("2"), QStringLiteral("already"),
                                                                            QStringLiteral("0")}));
        // Only the test nobody answered is left; every test stored once.
        const QList<int> answeredSecond = answered(out2, &right);
        QCOMPARE(answeredSecond.size(), 1);
        QVERIFY(!answeredFirst.contains(answeredSecond.first()));
        QCOMPARE(db.count(QStringLiteral("results_tests"), ofAttempt), 5);
        QCOMPARE(db.scalar(QStringLiteral("select count(distinct result_test_name) from results_tests where %1").arg(ofAttempt))
                     .toInt(),
                 5);
        QCOMPARE(db.scalar(QStringLiteral("select result_correct_tests from results_students where ID=%1").arg(attempt)).toInt(),
                 right);
    }
};

QUORINTH_TEST_MAIN(TestAttemptResumeProcess)
#include "test_attempt_resume_process.moc"
