// The exam monitor's refresh with 1,000 attempts in progress: the read of every attempt with
// its progress, limits, extra time and the monitor's orders, and the grid model updated in
// place, as the page does every 3 s. The fixture also holds HISTORY earlier attempts (default
// 5000) whose runs are closed but whose rows hold no end (the harder case for the read: only
// the runs tell them apart). Prints min/median/max of RUNS runs (default 15) in milliseconds;
// the goal is under 50 ms.
// Run: BUILD_DIR/bin/bench_monitor [RUNS] [HISTORY]

#include "BenchTiming.h"
#include "MonitorActions.h"
#include "MonitorFixture.h"
#include "MonitorModel.h"
#include "MonitorQueries.h"
#include "core/ExtraTime.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QApplication>
#include <QDateTime>

#include <cstdio>

namespace {
constexpr int Running = 1000;
constexpr int Drawn = 10; // tests drawn per attempt

void fail(const char *what, const QString &error)
{
    std::fprintf(stderr, "bench_monitor: %s: %s\n", what, qPrintable(error));
    std::exit(1);
}
} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::Prepare();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 15;
    const int history = argc > 2 ? qMax(0, QByteArray(argv[2]).toInt()) : 5000;
    try {
        TempDatabase db(QStringLiteral("bench"));
        ApplyAdditions(db);
        ContentBuilder &b = db.builder();
        const int groups[] = {b.addTestGroup(QStringLiteral("Mathematics"),
                                             {{QStringLiteral("time_limit"), 1}, {QStringLiteral("test_group_time_limit"), 1},
                                              {QStringLiteral("test_group_time_limit_value"), QStringLiteral("90")}}),
                              b.addTestGroup(QStringLiteral("Reading"),
                                             {{QStringLiteral("time_limit"), 1}, {QStringLiteral("test_group_time_limit"), 0},
                                              {QStringLiteral("test_time_limit"), 1}})};
        const int studentGroup = b.addStudentGroup(QStringLiteral("Year 9"));
        QList<int> students;
        for (int i = 0; i < Running; ++i)
            students << b.addStudent(studentGroup, QStringLiteral("F%1").arg(i), QStringLiteral("L%1").arg(i),
                                     QString::number(i));
        QString error;
        if (!Sql::RunWriteUnit(db.db(), [&](Sql::WriteUnit &unit) {
                return ExtraTime::Write(unit, students.mid(0, Running / 10), {ExtraTime::Kind::Percent, 25});
            }, &error))
            fail("writing extra time", error);

        // The fixture alone is written without waiting for the disk at each unit; the timed
        // reads are unaffected.
        if (!db.onServer())
            b.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        std::fprintf(stderr, "writing %d earlier attempts and %d in progress...\n", history, Running);
        for (int i = 0; i < history; ++i) {
            RunningAttempt r;
            r.testGroupId = groups[i % 2];
            r.startedAt = now - 2 * MonitorQueries::WindowSeconds - i;
            r.beatAt = r.startedAt + 600;
            r.drawn = Drawn;
            const int id = StartAttempt(db.db(), r);
            if (!AttemptTracking::Abandon(db.db(), id, &error))
                fail("closing the history", error);
        }
        QList<int> ids;
        for (int i = 0; i < Running; ++i) {
            RunningAttempt r;
            r.testGroupId = groups[i % 2];
            r.sid = students.at(i);
            r.lastName = QStringLiteral("L%1").arg(i);
            r.station = QStringLiteral("PC-%1").arg(i, 4, 10, QLatin1Char('0'));
            r.startedAt = now - 1200;
            r.beatAt = now - (i % 40); // a quarter of them silent
            r.usedSeconds = 1100;
            r.drawn = Drawn;
            for (int a = 0; a < i % Drawn; ++a)
                r.answers << (a % 2 == 0);
            ids << StartAttempt(db.db(), r);
        }
        // Some orders: every tenth attempt got time, every fiftieth was told to end.
        for (int i = 0; i < Running; i += 10)
            MonitorActions::AddTime(db.db(), {ids.at(i)}, 10, QStringLiteral("late start"), {QStringLiteral("admin"), now});
        for (int i = 5; i < Running; i += 50)
            MonitorActions::End(db.db(), {ids.at(i)}, {QStringLiteral("admin"), now}, 1'000'000);

        // A server plans by its statistics, which autovacuum keeps up to date on a real site;
        // the fixture has just been written, so they are gathered here.
        if (db.onServer())
            b.exec(QStringLiteral("ANALYZE"));

        MonitorModel model;
        MonitorFilterModel proxy(&model);
        QList<double> reads, refreshes;
        int shown = 0;
        for (int i = 0; i < runs; ++i) {
            QList<MonitorQueries::Attempt> attempts;
            reads << elapsedMs([&] {
                if (!MonitorQueries::ReadInProgress(db.db(), now + i * 3, &attempts, &error))
                    fail("reading", error);
            });
            refreshes << elapsedMs([&] {
                if (!MonitorQueries::ReadInProgress(db.db(), now + i * 3, &attempts, &error))
                    fail("reading", error);
                model.Refresh(attempts, now + i * 3);
            });
            shown = proxy.rowCount();
        }
        std::printf("attempts in progress: %d (history %d), rows shown: %d, engine: %s\n", Running, history, shown,
                    db.onServer() ? "server" : "file");
        report("read of the attempts in progress:", reads);
        report("refresh (read + model updated in place):", refreshes);
        std::printf("peak memory: %s\n", peakMemory().constData());
    } catch (const std::exception &e) {
        fail("fixture", QString::fromUtf8(e.what()));
    }
    return 0;
}
