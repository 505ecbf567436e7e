// The attempt's clocks, moved second by second on a hand-driven clock: Bypass neither stretches
// nor stops them, and the countdown rests while the answer's feedback and explanation are open.
// (The station desktop stage watches the clock count down over real seconds.)

#include "AttemptFixture.h"
#include "ManualClocks.h"
#include "fixtures/TestEnvironment.h"

#include <memory>

namespace {
const QString R1 = QStringLiteral("*R1"), W1 = QStringLiteral("W1");
constexpr int BypassEveryMs = 300;
constexpr int Bypasses = 17; // 5.1 s: five whole seconds, the last press 100 ms after the fifth tick

// The clocks are installed before the testing window takes its own.
struct ClockedAttempt {
    ManualClocks clocks;
    AttemptFixture f;
};
} // namespace

class TestAttemptClocks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bypassKeepsTheWholeAttemptLimitRunning()
    {
        ClockedAttempt a;
        AttemptFixture &f = a.f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("A"), {R1, W1});
        f.db.addChoiceTest(bank, 1, QStringLiteral("B"), {R1, W1});
        QVERIFY(f.begin(f.addGroup({bank}, {{QStringLiteral("bypass_questions"), 1}, {QStringLiteral("time_limit"), 1},
                                           {QStringLiteral("test_group_time_limit"), 1},
                                           {QStringLiteral("test_group_time_limit_value"), QStringLiteral("1")}})));
        const TestingSession &s = f.frm.session();
        QCOMPARE(s.secondsLeft, 60);
        for (int i = 0; i < Bypasses; ++i) {
            a.clocks.advance(BypassEveryMs);
            f.frm.tbtnBypass->click();
        }
        QCOMPARE(a.clocks.now(), 5100);
        QCOMPARE(s.secondsLeft, 55);
        QCOMPARE(f.frm.spnlTestGroupTime->text(), QStringLiteral("Time remains: ") + FormatSeconds(55));
        QCOMPARE(s.attemptSeconds, 5);
        QVERIFY(f.frm.tmrTests->isActive() && f.frm.tmrSpentTestGroup->isActive() && f.frm.tmrSpentTest->isActive());
        // The next second comes on the phase the attempt began with, not 1 s after the last press.
        a.clocks.advance(899);
        QCOMPARE(s.secondsLeft, 55);
        a.clocks.advance(1);
        QCOMPARE(s.secondsLeft, 54);
        QCOMPARE(s.attemptSeconds, 6);
    }

    void bypassStartsThePerTestLimitAfresh()
    {
        ClockedAttempt a;
        AttemptFixture &f = a.f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        f.db.addChoiceTest(bank, 1, QStringLiteral("A"), {R1, W1});
        f.db.addChoiceTest(bank, 1, QStringLiteral("B"), {R1, W1});
        QVERIFY(f.begin(f.addGroup({bank}, {{QStringLiteral("bypass_questions"), 1}, {QStringLiteral("time_limit"), 1},
                                           {QStringLiteral("test_group_time_limit"), 0}, {QStringLiteral("test_time_limit"), 1},
                                           {QStringLiteral("test_time_limit_value"), QStringLiteral("30")}})));
        const TestingSession &s = f.frm.session();
        const QString fullLimit = QStringLiteral("Time remains: ") + FormatSeconds(30);
        QCOMPARE(f.frm.spnlTestTime->text(), fullLimit);
        QList<int> ticks; // countdown ticks seen between two displays
        for (int i = 0; i < Bypasses; ++i) {
            a.clocks.advance(BypassEveryMs);
            ticks << 30 - s.secondsLeft;
            f.frm.tbtnBypass->click();
            // Each display gives the test its whole limit again.
            QCOMPARE(s.secondsLeft, 30);
            QCOMPARE(f.frm.spnlTestTime->text(), fullLimit);
            QCOMPARE(s.testSeconds, 0);
        }
        // The countdown ticked once a second all along instead of being started over: on the
        // displays up to 1.2, 2.1, 3.0, 4.2 and 5.1 s.
        QCOMPARE(ticks, (QList<int>{0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1}));
        QCOMPARE(s.attemptSeconds, 5);
    }

    void countdownRestsWhileFeedbackAndExplanationAreOpen()
    {
        ClockedAttempt a;
        AttemptFixture &f = a.f;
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
        a.clocks.advance(1100);
        QCOMPARE(s.secondsLeft, 59); // it runs while the test is on screen
        QCOMPARE(s.attemptSeconds, 1);

        // The feedback message stays open for 1.3 s as a student reads it (the hook answers at
        // once, so from here on this test answers through the seam itself), then the explanation
        // for 1.3 s.
        struct Seen {
            QStringList texts;
            int feedbackOpen = -1, feedbackClosed = -1, explanationOpen = -1, explanationClosed = -1;
            bool explanationShown = false;
        };
        auto seen = std::make_shared<Seen>();
        RichTextViewer *rv = f.frm.viewerWindow();
        ManualClocks *clocks = &a.clocks;
        SetMessageDialogInterceptor([seen, rv, clocks, &s](const MessageDialogHook::Request &request) {
            seen->texts << request.text;
            seen->feedbackOpen = s.secondsLeft;
            clocks->advance(1300);
            seen->feedbackClosed = s.secondsLeft;
            QTimer::singleShot(0, rv, [seen, rv, clocks, &s] { // runs once the explanation is up
                seen->explanationShown = rv->isVisible() && rv->isModal();
                seen->explanationOpen = s.secondsLeft;
                clocks->advance(1300);
                seen->explanationClosed = s.secondsLeft;
                rv->close();
            });
            return DialogResult::OK;
        });

        f.frm.row(0).rbAns->click();
        f.answer();

        QCOMPARE(seen->texts, QStringList{QStringLiteral("Your answer is correct.")});
        QVERIFY(seen->explanationShown);
        QCOMPARE((QList<int>{seen->feedbackOpen, seen->feedbackClosed, seen->explanationOpen, seen->explanationClosed}),
                 (QList<int>{59, 59, 59, 59}));
        // The attempt's own time ran on meanwhile: from 1.1 s to 3.7 s, the ticks at 2 and 3 s.
        QCOMPARE(a.clocks.now(), 3700);
        QCOMPARE(s.attemptSeconds, 3);

        // The next test is on screen and the countdown goes on from where it stood, a full
        // second after the explanation closed.
        QCOMPARE(f.question(), QStringLiteral("Next"));
        a.clocks.advance(999);
        QCOMPARE(s.secondsLeft, 59);
        a.clocks.advance(1);
        QCOMPARE(s.secondsLeft, 58);
        QCOMPARE(f.frm.spnlTestGroupTime->text(), QStringLiteral("Time remains: ") + FormatSeconds(58));
    }
};

QUORINTH_TEST_MAIN(TestAttemptClocks)
#include "test_attempt_clocks.moc"
