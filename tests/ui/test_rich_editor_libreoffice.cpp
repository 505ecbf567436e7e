// Interoperability: a document made with the rich-text editor's own commands, stored as the
// editor stores it (RTF), converted by LibreOffice (soffice --headless --convert-to rtf) and read
// back: what LibreOffice wrote still has each format the author gave. Every format is checked on
// its own word, beside a plain word that must not have it, so a writer or reader that drops
// (or spreads) one fails here. Needs soffice (skipped without it, except in CI runs).
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "ui/RichTextEditor.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <cmath>

using Command = RichTextEditor::Command;

namespace {

// A family the system has besides the editor's default (the editor ignores unknown ones).
QString findOtherFamily()
{
    // Prefers one well-known family so that runs on different machines mostly use the same one.
    // Otherwise it takes the first public family that differs from the default font of an empty
    // QTextDocument.
    const QStringList families = QFontDatabase::families();
    if (families.contains(QStringLiteral("DejaVu Serif")))
        return QStringLiteral("DejaVu Serif");
    for (const QString &f : families)
        if (f != QTextDocument().defaultFont().family() && !QFontDatabase::isPrivateFamily(f))
            return f;
    // With no second family to offer, the result is an empty string.
    return {};
}
// The list is scanned once, on the first call, so author() and checkFormats() work with the same
// name.
const QString &otherFamily()
{
    static const QString family = findOtherFamily(); // the font database needs the application
    return family;
}
// None of these is black or white, so a format that was lost, which foregroundOf() reports as
// black, or a blank picture cannot pass for the expected colour.
const QColor TextColour(200, 0, 0);
const QColor MarkColour(255, 255, 0);
const QColor PictureColour(0, 128, 255);

// Puts the editor's cursor on the first occurrence of `text`, selected.
void select(RichTextEditor &e, const QString &text)
{
    // QTextDocument::find searches from the start and ignores case by default. The words in
    // author() are chosen so that the first hit is the wanted one.
    const QTextCursor found = e.document()->find(text);
    // A failing QVERIFY2 leaves just this helper, and the caller carries on. That is why the test
    // asks QTest::currentTestFailed() after author() returns.
    QVERIFY2(!found.isNull(), qPrintable(text));
    e.textEdit()->setTextCursor(found);
}

void caretToEnd(RichTextEditor &e)
{
    // Moving without KeepAnchor drops the selection, so what is inserted next replaces nothing.
    // After a table has been inserted, the document's end lies in the paragraph behind it.
    QTextCursor c = e.textEdit()->textCursor();
    c.movePosition(QTextCursor::End);
    e.textEdit()->setTextCursor(c);
}

// The format of the first character of `word` (the word must be there).
QTextCharFormat formatOf(const QTextDocument &doc, const QString &word)
{
    // A missing word gives an empty format, which looks like plain text. Checks that a format is
    // absent therefore mean something only once the word is known to be there.
    QTextCursor c = doc.find(word);
    if (c.isNull())
        return {};
    // QTextCursor::charFormat() describes the character before the cursor, hence the step of one.
    // "Boldword" starts at 6, so position 7 reads its "B", while position 6 would read the plain
    // space in front of it.
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

QTextBlock blockOf(const QTextDocument &doc, const QString &text)
{
    // Returns an invalid block when the text is missing. Such a block has no list, so a check for
    // "not in a list" needs another check that the paragraph exists.
    const QTextCursor c = doc.find(text);
    return c.isNull() ? QTextBlock() : c.block();
}

// Semi-bold, bold and heavier weights count as bold; normal, medium and an unset weight do not.
bool isBold(const QTextCharFormat &f) { return f.fontWeight() > QFont::Medium; }
QColor foregroundOf(const QTextCharFormat &f)
{
    // Text without a colour of its own counts as black, so it makes no difference whether a writer
    // leaves the colour out or states black.
    return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(Qt::black);
}
bool hasBackground(const QTextCharFormat &f)
{
    // A background property may be present and still paint nothing, so the brush style has to be
    // looked at too.
    return f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush;
}
double pointSizeOf(const QTextDocument &doc, const QTextCharFormat &f)
{
    // An unset size reads as 0 and falls back to the document's default font, which is the size
    // the text is shown in.
    return f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
}
QString familyOf(const QTextDocument &doc, const QTextCharFormat &f)
{
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? doc.defaultFont().family() : families.first();
}

QTextTable *firstTable(const QTextDocument &doc)
{
    // Looks at the direct children of the root frame, so a table nested in another table's cell is
    // not found.
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(frame))
            return t;
    return nullptr;
}

// Pixels and drawn size are kept apart because a converter can change either one alone: resample
// the data, or keep it and scale it when drawn.
struct Picture {
    QImage image;  // what the document holds
    QSizeF shown;  // the size it is drawn at
};
// The pictures of the document.
QList<Picture> picturesOf(const QTextDocument &doc)
{
    QList<Picture> out;
    // Walking the blocks also passes through those in table cells, so a picture that had moved
    // into the table would still be counted.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                // The format holds just a name and a size; the pixels come from the document's
                // resources under that name. If nothing is held there, the image is null and fails
                // the size check in checkFormats().
                out << Picture{doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>(),
                               QSizeF(f.width(), f.height())};
            }
    return out;
}

