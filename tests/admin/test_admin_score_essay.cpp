// The Score Essay window offscreen on a fixture database: loading an essay, the scorer's bold
// red typing and plain-text pasting (kept through the stored RTF), Save with its question,
// moving between essays and closing with unsaved changes, the score field, a save that fails
// or is refused (nothing moves on, nothing is lost), the word count window and the keyboard.
// No save may touch the attempt row: a trigger fails any update of results_students.

#include "AdminDatabase.h"
#include "ResultsQueries.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "uCountWords.h"
#include "uScoreEssay.h"
#include "ui/MessageDialogs.h"
#include "ui/RichTextEditor.h"

#include <QClipboard>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

using ResultsQueries::Essay;

namespace {
// The three texts are compared whole with what the hook recorded, so any change of wording in the
// program has to be made here as well. SaveQuestion serves both the Save button and leaving with
// changes; only the offered buttons tell the two apart.
const QString SaveQuestion = QStringLiteral("Save changes?");
const QString DatabaseError = QStringLiteral("Could not connect to the database.");
const QString NotANumber = QStringLiteral("The score must be a whole number.");
// Used both for the stored attempt in init() and for OpenEssays(), so the date label can be
// checked against one value.
const QDate AttemptDate(2026, 3, 7);

// Essay fields are held as RTF, so fixture text has to be converted before it is stored.
QString rtf(const QString &text)
{
    return RichText::PlainTextToRtf(text);
}

// Compares stored fields by their words alone, so a rewritten but equivalent RTF markup does not
// fail a test.
QString plain(const QVariant &stored)
{
    return RichText::RichFieldPlainText(stored);
}

// The format of the document's text run holding `piece`; fails the test when there is none.
QTextCharFormat formatOf(const QTextDocument &document, const QString &piece)
{
    // A fragment is a run of characters with one format, so `piece` must lie wholly within one
    // run. After " wrong" is typed behind "My answer", "wrong" is found, but "answer wrong" would
    // match no run because it spans two. The first match wins, so a piece should occur only once
    // in the text.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(piece))
                return it.fragment().charFormat();
    // qFail() records the failure but does not leave the function, so a format still has to be
    // returned. The default one would pass as student style; the test is marked failed by the
    // record, not by the caller's next check.
    QTest::qFail(qPrintable(QStringLiteral("no run holds \"%1\" in \"%2\"").arg(piece, document.toPlainText())),
                 __FILE__, __LINE__);
    return {};
}

// All four properties must hold together. The first font family counts, and the size is rounded
// because point sizes are real numbers.
bool isScorerStyle(const QTextCharFormat &f)
{
    return f.fontWeight() == QFont::Bold && f.foreground().color() == QColor(255, 0, 0) &&
           f.fontFamilies().toStringList().value(0) == QStringLiteral("Arial") && qRound(f.fontPointSize()) == 12;
}

// Not the opposite of isScorerStyle(): both bold and red must be absent. Text that is bold but
// black, or red but thin, fits neither, so a half-applied style fails whichever check is made.
bool isStudentStyle(const QTextCharFormat &f)
{
    return f.fontWeight() != QFont::Bold && f.foreground().color() != QColor(255, 0, 0);
}

// Sends key events instead of inserting text through the cursor, so the editor's own handling of
// typing gives the words their format. The cursor is moved after focusing and before typing;
// moving it also drops any selection, so nothing is overwritten.
void typeAt(QTextEdit *edit, QTextCursor::MoveOperation where, const QString &text)
{
    edit->setFocus();
    edit->moveCursor(where);
    QTest::keyClicks(edit, text);
}

// The one question asked (or the first of several), with the program's caption.
void checkRequest(const MessageDialogHook &hook, int index, const QString &text, MessageKind kind,
                  DialogButtons buttons)
{
    // Guards the at(index) below. On failure the macro returns from this helper only, so the
    // calling test runs on with the failure recorded; the message lists all texts asked so far,
    // split by "|".
    QVERIFY2(hook.requests().size() > index, qPrintable(hook.texts().join(QLatin1Char('|'))));
    const MessageDialogHook::Request &r = hook.requests().at(index);
    QCOMPARE(r.text, text);
    QCOMPARE(r.caption, QStringLiteral("Quorinth"));
    QCOMPARE(r.kind, kind);
    QCOMPARE(r.buttons, buttons);
}

// The user actions a data row can name; leave() turns each into a click, a key press or a close.
enum class Way { SaveButton, Next, Prior, CloseButton, Escape, CloseBox };
} // namespace

// Needed so that these types can travel through addColumn() and QFETCH, which carry values as
// QVariant.
Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(DialogResult)

class ScoreEssayTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // Both are set anew by init(): one attempt has three essays, the other a single one.
    int attemptId = 0, loneAttemptId = 0;
    // Taken in init() before any window opens and compared in cleanup(), so each test is checked
    // for side effects on the attempt.
    QString attemptTotals;

    // Reads afresh through the fixture's handle, in the order the window uses for its rows, so
    // at(1) is the essay on row 1. A failed read ends the program with qFatal(), as QVERIFY cannot
    // be used in a function that returns a value.
    QList<Essay> essaysOf(int attempt)
    {
        QList<Essay> essays;
        QString error;
        if (!ResultsQueries::ReadEssays(db->db(), attempt, &essays, &error))
            qFatal("reading essays failed: %s", qPrintable(error));
        return essays;
    }
    // Looks the essay up by its ID instead of asking the window, so it shows what was really
    // written. The read can succeed and still find no row; that is treated as fatal too, since the
    // dereference below needs a value.
    Essay stored(int essayId)
    {
        std::optional<Essay> essay;
        QString error;
        if (!ResultsQueries::ReadEssay(db->db(), essayId, &essay, &error) || !essay)
            qFatal("essay %d is not there: %s", essayId, qPrintable(error));
        return *essay;
    }
    // Joins the four figures into one text so a single comparison covers them. With the values
    // from init() that is 20/4/5/2: greatest points, earned points, number of tests, correct ones.
    QString totals(int attempt)
    {
        return db->scalar(QStringLiteral("select result_max_points||'/'||result_earned_points||'/'||"
                                         "result_tests_count||'/'||result_correct_tests from results_students "
                                         "where ID=?"),
                          {attempt})
            .toString();
    }
    // The window open on `row` of the three-essay attempt, active.
    void open(TfrmScoreEssay &w, int row, int attempt = 0)
    {
        // The default of 0 stands for attemptId, because a default argument cannot name a member
        // of the object.
        w.OpenEssays(AttemptDate, essaysOf(attempt ? attempt : attemptId), row);
        // Focus and typed keys depend on an active window, so tests must not send keys before
        // this. If it times out, the macro leaves only this helper and the test goes on with a
        // failure recorded.
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    // Escape goes to the answer editor and not to the window, so the test also proves that the
    // editor lets the key through. close() stands for the title bar's box and passes through the
    // close event.
    void leave(TfrmScoreEssay &w, Way way)
    {
        switch (way) {
        case Way::SaveButton: w.btnSave->click(); break;
        case Way::Next: w.btnNext->click(); break;
        case Way::Prior: w.btnPrior->click(); break;
        case Way::CloseButton: w.btnClose->click(); break;
        case Way::Escape: QTest::keyClick(w.rvEssayAnswer, Qt::Key_Escape); break;
        case Way::CloseBox: w.close(); break;
        }
    }

private Q_SLOTS:
    // Runs once, before the first test. The expected texts rest on it: with a locale that groups
    // by dots, -1234 would show as "(1.234)" instead of "(1,234)", and typing "1,234" would no
    // longer mean 1234.
    void initTestCase()
    {
        // Group separators and the date format do not depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Runs before every test and every data row, so each starts on a new database and may change
    // or delete rows freely.
    void init()
    {
        db = std::make_unique<TempDatabase>();
        ContentBuilder::Attempt a;
        a.date = AttemptDate;
        a.lastName = QStringLiteral("Doe");
        a.firstName = QStringLiteral("Jane");
        a.maxPoints = 20;
        a.earnedPoints = 4;
        a.testsCount = 5;
        a.correctTests = 2;
        // The rows are chosen for the tests: row 1 has a neighbour on both sides, its answer holds
        // a number and a lone full stop for the word count, and row 2 has an empty answer.
        a.essays = {{rtf(QStringLiteral("First question")), rtf(QStringLiteral("My answer")), 5},
                    {rtf(QStringLiteral("Second question")), rtf(QStringLiteral("The answer is 42 .")), 3},
                    {rtf(QStringLiteral("Third question")), rtf(QString()), 2}};
        attemptId = db->builder().addAttempt(a);
        // Only the essays are replaced; the second attempt shares the date, name and figures of
        // the first.
        a.essays = {{rtf(QStringLiteral("Only question")), rtf(QStringLiteral("Only answer")), 1}};
        loneAttemptId = db->builder().addAttempt(a);
        attemptTotals = totals(attemptId);
        // Installed after both attempts are added, so it cannot hinder building the fixture. From
        // here on, a save that tried to update the attempt would itself fail, in addition to what
        // cleanup() compares.
        db->refuseWrites(QStringLiteral("update"), QStringLiteral("results_students"), QStringLiteral("attempt"));
        QString error;
        // Opens the program's own connection to the same database. The window saves through it,
        // while the checks read through `db`, so a test can close one and keep the other.
        QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
    }
    // Runs after failed tests as well. The order matters: the figures are read while the database
    // exists, then the program's connection is closed, and only then does the fixture go.
    void cleanup()
    {
        if (db)
            QCOMPARE(totals(attemptId), attemptTotals);
        AdminDatabase::CloseDatabase();
        db.reset();
    }

    void loadingShowsTheEssay()
    {
        // Has to come before open(), which reads the essays it hands to the window. The score is
        // negative and has four digits so that both the sign and the grouping show.
        db->builder().exec(QStringLiteral("update results_essay set result_essay_score=-1234, "
                                          "result_essay_comments=? where ID=?"),
                           {rtf(QStringLiteral("Seen before")), essaysOf(attemptId).at(1).id});
        TfrmScoreEssay w;
        open(w, 1);
        QCOMPARE(w.windowTitle(), QStringLiteral("Score Essay"));
        QVERIFY(w.isModal());
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QCOMPARE(w.lblDate->text(), QLocale::system().toString(AttemptDate, QLocale::ShortFormat));
        QCOMPARE(w.lblPoints->text(), QStringLiteral("3"));
        // The part before the semicolon formats zero and positive numbers, the part after it
        // negative ones: 12345 becomes "12,345", 0 stays "0", and -1234 loses its sign and gains
        // brackets.
        QCOMPARE(w.edtScore->text(), QStringLiteral("(1,234)")); // not being edited: ",0;(,0)"
        QCOMPARE(w.rvEssayQuestion->toPlainText(), QStringLiteral("Second question"));
        QVERIFY(w.rvEssayQuestion->isReadOnly());
        QCOMPARE(w.rvEssayAnswer->toPlainText(), QStringLiteral("The answer is 42 ."));
        QVERIFY(!w.rvEssayAnswer->isReadOnly());
        QCOMPARE(w.rvComments->toPlainText(), QStringLiteral("Seen before"));
        QCOMPARE(w.grpSummary->title(), QStringLiteral("Summary"));
        QCOMPARE(w.grpComments->title(), QStringLiteral("Comments"));
        // Filling the fields on loading must not count as a change, or moving on would ask about
        // edits nobody made.
        QVERIFY(!w.btnSave->isEnabled());
        QVERIFY(w.btnPrior->isEnabled() && w.btnNext->isEnabled());
        QCOMPARE(w.CurrentRow(), 1);
        QVERIFY(!w.SavedAny());
        // The tool tip and the accessible name must be the same text, so a screen reader says what
        // a mouse user sees.
        const QList<std::pair<QToolButton *, QString>> hints = {{w.btnSave, QStringLiteral("Save")},
                                                                {w.btnPrior, QStringLiteral("Previous Essay")},
                                                                {w.btnNext, QStringLiteral("Next Essay")},
                                                                {w.btnCountWords, QStringLiteral("Count Words")},
                                                                {w.btnClose, QStringLiteral("Close")}};
        for (const auto &[button, hint] : hints) {
            QCOMPARE(button->toolTip(), hint);
            QCOMPARE(button->accessibleName(), hint);
        }
        // The casts give all elements one type, QTextEdit pointer; without that the braced list
        // cannot be deduced.
        for (QTextEdit *edit : {w.rvEssayQuestion, static_cast<QTextEdit *>(w.rvEssayAnswer),
                                static_cast<QTextEdit *>(w.rvComments)}) {
            QCOMPARE(edit->document()->defaultFont().family(), QStringLiteral("Arial"));
            QCOMPARE(edit->document()->defaultFont().pointSize(), 12);
        }

        // Edited, the score shows as typed; a positive one is grouped when shown.
        w.edtScore->setFocus();
        // Taking the focus swaps the formatted "(1,234)" for the bare number, which can be edited
        // and read back.
        QCOMPARE(w.edtScore->text(), QStringLiteral("-1234"));
        // Selects everything so that the digits replace "-1234" instead of being inserted into it.
        QTest::keyClick(w.edtScore, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.edtScore, QStringLiteral("12345"));
        // Moving the focus away ends the editing and brings the grouped form back.
        w.rvComments->setFocus();
        QCOMPARE(w.edtScore->text(), QStringLiteral("12,345"));
        QVERIFY(w.btnSave->isEnabled());

        // First and last essay: only one way to move.
        MessageDialogHook hook;
        // One answer is queued for the three moves below. The first asks, because the score was
        // changed to 12345; No drops that change and still moves to row 0.
        hook.answer(DialogResult::No);
        w.btnPrior->click();
        QCOMPARE(w.CurrentRow(), 0);
        QVERIFY(!w.btnPrior->isEnabled() && w.btnNext->isEnabled());
        QCOMPARE(w.edtScore->text(), QStringLiteral("0"));
        QCOMPARE(w.rvComments->toPlainText(), QString());
        QVERIFY(!w.btnSave->isEnabled());
        // The two clicks go from row 0 to 1 and from 1 to 2; passing the middle row unchanged must
        // ask nothing.
        w.btnNext->click(); // nothing changed: no question
        w.btnNext->click();
        QCOMPARE(w.CurrentRow(), 2);
        QVERIFY(w.btnPrior->isEnabled() && !w.btnNext->isEnabled());
        QCOMPARE(hook.texts(), QStringList{SaveQuestion});
    }

    void oneEssayDisablesMoving()
    {
        TfrmScoreEssay w;
        open(w, 0, loneAttemptId);
        QVERIFY(!w.btnPrior->isEnabled());
        QVERIFY(!w.btnNext->isEnabled());
        // Tries the keyboard's way to the next essay as well, since a shortcut could work even
        // where the button is off.
        QTest::keyClick(w.rvEssayAnswer, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(w.CurrentRow(), 0);
        QCOMPARE(w.rvEssayQuestion->toPlainText(), QStringLiteral("Only question"));
    }

    // What the scorer types goes in bold red, at the end and inside the student's words, and
    // stays so in the stored answer; the student's text keeps its own style.
    void typingIsBoldRedAndStoredSo()
    {
        TfrmScoreEssay w;
        open(w, 0);
        const Essay before = essaysOf(attemptId).at(0);
        // Typing at the end and at the very start are different cases: new text usually takes the
        // format of its neighbour, and at the start the only neighbour is the student's first
        // letter.
        typeAt(w.rvEssayAnswer, QTextCursor::End, QStringLiteral(" wrong"));
        typeAt(w.rvEssayAnswer, QTextCursor::Start, QStringLiteral("Z"));
        QCOMPARE(w.rvEssayAnswer->toPlainText(), QStringLiteral("ZMy answer wrong"));
        QVERIFY(isScorerStyle(formatOf(*w.rvEssayAnswer->document(), QStringLiteral("wrong"))));
        QVERIFY(isScorerStyle(formatOf(*w.rvEssayAnswer->document(), QStringLiteral("Z"))));
        QVERIFY(isStudentStyle(formatOf(*w.rvEssayAnswer->document(), QStringLiteral("My answer"))));
        QVERIFY(w.btnSave->isEnabled());

        MessageDialogHook hook;
        // Answers must be queued before the action, because the question is asked and answered
        // inside the key press or click, which returns only afterwards.
        hook.answer(DialogResult::OK);
        QTest::keyClick(w.rvEssayAnswer, Qt::Key_S, Qt::ControlModifier);
        // Saving on request offers OK and Cancel. Leaving with changes offers Yes, No and Cancel,
        // as there the work can also be dropped.
        checkRequest(hook, 0, SaveQuestion, MessageKind::Confirmation, mbOKCancel);
        QVERIFY(!w.btnSave->isEnabled());
        QVERIFY(w.SavedAny());

        const Essay saved = stored(before.id);
        QVERIFY(saved.checkedUp);
        // The stored answer is loaded into a new document, so the styles checked below have been
        // through RTF and back and are not what the window still holds.
        QTextDocument readBack;
        QVERIFY(RichText::LoadRichTextFromField(readBack, saved.answer));
        QCOMPARE(readBack.toPlainText(), QStringLiteral("ZMy answer wrong"));
        QVERIFY(isScorerStyle(formatOf(readBack, QStringLiteral("wrong"))));
        QVERIFY(isScorerStyle(formatOf(readBack, QStringLiteral("Z"))));
        QVERIFY(isStudentStyle(formatOf(readBack, QStringLiteral("My answer"))));
        // Compares the stored value itself and not just its words: saving must leave the question
        // as it was.
        QCOMPARE(saved.question, before.question);
    }

    // Pasting takes the clipboard's plain text in the scorer's style and nothing else.
    void pasteInsertsPlainTextOnly()
    {
        TfrmScoreEssay w;
        open(w, 0);
        // The clipboard takes ownership of this object, so it is not deleted here. It offers both
        // forms on purpose: an editor that preferred the HTML would bring in green, slanted text
        // and an image.
        auto *rich = new QMimeData;
        rich->setHtml(QStringLiteral("<i style=\"color:#00ff00\">green words</i><img src=\"x.png\">"));
        rich->setText(QStringLiteral("green words"));
        QApplication::clipboard()->setMimeData(rich);
        // Without this the cursor would still be where loading left it; the expected text has the
        // pasted words directly behind "answer", with no space added.
        w.rvEssayAnswer->moveCursor(QTextCursor::End);
        w.rvEssayAnswer->paste();
        QCOMPARE(w.rvEssayAnswer->toPlainText(), QStringLiteral("My answergreen words"));
        const QTextCharFormat pasted = formatOf(*w.rvEssayAnswer->document(), QStringLiteral("green words"));
        QVERIFY(isScorerStyle(pasted));
        QVERIFY(!pasted.fontItalic());
        QVERIFY(isStudentStyle(formatOf(*w.rvEssayAnswer->document(), QStringLiteral("My answer"))));

        // A picture alone brings nothing.
        w.rvEssayAnswer->document()->setModified(false);
        // The modified flag was cleared just above, so that it reports on the second paste alone.
        // An image with no text beside it must leave the document untouched, which also keeps Save
        // from turning on for nothing.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QApplication::clipboard()->setImage(picture);
        w.rvEssayAnswer->paste();
        QCOMPARE(w.rvEssayAnswer->toPlainText(), QStringLiteral("My answergreen words"));
        QVERIFY(!w.rvEssayAnswer->document()->isModified());
        // The clipboard is shared by the whole program, so the picture must not remain for the
        // tests that follow.
        QApplication::clipboard()->clear();
    }

    // Whatever is stored, the essay is marked checked up and the attempt row is left alone
    // (cleanup compares its totals; the trigger refuses any change of it).
    void saveStoresTheScoreAsEntered_data()
    {
        // Each row pairs the keys pressed with the number expected in the database. The essay is
        // worth 5 points, yet 9 and -2 are stored as typed: the score is not limited to the
        // essay's points.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("score");
        QTest::newRow("within the points") << "4" << 4;
        QTest::newRow("above the points") << "9" << 9;
        QTest::newRow("negative") << "-2" << -2;
        QTest::newRow("grouped") << "1,234" << 1234;
        QTest::newRow("empty is 0") << "" << 0;
    }
    void saveStoresTheScoreAsEntered()
    {
        QFETCH(QString, typed);
        QFETCH(int, score);
        TfrmScoreEssay w;
        open(w, 0);
        const Essay before = essaysOf(attemptId).at(0);
        w.edtScore->setFocus();
        w.edtScore->selectAll();
        // Deleting is a step of its own because the last row types nothing, and then the selected
        // "0" would stay. In that row the deletion is the change that turns Save on.
        QTest::keyClick(w.edtScore, Qt::Key_Delete);
        QTest::keyClicks(w.edtScore, typed);
        QVERIFY(w.btnSave->isEnabled());
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        w.btnSave->click();
        // Exactly one question: a score above the points or below zero brings no extra warning.
        QCOMPARE(hook.texts(), QStringList{SaveQuestion});
        const Essay saved = stored(before.id);
        QCOMPARE(saved.score, score);
        QVERIFY(saved.checkedUp);
        QCOMPARE(plain(saved.answer), QStringLiteral("My answer"));
        QVERIFY(!w.btnSave->isEnabled());
        // After saving, the field holds the stored number in plain form: "1,234" has become "1234"
        // and an emptied field "0".
        QCOMPARE(w.edtScore->scoreText(), QString::number(score)); // shows what is stored
    }

    void onlyCommentsChangedStillChecksUp()
    {
        TfrmScoreEssay w;
        open(w, 1);
        const Essay before = essaysOf(attemptId).at(1);
        typeAt(w.rvComments, QTextCursor::End, QStringLiteral("Good work"));
        QVERIFY(w.btnSave->isEnabled());
        MessageDialogHook hook;
        // Used in order: the first click on Save gets Cancel, the second gets OK.
        hook.answer(DialogResult::Cancel);
        hook.answer(DialogResult::OK);
        w.btnSave->click(); // Cancel: nothing happens
        QVERIFY(!stored(before.id).checkedUp);
        QVERIFY(w.btnSave->isEnabled());
        QVERIFY(!w.SavedAny());
        w.btnSave->click();
        // Changing only the comments is enough to mark the essay as checked; the score stays 0 and
        // the answer keeps its words.
        const Essay saved = stored(before.id);
        QVERIFY(saved.checkedUp);
        QCOMPARE(plain(saved.comments), QStringLiteral("Good work"));
        QCOMPARE(saved.score, 0);
        QCOMPARE(plain(saved.answer), plain(before.answer));
        QCOMPARE(hook.texts(), (QStringList{SaveQuestion, SaveQuestion}));
    }

    void movingWithChanges_data()
    {
        // Each row starts on row 1, so a move ends on 0 or 2 and Cancel leaves it at 1. "saved" is
        // the expected outcome both in the database and in SavedAny().
        QTest::addColumn<Way>("way");
        QTest::addColumn<DialogResult>("answer");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("saved");
        QTest::newRow("next, no: dropped") << Way::Next << DialogResult::No << 2 << false;
        QTest::newRow("next, cancel: stays") << Way::Next << DialogResult::Cancel << 1 << false;
        QTest::newRow("next, yes: saved") << Way::Next << DialogResult::Yes << 2 << true;
        QTest::newRow("previous, yes: saved") << Way::Prior << DialogResult::Yes << 0 << true;
        QTest::newRow("previous, no: dropped") << Way::Prior << DialogResult::No << 0 << false;
    }
    void movingWithChanges()
    {
        QFETCH(Way, way);
        QFETCH(DialogResult, answer);
        QFETCH(int, row);
        QFETCH(bool, saved);
        TfrmScoreEssay w;
        open(w, 1);
        const Essay before = essaysOf(attemptId).at(1);
        typeAt(w.rvEssayAnswer, QTextCursor::End, QStringLiteral(" no"));
        MessageDialogHook hook;
        hook.answer(answer);
        leave(w, way);
        checkRequest(hook, 0, SaveQuestion, MessageKind::Confirmation, mbYesNoCancel);
        QCOMPARE(hook.requests().size(), 1);
        QCOMPARE(w.CurrentRow(), row);
        QCOMPARE(w.SavedAny(), saved);
        const Essay now = stored(before.id);
        QCOMPARE(now.checkedUp, saved);
        // When the typing was dropped or is still waiting, the database must hold the old answer;
        // only Yes writes " no" at its end.
        QCOMPARE(plain(now.answer), saved ? QStringLiteral("The answer is 42 . no") : plain(before.answer));
        if (row == 1) { // stayed: the typing is still there and still to be saved
            QCOMPARE(w.rvEssayAnswer->toPlainText(), QStringLiteral("The answer is 42 . no"));
            QVERIFY(w.btnSave->isEnabled());
        } else {
            // After a move the window must show the question of the new row, with Save off again.
            QCOMPARE(plain(essaysOf(attemptId).at(row).question), w.rvEssayQuestion->toPlainText());
            QVERIFY(!w.btnSave->isEnabled());
        }
        if (saved) { // coming back shows what was saved
            // Clearing the record first means that an empty list below proves the way back asked
            // nothing. The opposite button returns to row 1, where the saved text must appear and
            // not the list given at opening.
            hook.clear();
            leave(w, way == Way::Next ? Way::Prior : Way::Next);
            QCOMPARE(w.rvEssayAnswer->toPlainText(), QStringLiteral("The answer is 42 . no"));
            QVERIFY(isScorerStyle(formatOf(*w.rvEssayAnswer->document(), QStringLiteral(" no"))));
            QVERIFY(hook.texts().isEmpty());
        }
    }

    void closingWithChanges_data()
    {
        // Three ways of closing have to lead to the same question: Yes saves and closes, No closes
        // without saving, Cancel keeps the window open.
        QTest::addColumn<Way>("way");
        QTest::addColumn<DialogResult>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("close button, yes") << Way::CloseButton << DialogResult::Yes << true << true;
        QTest::newRow("close button, no") << Way::CloseButton << DialogResult::No << true << false;
        QTest::newRow("close button, cancel") << Way::CloseButton << DialogResult::Cancel << false << false;
        QTest::newRow("escape, cancel") << Way::Escape << DialogResult::Cancel << false << false;
        QTest::newRow("escape, no") << Way::Escape << DialogResult::No << true << false;
        QTest::newRow("close box, cancel") << Way::CloseBox << DialogResult::Cancel << false << false;
        QTest::newRow("close box, yes") << Way::CloseBox << DialogResult::Yes << true << true;
    }
    void closingWithChanges()
    {
        QFETCH(Way, way);
        QFETCH(DialogResult, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        TfrmScoreEssay w;
        open(w, 0);
        typeAt(w.rvComments, QTextCursor::End, QStringLiteral("Fine"));
        // The spy must exist before the closing starts. One signal is expected for a real closing
        // and none when the scorer cancels.
        QSignalSpy finished(&w, &QDialog::finished);
        MessageDialogHook hook;
        hook.answer(answer);
        leave(w, way);
        checkRequest(hook, 0, SaveQuestion, MessageKind::Confirmation, mbYesNoCancel);
        QCOMPARE(w.isVisible(), !closed);
        QCOMPARE(finished.size(), closed ? 1 : 0);
        QCOMPARE(stored(essaysOf(attemptId).at(0).id).checkedUp, saved);
        QCOMPARE(w.SavedAny(), saved);
    }

    void closingWithoutChangesAsksNothing()
    {
        TfrmScoreEssay w;
        // Opened on the last row so that CurrentRow() is seen to keep its value after the window
        // has closed.
        open(w, 2);
        MessageDialogHook hook;
        QTest::keyClick(w.rvEssayAnswer, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.CurrentRow(), 2);
    }

    // A save that cannot be written: the scorer is told, Save stays on and the window neither
    // moves on nor closes.
    void failedSaveKeepsTheWork_data()
    {
        QTest::addColumn<bool>("databaseClosed");
        QTest::addColumn<Way>("way");
        // Two causes and three ways give six rows, named for example "database closed, next".
        for (bool closed : {false, true}) {
            const char *cause = closed ? "database closed" : "row deleted by another copy";
            QTest::addRow("%s, save", cause) << closed << Way::SaveButton;
            QTest::addRow("%s, next", cause) << closed << Way::Next;
            QTest::addRow("%s, close", cause) << closed << Way::CloseButton;
        }
    }
    void failedSaveKeepsTheWork()
    {
        QFETCH(bool, databaseClosed);
        QFETCH(Way, way);
        TfrmScoreEssay w;
        open(w, 1);
        typeAt(w.rvEssayAnswer, QTextCursor::End, QStringLiteral(" kept"));
        // Either cause arises only after the essay is loaded and typed into. The deleted row is
        // the subtler one: in SQL an update that matches no row is not an error, so the save has
        // to notice that nothing was written.
        if (databaseClosed)
            AdminDatabase::CloseDatabase();
        else
            db->builder().exec(QStringLiteral("delete from results_essay where ID=?"), {essaysOf(attemptId).at(1).id});
        MessageDialogHook hook;
        // The first answer lets the save go ahead, the second dismisses the error message that
        // follows.
        hook.answer(way == Way::SaveButton ? DialogResult::OK : DialogResult::Yes);
        hook.answer(DialogResult::OK);
        leave(w, way);
        QCOMPARE(hook.requests().size(), 2);
        checkRequest(hook, 1, DatabaseError, MessageKind::Error, mbOK);
        QVERIFY(w.isVisible());
        QCOMPARE(w.CurrentRow(), 1);
        QVERIFY(w.btnSave->isEnabled());
        QVERIFY(!w.SavedAny());
        QCOMPARE(w.rvEssayAnswer->toPlainText(), QStringLiteral("The answer is 42 . kept"));
        // Only the closed database can be repaired. The retry needs no new typing, so it proves
        // that the window kept the work and still counted it as unsaved.
        if (databaseClosed) // once the database is back, the same save goes through
        {
            QString error;
            QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
            hook.clear();
            hook.answer(DialogResult::OK);
            w.btnSave->click();
            QVERIFY(!w.btnSave->isEnabled());
            QCOMPARE(plain(stored(essaysOf(attemptId).at(1).id).answer), QStringLiteral("The answer is 42 . kept"));
        }
    }

    void scoreThatIsNoNumberIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Way>("way");
        // Texts that the field lets through while typing but that are no usable score. 99999999999
        // has only digits yet exceeds 2147483647, the largest 32-bit int.
        QTest::newRow("two signs, save") << "--5" << Way::SaveButton;
        QTest::newRow("sign alone, next") << "-" << Way::Next;
        QTest::newRow("out of range, close") << "99999999999" << Way::CloseButton;
    }
    void scoreThatIsNoNumberIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(Way, way);
        TfrmScoreEssay w;
        open(w, 1);
        const Essay before = essaysOf(attemptId).at(1);
        w.edtScore->setFocus();
        w.edtScore->selectAll();
        QTest::keyClicks(w.edtScore, typed);
        // Makes sure that the field did not filter the keys, so the refusal below comes from the
        // save and not from the input.
        QCOMPARE(w.edtScore->scoreText(), typed);
        MessageDialogHook hook;
        hook.answer(way == Way::SaveButton ? DialogResult::OK : DialogResult::Yes);
        hook.answer(DialogResult::OK);
        leave(w, way);
        // The warning is the second request: the score is judged only after the scorer has agreed
        // to save.
        checkRequest(hook, 1, NotANumber, MessageKind::Warning, mbOK);
        QVERIFY(w.isVisible());
        QCOMPARE(w.CurrentRow(), 1);
        QVERIFY(w.btnSave->isEnabled());
        // The focus belongs in the score field afterwards, ready for the correction, with the
        // essay still unsaved and the row unchanged.
        QVERIFY(w.edtScore->hasFocus());
        QVERIFY(!stored(before.id).checkedUp);
    }

    void lettersCannotBeTypedAsScore()
    {
        TfrmScoreEssay w;
        open(w, 0);
        w.edtScore->setFocus();
        w.edtScore->selectAll();
        // Unlike a second sign, a letter is dropped as it is typed, so four keys leave "12".
        QTest::keyClicks(w.edtScore, QStringLiteral("1a2b"));
        QCOMPARE(w.edtScore->scoreText(), QStringLiteral("12"));
    }

    void countWords()
    {
        TfrmScoreEssay w;
        open(w, 1);
        w.btnCountWords->click();
        // The essay window keeps one count window and shows it again, so this pointer stays good
        // for all three counts in the test.
        TfrmCountWords *count = w.frmCountWords;
        QVERIFY(count->isVisible());
        QVERIFY(count->isModal());
        QCOMPARE(count->windowTitle(), QStringLiteral("Count Words"));
        // "The answer is 42 ." counts as three words: neither the number nor the lone full stop is
        // one.
        QCOMPARE(count->lblWords->text(), QStringLiteral("There are 3 words."));
        QVERIFY(count->lblWords->alignment() & Qt::AlignHCenter);
        QVERIFY(count->btnOK->isDefault());
        QTest::keyClick(count, Qt::Key_Escape);
        QVERIFY(!count->isVisible());
        QVERIFY(w.isVisible()); // Escape there does not close the essay window

        // The scorer's words count too; an empty answer has none.
        typeAt(w.rvEssayAnswer, QTextCursor::End, QStringLiteral(" really"));
        // Counts what stands in the editor, saved or not: " really" has only been typed, and the
        // three words become four. This time the shortcut opens the window instead of the button.
        QTest::keyClick(w.rvEssayAnswer, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(count->lblWords->text(), QStringLiteral("There are 4 words."));
        QTest::keyClick(count->btnOK, Qt::Key_Return);
        QVERIFY(!count->isVisible());
        MessageDialogHook hook;
        // The typed word is still unsaved, so moving on asks; No drops it and leads to row 2,
        // whose answer is empty and gets its own wording instead of a zero.
        hook.answer(DialogResult::No);
        w.btnNext->click();
        w.btnCountWords->click();
        QCOMPARE(count->lblWords->text(), QStringLiteral("There are no words."));
        count->btnOK->click();
    }

    void keyboard()
    {
        TfrmScoreEssay w;
        open(w, 0);
        QVERIFY(w.rvEssayAnswer->hasFocus());
        // Starts one step before the answer so that the walk covers the arrival there too.
        w.rvEssayQuestion->setFocus();
        const QList<QWidget *> order = {w.rvEssayAnswer, w.edtScore, w.rvComments};
        for (QWidget *next : order) {
            // The key goes to whichever widget has the focus, so each step begins where the last
            // one ended. Tab must move on from the text editors; a tab character inserted there
            // would also count as a change.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(w.rvComments, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(w.CurrentRow(), 1);
        QTest::keyClick(w.rvComments, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(w.CurrentRow(), 0);
        QTest::keyClicks(w.rvComments, QStringLiteral("ok"));
        MessageDialogHook hook;
        // Cancel is enough here: the point is that Ctrl+S reaches Save while the comments have the
        // focus, not what is stored.
        hook.answer(DialogResult::Cancel);
        QTest::keyClick(w.rvComments, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(hook.texts(), QStringList{SaveQuestion});
    }

    // The page's way: it learns of the closing from finished() and reads where it stood.
    void finishedTellsWhereTheWindowStood()
    {
        TfrmScoreEssay w;
        QSignalSpy finished(&w, &QDialog::finished);
        // Called directly and not through open(), since this test only clicks buttons and needs no
        // active window.
        w.OpenEssays(AttemptDate, essaysOf(attemptId), 0);
        QVERIFY(w.isVisible());
        w.btnNext->click();
        w.btnClose->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(finished.count(), 1);
        // Still readable once the window has closed, and it gives the row last shown, not the one
        // it was opened on.
        QCOMPARE(w.CurrentRow(), 1);
        QVERIFY(!w.SavedAny());
    }
};

// Supplies main(). The class is declared in a source file, so the generated moc code has to be
// included below it, where the class is complete.
QUORINTH_TEST_MAIN(ScoreEssayTest)
#include "test_admin_score_essay.moc"
