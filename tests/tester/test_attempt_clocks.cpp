// The attempt's clocks on real timers and a running event loop: Bypass neither stretches nor
// stops them, and the countdown rests while the answer's feedback and explanation are open.

#include "AttemptFixture.h"
#include "fixtures/TestEnvironment.h"

#include <QElapsedTimer>

#include <memory>

namespace {
const QString R1 = QStringLiteral("*R1"), W1 = QStringLiteral("W1");
constexpr int BypassEveryMs = 300;
constexpr int RunForMs = 5000;

// Whole seconds the clocks should have counted after `ms` of real time, give or take one.
bool aboutSeconds(int counted, qint64 ms)
{
    return qAbs(counted - int(ms / 1000)) <= 1;
}
} // namespace

class TestAttemptClocks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bypassKeepsTheWholeAttemptLimitRunning()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("A"), {R1, W1});
        f.db.addChoiceTest(bank, 1, QStringLiteral("B"), {R1, W1});
        QVERIFY(f.begin(f.addGroup({bank}, {{QStringLiteral("bypass_questions"), 1}, {QStringLiteral("time_limit"), 1},
                                           {QStringLiteral("test_group_time_limit"), 1},
                                           {QStringLiteral("test_group_time_limit_value"), QStringLiteral("1")}})));
        const TestingSession &s = f.frm.session();
        QCOMPARE(s.secondsLeft, 60);
        QElapsedTimer clock;
        clock.start();
        int bypasses = 0;
        while (clock.elapsed() < RunForMs) {
            QTest::qWait(BypassEveryMs);
            f.frm.tbtnBypass->click();
            ++bypasses;
        }
        const qint64 ms = clock.elapsed();
        QVERIFY(bypasses >= 10);
        QVERIFY2(aboutSeconds(60 - s.secondsLeft, ms),
                 qPrintable(QStringLiteral("%1 s counted down in %2 ms").arg(60 - s.secondsLeft).arg(ms)));
        QCOMPARE(f.frm.spnlTestGroupTime->text(), QStringLiteral("Time remains: ") + FormatSeconds(s.secondsLeft));
        QVERIFY(aboutSeconds(s.attemptSeconds, ms));
        QVERIFY(f.frm.tmrTests->isActive() && f.frm.tmrSpentTestGroup->isActive() && f.frm.tmrSpentTest->isActive());
    }

    void bypassStartsThePerTestLimitAfresh()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("A"), {R1, W1});
        f.db.addChoiceTest(bank, 1, QStringLiteral("B"), {R1, W1});
        QVERIFY(f.begin(f.addGroup({bank}, {{QStringLiteral("bypass_questions"), 1}, {QStringLiteral("time_limit"), 1},
                                           {QStringLiteral("test_group_time_limit"), 0}, {QStringLiteral("test_time_limit"), 1},
                                           {QStringLiteral("test_time_limit_value"), QStringLiteral("30")}})));
        const TestingSession &s = f.frm.session();
        const QString fullLimit = QStringLiteral("Time remains: ") + FormatSeconds(30);
        QCOMPARE(f.frm.spnlTestTime->text(), fullLimit);
        QElapsedTimer clock;
        clock.start();
        int ticks = 0; // countdown ticks seen between two displays
        while (clock.elapsed() < RunForMs) {
            QTest::qWait(BypassEveryMs);
            ticks += 30 - s.secondsLeft;
            f.frm.tbtnBypass->click();
            // Each display gives the test its whole limit again.
            QCOMPARE(s.secondsLeft, 30);
            QCOMPARE(f.frm.spnlTestTime->text(), fullLimit);
            QCOMPARE(s.testSeconds, 0);
        }
        const qint64 ms = clock.elapsed();
        // The countdown ticked once a second all along instead of being started over.
        QVERIFY2(aboutSeconds(ticks, ms), qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(ms)));
        QVERIFY(aboutSeconds(s.attemptSeconds, ms));
    }

    void countdownRestsWhileFeedbackAndExplanationAreOpen()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        ContentBuilder::Test t;
        t.questionRtf = RichText::PlainTextToRtf(QStringLiteral("Q"));
        t.answers = {{RichText::PlainTextToRtf(QStringLiteral("R1")), 1}, {RichText::PlainTextToRtf(W1), 0}};
        t.explanationMode = 1;
        t.explanationRightRtf = RichText::PlainTextToRtf(QStringLiteral("Because."));
        f.db.builder().addTest(bank, t);
        f.db.addChoiceTest(bank, 1, QStringLiteral("Next"), {R1, W1});
        QVERIFY(f.begin(f.addGroup({bank}, {{QStringLiteral("time_limit"), 1}, {QStringLiteral("test_group_time_limit"), 1},
                                           {QStringLiteral("test_group_time_limit_value"), QStringLiteral("1")},
                                           {QStringLiteral("notify_correct_answer"), 1},
                                           {QStringLiteral("show_question_explanation"), 1}})));
        const TestingSession &s = f.frm.session();
        QTest::qWait(1100);
        QVERIFY(s.secondsLeft < 60); // it runs while the test is on screen

        // The feedback message stays open for a while as a student reads it (the hook answers at
        // once, so from here on this test answers through the seam itself), then the explanation.
        struct Seen {
            QStringList texts;
            int feedbackOpen = -1, feedbackClosed = -1, explanationOpen = -1, explanationClosed = -1;
            bool explanationShown = false;
        };
        auto seen = std::make_shared<Seen>();
        RichTextViewer *rv = f.frm.viewerWindow();
        SetMessageDialogInterceptor([seen, rv, &s](const MessageDialogHook::Request &request) {
            seen->texts << request.text;
            seen->feedbackOpen = s.secondsLeft;
            QTest::qWait(1300);
            seen->feedbackClosed = s.secondsLeft;
            QTimer::singleShot(0, rv, [seen, rv, &s] { // runs once the explanation is up
                seen->explanationShown = rv->isVisible() && rv->isModal();
                seen->explanationOpen = s.secondsLeft;
                QTimer::singleShot(1300, rv, [seen, rv, &s] {
                    seen->explanationClosed = s.secondsLeft;
                    rv->close();
                });
            });
            return DialogResult::OK;
        });

        const int before = s.secondsLeft;
        const int attemptBefore = s.attemptSeconds;
        f.frm.row(0).rbAns->click();
        QElapsedTimer clock;
        clock.start();
        f.answer();
        const qint64 ms = clock.elapsed();

        QCOMPARE(seen->texts, QStringList{QStringLiteral("Your answer is correct.")});
        QVERIFY(seen->explanationShown);
        QCOMPARE((QList<int>{seen->feedbackOpen, seen->feedbackClosed, seen->explanationOpen, seen->explanationClosed}),
                 (QList<int>{before, before, before, before}));
        QVERIFY(ms >= 2500);
        QVERIFY2(aboutSeconds(s.attemptSeconds - attemptBefore, ms),
                 qPrintable(QStringLiteral("%1 s of the attempt in %2 ms").arg(s.attemptSeconds - attemptBefore).arg(ms)));

        // The next test is on screen and the countdown goes on from where it stood.
        QCOMPARE(f.question(), QStringLiteral("Next"));
        QTRY_COMPARE_WITH_TIMEOUT(s.secondsLeft, before - 1, 1500);
    }
};

QUORINTH_TEST_MAIN(TestAttemptClocks)
#include "test_attempt_clocks.moc"
