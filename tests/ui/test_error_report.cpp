// The general error report: an exception escaping a handler is shown (Error, OK) and the program
// goes on. This executable runs on GuardedApplication, as both programs do.
#include "fixtures/TestEnvironment.h"
#include "ui/ErrorReport.h"
#include "ui/MessageDialogs.h"

#include <QPushButton>
#include <QTimer>

#include <stdexcept>

namespace {

// Throws on the first press and handles later ones normally, so a second click can show that event
// delivery survived the first exception.
class ThrowingWidget : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        // Counted before the throw, so the failing press is included and two clicks leave 2.
        ++presses;
        if (presses == 1)
            throw std::runtime_error("Could not write the answer row.");
    }
};

} // namespace

class ErrorReportTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function. The caption outlives a single test, so
    // resetting it keeps one test's caption from leaking into the next.
    void init() { SetErrorReportCaption(QString()); }

    void text()
    {
        // A detail goes on a second line after a colon. An empty detail drops the colon and the
        // line break and ends the sentence with a full stop.
        QCOMPARE(ErrorReportText(QStringLiteral("disk full")), QStringLiteral("An unexpected error occurred:\ndisk full"));
        QCOMPARE(ErrorReportText(QString()), QStringLiteral("An unexpected error occurred."));
    }

    void caption()
    {
        QCoreApplication::setApplicationName(QStringLiteral("tester"));
        QCOMPARE(ErrorReportCaption(), QStringLiteral("tester"));
        SetErrorReportCaption(QStringLiteral("Tester"));
        QCOMPARE(ErrorReportCaption(), QStringLiteral("Tester"));
        // An empty caption does not blank the title. It cancels the one set before, and the
        // application name is used again.
        SetErrorReportCaption(QString());
        QCOMPARE(ErrorReportCaption(), QStringLiteral("tester"));
    }

    void reportShowsErrorOk()
    {
        SetErrorReportCaption(QStringLiteral("Quorinth"));
        MessageDialogHook hook;
        // The answer has to be queued before the report is raised, because the hook fails the test
        // when a dialog finds its queue empty.
        hook.answer(DialogResult::OK);
        ReportUnhandledError(QStringLiteral("no such table: tests"));
        QCOMPARE(hook.requests().size(), 1);
        const auto &r = hook.requests().first();
        QCOMPARE(r.caption, QStringLiteral("Quorinth"));
        QCOMPARE(r.kind, MessageKind::Error);
        QCOMPARE(r.buttons, mbOK);
        QCOMPARE(r.text, QStringLiteral("An unexpected error occurred:\nno such table: tests"));
    }

    void guardedCall()
    {
        SetErrorReportCaption(QStringLiteral("Tester"));
        MessageDialogHook hook;
        int ran = 0;
        QVERIFY(GuardedCall([&] { ++ran; }));
        QCOMPARE(hook.requests().size(), 0);

        hook.answer(DialogResult::OK);
        // A throwing call yields false after its report. The counter is raised before the throw,
        // so ran ends at 2: one from the successful call and one from here.
        QVERIFY(!GuardedCall([&] {
            ++ran;
            throw std::runtime_error("Could not connect to the database.");
        }));
        hook.answer(DialogResult::OK);
        // An int is not a std::exception and has no what() text, so the report falls back to
        // "Unknown exception."
        QVERIFY(!GuardedCall([] { throw 42; }));
        QCOMPARE(ran, 2);
        QCOMPARE(hook.texts(), (QStringList{QStringLiteral("An unexpected error occurred:\nCould not connect to the database."),
                                            QStringLiteral("An unexpected error occurred:\nUnknown exception.")}));
        QCOMPARE(hook.requests().at(1).caption, QStringLiteral("Tester"));
    }

    void exceptionInEventHandlerIsReportedAndProgramGoesOn()
    {
        SetErrorReportCaption(QStringLiteral("Tester"));
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        ThrowingWidget w;
        w.resize(100, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The exception has to be caught inside event delivery. If it came back through
        // mouseClick, it would leave this function and the checks below would not run.
        QTest::mouseClick(&w, Qt::LeftButton);
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("An unexpected error occurred:\nCould not write the answer row.")});
        QCOMPARE(hook.requests().first().kind, MessageKind::Error);
        QCOMPARE(hook.requests().first().caption, QStringLiteral("Tester"));
        QTest::mouseClick(&w, Qt::LeftButton); // still alive and handling events
        QCOMPARE(w.presses, 2);
        // The second press raised no report; with the single answer already used, another dialog
        // would also have failed the test.
        QCOMPARE(hook.requests().size(), 1);
    }

    void exceptionInSlotIsReported()
    {
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        QPushButton button(QStringLiteral("Answer"));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, this, [&] {
            if (++clicks == 1)
                throw std::logic_error("bad state");
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // clicked is emitted while the button handles the mouse release, so the slot's exception
        // starts one level deeper than in the widget test, inside signal delivery.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("An unexpected error occurred:\nbad state")});
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
    }

    void exceptionInTimerIsReportedFromTheEventLoop()
    {
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        bool after = false;
        QTimer::singleShot(0, this, [] { throw std::runtime_error("tick failed"); });
        // Due after the throwing timer. The flag can become true only if the event loop keeps
        // running once the exception has been reported.
        QTimer::singleShot(5, this, [&] { after = true; });
        QTRY_VERIFY(after);
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("An unexpected error occurred:\ntick failed")});
    }

    void reportsDoNotPileUp()
    {
        // An error raised while the report is open (a failing timer under the dialog) is only logged.
        QStringList shown;
        // Installs an interceptor directly instead of a MessageDialogHook, because the test needs
        // its own code to run while the first report is still open.
        SetMessageDialogInterceptor([&](const MessageDialogHook::Request &r) {
            shown << r.text;
            if (shown.size() == 1) {
                // The expected message must be registered before it is logged. Qt Test fails the
                // test if it does not arrive, so this also proves that the second error was
                // logged.
                QTest::ignoreMessage(QtCriticalMsg,
                                     "An unexpected error occurred:\nsecond (not shown: another error report is open)");
                ReportUnhandledError(QStringLiteral("second"));
            }
            return DialogResult::OK;
        });
        QTest::ignoreMessage(QtCriticalMsg, "An unexpected error occurred:\nfirst");
        ReportUnhandledError(QStringLiteral("first"));
        QTest::ignoreMessage(QtCriticalMsg, "An unexpected error occurred:\nthird");
        ReportUnhandledError(QStringLiteral("third")); // the next report shows again
        // Removed before the comparison, since a failing QCOMPARE returns at once and would leave
        // an interceptor holding a reference to the dead local list.
        SetMessageDialogInterceptor({});
        QCOMPARE(shown, (QStringList{QStringLiteral("An unexpected error occurred:\nfirst"),
                                     QStringLiteral("An unexpected error occurred:\nthird")}));
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::Prepare();
    // The click, slot and timer tests depend on this class: it turns an exception thrown during
    // event delivery into a report.
    GuardedApplication app(argc, argv);
    ErrorReportTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_error_report.moc"