// What the author makes: each format on words of its own, a plain word in the first paragraph.
void author(RichTextEditor &e, const QString &picturePath)
{
    QTextEdit *edit = e.textEdit();
    // The text goes in first, as ten paragraphs, and is formatted afterwards by selection. Typing
    // with formats switched on could carry one word's format into the next.
    edit->insertPlainText(QStringLiteral("Plain Boldword Italicword Underword Colourword Markedword Fontword\n"
                                         "Centred paragraph\n"
                                         "Right paragraph\n"
                                         "Justified paragraph that is long enough to fill more than one line of the page, "
                                         "so that a justified line has something to stretch when it is laid out.\n"
                                         "Bullet one\nBullet two\n"
                                         "Number one\nNumber two\n"
                                         "Indented paragraph\n"
                                         "Before the table"));
    select(e, QStringLiteral("Boldword"));
    e.action(Command::Bold)->trigger();
    select(e, QStringLiteral("Italicword"));
    e.action(Command::Italic)->trigger();
    select(e, QStringLiteral("Underword"));
    e.action(Command::Underline)->trigger();
    select(e, QStringLiteral("Colourword"));
    e.applyTextColor(TextColour);
    select(e, QStringLiteral("Markedword"));
    e.applyBackgroundColor(MarkColour);
    select(e, QStringLiteral("Fontword"));
    // Family and size both go on the same word, so the selection must survive the first call.
    QVERIFY(e.applyFontFamily(otherFamily()));
    QVERIFY(e.applyFontSize(QStringLiteral("18")));

    select(e, QStringLiteral("Centred paragraph"));
    e.action(Command::AlignCenter)->trigger();
    select(e, QStringLiteral("Right paragraph"));
    e.action(Command::AlignRight)->trigger();
    select(e, QStringLiteral("Justified paragraph"));
    e.action(Command::Justify)->trigger();
    QTextCursor bullets = e.document()->find(QStringLiteral("Bullet one"));
    // The found cursor has its anchor at the start of "Bullet one". Moving the position to the end
    // of "Bullet two" selects both paragraphs, so one command puts them into one list, as
    // checkFormats() demands.
    bullets.setPosition(e.document()->find(QStringLiteral("Bullet two")).selectionEnd(), QTextCursor::KeepAnchor);
    edit->setTextCursor(bullets);
    e.action(Command::Bullets)->trigger();
    QTextCursor numbers = e.document()->find(QStringLiteral("Number one"));
    numbers.setPosition(e.document()->find(QStringLiteral("Number two")).selectionEnd(), QTextCursor::KeepAnchor);
    edit->setTextCursor(numbers);
    e.action(Command::Numbering)->trigger();
    select(e, QStringLiteral("Indented paragraph"));
    e.action(Command::IncreaseIndent)->trigger();

    // "Indented paragraph" is still selected here, so the caret has to move on or the table would
    // not follow "Before the table".
    caretToEnd(e);
    e.insertTable(2, 3);
    // insertTable() is expected to leave the caret inside the new table, which is how the table is
    // found here.
    QTextTable *table = edit->textCursor().currentTable();
    QVERIFY(table);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            edit->setTextCursor(table->cellAt(r, c).firstCursorPosition());
            // The text names the cell, counted from 1: row 0, column 2 gets "Cell13". Cells that
            // were swapped or shifted thus show up in the comparison.
            edit->insertPlainText(QStringLiteral("Cell%1%2").arg(r + 1).arg(c + 1));
        }
    // The caret still stands in the last cell; without this step the picture and the closing line
    // would land in the table.
    caretToEnd(e);
    edit->insertPlainText(QStringLiteral("\nPicture: "));
    QVERIFY(e.insertPictureFile(picturePath));
    edit->insertPlainText(QStringLiteral("\nThe end."));
}

