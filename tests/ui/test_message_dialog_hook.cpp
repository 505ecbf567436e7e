// The test hook of the message dialog: records, answers from a queue, and fails the running test
// on an unexpected dialog or on answers left unused. The failure paths run in a child copy of
// this program (a failing test there is what we expect), whose output the parent reads.
#include "fixtures/TestEnvironment.h"
#include "ui/MessageDialogs.h"

#include <QProcess>

// Run only in the child: each function is expected to FAIL in a particular way.
class HookFailures : public QObject
{
    Q_OBJECT
private slots:
    // Queues one answer for four dialogs. The first gets Yes; the others find the queue empty,
    // which fails the test but still returns a value to the caller.
    void unexpectedDialog()
    {
        MessageDialogHook hook;
        hook.answer(DialogResult::Yes);
        const DialogResult first = ShowMessageDialog(QStringLiteral("Tester"), QStringLiteral("First"),
                                                     MessageKind::Confirmation, mbYesNoCancel);
        const DialogResult second = ShowMessageDialog(QStringLiteral("Tester"), QStringLiteral("Nobody expected me"),
                                                      MessageKind::Confirmation, mbYesNoCancel);
        // Yes and No without Cancel: Escape would press No, so the result is 7.
        const DialogResult third = ShowMessageDialog(QStringLiteral("Tester"), QStringLiteral("Nor me"),
                                                     MessageKind::Warning, mbYesNo);
        // Abort alone offers nothing for Escape to press, so the result is the close box's Cancel,
        // 2.
        const DialogResult fourth = ShowMessageDialog(QStringLiteral("Tester"), QStringLiteral("Abort?"),
                                                      MessageKind::Error, ButtonBit(DialogButton::Abort));
        // Answered as Escape would (close box when there is no Escape button); the test goes on.
        qInfo("answers %d %d %d %d", int(first), int(second), int(third), int(fourth));
    }
    // Two answers for one dialog. Cancel is still queued when the hook is destroyed, and that is
    // where the failure is raised.
    void leftoverAnswer()
    {
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        hook.answer(DialogResult::Cancel);
        ShowMessageDialog(QStringLiteral("Tester"), QStringLiteral("Only one"), MessageKind::Warning, mbOK);
    }
    void leftoverAfterEarlierFailureIsNotReportedTwice()
    {
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        // QFAIL returns at once, so the hook is destroyed with OK still queued. Its destructor
        // must see that the test has already failed and add no second failure.
        QFAIL("earlier failure");
    }
    void clearedAnswersAreNoFailure()
    {
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        // Clearing drops the queued answer as well as the records, so the destructor finds nothing
        // left over.
        hook.clear();
    }
};

class MessageDialogHookTest : public QObject
{
    Q_OBJECT

    static QString runChild(const QString &what, int *exitCode = nullptr, QProcess::ExitStatus *status = nullptr)
    {
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        // The variable selects the branch in main. Without it the child would run the parent's own
        // tests and start further children.
        env.insert(QStringLiteral("QUORINTH_CHILD"), what);
        child.setProcessEnvironment(env);
        QStringList args;
        // Sends plain text results to standard output, the form that the parent's searches expect.
        // The other child mode does not run Qt Test and gets no arguments.
        if (what == QLatin1String("failures"))
            args << QStringLiteral("-o") << QStringLiteral("-,txt");
        child.start(QCoreApplication::applicationFilePath(), args);
        // On a timeout or a failed start the exit code and status keep the caller's values, and
        // the returned text makes the caller's searches fail with a readable reason.
        if (!child.waitForFinished(60000))
            return QStringLiteral("child did not finish");
        if (exitCode)
            *exitCode = child.exitCode();
        if (status)
            *status = child.exitStatus();
        // Standard output comes first and standard error after it, so the order of lines across
        // the two streams is lost. Callers search for fragments rather than compare the whole
        // text.
        return QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    }

private slots:
    void recordsAndAnswersInOrder()
    {
        MessageDialogHook hook;
        hook.answer(DialogResult::Yes);
        hook.answer(DialogResult::Cancel);
        QCOMPARE(hook.unanswered(), 2);
        QCOMPARE(ShowMessageDialog(QStringLiteral("Quorinth"), QStringLiteral("Save changes?"),
                                   MessageKind::Confirmation, mbYesNoCancel),
                 DialogResult::Yes);
        QCOMPARE(hook.unanswered(), 1);
        QCOMPARE(ShowMessageDialog(QString(), QStringLiteral("Apply changes?"), MessageKind::Warning, mbOKCancel),
                 DialogResult::Cancel);
        QCOMPARE(hook.unanswered(), 0);
        QCOMPARE(hook.requests().size(), 2);
        const auto &r = hook.requests().at(0);
        QCOMPARE(r.caption, QStringLiteral("Quorinth"));
        QCOMPARE(r.text, QStringLiteral("Save changes?"));
        QCOMPARE(r.kind, MessageKind::Confirmation);
        QCOMPARE(r.buttons, mbYesNoCancel);
        // The hook records the caption as it was passed. An empty one is not replaced by the
        // default title of the message kind.
        QCOMPARE(hook.requests().at(1).caption, QString());
        QCOMPARE(hook.requests().at(1).kind, MessageKind::Warning);
        QCOMPARE(hook.requests().at(1).buttons, mbOKCancel);
        QCOMPARE(hook.texts(), (QStringList{QStringLiteral("Save changes?"), QStringLiteral("Apply changes?")}));
        hook.clear();
        QCOMPARE(hook.requests().size(), 0);
        // Clearing empties the records but leaves the hook installed; that ends with its
        // destruction.
        QVERIFY(HasMessageDialogInterceptor());
    }

