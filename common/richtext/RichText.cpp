/*
 * Moves rich text between stored field values and a QTextDocument, and answers from either one
 * what its plain text is and whether it is empty. A value that starts as RTF goes to the Rtf
 * reader; anything else is decoded if it is bytes and set as plain text. The questions about a
 * field load it into a temporary document and ask the document, except that RTF recognised at once
 * is turned into plain text directly. No state is kept between calls.
 */
#include "richtext/RichText.h"

#include "richtext/RtfCodepage.h"
#include "richtext/RtfModel.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace RichText {

namespace {

// The prefix itself is five characters, so a value holding nothing more counts as plain text.
bool isRtfBytes(const QByteArray &b) { return b.size() > 5 && b.startsWith("{\\rtf"); }
bool isRtfText(const QString &s) { return s.size() > 5 && s.startsWith(QLatin1String("{\\rtf")); }

// Plain text held in bytes: 16-bit (BOM or zero high bytes) or 8-bit (UTF-8 when valid, else
// windows-1252).
QString decodePlainBytes(const QByteArray &b)
{
    if (b.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(b.mid(2));
    if (b.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(b.mid(2));
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.mid(3));
    // Without a byte order mark the zero bytes decide. "Hi" as 48 00 69 00 has two pairs, two
    // zeros at odd positions and none at even ones, so it is little-endian. A quarter of the pairs
    // is enough, which leaves room for characters with a non-zero high byte.
    if (b.size() >= 2 && b.size() % 2 == 0) {
        qsizetype zeroOdd = 0, zeroEven = 0;
        for (qsizetype i = 0; i + 1 < b.size(); i += 2) {
            zeroEven += b[i] == 0;
            zeroOdd += b[i + 1] == 0;
        }
        const qsizetype pairs = b.size() / 2;
        if (zeroOdd * 4 >= pairs && zeroEven == 0)
            return QStringDecoder(QStringDecoder::Utf16LE)(b);
        if (zeroEven * 4 >= pairs && zeroOdd == 0)
            return QStringDecoder(QStringDecoder::Utf16BE)(b);
    }
    // Stateless makes a sequence cut off at the end an error instead of input held back for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works lazily: assigning to a QString runs it, and hasError() means something
    // only after that.
    const QString s = utf8(b);
    if (!utf8.hasError())
        return s;
    QString out;
    Rtf::DecodeBytes(1252, b.constData(), int(b.size()), out);
    return out;
}

void setPlain(QTextDocument &document, QString text)
{
    // The pairs go first; otherwise the next replacement would turn each CRLF into two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    document.setPlainText(text);
}

// Copies the runs between special characters: a line separator (U+2028) becomes CRLF, and the
// characters Rtf leaves out of plain text vanish. "ab", U+2028, "c" gives "ab", CRLF, "c".
void appendBlockText(QString &out, QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        while (j < n && text[j].unicode() != 0x2028 && !Rtf::LeftOutOfPlainText(text[j].unicode()))
            ++j;
        out.append(text.mid(i, j - i));
        if (j < n && text[j].unicode() == 0x2028)
            out += QLatin1String("\r\n");
        i = j + 1;
    }
}

// Text style 0 of the style sheet: plain text, any font and size, no emphasis.
bool isPlainTextStyle(const QTextCharFormat &f)
{
    // Medium weight still passes as plain; anything heavier is emphasis.
    if (f.fontWeight() > QFont::Medium || f.fontItalic() || f.fontUnderline() || f.fontStrikeOut() || f.fontOverline())
        return false;
    if (f.verticalAlignment() != QTextCharFormat::AlignNormal || f.isAnchor())
        return false;
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        return false;
    // Only the colour bits are compared, so explicit black counts as plain whatever its alpha.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush
        && (f.foreground().color().rgb() & 0xFFFFFF) != 0)
        return false;
    return true;
}

// Paragraph style 0: left aligned, no indents, no list.
bool isPlainParagraphStyle(const QTextBlock &b)
{
    const QTextBlockFormat f = b.blockFormat();
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify))
        return false;
    if (b.textList() || f.leftMargin() != 0 || f.rightMargin() != 0 || f.textIndent() != 0 || f.indent() != 0)
        return false;
    return true;
}

} // namespace