// The checks, run on the editor's own document first (they must hold there) and then on what
// LibreOffice wrote.
void checkFormats(const QTextDocument &doc)
{
    // The texts are checked first because formatOf() returns a plain format for a missing word,
    // and that would satisfy the checks for absent formats.
    const QString text = RichText::DocumentPlainText(doc);
    for (const QString &word : {QStringLiteral("Plain Boldword Italicword Underword Colourword Markedword Fontword"),
                                QStringLiteral("Justified paragraph that is long enough"), QStringLiteral("Picture: "),
                                QStringLiteral("The end.")})
        QVERIFY2(text.contains(word), qPrintable(word));

    const QTextCharFormat plain = formatOf(doc, QStringLiteral("Plain"));
    QVERIFY(!isBold(plain) && !plain.fontItalic() && !plain.fontUnderline());
    QCOMPARE(foregroundOf(plain), QColor(Qt::black));
    QVERIFY(!hasBackground(plain));
    QVERIFY(isBold(formatOf(doc, QStringLiteral("Boldword"))));
    // The neighbouring word must not be bold, which catches a bold that is never switched off
    // again.
    QVERIFY(!isBold(formatOf(doc, QStringLiteral("Italicword"))));
    QVERIFY(formatOf(doc, QStringLiteral("Italicword")).fontItalic());
    QVERIFY(formatOf(doc, QStringLiteral("Underword")).fontUnderline());
    QCOMPARE(foregroundOf(formatOf(doc, QStringLiteral("Colourword"))), TextColour);
    const QTextCharFormat marked = formatOf(doc, QStringLiteral("Markedword"));
    // Checked ahead of the colour, because a brush that paints nothing still reports one.
    QVERIFY(hasBackground(marked));
    QCOMPARE(marked.background().color(), MarkColour);
    const QTextCharFormat font = formatOf(doc, QStringLiteral("Fontword"));
    QCOMPARE(familyOf(doc, font), otherFamily());
    // RTF counts font sizes in half points, so 18 pt is stored as 36 and comes back exactly.
    QCOMPARE(pointSizeOf(doc, font), 18.0);
    QVERIFY(familyOf(doc, plain) != otherFamily());
    QVERIFY(pointSizeOf(doc, plain) != 18.0);

    // Alignments are normalised before they are compared. A missing paragraph gives an empty
    // alignment, which equals none of the four values expected below.
    auto alignmentOf = [&](const QString &t) {
        const QTextBlock b = blockOf(doc, t);
        return b.isValid() ? RichTextCommands::NormalizedAlignment(b.blockFormat().alignment()) : Qt::Alignment();
    };
    QCOMPARE(alignmentOf(QStringLiteral("Plain")), Qt::AlignLeft);
    QCOMPARE(alignmentOf(QStringLiteral("Centred paragraph")), Qt::AlignHCenter);
    QCOMPARE(alignmentOf(QStringLiteral("Right paragraph")), Qt::AlignRight);
    QCOMPARE(alignmentOf(QStringLiteral("Justified paragraph")), Qt::AlignJustify);

    // Both bullets in one bulleted list, both numbers in one numbered list, nothing else listed.
    const QList<std::pair<QStringList, QTextListFormat::Style>> lists = {
        {{QStringLiteral("Bullet one"), QStringLiteral("Bullet two")}, QTextListFormat::ListDisc},
        {{QStringLiteral("Number one"), QStringLiteral("Number two")}, QTextListFormat::ListDecimal},
    };
    for (const auto &[items, style] : lists) {
        const QTextList *first = blockOf(doc, items.first()).textList();
        QVERIFY2(first, qPrintable(items.first()));
        QCOMPARE(first->format().style(), style);
        // Exactly two items, so a neighbouring paragraph drawn into the list is noticed.
        QCOMPARE(first->count(), 2);
        // A document has one QTextList object for each list, so equal pointers mean that both
        // paragraphs are in the same list and not in two that look alike.
        QCOMPARE(blockOf(doc, items.last()).textList(), first);
    }
    QVERIFY(!blockOf(doc, QStringLiteral("Plain")).textList());
    QVERIFY(!blockOf(doc, QStringLiteral("Indented paragraph")).textList());

    const QTextBlock indented = blockOf(doc, QStringLiteral("Indented paragraph"));
    // RTF measures indents in twips, so the margin may come back with a small fraction; whole
    // units are compared.
    QCOMPARE(qRound(indented.blockFormat().leftMargin()), qRound(RichTextCommands::IndentStep));
    QCOMPARE(qRound(blockOf(doc, QStringLiteral("Right paragraph")).blockFormat().leftMargin()), 0);

    QTextTable *table = firstTable(doc);
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            QTextCursor content = cell.firstCursorPosition();
            // The selection runs over the whole cell, so an extra paragraph in it would add a
            // separator to the text and fail the comparison.
            content.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QCOMPARE(content.selectedText(), QStringLiteral("Cell%1%2").arg(r + 1).arg(c + 1));
        }
    QVERIFY(!QTextCursor(blockOf(doc, QStringLiteral("The end."))).currentTable());

    const QList<Picture> pictures = picturesOf(doc);
    QCOMPARE(pictures.size(), 1);
    const QImage &held = pictures.first().image;
    QCOMPARE(held.size(), QSize(48, 32));
    // (24, 16) lies inside the coloured rectangle that the test paints and (2, 2) in the white
    // border. A picture of a single colour fails one of the two.
    QCOMPARE(held.pixelColor(24, 16), PictureColour);
    QCOMPARE(held.pixelColor(2, 2), QColor(Qt::white));
    // Drawn at its own size (LibreOffice may round a twip away).
    QVERIFY2(std::abs(pictures.first().shown.width() - 48) < 1 && std::abs(pictures.first().shown.height() - 32) < 1,
             qPrintable(QStringLiteral("shown at %1x%2").arg(pictures.first().shown.width()).arg(pictures.first().shown.height())));
}

} // namespace

