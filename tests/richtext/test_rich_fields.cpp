// The rich column helpers: format detection, plain text for grids, the empty-document rule.
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "richtext/RichTextRecord.h"
#include "richtext/RtfWriter.h"

#include <QImage>
#include <QSqlField>
#include <QSqlRecord>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using namespace RichText;

namespace {

// Runs fill on a cursor at the start of a new document and returns the RTF the writer makes of it.
// A fill that does nothing gives the saved form of an empty document.
QString saved(const std::function<void(QTextCursor &)> &fill)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    fill(cur);
    return SaveRichTextToField(doc);
}

} // namespace

// Most expectations here go through the writer and back, so a change in SaveRichTextToField can
// fail tests of the reading helpers too. Hand-written RTF covers input the writer may not produce.
class TestRichFields : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "A question typed in bold red shows in the editor's grid as its bare text."
    void boldRedQuestionShowsBareText()
    {
        const QString rtf = saved([](QTextCursor &c) {
            QTextCharFormat f;
            f.setFontWeight(QFont::Bold);
            f.setForeground(Qt::red);
            c.insertText(QStringLiteral("What is 2 + 2?"), f);
        });
        QVERIFY(rtf.contains(QLatin1String("\\b")));
        QCOMPARE(RichFieldPlainText(rtf), QStringLiteral("What is 2 + 2?"));
    }

    // "A question of two paragraphs shows in the grid with CR LF between them."
    void twoParagraphs()
    {
        const QString rtf = saved([](QTextCursor &c) {
            c.insertText(QStringLiteral("First"));
            c.insertBlock();
            c.insertText(QStringLiteral("Second"));
        });
        // The paragraph break appears between the two texts, with none after the last.
        QCOMPARE(RichFieldPlainText(rtf), QStringLiteral("First\r\nSecond"));
        // a line break inside a paragraph too
        const QString lines = saved([](QTextCursor &c) { c.insertText(QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b")); });
        // U+2028 is Qt's line break within one paragraph; in the grid it looks the same as a
        // paragraph break.
        QCOMPARE(RichFieldPlainText(lines), QStringLiteral("a\r\nb"));
    }

    // A field is empty when it comes down to one blank paragraph with default paragraph format.
    // Font settings don't count as content, but a space, a second paragraph, an alignment, a
    // picture or a table does.
    void emptiness_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("empty");
        QTest::newRow("never written (NULL)") << QVariant() << true;
        // A null that still has a type, as a NULL text column gives, unlike the untyped QVariant
        // above.
        QTest::newRow("NULL string") << QVariant(QMetaType(QMetaType::QString)) << true;
        QTest::newRow("empty string") << QVariant(QString()) << true;
        QTest::newRow("empty bytes") << QVariant(QByteArray()) << true;
        QTest::newRow("empty editor saved") << QVariant(saved([](QTextCursor &) {})) << true;
        // Sets the font for text yet to be typed in the paragraph, so the RTF carries formatting
        // but no characters.
        QTest::newRow("one blank paragraph, Arial 12") << QVariant(saved([](QTextCursor &c) {
            QTextCharFormat f;
            f.setFontFamilies(QStringList{QStringLiteral("Arial")});
            f.setFontPointSize(12);
            c.setBlockCharFormat(f);
        })) << true;
        // The \par ends the one blank paragraph and must not count as starting a second, which
        // would make the field non-empty.
        QTest::newRow("hand-written blank paragraph") << QVariant(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\par}")) << true;
        QTest::newRow("hand-written nothing") << QVariant(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}}")) << true;
        QTest::newRow("single space") << QVariant(saved([](QTextCursor &c) { c.insertText(QStringLiteral(" ")); })) << false;
        QTest::newRow("a word") << QVariant(saved([](QTextCursor &c) { c.insertText(QStringLiteral("x")); })) << false;
        QTest::newRow("two blank paragraphs") << QVariant(saved([](QTextCursor &c) { c.insertBlock(); })) << false;
        // No text here either, but the alignment is a paragraph setting and was chosen, so it
        // counts.
        QTest::newRow("centred blank paragraph") << QVariant(saved([](QTextCursor &c) {
            QTextBlockFormat b;
            b.setAlignment(Qt::AlignHCenter);
            c.setBlockFormat(b);
        })) << false;
        // The picture is registered as a resource under the name the image format uses, so the
        // writer can find its pixels.
        QTest::newRow("only a picture") << QVariant(saved([](QTextCursor &c) {
            QImage img(4, 4, QImage::Format_RGB32);
            img.fill(Qt::green);
            c.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:x")), img);
            QTextImageFormat f;
            f.setName(QStringLiteral("mem:x"));
            c.insertImage(f);
        })) << false;
        QTest::newRow("plain text column") << QVariant(QStringLiteral("plain")) << false;
        // Even a single blank cell counts as content.
        QTest::newRow("a table") << QVariant(saved([](QTextCursor &c) { c.insertTable(1, 1); })) << false;
    }

    void emptiness()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, empty);
        QCOMPARE(IsRichFieldEmpty(value), empty);
    }

    // An introduction saved from an empty editor widget counts empty.
    void emptyEditorWidget()
    {
        QTextEdit edit;
        QVERIFY(IsRichFieldEmpty(SaveRichTextToField(*edit.document())));
        edit.setPlainText(QStringLiteral(" "));
        QVERIFY(!IsRichFieldEmpty(SaveRichTextToField(*edit.document())));
        // After clearing, nothing of the typed space may remain that would make the saved field
        // count as filled.
        edit.clear();
        QVERIFY(IsRichFieldEmpty(SaveRichTextToField(*edit.document())));
    }

    // "A column holding plain text (no RTF header) loads in quorinth as that text."
    void plainTextColumn()
    {
        QTextDocument doc;
        QVERIFY(LoadRichTextFromField(doc, QStringLiteral("line one\r\nline two")));
        // CR LF has to make one break; taken as two, it would give three paragraphs.
        QCOMPARE(doc.blockCount(), 2);
        QCOMPARE(DocumentPlainText(doc), QStringLiteral("line one\r\nline two"));
        // A lone LF comes out as CR LF too, so the grid text has one form of line end whatever the
        // column holds.
        QCOMPARE(RichFieldPlainText(QStringLiteral("line one\nline two")), QStringLiteral("line one\r\nline two"));
        // "{\rtf" of 5 characters only is not RTF
        QCOMPARE(RichFieldPlainText(QStringLiteral("{\\rtf")), QStringLiteral("{\\rtf"));
        // 8-bit and 16-bit plain text in bytes
        QCOMPARE(RichFieldPlainText(QByteArray("caf\xe9")), QStringLiteral("café"));
        // C3 A9 is é in UTF-8, while the lone E9 above is not valid UTF-8 and must be taken as a
        // single 8-bit character.
        QCOMPARE(RichFieldPlainText(QByteArray("caf\xc3\xa9")), QStringLiteral("café"));
        const QString wide = QStringLiteral("Ünïcode текст");
        // Two bytes per UTF-16 unit, in the machine's own order and without a terminator. No byte
        // order mark is present, so the encoding must be told from the bytes themselves.
        QByteArray utf16(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2);
        QCOMPARE(RichFieldPlainText(utf16), wide);
        // FF FE announces little-endian UTF-16, which fits these bytes on a little-endian machine.
        // The mark itself must not show up in the text.
        QCOMPARE(RichFieldPlainText(QByteArray("\xFF\xFE") + utf16), wide);
        // RTF held in bytes
        QCOMPARE(RichFieldPlainText(QByteArray("{\\rtf1 caf\\'e9}")), QStringLiteral("café"));
    }

    // The station reads RTF only.
    void stationLoadsRtfOnly()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("old"));
        QVERIFY(!LoadRtfOnly(doc, QStringLiteral("plain text")));
        // A refused load still empties the document, so the old question cannot stay on show in
        // place of the new one.
        QVERIFY(doc.isEmpty());
        QVERIFY(LoadRtfOnly(doc, PlainTextToRtf(QStringLiteral("question"))));
        QCOMPARE(DocumentPlainText(doc), QStringLiteral("question"));
        // NULL is reported as a failure here too, not as an empty question.
        QVERIFY(!LoadRtfOnly(doc, QVariant()));
    }

    void loadReplacesContent()
    {
        QTextDocument doc;
        LoadRichTextFromField(doc, PlainTextToRtf(QStringLiteral("one\ntwo\nthree")));
        QCOMPARE(doc.blockCount(), 3);
        LoadRichTextFromField(doc, QVariant());
        QVERIFY(doc.isEmpty());
        // A QTextDocument keeps at least one block, so an emptied one has 1 and not 0.
        QCOMPARE(doc.blockCount(), 1);
    }

    // PlainTextToRtf writes what the writer writes for a document holding that text.
    void plainTextToRtf()
    {
        // Braces and the backslash are RTF syntax and need escaping, the dash and accents lie
        // outside ASCII, and the blank line must survive as a paragraph of its own.
        const QString text = QStringLiteral("Line {1}\nLine \\2 – ünïcødé\n\nlast");
        QTextDocument doc;
        doc.setPlainText(text);
        // Compares the RTF itself, not just its text, so any change to the writer's output must be
        // made in PlainTextToRtf as well.
        QCOMPARE(PlainTextToRtf(text), SaveRichTextToField(doc));
        QCOMPARE(RichFieldPlainText(PlainTextToRtf(text)), QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n")));
        // Text that already has CR LF must not come back with doubled breaks.
        QCOMPARE(RichFieldPlainText(PlainTextToRtf(QStringLiteral("a\r\nb"))), QStringLiteral("a\r\nb"));
    }

    // Fast path and document agree on tricky input.
    void fastPathEqualsDocument_data()
    {
        QTest::addColumn<QString>("rtf");
        QTest::newRow("hidden text") << QStringLiteral("{\\rtf1 a{\\v hidden}b\\par}");
        QTest::newRow("table first") << QStringLiteral("{\\rtf1\\trowd\\cellx100\\cellx200 a\\intbl\\cell b\\cell\\row}");
        QTest::newRow("two tables") << QStringLiteral("{\\rtf1\\trowd\\cellx100 a\\intbl\\cell\\row\\pard\\trowd\\cellx100 b\\intbl\\cell\\row\\pard x\\par}");
        QTest::newRow("picture only") << QStringLiteral("{\\rtf1{\\pict\\pngblip 0011}}");
        QTest::newRow("picture and text") << QStringLiteral("{\\rtf1 a{\\pict\\wmetafile8 0011}b\\line c}");
        // U+2029 is Qt's paragraph separator and U+FFFC its placeholder for embedded objects, so
        // as typed characters they could be mistaken for document structure.
        QTest::newRow("control characters") << QStringLiteral("{\\rtf1 a\\u10 b\\u8233 c\\u65532 d\\u13 e}");
        // The first cell of the second row continues the one above, so both paths must agree on
        // what a merged-away cell adds to the text.
        QTest::newRow("merged rows") << QStringLiteral("{\\rtf1\\trowd\\clvmgf\\cellx100\\cellx200 a\\intbl\\cell b\\cell\\row"
                                                        "\\trowd\\clvmrg\\cellx100\\cellx200 \\intbl\\cell c\\cell\\row}");
        // The first row has three cells but no \cellx to declare them, and the next row declares
        // one, so the column count must come from the cells met.
        QTest::newRow("missing cellx") << QStringLiteral("{\\rtf1\\trowd a\\intbl\\cell b\\cell c\\cell\\row\\trowd\\cellx50 d\\intbl\\cell\\row}");
        // A table inside a cell: y belongs to level 2, and z returns to the outer cell.
        QTest::newRow("nested") << QStringLiteral("{\\rtf1\\trowd\\cellx500 x\\intbl\\par\\itap2 y\\nestcell{\\*\\nesttableprops\\trowd\\cellx300\\nestrow}"
                                                   "\\itap1 z\\cell\\row}");
    }

    void fastPathEqualsDocument()
    {
        QFETCH(QString, rtf);
        QTextDocument doc;
        // Loading comes first and must succeed, or the comparison would say nothing about the RTF.
        QVERIFY(LoadRichTextFromField(doc, rtf));
        QCOMPARE(RichFieldPlainText(rtf), DocumentPlainText(doc));
    }

    void recordForms()
    {
        QSqlRecord record;
        // The column has to exist beforehand; saving fills a field of the record and does not add
        // one, as the failing call below shows.
        record.append(QSqlField(QStringLiteral("test_name"), QMetaType(QMetaType::QString)));
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Question?"));
        QVERIFY(SaveRichTextToField(doc, record, QStringLiteral("test_name")));
        QVERIFY(record.value(QStringLiteral("test_name")).toString().startsWith(QLatin1String("{\\rtf1")));
        // An unknown column is reported through the return value.
        QVERIFY(!SaveRichTextToField(doc, record, QStringLiteral("no_such_column")));
        QTextDocument back;
        QVERIFY(LoadRichTextFromField(back, record, QStringLiteral("test_name")));
        QCOMPARE(DocumentPlainText(back), QStringLiteral("Question?"));
    }
};

QUORINTH_TEST_MAIN(TestRichFields)
#include "test_rich_fields.moc"
