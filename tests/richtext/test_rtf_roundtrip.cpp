// Round trip: documents written by the writer and read back keep text and formatting.
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <functional>
#include <memory>

using namespace RichText;

namespace {

// Writes the document to RTF and loads that into a new document, which the caller owns; a
// QTextDocument cannot be copied, hence the pointer. The RTF itself is handed out through `rtf`
// when a test wants to look at it. The result of loading is not passed on, so tests compare the
// text as well.
std::unique_ptr<QTextDocument> roundTrip(const QTextDocument &doc, QString *rtf = nullptr)
{
    const QString written = SaveRichTextToField(doc);
    if (rtf)
        *rtf = written;
    auto back = std::make_unique<QTextDocument>();
    LoadRichTextFromField(*back, written);
    return back;
}

// The first fragment holding `text`.
QTextCharFormat formatOf(const QTextDocument &doc, const QString &text)
{
    // Walks the blocks in document order, those in table cells included. The text must lie within
    // one fragment; if it is split between two formats, or missing, the result is a format with no
    // properties.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat();
    return QTextCharFormat();
}

// The first block containing the text wins, so the texts within a test must not contain one
// another where that matters. Without a match the block is invalid and its textList() is null.
QTextBlock blockOf(const QTextDocument &doc, const QString &text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(text))
            return b;
    return QTextBlock();
}

using Setter = std::function<void(QTextCharFormat &)>;
using Check = std::function<bool(const QTextCharFormat &)>;

// One row of the character format test: `set` prepares the format before writing, and `check`
// judges the format found after reading. A new case must have both look at the same property.
struct CharCase {
    const char *name;
    Setter set;
    Check check;
};

const std::vector<CharCase> &charCases()
{
    // Built once on first use, so the data function and the test index the same list. The values
    // are ones RTF can hold exactly: 17.5 points is 35 of its half-points, and the colours are
    // triples of 8-bit parts.
    static const std::vector<CharCase> cases = {
        {"bold", [](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); }, [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; }},
        {"italic", [](QTextCharFormat &f) { f.setFontItalic(true); }, [](const QTextCharFormat &f) { return f.fontItalic(); }},
        {"underline", [](QTextCharFormat &f) { f.setFontUnderline(true); }, [](const QTextCharFormat &f) { return f.fontUnderline(); }},
        {"strike", [](QTextCharFormat &f) { f.setFontStrikeOut(true); }, [](const QTextCharFormat &f) { return f.fontStrikeOut(); }},
        {"superscript", [](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); },
         [](const QTextCharFormat &f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
        {"subscript", [](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); },
         [](const QTextCharFormat &f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; }},
        {"font", [](QTextCharFormat &f) { f.setFontFamilies(QStringList{QStringLiteral("Courier New")}); },
         [](const QTextCharFormat &f) { return f.fontFamilies().toStringList().value(0) == QLatin1String("Courier New"); }},
        {"size", [](QTextCharFormat &f) { f.setFontPointSize(17.5); }, [](const QTextCharFormat &f) { return f.fontPointSize() == 17.5; }},
        {"colour", [](QTextCharFormat &f) { f.setForeground(QColor(200, 10, 30)); },
         [](const QTextCharFormat &f) { return f.foreground().color() == QColor(200, 10, 30); }},
        {"background", [](QTextCharFormat &f) { f.setBackground(QColor(255, 255, 0)); },
         [](const QTextCharFormat &f) { return f.background().color() == QColor(255, 255, 0); }},
        {"hyperlink", [](QTextCharFormat &f) { f.setAnchor(true); f.setAnchorHref(QStringLiteral("https://example.org/a?b=1")); },
         [](const QTextCharFormat &f) { return f.isAnchor() && f.anchorHref() == QLatin1String("https://example.org/a?b=1"); }},
        {"bold italic red", [](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); f.setFontItalic(true); f.setForeground(Qt::red); },
         [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold && f.fontItalic() && f.foreground().color() == QColor(Qt::red); }},
    };
    return cases;
}

} // namespace

