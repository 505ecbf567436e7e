// The introduction and explanation windows of the test editor, offscreen: what leaving asks
// and does to the texts (keep, revert to the snapshot, stay open), "Save and Close" and its
// enabling, the explanation modes with their marks and panes, a new test after another, the
// default text style, the hint pane; and the visit rules on plain values.

#include "RichTextVisit.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "uExplanation.h"
#include "uRVEditor.h"
#include "ui/MessageDialogs.h"
#include "ui/RichTextEditor.h"

#include <QAction>
#include <QComboBox>
#include <QEnterEvent>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

using Mode = TestAuthoring::ExplanationMode;
using RichTextVisit::LeaveAnswer;
using RichTextVisit::LeavePlan;
using RichTextVisit::VisitFlags;

namespace {
// Tests compare the words only, so they pass or fail on what a text says and not on the RTF markup
// an editor writes back.
QString plain(const QString &rtf)
{
    return RichText::RichFieldPlainText(rtf);
}

// The opposite of plain(): wraps test words as RTF, the form the windows' load calls are given in
// this file.
QString stored(const QString &text)
{
    return RichText::PlainTextToRtf(text);
}

// Opens the window as the test editor does and waits for its first activation.
void open(RichTextWindow &window)
{
    // Control comes back here while the window is still on screen, so the test can drive it from
    // the same function. A failing check below returns from this helper only; the calling test
    // runs on.
    window.ShowModal();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(window.IsActivated());
}

// Appends: the cursor goes to the end first, so " typed" after a loaded "Old" gives "Old typed".
// The keys are sent to the text widget itself and pass through its normal key handling, as a
// user's typing would.
void type(RichTextEditor *editor, const QString &text)
{
    editor->textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->textEdit(), text);
}

// The menu item and the toolbar button offer the same command, so both have to agree at every
// stage of a visit.
void checkSaveEnabled(const RichTextWindow &window, bool enabled)
{
    QCOMPARE(window.mnuSaveAndClose->isEnabled(), enabled);
    QCOMPARE(window.tbtnSave->isEnabled(), enabled);
}

// The one question leaving asked, answered.
void checkAsked(const MessageDialogHook &hook, const QString &question)
{
    // Comparing the whole list rejects a missing question as well as a second one. It also stops
    // the helper before constFirst(), which needs a non-empty list. The hook keeps earlier
    // questions, so a test that asks twice calls clear() before it checks again.
    QCOMPARE(hook.texts(), QStringList{question});
    const MessageDialogHook::Request &request = hook.requests().constFirst();
    QCOMPARE(request.caption, QStringLiteral("Quorinth"));
    QCOMPARE(request.kind, MessageKind::Confirmation);
    QCOMPARE(request.buttons, mbYesNoCancel);
}

// Builds the state of an open visit without a window. The order matters: changes reported before
// Activate() are not counted, so the changed editors are marked last.
VisitFlags activatedFlags(int editors, const QList<int> &changed)
{
    VisitFlags flags(editors);
    flags.Shown();
    flags.Activate();
    for (int editor : changed)
        flags.DocumentChanged(editor);
    return flags;
}
} // namespace

// The data table stores its cells through Qt's metatype system, which has to know both types
// before addColumn and QFETCH can carry them. The macro belongs at global scope, outside the
// namespace above.
Q_DECLARE_METATYPE(RichTextVisit::LeavePlan)
Q_DECLARE_METATYPE(std::optional<RichTextVisit::LeaveAnswer>)

class RichWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each expected plan lists, in order, whether the window closes, the editors whose text
    // becomes the new snapshot, and the editors put back to their snapshot. Editor numbers start
    // at 0, so a window with two editors has 0 and 1.
    void leavePlans_data()
    {
        QTest::addColumn<int>("editors");
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<std::optional<LeaveAnswer>>("answer");
        QTest::addColumn<LeavePlan>("expected");
        const std::optional<LeaveAnswer> none;
        // No question is asked here, so there is no answer to pass on; a default plan means
        // closing with nothing kept and nothing reverted.
        QTest::newRow("nothing changed: closes as it is") << 2 << QList<int>{} << none << LeavePlan{};
        QTest::newRow("cancel stays") << 1 << QList<int>{0} << std::optional(LeaveAnswer::Cancel)
                                      << LeavePlan{false, {}, {}};
        // Yes touches changed editors only: with two editors and a change in 1, the plan keeps {1}
        // and leaves the snapshot of 0 alone.
        QTest::newRow("yes keeps the changed editor only") << 2 << QList<int>{1} << std::optional(LeaveAnswer::Yes)
                                                           << LeavePlan{true, {1}, {}};
        // No is wider than Yes: only editor 0 changed, yet both 0 and 1 go back to their
        // snapshots.
        QTest::newRow("no reverts both explanations") << 2 << QList<int>{0} << std::optional(LeaveAnswer::No)
                                                      << LeavePlan{true, {}, {0, 1}};
        QTest::newRow("no reverts the introduction") << 1 << QList<int>{0} << std::optional(LeaveAnswer::No)
                                                     << LeavePlan{true, {}, {0}};
    }
    void leavePlans()
    {
        QFETCH(int, editors);
        QFETCH(QList<int>, changed);
        QFETCH(std::optional<LeaveAnswer>, answer);
        QFETCH(LeavePlan, expected);
        const VisitFlags flags = activatedFlags(editors, changed);
        // The question depends on nothing but whether an editor changed, so this holds for all
        // rows, including the one without an answer.
        QCOMPARE(RichTextVisit::LeavingAsks(flags), !changed.isEmpty());
        QCOMPARE(RichTextVisit::PlanLeave(flags, answer), expected);
    }

    // Walks one set of flags through a whole visit: shown, activated, changed, activated again and
    // closed. The steps build on each other, so their order cannot be altered freely.
    void changesCountOnlyOnceActivated()
    {
        VisitFlags flags(2);
        flags.Shown();
        flags.DocumentChanged(0);
        flags.ModeSelected(Mode::Extended);
        QVERIFY(!flags.AnyChanged());
        flags.Activate();
        // The two reports made before activation are dropped, not held back: activating does not
        // bring them to life.
        QVERIFY(!flags.SaveEnabled());

        // Choosing Simple marks editor 0 alone, while choosing Extended further down marks both,
        // so the set grows from {0} to {0, 1}.
        flags.ModeSelected(Mode::Simple);
        QCOMPARE(flags.ChangedEditors(), QList<int>{0});
        QCOMPARE(RichTextVisit::PlanSaveAndClose(flags).snapshotFromEditor, QList<int>{0});
        QVERIFY(!flags.Activate()); // a later activation keeps what changed
        flags.ModeSelected(Mode::Extended);
        // The extra parentheses keep the preprocessor from splitting the list at its comma into
        // two macro arguments.
        QCOMPARE(flags.ChangedEditors(), (QList<int>{0, 1}));

        // Closing forgets the changes of the visit, {0, 1} at this point, and stops counting until
        // the window is shown and activated again.
        flags.Closed();
        flags.ModeSelected(Mode::Simple); // the test editor choosing while the window is shut
        QVERIFY(!flags.AnyChanged());
    }

    void defaultTextStyleIsArial12()
    {
        TfrmRVEditor intro;
        TfrmExplanation explanation;
        // Clearing is what gives the editors their default style, and it works before a window has
        // been opened: the explanation window stays closed throughout this test.
        explanation.ClearExplanations();
        intro.ClearIntroduction();
        open(intro);
        for (RichTextEditor *editor : {intro.rvEditor, explanation.rvFRight, explanation.rvFWrong}) {
            QCOMPARE(editor->document()->defaultFont().family(), QStringLiteral("Arial"));
            QCOMPARE(editor->document()->defaultFont().pointSize(), 12);
        }
        QCOMPARE(intro.rvEditor->fontSizeBox()->currentText(), QStringLiteral("12"));

        // What is typed in a fresh document is stored as Arial 12.
        type(intro.rvEditor, QStringLiteral("Read this first"));
        // A second document reads the stored field back, so the checks below see what was saved
        // and not what the live editor still holds in memory.
        QTextDocument readBack;
        QVERIFY(RichText::LoadRichTextFromField(readBack, intro.Introduction()));
        const QTextCharFormat typed = QTextCursor(readBack.begin()).block().begin().fragment().charFormat();
        QCOMPARE(readBack.toPlainText(), QStringLiteral("Read this first"));
        // value(0) yields an empty string when the run names no font family, so a missing family
        // fails the comparison instead of reading past the list.
        QCOMPARE(typed.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
        QCOMPARE(typed.fontPointSize(), 12.0);
        // The typed text has enabled saving, so this closes the window without a question; no
        // dialog hook is installed here to answer one.
        intro.SaveAndClose();
    }

    void introductionCloseWithoutTypingAsksNothing()
    {
        MessageDialogHook hook; // any question fails the test
        TfrmRVEditor window;
        window.LoadIntroduction(stored(QStringLiteral("Old")));
        window.TakeSnapshot();
        // A wrong title is set on purpose, so the check after opening shows that opening the
        // window sets the title itself.
        window.setWindowTitle(QStringLiteral("stale"));
        open(window);
        QCOMPARE(window.windowTitle(), QStringLiteral("Question Introduction"));
        QVERIFY(window.isModal());
        QCOMPARE(window.focusWidget(), window.rvEditor->textEdit());
        checkSaveEnabled(window, false);
        QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(!window.isVisible());
        QCOMPARE(plain(window.Introduction()), QStringLiteral("Old"));

        // A change made while the window is being shown, before its first activation, does
        // not count either.
        window.ShowModal();
        // The activation of the first visit does not carry over: each ShowModal() starts a visit
        // that has yet to be activated. This leaves a gap in which the insertion below is made.
        QVERIFY(!window.IsActivated());
        window.rvEditor->textEdit()->insertPlainText(QStringLiteral("x"));
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(window.IsActivated());
        checkSaveEnabled(window, false);
        // The text does differ from what was loaded, but no change was counted, so closing goes
        // through without a question.
        window.close();
        QVERIFY(!window.isVisible());
    }

    void introductionLeavingKeepsRevertsOrStays()
    {
        MessageDialogHook hook;
        TfrmRVEditor window;
        window.LoadIntroduction(stored(QStringLiteral("Old")));
        window.TakeSnapshot();
        open(window);
        type(window.rvEditor, QStringLiteral(" typed"));
        QVERIFY(window.IsChanged(0));
        checkSaveEnabled(window, true);

        // Cancel (here from the close box): still open with the typed text.
        hook.answer(DialogResult::Cancel);
        window.close();
        checkAsked(hook, QStringLiteral("Apply changes?"));
        // Cancel refuses the close event itself, which is why the window is still there after
        // close().
        QVERIFY(window.isVisible());
        QCOMPARE(plain(window.Introduction()), QStringLiteral("Old typed"));

        // Yes keeps the text and makes it what a later No goes back to.
        hook.clear();
        hook.answer(DialogResult::Yes);
        window.mnuClose->trigger();
        QVERIFY(!window.isVisible());
        QCOMPARE(plain(window.Introduction()), QStringLiteral("Old typed"));

        open(window);
        // Changes count per visit: the text is "Old typed" and no longer the loaded "Old", yet
        // saving is off until something is typed in this visit.
        checkSaveEnabled(window, false);
        type(window.rvEditor, QStringLiteral(" more"));
        hook.clear();
        hook.answer(DialogResult::No);
        window.mnuClose->trigger();
        checkAsked(hook, QStringLiteral("Apply changes?"));
        QVERIFY(!window.isVisible());
        // "Old typed more" goes back to "Old typed" and not to "Old", because the Yes of the first
        // visit replaced the snapshot.
        QCOMPARE(plain(window.Introduction()), QStringLiteral("Old typed"));
        // Reverting leaves no undo history, so undo cannot bring the discarded text back in a
        // later visit.
        QVERIFY(!window.rvEditor->textEdit()->document()->isUndoAvailable());
    }

    void saveAndCloseReplacesTheSnapshot()
    {
        MessageDialogHook hook;
        TfrmRVEditor window;
        window.LoadIntroduction(stored(QStringLiteral("Old")));
        window.TakeSnapshot();
        open(window);
        window.SaveAndClose(); // off until a change: nothing happens
        QVERIFY(window.isVisible());
        type(window.rvEditor, QStringLiteral(" saved"));
        checkSaveEnabled(window, true);
        // The shortcut is sent to the text widget, which has the focus while someone types, and
        // must still reach the window's save command.
        QTest::keyClick(window.rvEditor->textEdit(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
        QVERIFY(hook.texts().isEmpty());

        open(window);
        type(window.rvEditor, QStringLiteral(" dropped"));
        hook.answer(DialogResult::No);
        window.mnuClose->trigger();
        // The saved text is the new base: "Old saved dropped" reverts to "Old saved". Had saving
        // left the snapshot alone, this would read "Old".
        QCOMPARE(plain(window.Introduction()), QStringLiteral("Old saved"));
    }

    void explanationModes()
    {
        TfrmExplanation window;
        QCOMPARE(window.Mode(), Mode::None);
        window.SelectMode(Mode::Simple);
        QCOMPARE(window.Mode(), Mode::Simple);
        open(window);
        QCOMPARE(window.windowTitle(), QStringLiteral("Question Explanation"));
        // isVisible() is false for any widget inside a hidden window, so the checks on panes and
        // labels mean something only after open().
        QVERIFY(!window.pnlWrong->isVisible());
        QVERIFY(!window.lblRight->isVisible());
        QVERIFY(window.rvFRight->isVisible());
        QVERIFY(window.tbSimpleMode->isChecked() && window.mnuSimpleMode->isChecked());
        QVERIFY(window.tbtnViewMode->isVisible());
        QCOMPARE(window.tbtnViewMode->menu(), window.pmViewMode);

        // The toolbar's item marks the View menu's too, and the other way round.
        window.tbExtendedMode->trigger();
        QCOMPARE(window.Mode(), Mode::Extended);
        QVERIFY(window.pnlWrong->isVisible() && window.lblRight->isVisible());
        QCOMPARE(window.lblRight->text(), QStringLiteral("On right answer:"));
        QCOMPARE(window.lblWrong->text(), QStringLiteral("On wrong answer:"));
        QVERIFY(window.mnuExtendedMode->isChecked() && !window.mnuSimpleMode->isChecked());
        window.mnuSimpleMode->trigger();
        QVERIFY(window.tbSimpleMode->isChecked() && !window.tbExtendedMode->isChecked());
        QVERIFY(!window.pnlWrong->isVisible());
    }

    void explanationNoKeepsTheModeButRestoresBothTexts()
    {
        MessageDialogHook hook;
        TfrmExplanation window;
        window.LoadExplanations(stored(QStringLiteral("Right")), stored(QStringLiteral("Wrong")));
        window.SelectMode(Mode::Simple);
        window.TakeSnapshots();
        open(window);
        checkSaveEnabled(window, false);
        // Switching the mode counts as a change of both editors although nothing has been typed
        // yet, and that alone enables saving.
        window.mnuExtendedMode->trigger();
        QVERIFY(window.IsChanged(0) && window.IsChanged(1));
        checkSaveEnabled(window, true);
        type(window.rvFWrong, QStringLiteral(" edited"));
        type(window.rvFRight, QStringLiteral(" edited"));

        hook.answer(DialogResult::No);
        window.mnuClose->trigger();
        checkAsked(hook, QStringLiteral("Save changes?"));
        QVERIFY(!window.isVisible());
        // The mode is not part of the snapshots: No restores the two texts, but Extended stays
        // selected and marked in both menus.
        QCOMPARE(window.Mode(), Mode::Extended);
        QVERIFY(window.mnuExtendedMode->isChecked() && window.tbExtendedMode->isChecked());
        QCOMPARE(plain(window.RightExplanation()), QStringLiteral("Right"));
        QCOMPARE(plain(window.WrongExplanation()), QStringLiteral("Wrong"));
    }

    void explanationSaveKeepsOnlyChangedEditors()
    {
        MessageDialogHook hook;
        TfrmExplanation window;
        window.LoadExplanations(stored(QStringLiteral("Right")), stored(QStringLiteral("Wrong")));
        window.SelectMode(Mode::Extended);
        window.TakeSnapshots();
        open(window);
        type(window.rvFRight, QStringLiteral(" saved"));
        QVERIFY(!window.IsChanged(1));
        window.tbtnSave->click();
        QVERIFY(!window.isVisible());

        // The wrong editor's snapshot was not taken again: text put there without a visit
        // (as a loaded test would) is dropped by the next No, the saved right text is not.
        window.LoadExplanations(stored(QStringLiteral("Right saved")), stored(QStringLiteral("Other")));
        open(window);
        type(window.rvFRight, QStringLiteral("!"));
        hook.answer(DialogResult::No);
        window.mnuClose->trigger();
        // One typed character in the right editor is enough for No to revert both: "Right saved!"
        // becomes "Right saved" and "Other" becomes "Wrong".
        QCOMPARE(plain(window.RightExplanation()), QStringLiteral("Right saved"));
        QCOMPARE(plain(window.WrongExplanation()), QStringLiteral("Wrong"));
    }

    void newTestAfterAnotherRevertsToEmptyDocuments()
    {
        MessageDialogHook hook;
        TfrmRVEditor intro;
        TfrmExplanation explanation;
        // Editing a first test, its texts kept with Yes.
        intro.LoadIntroduction(stored(QStringLiteral("First intro")));
        explanation.LoadExplanations(stored(QStringLiteral("First right")), stored(QStringLiteral("First wrong")));
        explanation.SelectMode(Mode::Extended);
        intro.TakeSnapshot();
        explanation.TakeSnapshots();
        open(intro);
        type(intro.rvEditor, QStringLiteral("!"));
        hook.answer(DialogResult::Yes);
        intro.mnuClose->trigger();

        // A new test: emptied, Simple, snapshots from the empty editors.
        intro.ClearIntroduction();
        explanation.ClearExplanations();
        explanation.SelectMode(Mode::Simple);
        // Snapshots have to be taken after the clearing. Without this step No would bring the
        // first test's texts into the new one.
        intro.TakeSnapshot();
        explanation.TakeSnapshots();
        QCOMPARE(intro.rvEditor->document()->defaultFont().family(), QStringLiteral("Arial"));

        open(intro);
        type(intro.rvEditor, QStringLiteral("New"));
        hook.answer(DialogResult::No);
        intro.mnuClose->trigger();
        open(explanation);
        type(explanation.rvFRight, QStringLiteral("New"));
        hook.answer(DialogResult::No);
        explanation.mnuClose->trigger();

        // The wrong explanation was never typed in but must be empty too, since No reverts both
        // editors. On failure the message shows the text that was left.
        for (const QString &text : {intro.Introduction(), explanation.RightExplanation(), explanation.WrongExplanation()})
            QVERIFY2(RichText::IsRichFieldEmpty(text), qPrintable(plain(text)));
        // The hook is not cleared in this test, so it lists the questions of all three visits in
        // order. The introduction asks about applying, the explanation about saving.
        QCOMPARE(hook.texts(), (QStringList{QStringLiteral("Apply changes?"), QStringLiteral("Apply changes?"),
                                            QStringLiteral("Save changes?")}));
    }

    void emptySnapshotRevertsToEmptyDocument()
    {
        MessageDialogHook hook;
        TfrmRVEditor window;
        window.LoadIntroduction(stored(QStringLiteral("Loaded")));
        // The reset comes after the load, so the editor holds "Loaded" while the snapshot is
        // empty. No therefore ends with an empty document and not with "Loaded".
        window.ResetSnapshot(); // the editor window's state when it is shown
        open(window);
        type(window.rvEditor, QStringLiteral("!"));
        hook.answer(DialogResult::No);
        window.mnuClose->trigger();
        QVERIFY(RichText::IsRichFieldEmpty(window.Introduction()));
    }

    // Here a font name or size the boxes cannot take is ignored without a beep.
    void refusedFontIsSilent()
    {
        int beeps = 0;
        const auto previous = RichTextEditor::SetBeepHook([&beeps] { ++beeps; });
        // The beep hook is shared by all editors and captures a local counter by reference. The
        // guard puts the previous hook back even when a failing check returns early; otherwise a
        // later beep would write to a variable that is gone.
        const auto restore = qScopeGuard([&] { RichTextEditor::SetBeepHook(previous); });
        TfrmRVEditor introduction;
        TfrmExplanation explanation;
        for (RichTextEditor *editor : {introduction.rvEditor, explanation.rvFRight, explanation.rvFWrong}) {
            editor->fontBox()->lineEdit()->setText(QStringLiteral("No Such Font Family 123"));
            // Setting the text alone does not enter it; the Return key makes the box try to take
            // the value.
            QTest::keyClick(editor->fontBox(), Qt::Key_Return);
            editor->fontSizeBox()->lineEdit()->setText(QStringLiteral("big"));
            QTest::keyClick(editor->fontSizeBox(), Qt::Key_Return);
            QVERIFY(editor->document()->isEmpty());
        }
        QCOMPARE(beeps, 0);
    }

    void toolsFollowTheActiveEditorAndHintsShow()
    {
        TfrmExplanation window;
        window.SelectMode(Mode::Extended);
        open(window);
        QAction *rightBold = window.rvFRight->action(RichTextEditor::Command::Bold);
        QAction *wrongBold = window.rvFWrong->action(RichTextEditor::Command::Bold);
        QVERIFY(window.rvFRight->formatToolBar()->isVisible());
        QVERIFY(window.mnuFormat->actions().contains(rightBold));

        // Entering the other editor hands it the size the boxes show, for what is typed next;
        // that is no change of its text.
        QVERIFY(window.rvFRight->applyFontSize(QStringLiteral("20")));
        QCOMPARE(window.rvFRight->fontSizeBox()->currentText(), QStringLiteral("20"));
        window.rvFWrong->textEdit()->setFocus();
        // The active editor follows the focus, which may arrive only after events are processed,
        // so the check is repeated until it holds or times out.
        QTRY_COMPARE(window.ActiveEditor(), window.rvFWrong);
        QCOMPARE(window.rvFWrong->fontSizeBox()->currentText(), QStringLiteral("20"));
        QVERIFY(!window.IsChanged(RichTextVisit::WrongEditor));
        QTest::keyClicks(window.rvFWrong->textEdit(), QStringLiteral("big"));
        // The size handed over applies to the text being typed, so the new characters are 20
        // points, not the default 12.
        QCOMPARE(window.rvFWrong->textEdit()->textCursor().charFormat().fontPointSize(), 20.0);
        QVERIFY(window.IsChanged(RichTextVisit::WrongEditor));
        QVERIFY(!window.rvFRight->formatToolBar()->isVisible());
        QVERIFY(window.rvFWrong->formatToolBar()->isVisible() && window.rvFWrong->editToolBar()->isVisible());
        QVERIFY(window.mnuFormat->actions().contains(wrongBold));
        // The Format menu swaps its actions for those of the active editor; it does not collect
        // both sets.
        QVERIFY(!window.mnuFormat->actions().contains(rightBold));

        // The pane shows the hint of the button under the pointer and empties when it leaves.
        QWidget *button = window.rvFWrong->formatToolBar()->widgetForAction(wrongBold);
        QVERIFY(button);
        // The event is sent straight to the button, so the result does not depend on where the
        // real pointer is. sendEvent delivers at once, and the pane can be read on the next line.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(button, &enter);
        QCOMPARE(window.spHints->text(), QStringLiteral("Bold"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QCOMPARE(window.spHints->text(), QString());

        QSignalSpy help(&window, &RichTextWindow::helpRequested);
        QSignalSpy about(&window, &RichTextWindow::aboutRequested);
        window.mnuHelp->trigger();
        window.mnuAbout->trigger();
        QCOMPARE(help.size(), 1);
        QCOMPARE(about.size(), 1);
        // The typed "big" is an unsaved change, so close() would ask a question that no hook here
        // answers. hide() ends the test without asking.
        window.hide();
    }
};

QUORINTH_TEST_MAIN(RichWindowsTest)
#include "test_admin_rich_windows.moc"