QString SaveRichTextToField(const QTextDocument &document)
{
    return Rtf::WriteRtf(document);
}

bool LoadRichTextFromField(QTextDocument &document, const QVariant &value)
{
    if (value.isNull() || !value.isValid()) {
        document.clear();
        return true;
    }
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        // Latin-1 maps each byte to the character of the same number, so the reader gets the bytes
        // unchanged.
        if (isRtfBytes(bytes))
            return Rtf::ReadRtf(QString::fromLatin1(bytes), document);
        const QString text = decodePlainBytes(bytes);
        // Tested again after decoding, to catch RTF held as UTF-16 or behind a byte order mark.
        if (isRtfText(text))
            return Rtf::ReadRtf(text, document);
        document.clear();
        setPlain(document, text);
        return true;
    }
    const QString text = value.toString();
    if (isRtfText(text))
        return Rtf::ReadRtf(text, document);
    document.clear();
    setPlain(document, text);
    return true;
}

// Bytes are not decoded here, so RTF held as UTF-16 is refused like any other text. Refusal also
// empties the document.
bool LoadRtfOnly(QTextDocument &document, const QVariant &value)
{
    const QString text = value.typeId() == QMetaType::QByteArray ? QString::fromLatin1(value.toByteArray()) : value.toString();
    if (!isRtfText(text)) {
        document.clear();
        return false;
    }
    return Rtf::ReadRtf(text, document);
}

QString DocumentPlainText(const QTextDocument &document)
{
    QString out;
    bool first = true;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // The break goes between paragraphs, not after the last: "a", an empty paragraph and "b"
        // give "a", two CRLFs and "b".
        if (!first)
            out += QLatin1String("\r\n");
        first = false;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // A picture's fragment text is just a placeholder character.
            if (f.charFormat().isImageFormat())
                continue;
            appendBlockText(out, f.text());
        }
    }
    return out;
}

QString RichFieldPlainText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        if (isRtfBytes(bytes)) {
            QString text;
            Rtf::RtfPlainText(QString::fromLatin1(bytes), text);
            return text;
        }
    } else {
        const QString s = value.toString();
        if (isRtfText(s)) {
            QString text;
            Rtf::RtfPlainText(s, text);
            return text;
        }
    }
    // Passing through a document also gives plain values CRLF line ends, whichever kind they were
    // stored with.
    QTextDocument doc;
    LoadRichTextFromField(doc, value);
    return DocumentPlainText(doc);
}

bool IsDocumentEmpty(const QTextDocument &document)
{
    // Items as the rule counts them: text runs, pictures, and one empty item per empty paragraph;
    // every paragraph and line starts a new item.
    int items = 0;
    QTextCharFormat only;
    bool onlyIsPicture = false;
    QString onlyText;
    QTextBlock onlyBlock;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // A block's length includes its separator, so 1 means an empty paragraph. Its own
        // character format is kept, because one empty bold paragraph does not count as empty.
        if (b.length() <= 1) {
            ++items;
            only = b.charFormat();
            onlyText.clear();
            onlyBlock = b;
            onlyIsPicture = false;
        } else {
            for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                items += 1 + int(f.text().count(QChar(0x2028)));
                only = f.charFormat();
                onlyText = f.text();
                onlyIsPicture = only.isImageFormat();
                onlyBlock = b;
            }
        }
        // Two items are content even when both are empty paragraphs.
        if (items > 1)
            return false;
    }
    if (items == 0)
        return true;
    if (onlyIsPicture || !isPlainTextStyle(only) || !isPlainParagraphStyle(onlyBlock))
        return false;
    // A single space is still text, so it makes the document non-empty.
    return onlyText.isEmpty();
}

bool IsRichFieldEmpty(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return true;
    if (value.typeId() == QMetaType::QByteArray ? value.toByteArray().isEmpty() : value.toString().isEmpty())
        return true;
    // RTF without any text is still a non-empty string, so only the loaded document can tell.
    QTextDocument doc;
    LoadRichTextFromField(doc, value);
    return IsDocumentEmpty(doc);
}

QString PlainTextToRtf(const QString &text)
{
    QTextDocument doc;
    setPlain(doc, text);
    return Rtf::WriteRtf(doc);
}

} // namespace RichText