// Most tests build a document with a cursor, send it through roundTrip() and find the pieces again
// by their text, so the texts serve as keys. Others start from RTF written by hand, to check forms
// the writer does not produce itself.
class TestRtfRoundtrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row carries only an index; characterFormats() takes the functions from the same list.
    void characterFormats_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < charCases().size(); ++i)
            QTest::newRow(charCases()[i].name) << int(i);
    }

    void characterFormats()
    {
        QFETCH(int, index);
        const CharCase &c = charCases()[size_t(index)];
        QTextDocument doc;
        QTextCursor cur(&doc);
        // Unformatted text on both sides shows whether the format begins and ends at the right
        // character.
        cur.insertText(QStringLiteral("before "));
        QTextCharFormat f;
        c.set(f);
        cur.insertText(QStringLiteral("formatted"), f);
        // The explicit empty format is needed, because without it the cursor would go on with `f`.
        cur.insertText(QStringLiteral(" after"), QTextCharFormat());
        const auto back = roundTrip(doc);
        QCOMPARE(DocumentPlainText(*back), QStringLiteral("before formatted after"));
        QVERIFY(c.check(formatOf(*back, QStringLiteral("formatted"))));
        // The run after the formatted one must not inherit from it. The anchor check matters in
        // the hyperlink row, the weight check in the two bold ones.
        const QTextCharFormat plain = formatOf(*back, QStringLiteral("after"));
        QVERIFY(!plain.isAnchor());
        QVERIFY(plain.fontWeight() != QFont::Bold);
    }

    void paragraphFormats()
    {
        QTextDocument doc;
        QTextCursor cur(&doc);
        const struct {
            const char *text;
            Qt::Alignment align;
        } aligns[] = {{"left", Qt::AlignLeft}, {"centre", Qt::AlignHCenter}, {"right", Qt::AlignRight}, {"justified", Qt::AlignJustify}};
        // A new document already has one empty block. The first alignment goes to that block;
        // inserting another would leave an empty paragraph in front and break the text comparison.
        bool first = true;
        for (const auto &a : aligns) {
            QTextBlockFormat bf;
            bf.setAlignment(a.align);
            if (first)
                cur.setBlockFormat(bf);
            else
                cur.insertBlock(bf);
            first = false;
            cur.insertText(QString::fromLatin1(a.text));
        }
        QTextBlockFormat indented;
        // RTF measures in twips, so these values come back only if the writer and the reader scale
        // by the same factor. All five differ, which would show two of them being swapped.
        indented.setLeftMargin(48);
        indented.setRightMargin(24);
        // A negative first-line indent makes a hanging indent, so the sign has to survive too.
        indented.setTextIndent(-12);
        indented.setTopMargin(6);
        indented.setBottomMargin(10);
        cur.insertBlock(indented);
        cur.insertText(QStringLiteral("indented"));
        // A fresh format, so the margins of the paragraph before are not carried into this one.
        QTextBlockFormat broken;
        broken.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cur.insertBlock(broken);
        cur.insertText(QStringLiteral("new page"));

        const auto back = roundTrip(doc);
        QCOMPARE(DocumentPlainText(*back), QStringLiteral("left\r\ncentre\r\nright\r\njustified\r\nindented\r\nnew page"));
        // Left is the default, so it is checked by the absence of the other three alignments; a
        // reader that sets no alignment passes as well.
        QVERIFY(!(blockOf(*back, QStringLiteral("left")).blockFormat().alignment() & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));
        QVERIFY(blockOf(*back, QStringLiteral("centre")).blockFormat().alignment() & Qt::AlignHCenter);
        QVERIFY(blockOf(*back, QStringLiteral("right")).blockFormat().alignment() & Qt::AlignRight);
        QVERIFY(blockOf(*back, QStringLiteral("justified")).blockFormat().alignment() & Qt::AlignJustify);
        const QTextBlockFormat bf = blockOf(*back, QStringLiteral("indented")).blockFormat();
        // QCOMPARE allows a tiny relative difference between doubles, so rounding in the last
        // digits does not matter.
        QCOMPARE(bf.leftMargin(), 48.0);
        QCOMPARE(bf.rightMargin(), 24.0);
        QCOMPARE(bf.textIndent(), -12.0);
        QCOMPARE(bf.topMargin(), 6.0);
        QCOMPARE(bf.bottomMargin(), 10.0);
        QVERIFY(blockOf(*back, QStringLiteral("new page")).blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    }

    void breaksAndTabs()
    {
        QTextDocument doc;
        QTextCursor cur(&doc);
        // U+2028 is Qt's line break inside a block. It has to come back as a break, not as a new
        // paragraph.
        cur.insertText(QStringLiteral("a\tb") + QChar(0x2028) + QStringLiteral("c"));
        // Two blocks in a row leave an empty paragraph between the texts, which must not be
        // dropped.
        cur.insertBlock();
        cur.insertBlock();
        cur.insertText(QStringLiteral("{braces} \\ back") + QChar(0x00A0) + QStringLiteral("nbsp"));
        const auto back = roundTrip(doc);
        QCOMPARE(DocumentPlainText(*back), QStringLiteral("a\tb\r\nc\r\n\r\n{braces} \\ back\u00A0nbsp"));
        // The plain text has four lines but the document three blocks, since the break between "b"
        // and "c" stays within its paragraph.
        QCOMPARE(back->blockCount(), 3);
    }

    void lists()
    {
        QTextDocument doc;
        QTextCursor cur(&doc);
        cur.insertText(QStringLiteral("intro"));
        cur.insertBlock();
        QTextListFormat bullets;
        bullets.setStyle(QTextListFormat::ListDisc);
        // createList() puts the current block into the new list, and blocks inserted after it
        // inherit the membership.
        QTextList *b = cur.createList(bullets);
        cur.insertText(QStringLiteral("bullet one"));
        cur.insertBlock();
        cur.insertText(QStringLiteral("bullet two"));
        cur.insertBlock();
        QTextListFormat numbers;
        numbers.setStyle(QTextListFormat::ListDecimal);
        numbers.setIndent(2);
        // The current block still belongs to the bullet list here; creating the numbered list
        // moves it over.
        cur.createList(numbers);
        cur.insertText(QStringLiteral("nested one"));
        cur.insertBlock();
        cur.insertText(QStringLiteral("nested two"));
        cur.insertBlock();
        // Moves the block out of the numbered list and back into the first one, so the bullet list
        // goes on after the nested items.
        b->add(cur.block());
        cur.insertText(QStringLiteral("bullet three"));
        cur.insertBlock(QTextBlockFormat());
        // remove() turns the list's indent into an indent of the block, which is why the block
        // format is reset afterwards.
        if (cur.block().textList())
            cur.block().textList()->remove(cur.block());
        cur.setBlockFormat(QTextBlockFormat());
        cur.insertText(QStringLiteral("after"));

        const auto back = roundTrip(doc);
        QCOMPARE(DocumentPlainText(*back), DocumentPlainText(doc));
        QVERIFY(!blockOf(*back, QStringLiteral("intro")).textList());
        QTextList *l1 = blockOf(*back, QStringLiteral("bullet one")).textList();
        QVERIFY(l1);
        QCOMPARE(l1->format().style(), QTextListFormat::ListDisc);
        // Compares the pointers: the items must share one list object, not merely look alike. The
        // third bullet shows that the nested list does not split the outer one.
        QCOMPARE(blockOf(*back, QStringLiteral("bullet two")).textList(), l1);
        QCOMPARE(blockOf(*back, QStringLiteral("bullet three")).textList(), l1);
        QTextList *l2 = blockOf(*back, QStringLiteral("nested one")).textList();
        QVERIFY(l2);
        QVERIFY(l2 != l1);
        QCOMPARE(l2->format().style(), QTextListFormat::ListDecimal);
        QCOMPARE(l2->format().indent(), 2);
        // The number comes from the item's place in its list. If each paragraph had been given a
        // list of its own, this would be "1.".
        QCOMPARE(l2->itemText(blockOf(*back, QStringLiteral("nested two"))), QStringLiteral("2."));
        QVERIFY(!blockOf(*back, QStringLiteral("after")).textList());
    }

    // Bullet shapes stay what they were at every level; the reader takes the shape from the
    // level's bullet character, also in the Symbol/Wingdings form word processors write.
    void bulletShapes()
    {
        QTextDocument doc;
        QTextCursor cur(&doc);
        // The levels are mixed on purpose: a shape chosen by depth in the usual order of disc,
        // circle, square would be wrong for all three.
        const std::pair<QTextListFormat::Style, int> lists[] = {{QTextListFormat::ListDisc, 2},
                                                                 {QTextListFormat::ListSquare, 1},
                                                                 {QTextListFormat::ListCircle, 3}};
        bool first = true;
        for (const auto &[style, level] : lists) {
            // The default block format leaves the list before, so that the next one starts from a
            // plain paragraph.
            if (!first)
                cur.insertBlock(QTextBlockFormat());
            first = false;
            QTextListFormat lf;
            lf.setStyle(style);
            lf.setIndent(level);
            cur.createList(lf);
            // The style's number and the level make the text a unique key for the lookup below;
            // ListDisc is -1, so the first text is "item -1 2".
            cur.insertText(QStringLiteral("item %1 %2").arg(int(style)).arg(level));
        }
        const auto back = roundTrip(doc);
        for (const auto &[style, level] : lists) {
            const QTextList *l = blockOf(*back, QStringLiteral("item %1 %2").arg(int(style)).arg(level)).textList();
            QVERIFY(l);
            QCOMPARE(l->format().style(), style);
            QCOMPARE(l->format().indent(), level);
        }

        const QString word = QStringLiteral(
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}{\\*\\listtable{\\list"
            "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f1}"
            "{\\listlevel\\levelnfc23{\\leveltext\\'01o;}{\\levelnumbers;}}"
            "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3929 ?;}{\\levelnumbers;}}\\listid7}}"
            "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
            "\\pard\\ls1\\ilvl1 circle\\par\\pard\\ls1\\ilvl2 square\\par\\pard\\ls1\\ilvl0 disc\\par}");
        QTextDocument read;
        LoadRichTextFromField(read, word);
        QCOMPARE(blockOf(read, QStringLiteral("disc")).textList()->format().style(), QTextListFormat::ListDisc);
        QCOMPARE(blockOf(read, QStringLiteral("circle")).textList()->format().style(), QTextListFormat::ListCircle);
        QCOMPARE(blockOf(read, QStringLiteral("square")).textList()->format().style(), QTextListFormat::ListSquare);
    }

    // The paragraph's end-mark format is written with the paragraph; none of it may reach the
    // paragraph's runs, whose formats are whole.
    void runsKeepNothingOfTheParagraphFormat()
    {
        QTextDocument doc;
        QTextCursor cur(&doc);
        QTextCharFormat mark;
        mark.setFontItalic(true);
        mark.setFontUnderline(true);
        mark.setBackground(QColor(Qt::yellow));
        mark.setForeground(QColor(Qt::red));
        // Formats only the paragraph's end mark, not the text in it.
        cur.setBlockCharFormat(mark);
        // The explicit empty format keeps the mark's format out of the run already in the source
        // document.
        cur.insertText(QStringLiteral("plain run"), QTextCharFormat());
        const auto back = roundTrip(doc);
        const QTextCharFormat f = formatOf(*back, QStringLiteral("plain run"));
        QVERIFY(!f.fontItalic());
        QVERIFY(!f.fontUnderline());
        // The property itself must be missing. Comparing colours would not tell an unset brush
        // from one that was written out with a default value.
        QVERIFY(!f.hasProperty(QTextFormat::BackgroundBrush));
        QVERIFY(!f.hasProperty(QTextFormat::ForegroundBrush));
    }

    void table()
    {
        QTextDocument doc;
        QTextCursor cur(&doc);
        cur.insertText(QStringLiteral("before"));
        QTextTableFormat tf;
        // RTF stores the right edge of each cell, not its width, so these columns end at 100, 180
        // and 240 and the reader has to subtract to get 100, 80 and 60 back. Different widths show
        // a column that is mixed up with another.
        tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 80),
                                      QTextLength(QTextLength::FixedLength, 60)});
        QTextTable *t = cur.insertTable(3, 3, tf);
        // The arguments are row, column, number of rows and number of columns, so this joins the
        // first two cells of the top row.
        t->mergeCells(0, 0, 1, 2);   // horizontal
        t->mergeCells(1, 2, 2, 1);   // vertical
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // For a position covered by a merge, cellAt() gives the merged cell with the row
                // and column of its origin. The test below skips such positions, here (0,1) and
                // (2,2), so seven of the nine get text and no cell gets it twice.
                QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() == r && cell.column() == c)
                    cell.firstCursorPosition().insertText(QStringLiteral("r%1c%2").arg(r).arg(c));
            }
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // Adds a second run to a cell that already has text, so formatting inside a table is
        // tested too.
        t->cellAt(2, 0).lastCursorPosition().insertText(QStringLiteral(" bold"), bold);
        QTextCursor after = t->lastCursorPosition();
        // Steps from the end of the last cell into the paragraph after the table.
        after.movePosition(QTextCursor::NextBlock);
        after.insertText(QStringLiteral("after"));

        const auto back = roundTrip(doc);
        QCOMPARE(DocumentPlainText(*back), DocumentPlainText(doc));
        QTextTable *bt = nullptr;
        // A table is a frame, so a top-level one is among the root frame's children; the first
        // that casts to QTextTable is taken.
        for (QTextFrame *f : back->rootFrame()->childFrames())
            if ((bt = qobject_cast<QTextTable *>(f)))
                break;
        QVERIFY(bt);
        QCOMPARE(bt->rows(), 3);
        QCOMPARE(bt->columns(), 3);
        QCOMPARE(bt->cellAt(0, 0).columnSpan(), 2);
        QCOMPARE(bt->cellAt(1, 2).rowSpan(), 2);
        QVERIFY(formatOf(*back, QStringLiteral("bold")).fontWeight() == QFont::Bold);
        const auto widths = bt->format().columnWidthConstraints();
        QCOMPARE(widths.size(), 3);
        QCOMPARE(widths[0].rawValue(), 100.0);
        QCOMPARE(widths[2].rawValue(), 60.0);
    }

    void nestedTable()
    {
        QTextDocument doc;
        QTextCursor cur(&doc);
        cur.insertText(QStringLiteral("top"));
        QTextTable *t = cur.insertTable(1, 2);
        t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("outer"));
        QTextCursor inCell = t->cellAt(0, 1).firstCursorPosition();
        // The cell has a paragraph of its own before the inner table, so the reader must return to
        // the right nesting level within one cell.
        inCell.insertText(QStringLiteral("holder"));
        QTextTable *inner = inCell.insertTable(2, 2);
        inner->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("i00"));
        inner->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("i11"));
        const auto back = roundTrip(doc);
        QCOMPARE(DocumentPlainText(*back), DocumentPlainText(doc));
        // the inner table is a table inside a cell
        QTextCursor c(back.get());
        // currentTable() gives the innermost table at the hit, and null outside any table. The
        // next check then shows that the inner table did not merge into the outer one.
        QVERIFY(back->find(QStringLiteral("i11")).currentTable());
        QVERIFY(back->find(QStringLiteral("i11")).currentTable() != back->find(QStringLiteral("outer")).currentTable());
    }

    void picture()
    {
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(QColor(10, 120, 200));
        // One pixel of another colour, away from the middle, would show an image that was flipped,
        // shifted or rescaled.
        image.setPixel(3, 4, qRgb(255, 0, 0));
        QTextDocument doc;
        // The image format holds only a name; the document finds the pixels under this URL.
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:pic")), image);
        QTextCursor cur(&doc);
        cur.insertText(QStringLiteral("see "));
        QTextImageFormat f;
        f.setName(QStringLiteral("mem:pic"));
        // Twice the image's 40 by 20 pixels, so the size read back must come from the stored
        // display size and not from the pixels.
        f.setWidth(80);
        f.setHeight(40);
        cur.insertImage(f);
        cur.insertText(QStringLiteral(" here"));
        QString rtf;
        const auto back = roundTrip(doc, &rtf);
        QVERIFY(rtf.contains(QLatin1String("\\pngblip")));
        // The picture adds nothing to the plain text, so the space before it and the one after it
        // meet.
        QCOMPARE(DocumentPlainText(*back), QStringLiteral("see  here"));
        QTextImageFormat bf;
        // The first block is enough, as the whole document is one paragraph.
        for (auto it = back->begin().begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                bf = it.fragment().charFormat().toImageFormat();
        QVERIFY(bf.isValid());
        QCOMPARE(bf.width(), 80.0);
        QCOMPARE(bf.height(), 40.0);
        // Looked up by the name in the format read back, since the new document need not use the
        // name of the old one.
        const QImage got = back->resource(QTextDocument::ImageResource, QUrl(bf.name())).value<QImage>();
        QCOMPARE(got.size(), image.size());
        // Exact pixel values can be expected because PNG is lossless.
        QCOMPARE(got.pixel(3, 4), qRgb(255, 0, 0));
        QCOMPARE(got.pixel(0, 0), image.pixel(0, 0));
        QVERIFY(!IsDocumentEmpty(*back));
    }

    void unicode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Cyrillic") << QStringLiteral("Съешь же ещё этих мягких французских булок");
        QTest::newRow("Greek") << QStringLiteral("Ξεσκεπάζω την ψυχοφθόρα βδελυγμία");
        QTest::newRow("Chinese") << QStringLiteral("我能吞下玻璃而不伤身体");
        QTest::newRow("Japanese") << QStringLiteral("いろはにほへと ちりぬるを");
        QTest::newRow("Arabic") << QStringLiteral("أنا قادر على أكل الزجاج");
        QTest::newRow("Hebrew") << QStringLiteral("אני יכול לאכול זכוכית");
        QTest::newRow("Central European") << QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");
        QTest::newRow("Latin-1") << QStringLiteral("Façade naïve café – “quotes” ½ €");
        QTest::newRow("outside the BMP") << QStringLiteral("math 𝐻 emoji 😀 done");
    }

    void unicode()
    {
        QFETCH(QString, text);
        QTextDocument doc;
        doc.setPlainText(text);
        QString rtf;
        const auto back = roundTrip(doc, &rtf);
        // 7-bit text stays the same in whatever ASCII-based encoding the field is stored.
        for (QChar c : rtf)
            QVERIFY(c.unicode() < 0x80);
        QVERIFY(rtf.contains(QLatin1String("\\u")));
        QCOMPARE(DocumentPlainText(*back), text);
        // The fast path must also undo the escapes and skip the fallback characters, without
        // building a document.
        QCOMPARE(RichFieldPlainText(rtf), text);
    }

    void fallbackCharacters()
    {
        // An accented Latin letter falls back to its base letter; a letter of another script has
        // none and gives a question mark.
        QCOMPARE(Rtf::FallbackChar(u'é'), 'e');
        QCOMPARE(Rtf::FallbackChar(u'Ž'), 'Z');
        QCOMPARE(Rtf::FallbackChar(u'ж'), '?');
        // a reader that ignores \u sees the fallback
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("café"));
        QVERIFY(SaveRichTextToField(doc).contains(QLatin1String("caf\\u233e")));
    }

    // The optional hyphen (\-) stays in the document as U+00AD, so editing keeps the word's
    // hyphenation points, and the writer writes it back as \-. Plain text leaves it out, on the
    // fast path and the document's alike.
    void optionalHyphen_data()
    {
        QTest::addColumn<QString>("rtf");
        QTest::addColumn<QString>("blocks");   // the document's block texts, joined by '|'
        QTest::addColumn<QString>("plain");
        // The soft hyphen is invisible in most editors, so the rows put it in through %1.
        const QString shy(QChar(0x00AD));
        QTest::newRow("in a word") << QStringLiteral("{\\rtf1\\ansi hy\\-phen\\-ation}")
                                   << QStringLiteral("hy%1phen%1ation").arg(shy) << QStringLiteral("hyphenation");
        // The hyphen ends a bold run and the next letters are italic, so it must survive at the
        // border of two formats. The bar before "next" stands for the paragraph break.
        QTest::newRow("across formatting groups") << QStringLiteral("{\\rtf1\\ansi Ex{\\b am\\-}{\\i ple}\\par next}")
                                                  << QStringLiteral("Exam%1ple|next").arg(shy) << QStringLiteral("Example\r\nnext");
        QTest::newRow("beside a line break") << QStringLiteral("{\\rtf1\\ansi a\\-\\line\\-b}")
                                             << QStringLiteral("a%1\u2028%1b").arg(shy) << QStringLiteral("a\r\nb");
        QTest::newRow("as \\u173") << QStringLiteral("{\\rtf1\\ansi\\uc1 soft\\u173-ly}")
                                   << QStringLiteral("soft%1ly").arg(shy) << QStringLiteral("softly");
        // Hidden text is dropped when reading, and its hyphen goes with it.
        QTest::newRow("hidden text") << QStringLiteral("{\\rtf1\\ansi seen{\\v hid\\-den}}")
                                     << QStringLiteral("seen") << QStringLiteral("seen");
        QTest::newRow("in a hyperlink's instruction") << QStringLiteral(
            "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"http://exam\\-ple.org/\"}{\\fldrslt li\\-nk}}}")
                                                      << QStringLiteral("li%1nk").arg(shy) << QStringLiteral("link");
        // The bars at both ends come from the empty blocks Qt keeps before and after a table; in
        // the plain text they become the outer line ends.
        QTest::newRow("in a table cell") << QStringLiteral("{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000 \\intbl cell\\-one\\cell two\\cell\\row}")
                                         << QStringLiteral("|cell%1one|two|").arg(shy) << QStringLiteral("\r\ncellone\r\ntwo\r\n");
        // The block holds just the hyphen while the plain text is empty; QCOMPARE treats a null
        // QString and an empty one as equal.
        QTest::newRow("alone") << QStringLiteral("{\\rtf1\\ansi \\-}") << shy << QString();
    }

    void optionalHyphen()
    {
        QFETCH(QString, rtf);
        QFETCH(QString, blocks);
        QFETCH(QString, plain);
        // Takes the raw block texts, where the hyphens are still visible; DocumentPlainText()
        // leaves them out.
        const auto blockTexts = [](const QTextDocument &d) {
            QStringList out;
            for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
                out << b.text();
            return out.join(QLatin1Char('|'));
        };
        QTextDocument doc;
        QVERIFY(LoadRichTextFromField(doc, rtf));
        QCOMPARE(blockTexts(doc), blocks);
        QCOMPARE(DocumentPlainText(doc), plain);
        QCOMPARE(RichFieldPlainText(rtf), plain);
        // The same field as bytes; the samples are pure ASCII, so the conversion loses nothing.
        QCOMPARE(RichFieldPlainText(rtf.toLatin1()), plain);
        // a link's target never takes the hyphen of its instruction
        if (rtf.contains(QLatin1String("HYPERLINK")))
            QCOMPARE(formatOf(doc, QStringLiteral("li")).anchorHref(), QStringLiteral("http://example.org/"));

        QString written;
        const auto back = roundTrip(doc, &written);
        // Counted in the expected blocks, so a hyphen from hidden text or a link's instruction
        // must not turn up in the output. The row "in a word" needs two, the hidden one none.
        const qsizetype hyphens = blocks.count(QChar(0x00AD));
        QCOMPARE(written.count(QLatin1String("\\-")), hyphens);
        QVERIFY(!written.contains(QLatin1String("\\u173")));
        QCOMPARE(blockTexts(*back), blocks);
        QCOMPARE(RichFieldPlainText(written), plain);
        // Writing the document read back gives the same RTF again, so repeated saving does not
        // change the field.
        QCOMPARE(SaveRichTextToField(*back), written);
    }

    // A document read from RTF, written and read again, is written the same way (stable writer).
    void writerIsStable()
    {
        QTextDocument doc;
        QTextCursor cur(&doc);
        QTextCharFormat f;
        f.setFontWeight(QFont::Bold);
        f.setForeground(Qt::blue);
        cur.insertText(QStringLiteral("Stable "), f);
        // Without a format of its own, this text goes on in the bold blue of the run before.
        cur.insertText(QStringLiteral("text ÿ"));
        cur.insertBlock();
        cur.insertTable(2, 2);
        const auto once = roundTrip(doc);
        // The reference is the first document read back, not the one built here, because the first
        // trip may settle details that Qt and RTF express differently. From then on the output
        // must stay the same, character for character.
        const QString a = SaveRichTextToField(*once);
        const auto twice = roundTrip(*once);
        QCOMPARE(SaveRichTextToField(*twice), a);
    }
};

QUORINTH_TEST_MAIN(TestRtfRoundtrip)
#include "test_rtf_roundtrip.moc"
