// The rich-text editor on the offscreen platform: its commands' enabled and checked states,
// find and replace, embedded pictures, tables, lists and indents, the viewing face and the
// column round trip.
#include "fixtures/TestEnvironment.h"
#include "ui/FindReplaceDialog.h"
#include "ui/MessageDialogs.h"
#include "ui/RichTextEditor.h"
#include "richtext/RichText.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QImage>
#include <QLineEdit>
#include <QScopeGuard>
#include <QMimeData>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>

using Command = RichTextEditor::Command;
using namespace RichTextCommands;

namespace {

bool enabled(const RichTextEditor &e, Command c) { return e.action(c)->isEnabled(); }
bool checked(const RichTextEditor &e, Command c) { return e.action(c)->isChecked(); }

// The key events go straight to the text widget, so the editor need not be shown or have the
// focus.
void type(RichTextEditor &e, const QString &text) { QTest::keyClicks(e.textEdit(), text); }

void moveTo(RichTextEditor &e, int position)
{
    QTextCursor c = e.textEdit()->textCursor();
    // Without KeepAnchor the anchor moves along, so an existing selection is dropped.
    c.setPosition(position);
    e.textEdit()->setTextCursor(c);
}

void select(RichTextEditor &e, int from, int to)
{
    QTextCursor c = e.textEdit()->textCursor();
    // The first call sets the anchor and the second the caret, which therefore ends up at `to`.
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    e.textEdit()->setTextCursor(c);
}

QList<QTextImageFormat> images(const QTextDocument &doc)
{
    // Counts fragments, and neighbouring pictures with equal formats would share one. The counts
    // below thus also rely on each embedded picture having its own name.
    QList<QTextImageFormat> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                out.append(it.fragment().charFormat().toImageFormat());
    return out;
}

QTextTable *firstTable(const QTextDocument &doc)
{
    // Top-level tables alone; one nested in a cell is not found.
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            return t;
    return nullptr;
}

QImage samplePicture()
{
    QImage image(30, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 10));
    // One blue pixel off centre, so a picture that was blanked, mirrored or replaced by another of
    // the same size can be told from this one.
    image.setPixel(2, 3, qRgb(0, 0, 255));
    return image;
}

} // namespace

class RichTextEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. The clipboard is shared by the whole
    // process, so one test's content would otherwise enable Paste in the next.
    void init() { QApplication::clipboard()->clear(); }

    void standardShortcuts()
    {
        RichTextEditor e;
        const std::pair<Command, QKeySequence::StandardKey> cases[] = {
            {Command::Cut, QKeySequence::Cut},       {Command::Copy, QKeySequence::Copy},
            {Command::Paste, QKeySequence::Paste},   {Command::Undo, QKeySequence::Undo},
            {Command::Redo, QKeySequence::Redo},     {Command::SelectAll, QKeySequence::SelectAll},
            {Command::Find, QKeySequence::Find},     {Command::Bold, QKeySequence::Bold},
            {Command::Italic, QKeySequence::Italic}, {Command::Underline, QKeySequence::Underline},
        };
        // The standard keys are looked up through Qt, so the test holds on platforms whose
        // bindings differ.
        for (const auto &[command, key] : cases)
            QCOMPARE(e.action(command)->shortcut(), QKeySequence(key));
        // Every command is offered in a menu; the menus hold nothing else.
        QSet<QAction *> inMenus;
        // Null entries in a menu's list are passed over. A set is used because an action may be
        // offered in more than one menu.
        for (auto menu : {RichTextEditor::Menu::Edit, RichTextEditor::Menu::Insert, RichTextEditor::Menu::Format,
                          RichTextEditor::Menu::Paragraph, RichTextEditor::Menu::Table})
            for (QAction *a : e.menuActions(menu))
                if (a)
                    inMenus.insert(a);
        const QList<QAction *> all = e.actions();
        // Comparing the sets checks both directions: an action missing from the menus fails, and
        // so does a menu entry the editor does not list among its own.
        QCOMPARE(inMenus, QSet<QAction *>(all.begin(), all.end()));
    }

    // Undo/redo follow the document's stacks, cut/copy the selection, paste the clipboard.
    void enabledStatesFollowTheEditor()
    {
        RichTextEditor e;
        // A new editor has no history and no selection, and init() has emptied the clipboard, so
        // these commands have nothing to work on.
        QVERIFY(!enabled(e, Command::Undo));
        QVERIFY(!enabled(e, Command::Redo));
        QVERIFY(!enabled(e, Command::Cut));
        QVERIFY(!enabled(e, Command::Copy));
        QVERIFY(!enabled(e, Command::Paste));
        QVERIFY(!enabled(e, Command::InsertPictureFromClipboard));

        type(e, QStringLiteral("hello world"));
        QVERIFY(enabled(e, Command::Undo));
        QVERIFY(!enabled(e, Command::Redo));
        e.action(Command::Undo)->trigger();
        QVERIFY(enabled(e, Command::Redo));
        e.action(Command::Redo)->trigger();
        QCOMPARE(e.document()->toPlainText(), QStringLiteral("hello world"));

        select(e, 0, 5);
        QVERIFY(enabled(e, Command::Cut));
        QVERIFY(enabled(e, Command::Copy));
        e.action(Command::Copy)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello"));
        QVERIFY(enabled(e, Command::Paste));
        // Position 11 is the end of "hello world". Moving there drops the selection, which must
        // switch Cut and Copy off again, and makes the paste append.
        moveTo(e, 11);
        QVERIFY(!enabled(e, Command::Cut));
        QVERIFY(!enabled(e, Command::Copy));
        e.action(Command::Paste)->trigger();
        QCOMPARE(e.document()->toPlainText(), QStringLiteral("hello worldhello"));

        QApplication::clipboard()->clear();
        QVERIFY(!enabled(e, Command::Paste));
        // A clipboard holding just an image must enable the general Paste as well as the picture
        // command.
        QApplication::clipboard()->setImage(samplePicture());
        QVERIFY(enabled(e, Command::Paste));
        QVERIFY(enabled(e, Command::InsertPictureFromClipboard));
    }

    // A picture on the clipboard, pasted or inserted, becomes part of the document.
    void clipboardPicturesAreEmbedded()
    {
        RichTextEditor e;
        QApplication::clipboard()->setImage(samplePicture());
        // Two routes for the same image, straight after each other: the ordinary paste and the
        // picture command.
        e.action(Command::Paste)->trigger();
        e.action(Command::InsertPictureFromClipboard)->trigger();
        const QList<QTextImageFormat> pics = images(*e.document());
        QCOMPARE(pics.size(), 2);
        // Equal names would make both pictures share one resource.
        QVERIFY(pics[0].name() != pics[1].name());
        for (const QTextImageFormat &f : pics) {
            QVERIFY(f.name().startsWith(QLatin1String("quorinth-image:")));
            // The name alone proves little; the pixels must be held by the document under it.
            const QImage held = e.document()->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
            QCOMPARE(held.size(), QSize(30, 16));
        }
        QTextDocument back;
        RichText::LoadRichTextFromField(back, e.fieldValue());
        QCOMPARE(images(back).size(), 2);
    }

    // Pictures that arrive as links (HTML naming a file, file URLs) are embedded at once; a
    // linked picture that cannot be read is left out rather than kept as a link.
    void linkedPicturesAreEmbeddedWhenPasted()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("linked.png"));
        QVERIFY(samplePicture().save(path, "PNG"));
        const QString missing = dir.filePath(QStringLiteral("missing.png"));

        RichTextEditor e;
        // The clipboard takes ownership of the QMimeData, so it is not deleted here.
        auto *html = new QMimeData;
        // One link leads to a readable picture and one to a file that was never made. The letters
        // around them show that the text survives when the second is left out.
        html->setHtml(QStringLiteral("<p>a<img src=\"%1\">b<img src=\"%2\">c</p>")
                          .arg(QUrl::fromLocalFile(path).toString(), QUrl::fromLocalFile(missing).toString()));
        QApplication::clipboard()->setMimeData(html);
        e.action(Command::Paste)->trigger();
        auto *files = new QMimeData;
        // The same file twice must give two pictures; with the one from the HTML that makes the
        // three counted below.
        files->setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)});
        QApplication::clipboard()->setMimeData(files);
        QVERIFY(enabled(e, Command::Paste));
        e.action(Command::Paste)->trigger();
        // Removed before the checks, so a picture that was still a link would have nothing to load
        // from.
        QVERIFY(QFile::remove(path));

        // Qt puts an object replacement character where a picture stands. With those taken out,
        // exactly "abc" remains, so the pastes added no line breaks either.
        QCOMPARE(e.document()->toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral("abc"));
        const QList<QTextImageFormat> pics = images(*e.document());
        QCOMPARE(pics.size(), 3);
        for (const QTextImageFormat &f : pics) {
            QVERIFY2(f.name().startsWith(QLatin1String("quorinth-image:")), qPrintable(f.name()));
            QCOMPARE(e.document()->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>().size(), QSize(30, 16));
        }
        // The stored value must not mention the file's name.
        QVERIFY(!e.fieldValue().contains(QLatin1String("linked")));

        // Other files among the URLs: not pictures, so pasted as Qt pastes them (no picture).
        QTemporaryDir other;
        const QString text = other.filePath(QStringLiteral("words.txt"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("words");
        // Closed so that the content is on disk before the file is offered for pasting.
        f.close();
        RichTextEditor e2;
        auto *mixed = new QMimeData;
        mixed->setUrls({QUrl::fromLocalFile(text)});
        QApplication::clipboard()->setMimeData(mixed);
        e2.action(Command::Paste)->trigger();
        QVERIFY(images(*e2.document()).isEmpty());
    }

    // Copy in one editor, paste in another: formatting and pictures come along (as RTF).
    void copyBetweenEditorsKeepsPicturesAndFormats()
    {
        RichTextEditor from;
        type(from, QStringLiteral("ab"));
        // With nothing selected, the command sets the format for what is typed next, so "ab" stays
        // plain and "cd" becomes bold.
        from.action(Command::Bold)->trigger();
        type(from, QStringLiteral("cd"));
        QTextCursor c = from.textEdit()->textCursor();
        InsertImage(c, samplePicture());
        // textCursor() returned a copy, so the cursor used for the insertion is handed back to put
        // the caret behind the picture.
        from.textEdit()->setTextCursor(c);
        type(from, QStringLiteral("ef"));
        // The picture takes one position: a0 b1 c2 d3, the picture at 4, e5 f6. The range 1 to 6
        // therefore mixes plain text, bold text and a picture.
        select(from, 1, 6); // "bcd", the picture, "e"
        from.action(Command::Copy)->trigger();
        QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(QLatin1String(RtfMimeType)));

        RichTextEditor to;
        type(to, QStringLiteral("X"));
        to.action(Command::Paste)->trigger();
        type(to, QStringLiteral("Y"));
        // One block means that the pasted RTF brought no paragraph break of its own, and "Y"
        // continues on the same line.
        QCOMPARE(to.document()->blockCount(), 1);
        QCOMPARE(to.document()->toPlainText(), QStringLiteral("Xbcd") + QChar::ObjectReplacementCharacter + QStringLiteral("eY"));
        const QList<QTextImageFormat> pics = images(*to.document());
        QCOMPARE(pics.size(), 1);
        QCOMPARE(to.document()->resource(QTextDocument::ImageResource, QUrl(pics[0].name())).value<QImage>().size(), QSize(30, 16));
        // The state shown is that of the character before the caret. In "Xbcd" position 3 follows
        // the bold "c" and position 2 follows the plain "b".
        moveTo(to, 3);
        QVERIFY(checked(to, Command::Bold));
        moveTo(to, 2);
        QVERIFY(!checked(to, Command::Bold));

        // RTF from elsewhere (a word processor) pastes with its formatting.
        auto *rtf = new QMimeData;
        // The space after \i ends the control word and is not text, so the result is "slanted"
        // without a leading blank.
        rtf->setData(QLatin1String(RtfMimeType), QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\i slanted}}"));
        QApplication::clipboard()->setMimeData(rtf);
        RichTextEditor third;
        third.action(Command::Paste)->trigger();
        QCOMPARE(third.document()->toPlainText(), QStringLiteral("slanted"));
        moveTo(third, 3);
        QVERIFY(checked(third, Command::Italic));
    }

    // The shortcuts act on a shown editor that has the focus.
    void keyboardShortcuts()
    {
        RichTextEditor e;
        e.show();
        // Qt delivers shortcuts through the active window, so the test has to wait until this one
        // is active before sending key sequences.
        QVERIFY(QTest::qWaitForWindowActive(&e));
        e.textEdit()->setFocus();
        QTest::keyClicks(e.textEdit(), QStringLiteral("ab"));
        QTest::keySequence(e.textEdit(), QKeySequence::Bold);
        QTest::keySequence(e.textEdit(), QKeySequence::Italic);
        QTest::keyClicks(e.textEdit(), QStringLiteral("cd"));
        QTest::keySequence(e.textEdit(), QKeySequence(Qt::CTRL | Qt::Key_E));
        QVERIFY(checked(e, Command::Bold));
        QVERIFY(checked(e, Command::Italic));
        QVERIFY(checked(e, Command::AlignCenter));
        // Behind the plain "a" the bold state is off, while the centring belongs to the paragraph
        // and so still applies.
        moveTo(e, 1);
        QVERIFY(!checked(e, Command::Bold));
        QCOMPARE(NormalizedAlignment(e.document()->begin().blockFormat().alignment()), Qt::Alignment(Qt::AlignHCenter));

        QApplication::clipboard()->setImage(samplePicture());
        QTest::keySequence(e.textEdit(), QKeySequence::Paste);
        QCOMPARE(images(*e.document()).size(), 1);
        // The name shows that the keyboard paste embeds the picture just as the Paste command
        // does.
        QVERIFY(images(*e.document()).first().name().startsWith(QLatin1String("quorinth-image:")));
        QTest::keySequence(e.textEdit(), QKeySequence::Undo);
        // One undo must take the whole pasted picture away.
        QVERIFY(images(*e.document()).isEmpty());
    }

    void fontBoxesFollowAndApply()
    {
        RichTextEditor e;
        // Takes the second family in the box when there is one, so that the test also runs on a
        // machine with a single font.
        const QString family = e.fontBox()->itemText(e.fontBox()->count() > 1 ? 1 : 0);
        type(e, QStringLiteral("one "));
        QVERIFY(e.applyFontFamily(family));
        type(e, QStringLiteral("two"));
        // A refused name must leave the format of "two" alone, as the checks below confirm.
        QVERIFY(!e.applyFontFamily(QStringLiteral("No Such Font Family 123")));
        // "one " fills positions 0 to 3 and "two" 4 to 6, so position 6 lies inside the second
        // word.
        moveTo(e, 6);
        QCOMPARE(e.fontBox()->currentFont().family(), family);
        QCOMPARE(e.textEdit()->currentCharFormat().fontFamilies().toStringList(), QStringList{family});
        QTextDocument back;
        RichText::LoadRichTextFromField(back, e.fieldValue());
        QTextCursor c(&back);
        // The text before it is unchanged, so the same position falls in the same word after the
        // round trip.
        c.setPosition(6);
        QCOMPARE(c.charFormat().fontFamilies().toStringList(), QStringList{family});
    }

    // Enter in a font box: a name from the list (in any case) or a whole size applies; any
    // other text changes nothing and beeps, when the editor is told to beep.
    void typedFontBoxes_data()
    {
        // "beeps" is what happens when beeping is switched on. In these rows a text either beeps
        // or is applied, never both.
        QTest::addColumn<bool>("sizeBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("beeps");
        QTest::addColumn<bool>("applied");

        QTest::newRow("unknown font name") << false << "No Such Font Family 123" << true << false;
        QTest::newRow("empty font name") << false << "" << true << false;
        // "*lower" is a marker that the test replaces with a family the machine has, since no
        // fixed name can be relied on.
        QTest::newRow("known font name, other case") << false << "*lower" << false << true;
        QTest::newRow("size in the list") << true << "18" << false << true;
        QTest::newRow("size not in the list") << true << "13" << false << true;
        QTest::newRow("size not whole") << true << "2.5" << true << false;
        QTest::newRow("size text") << true << "big" << true << false;
        QTest::newRow("size zero") << true << "0" << true << false;
    }
    void typedFontBoxes()
    {
        QFETCH(bool, sizeBox);
        QFETCH(QString, typed);
        QFETCH(bool, beeps);
        QFETCH(bool, applied);
        int beepCount = 0;
        // The hook is shared by all editors. The guard puts the previous one back even when a
        // failing check leaves the function early.
        const auto previous = RichTextEditor::SetBeepHook([&beepCount] { ++beepCount; });
        const auto restore = qScopeGuard([&] { RichTextEditor::SetBeepHook(previous); });

        // With beeping off the same text must be accepted or refused just the same; the count of
        // beeps is the one thing that may differ.
        for (bool beeping : {true, false}) {
            beepCount = 0;
            RichTextEditor e;
            e.setBeepOnRefusedFont(beeping);
            type(e, QStringLiteral("word"));
            // With the word selected, the font goes onto existing characters and can be read back
            // from the cursor.
            e.textEdit()->selectAll();
            const QTextCharFormat before = e.textEdit()->textCursor().charFormat();
            QString text = typed;
            if (text == QLatin1String("*lower")) // a family the machine has, typed in lower case
                text = e.fontBox()->itemText(e.fontBox()->count() > 1 ? 1 : 0).toLower();
            QComboBox *box = sizeBox ? e.fontSizeBox() : static_cast<QComboBox *>(e.fontBox());
            box->lineEdit()->setText(text);
            QTest::keyClick(box, Qt::Key_Return); // the box hands its keys to its line edit

            // One beep at most for one Enter, and none when beeping is off.
            QCOMPARE(beepCount, beeping && beeps ? 1 : 0);
            const QTextCharFormat after = e.textEdit()->textCursor().charFormat();
            // Comparing whole formats makes sure that a refused text changes nothing at all, not
            // just the property of that box.
            QCOMPARE(after != before, applied);
            if (applied && sizeBox)
                QCOMPARE(after.fontPointSize(), text.toDouble());
            // The typed name was in lower case while the applied one may have its usual spelling,
            // so the result is lowered for the comparison.
            if (applied && !sizeBox)
                QCOMPARE(after.fontFamilies().toStringList().value(0).toLower(), text);
        }
    }

    void formattingStateFollowsTheCursor()
    {
        RichTextEditor e;
        type(e, QStringLiteral("plain "));
        e.action(Command::Bold)->trigger();
        e.action(Command::Underline)->trigger();
        QVERIFY(e.fontSizeBox()->isEditable());
        // Still no selection: bold, underline and size 18 gather for the text typed next.
        QVERIFY(e.applyFontSize(QStringLiteral("18")));
        type(e, QStringLiteral("strong"));
        // Refused after the text was typed; the box must still show 18 further down.
        QVERIFY(!e.applyFontSize(QStringLiteral("1.5"))); // not a whole number: ignored
        QVERIFY(!e.applyFontSize(QStringLiteral("abc")));

        // "plain " takes positions 0 to 5 and "strong" 6 to 11, so 3 and 9 lie well inside each
        // word.
        moveTo(e, 3);
        QVERIFY(!checked(e, Command::Bold));
        QVERIFY(!checked(e, Command::Underline));
        const QString plainSize = e.fontSizeBox()->currentText();
        moveTo(e, 9);
        QVERIFY(checked(e, Command::Bold));
        QVERIFY(checked(e, Command::Underline));
        QVERIFY(!checked(e, Command::Italic));
        QCOMPARE(e.fontSizeBox()->currentText(), QStringLiteral("18"));
        QVERIFY(plainSize != QStringLiteral("18"));

        // Alignment: exactly one of the four is checked, that of the cursor's paragraph.
        QTextCursor c = e.textEdit()->textCursor();
        c.movePosition(QTextCursor::End);
        e.textEdit()->setTextCursor(c);
        // Inserting through a copy of the cursor moves the editor's own caret along, so the
        // alignment command below acts on the new second paragraph.
        e.textEdit()->textCursor().insertBlock();
        e.action(Command::AlignCenter)->trigger();
        const Command aligns[] = {Command::AlignLeft, Command::AlignCenter, Command::AlignRight, Command::Justify};
        // Collects the checked alignments as a list, so a comparison with one entry fails if a
        // second is checked or none is.
        auto checkedAlignments = [&] {
            QList<Command> on;
            for (Command a : aligns)
                if (checked(e, a))
                    on.append(a);
            return on;
        };
        QCOMPARE(checkedAlignments(), QList<Command>{Command::AlignCenter});
        // The first paragraph was left as it was, so its button must come back when the caret
        // does.
        moveTo(e, 0);
        QCOMPARE(checkedAlignments(), QList<Command>{Command::AlignLeft});
        e.action(Command::Justify)->trigger();
        QCOMPARE(checkedAlignments(), QList<Command>{Command::Justify});
        QCOMPARE(NormalizedAlignment(e.document()->begin().blockFormat().alignment()), Qt::Alignment(Qt::AlignJustify));

        e.applyTextColor(QColor(Qt::red));
        select(e, 0, 5);
        // The colours now go onto a selection; position 2 lies inside it, so the green set here
        // must show and not the red chosen before.
        e.applyTextColor(QColor(0, 128, 0));
        e.applyBackgroundColor(QColor(Qt::yellow));
        moveTo(e, 2);
        QCOMPARE(e.textEdit()->currentCharFormat().foreground().color(), QColor(0, 128, 0));
        QCOMPARE(e.textEdit()->currentCharFormat().background().color(), QColor(Qt::yellow));
    }

    void findAndReplace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<int>("replaced");
        QTest::addColumn<QString>("after");
        // The third hit is the end of "concat", which the whole-word rows must leave alone.
        QTest::newRow("any case") << "Cat cat concat" << "cat" << false << false << 3 << "Dog Dog conDog";
        QTest::newRow("match case") << "Cat cat concat" << "cat" << true << false << 2 << "Cat Dog conDog";
        QTest::newRow("whole words") << "Cat cat concat" << "cat" << false << true << 2 << "Dog Dog concat";
        QTest::newRow("both") << "Cat cat concat" << "cat" << true << true << 1 << "Cat Dog concat";
        // The search ignores case letter by letter: "ß" does not match "SS", so the middle word
        // stays.
        QTest::newRow("non-ASCII") << QStringLiteral("Straße STRASSE straße") << QStringLiteral("straße") << false << false
                                   << 2 << "Dog STRASSE Dog";
        QTest::newRow("none") << "Cat" << "dog" << false << false << 0 << "Cat";
    }
    void findAndReplace()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, wholeWords);
        QFETCH(int, replaced);
        QFETCH(QString, after);

        // The hook answers message dialogs in the test's place. An answer has to be queued before
        // the dialog comes up.
        MessageDialogHook hook;
        RichTextEditor e;
        e.textEdit()->setPlainText(text);
        FindReplaceDialog *d = e.findDialog();
        d->setFindText(find);
        d->setReplaceText(QStringLiteral("Dog"));
        // The order is case, whole words, backwards; this test searches forwards.
        d->setOptions({caseSensitive, wholeWords, false});

        // Find Next walks the matches and goes round once the end is passed.
        QList<int> starts;
        if (replaced == 0)
            hook.answer(DialogResult::OK);
        // One call more than there are matches, so the last one has to go round. For "Cat cat
        // concat" in any case the starts are 0, 4, 11 and 0 again. With no match the loop stops at
        // the first call.
        for (int i = 0; i < std::max(replaced, 1) + 1; ++i) {
            if (!d->findNext())
                break;
            starts.append(e.textEdit()->textCursor().selectionStart());
        }
        if (replaced > 0) {
            QCOMPARE(starts.size(), replaced + 1);
            QCOMPARE(starts.last(), starts.first());
            // Going round the end must not bring up a message.
            QVERIFY(hook.requests().isEmpty());
        } else {
            QVERIFY(starts.isEmpty());
            // The failed search shows exactly one message, and it names the text looked for.
            QCOMPARE(hook.texts(), QStringList{FindReplaceDialog::NotFoundText(find)});
            QCOMPARE(hook.requests().first().kind, MessageKind::Information);
            hook.clear();
            hook.answer(DialogResult::OK); // Replace All finding nothing tells it too
        }
        // The count returned must agree with the number of matches Find Next walked through.
        QCOMPARE(d->replaceAll(), replaced);
        QCOMPARE(e.document()->toPlainText(), after);
        if (replaced > 0) {
            e.action(Command::Undo)->trigger(); // one step undoes them all
            QCOMPARE(e.document()->toPlainText(), text);
        }
    }

    // Backward search: from the cursor towards the start, then round from the end.
    void findBackwardGoesRound()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("one two one two"));
        QTextCursor c(&doc);
        // The words start at 0, 4, 8 and 12. From 9 the nearest "two" towards the start is the one
        // at 4; the next search finds none before it and takes the one at 12.
        c.setPosition(9); // inside the second "one"
        const FindOptions back{false, false, true};
        QVERIFY(FindNext(c, QStringLiteral("two"), back));
        QCOMPARE(c.selectionStart(), 4);
        QVERIFY(FindNext(c, QStringLiteral("two"), back));
        QCOMPARE(c.selectionStart(), 12); // round from the end
        // A search without a hit returns false and must keep the cursor and its selection.
        QVERIFY(!FindNext(c, QStringLiteral("three"), back));
        QCOMPARE(c.selectionStart(), 12); // left alone
        // "two" is selected here. With default options case is ignored, but the whole selection
        // has to match, so "tw" does not.
        QVERIFY(SelectionMatches(c, QStringLiteral("TWO"), {}));
        QVERIFY(!SelectionMatches(c, QStringLiteral("TWO"), {true, false, false}));
        QVERIFY(!SelectionMatches(c, QStringLiteral("tw"), {}));
    }

    void replaceOneAtATime()
    {
        MessageDialogHook hook;
        RichTextEditor e;
        e.textEdit()->setPlainText(QStringLiteral("a1 a2 a3"));
        FindReplaceDialog *d = e.findDialog();
        d->setFindText(QStringLiteral("a"));
        d->setReplaceText(QStringLiteral("bb"));
        QVERIFY(d->replace()); // nothing selected yet: only finds the first
        QCOMPARE(e.document()->toPlainText(), QStringLiteral("a1 a2 a3"));
        // The selection now matches, so this call replaces it and goes on to the next hit. "bb1 a2
        // a3" has its next "a" at 4, one further on because the replacement is longer.
        QVERIFY(d->replace());
        QCOMPARE(e.document()->toPlainText(), QStringLiteral("bb1 a2 a3"));
        QCOMPARE(e.textEdit()->textCursor().selectedText(), QStringLiteral("a"));
        QCOMPARE(e.textEdit()->textCursor().selectionStart(), 4);
    }

    // Insert Picture through its file dialog: the picture's data is stored, never its path.
    void pictureFromFileIsEmbedded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("diagram-file.png"));
        QVERIFY(samplePicture().save(path, "PNG"));

        RichTextEditor e;
        type(e, QStringLiteral("see "));
        // The dialog does not block: trigger() returns while it is open, so the test can operate
        // it.
        e.action(Command::InsertPicture)->trigger();
        QFileDialog *fd = e.pictureFileDialog();
        QVERIFY(fd->isVisible());
        QVERIFY(fd->nameFilters().first().contains(QLatin1String("*.gif")));
        fd->selectFile(path);
        // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
        // through the base still runs the file dialog's version.
        static_cast<QDialog *>(fd)->accept(); // what the Open button does
        QVERIFY(QFile::remove(path)); // the document must not need the file any more

        const QList<QTextImageFormat> pics = images(*e.document());
        QCOMPARE(pics.size(), 1);
        QVERIFY(!pics[0].name().contains(QLatin1String("diagram-file")));
        const QString rtf = e.fieldValue();
        // \pngblip is the RTF keyword for PNG data, so the picture itself is in the stored value.
        QVERIFY(rtf.contains(QLatin1String("\\pngblip")));
        QVERIFY(!rtf.contains(QLatin1String("diagram-file")));
        QTextDocument back;
        RichText::LoadRichTextFromField(back, rtf);
        const QList<QTextImageFormat> backPics = images(back);
        QCOMPARE(backPics.size(), 1);
        const QImage held = back.resource(QTextDocument::ImageResource, QUrl(backPics[0].name())).value<QImage>();
        QCOMPARE(held.size(), QSize(30, 16));
        // The marked pixel survives exactly, which a lossy format would not ensure.
        QCOMPARE(held.pixel(2, 3), qRgb(0, 0, 255));
    }

    void fileThatIsNotAPictureIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // The content decides, not the file name's ending.
        QTest::newRow("text named .png") << "notes.png" << QByteArray("just some words\n");
        QTest::newRow("empty file") << "empty.jpg" << QByteArray();
        // An empty name tells the test to create no file.
        QTest::newRow("missing file") << "" << QByteArray();
    }
    void fileThatIsNotAPictureIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QString path = dir.filePath(name.isEmpty() ? QStringLiteral("absent.png") : name);
        if (!name.isEmpty()) {
            // The file is closed at the end of this block, so its content is written out before
            // the editor reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        MessageDialogHook hook;
        // Queued before the insertion, because the refusal shows its message during the call.
        hook.answer(DialogResult::OK);
        RichTextEditor e;
        type(e, QStringLiteral("x"));
        QVERIFY(!e.insertPictureFile(path));
        QCOMPARE(hook.texts(), QStringList{RichTextEditor::NotAPictureText(path)});
        QCOMPARE(hook.requests().first().kind, MessageKind::Warning);
        QCOMPARE(hook.requests().first().buttons, mbOK);
        QCOMPARE(hook.requests().first().caption, QGuiApplication::applicationDisplayName()); // the program's own
        QVERIFY(images(*e.document()).isEmpty());
        // A refused picture leaves neither a placeholder nor a line break behind.
        QCOMPARE(e.document()->toPlainText(), QStringLiteral("x"));
    }

    void tableSizeIsClamped_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("wantRows");
        QTest::addColumn<int>("wantColumns");
        // Rows and columns are each held between 1 and 20 on their own: -2 by 21 becomes 1 by 20.
        QTest::newRow("inside") << 3 << 4 << 3 << 4;
        QTest::newRow("zero") << 0 << 0 << 1 << 1;
        QTest::newRow("negative and too wide") << -2 << 21 << 1 << 20;
        QTest::newRow("limits") << 20 << 1 << 20 << 1;
        QTest::newRow("too many rows") << 99 << 2 << 20 << 2;
    }
    void tableSizeIsClamped()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, wantRows);
        QFETCH(int, wantColumns);
        // The extra parentheses keep the macro from reading the comma inside the braces as another
        // argument.
        QCOMPARE(ClampTableSize(rows, columns), (TableSize{wantRows, wantColumns}));
        TableSizeDialog d;
        // The dialog has to apply the same limits as the function, so both are checked with the
        // same rows.
        d.setSize(rows, columns);
        QCOMPARE(d.size(), (TableSize{wantRows, wantColumns}));
    }

    // Insert Table through its size dialog; the table survives the column round trip.
    void tableInsertion()
    {
        RichTextEditor e;
        type(e, QStringLiteral("before"));
        e.action(Command::InsertTable)->trigger();
        TableSizeDialog *d = e.tableSizeDialog();
        QVERIFY(d->isVisible());
        // The spin boxes are found by object name, so renaming them in the dialog breaks this
        // test.
        d->findChild<QSpinBox *>(QStringLiteral("edtRows"))->setValue(3);
        d->findChild<QSpinBox *>(QStringLiteral("edtColumns"))->setValue(4);
        d->accept();
        QTextTable *t = firstTable(*e.document());
        QVERIFY(t);
        QCOMPARE(t->rows(), 3);
        QCOMPARE(t->columns(), 4);
        QCOMPARE(e.textEdit()->textCursor().currentTable(), t); // typing goes into the first cell
        type(e, QStringLiteral("r0c0"));
        // The last cell is filled through a cursor of the document. Text in two opposite corners
        // shows whether rows or columns were swapped or lost.
        QTextCursor c = t->cellAt(2, 3).firstCursorPosition();
        c.insertText(QStringLiteral("r2c3"));

        QTextDocument back;
        RichText::LoadRichTextFromField(back, e.fieldValue());
        QTextTable *bt = firstTable(back);
        QVERIFY(bt);
        QCOMPARE(bt->rows(), 3);
        QCOMPARE(bt->columns(), 4);
        auto cellText = [](QTextTable *table, int r, int col) {
            QTextCursor a = table->cellAt(r, col).firstCursorPosition();
            // Selects from the first to the last position of the cell, so its complete text is
            // compared.
            a.setPosition(table->cellAt(r, col).lastCursorPosition().position(), QTextCursor::KeepAnchor);
            return a.selectedText();
        };
        QCOMPARE(cellText(bt, 0, 0), QStringLiteral("r0c0"));
        QCOMPARE(cellText(bt, 2, 3), QStringLiteral("r2c3"));
        // A cell left empty must come back empty, so the others have not shifted into it.
        QCOMPARE(cellText(bt, 1, 1), QString());
    }

    void listsAndIndents()
    {
        RichTextEditor e;
        e.textEdit()->setPlainText(QStringLiteral("one\ntwo\nthree"));
        // Position 5 falls inside "two", which starts at 4. A paragraph touched in part is listed
        // as a whole, while "three" stays out.
        select(e, 0, 5); // "one" and part of "two"
        e.action(Command::Bullets)->trigger();
        QVERIFY(checked(e, Command::Bullets));
        QVERIFY(!checked(e, Command::Numbering));
        // QTextBlock is a handle to the paragraph, so these variables show its current list after
        // each command.
        QTextBlock one = e.document()->begin();
        QTextBlock two = one.next();
        QVERIFY(one.textList() && one.textList() == two.textList());
        QVERIFY(!two.next().textList());

        e.action(Command::Numbering)->trigger(); // switches the style
        QCOMPARE(one.textList()->format().style(), QTextListFormat::ListDecimal);
        QVERIFY(checked(e, Command::Numbering));
        QVERIFY(!checked(e, Command::Bullets));

        moveTo(e, two.position());
        e.action(Command::IncreaseIndent)->trigger();
        // An indented item moves to a list of level 2, and the item before it keeps level 1.
        QCOMPARE(two.textList()->format().indent(), 2);
        QCOMPARE(one.textList()->format().indent(), 1);
        e.action(Command::DecreaseIndent)->trigger();
        // The same list object, not merely another list of level 1, so the numbering runs on.
        QCOMPARE(two.textList(), one.textList()); // back into the first list
        e.action(Command::DecreaseIndent)->trigger(); // below level 1: out of the list
        QVERIFY(!two.textList());
        QVERIFY(one.textList());

        moveTo(e, one.position());
        e.action(Command::Numbering)->trigger(); // same style again: list off
        QVERIFY(!one.textList());
        QVERIFY(!checked(e, Command::Numbering));

        // Paragraphs outside lists move by the margin, never below zero.
        const QTextBlock three = e.document()->lastBlock();
        moveTo(e, three.position());
        e.action(Command::IncreaseIndent)->trigger();
        e.action(Command::IncreaseIndent)->trigger();
        QCOMPARE(three.blockFormat().leftMargin(), 2 * IndentStep);
        // Three steps back after two forward: the last one has nothing left to take away and must
        // stay at 0.
        for (int i = 0; i < 3; ++i)
            e.action(Command::DecreaseIndent)->trigger();
        QCOMPARE(three.blockFormat().leftMargin(), 0.0);
    }

    // The viewing face: read-only, editing commands off, toolbars hidden; copy still works.
    void viewOnly()
    {
        RichTextEditor e;
        type(e, QStringLiteral("text"));
        // Text on the clipboard and a typed word give Paste and Undo something to do, so it is the
        // viewing mode alone that switches them off.
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        e.setViewOnly(true);
        QVERIFY(e.isViewOnly());
        QVERIFY(e.textEdit()->isReadOnly());
        QVERIFY(e.editToolBar()->isHidden());
        QVERIFY(e.formatToolBar()->isHidden());
        for (Command c : {Command::Cut, Command::Paste, Command::Undo, Command::Bold, Command::AlignCenter,
                          Command::Bullets, Command::InsertPicture, Command::InsertTable, Command::TextColor})
            QVERIFY2(!enabled(e, c), qPrintable(e.action(c)->objectName()));
        QVERIFY(!e.fontBox()->isEnabled());
        select(e, 0, 2);
        QVERIFY(enabled(e, Command::Copy));
        QVERIFY(enabled(e, Command::Find));
        // Direct calls must be refused as well, since they do not pass through the disabled
        // actions.
        e.insertTable(2, 2);
        e.applyTextColor(Qt::red);
        QVERIFY(!firstTable(*e.document()));
        QCOMPARE(e.document()->toPlainText(), QStringLiteral("text"));

        e.setViewOnly(false);
        QVERIFY(!e.editToolBar()->isHidden());
        // Back in editing mode the states follow the editor again: the clipboard still has text,
        // the typing can be undone and two characters are still selected for Cut.
        QVERIFY(enabled(e, Command::Paste));
        QVERIFY(enabled(e, Command::Undo));
        QVERIFY(enabled(e, Command::Cut));
    }

    void columnRoundTripAndModifiedFlag()
    {
        QTextDocument source;
        QTextCursor c(&source);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("Frage "), bold);
        c.insertText(QStringLiteral("Ελληνικά 漢字"));
        // Written without an editor, so loading is tested against a value the editor did not make
        // itself.
        const QString stored = RichText::SaveRichTextToField(source);

        RichTextEditor e;
        type(e, QStringLiteral("old"));
        // The old text must be gone along with its undo step, or an undo could bring back the
        // content of another record.
        e.loadField(stored);
        QVERIFY(!e.isModified());
        QVERIFY(!enabled(e, Command::Undo)); // loading is not an edit to undo
        QCOMPARE(e.document()->toPlainText(), QStringLiteral("Frage Ελληνικά 漢字"));
        moveTo(e, 2);
        QVERIFY(checked(e, Command::Bold));
        // Loading and saving without an edit must give the identical string, so that just opening
        // a value does not alter it.
        QCOMPARE(e.fieldValue(), stored);

        type(e, QStringLiteral("x"));
        QVERIFY(e.isModified());
        // Clears the flag without touching the text, as after saving.
        e.setModified(false);
        QVERIFY(!e.isModified());

        // An invalid QVariant must empty the document and not leave the previous text standing.
        e.loadField(QVariant()); // a column never written
        QVERIFY(e.document()->isEmpty());
        // A value that is not RTF is taken as plain text.
        e.loadField(QStringLiteral("plain words"));
        QCOMPARE(e.document()->toPlainText(), QStringLiteral("plain words"));
    }
};

QUORINTH_TEST_MAIN(RichTextEditorTest)
#include "test_rich_text_editor.moc"