    void removedWhenDestroyed()
    {
        {
            MessageDialogHook hook;
            QVERIFY(HasMessageDialogInterceptor());
        }
        QVERIFY(!HasMessageDialogInterceptor());
        MessageDialogHook again; // a new one may follow
        QVERIFY(HasMessageDialogInterceptor());
    }

    void failuresAreLoud()
    {
        int code = 0;
        // In the expected text, kind 3 is Confirmation and buttons 11 is the set Yes, No, Cancel
        // as bits: 1 + 2 + 8.
        const QString out = runChild(QStringLiteral("failures"), &code);
        // unexpectedDialog fails, names the dialog, and the test went on with Escape's answers.
        QVERIFY2(out.contains(QStringLiteral("FAIL!  : HookFailures::unexpectedDialog() MessageDialogHook: unexpected "
                                             "message dialog (no answer queued): kind 3, buttons 11, caption \"Tester\", "
                                             "text \"Nobody expected me\"")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("text \"Nor me\"")), qPrintable(out));
        // The four results in order: Yes 6 from the queue, Cancel 2, No 7, and Cancel 2 for the
        // dialog with just Abort.
        QVERIFY2(out.contains(QStringLiteral("answers 6 2 7 2")), qPrintable(out));
        // leftoverAnswer fails at the hook's end.
        QVERIFY2(out.contains(QStringLiteral("FAIL!  : HookFailures::leftoverAnswer() MessageDialogHook: 1 queued "
                                             "answer(s) never used (2)")),
                 qPrintable(out));
        // One failure only for a test that had already failed.
        QCOMPARE(out.count(QStringLiteral("leftoverAfterEarlierFailureIsNotReportedTwice()")), 1);
        QVERIFY2(out.contains(QStringLiteral("PASS   : HookFailures::clearedAnswersAreNoFailure()")), qPrintable(out));
        // Qt Test counts initTestCase and cleanupTestCase as passes, so clearedAnswersAreNoFailure
        // makes three. The other three functions fail.
        QVERIFY2(out.contains(QStringLiteral("Totals: 3 passed, 3 failed")), qPrintable(out));
        // qExec returns the number of failed test functions, and the child's main passes it on as
        // the exit code.
        QCOMPARE(code, 3);
    }

    void onlyOneHookAtATime()
    {
        int code = 0;
        QProcess::ExitStatus status = QProcess::NormalExit;
        const QString out = runChild(QStringLiteral("twohooks"), &code, &status);
        QVERIFY2(out.contains(QStringLiteral("MessageDialogHook: another hook is already active")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("second hook made")), qPrintable(out));
        // The child may end by a crash or by a non-zero exit code, depending on how the platform
        // reports the abort; either is accepted.
        QVERIFY(status == QProcess::CrashExit || code != 0);
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::Prepare();
    QApplication app(argc, argv);
    // One executable plays three roles. The child modes are chosen before the real tests start, so
    // the functions meant to fail do not count in the parent's results.
    const QString child = qEnvironmentVariable("QUORINTH_CHILD");
    if (child == QLatin1String("failures")) {
        HookFailures tc;
        return QTest::qExec(&tc, argc, argv);
    }
    if (child == QLatin1String("twohooks")) {
        MessageDialogHook first;
        // Built while the first hook is still alive. The process is expected to end here; the line
        // below gives the parent something to notice if it does not.
        MessageDialogHook second;
        qInfo("second hook made");
        return 0;
    }
    MessageDialogHookTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_message_dialog_hook.moc"