class TestRichEditorLibreOffice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void libreOfficeKeepsTheEditorsFormats()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        QUORINTH_REQUIRE_INPUT(!soffice.isEmpty(), "the soffice program",
                               "Debian package libreoffice-writer-nogui; scripts/install-deps.sh --test installs it");
        // Holds the picture, the source, the office profile and the result, and is deleted with
        // its contents when the test ends.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        // A picture with a shape in it, so a blank or scaled stand-in is told apart.
        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Fills x 12 to 35 and y 8 to 23, leaving a white border on each side. PNG is lossless, so
        // checkFormats() can compare exact colours.
        for (int y = 8; y < 24; ++y)
            for (int x = 12; x < 36; ++x)
                image.setPixelColor(x, y, PictureColour);
        const QString picturePath = dir.filePath(QStringLiteral("shape.png"));
        QVERIFY(image.save(picturePath, "PNG"));

        RichTextEditor editor;
        author(editor, picturePath);
        if (QTest::currentTestFailed())
            return;
        // A failure at this point lies with the editor, since LibreOffice has not run yet.
        checkFormats(*editor.document());
        if (QTest::currentTestFailed())
            QFAIL("the editor did not make the document the checks expect");

        // The converted file gets the same name, edited.rtf, in the directory above. Keeping the
        // source in a subdirectory stops the output from overwriting it and the test from reading
        // its own input back.
        const QString source = dir.filePath(QStringLiteral("source/edited.rtf"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("source"))));
        {
            // The inner scope closes the file, and so flushes it, before soffice opens it.
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(editor.fieldValue().toLatin1());
        }
        QProcess p;
        p.setProgram(soffice);
        // A profile of its own keeps this run apart from a LibreOffice the user may have open;
        // with a shared profile the request could be handed to that running instance.
        p.setArguments({QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                        QStringLiteral("rtf"), QStringLiteral("--outdir"), dir.path(), source});
        // Error output is merged in so that the failure message below can show what soffice said.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start();
        // Waits up to five minutes. The result is also false when the program could not be
        // started.
        QVERIFY(p.waitForFinished(300000));
        QFile converted(dir.filePath(QStringLiteral("edited.rtf")));
        QVERIFY2(converted.open(QIODevice::ReadOnly), p.readAll().constData());
        const QByteArray written = converted.readAll();
        // The name in the file shows that LibreOffice wrote it. The message shows just the first
        // 200 bytes, as the whole file would swamp the log.
        QVERIFY2(written.startsWith("{\\rtf1") && written.contains("LibreOffice"), written.left(200).constData());

        QTextDocument back;
        // fromLatin1() maps each byte to one character, so the reader sees the file's bytes
        // unchanged.
        QVERIFY(RichText::LoadRichTextFromField(back, QString::fromLatin1(written)));
        checkFormats(back);
    }
};

QUORINTH_TEST_MAIN(TestRichEditorLibreOffice)
#include "test_rich_editor_libreoffice.moc"
