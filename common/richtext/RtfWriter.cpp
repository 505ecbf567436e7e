/*
 * Turns a QTextDocument into one RTF string. The frame tree is walked recursively, frames to
 * tables to cells to blocks to fragments, and each step appends to a body string. On the way the
 * Writer hands out numbers for fonts, colours and lists the first time it meets them. RTF wants
 * those tables ahead of the text that refers to them, so the body is finished first and the header
 * is then built from the collected tables and put in front. Any new output that needs a font,
 * colour or list must therefore ask for its number before the header is built.
 */
#include "richtext/RtfWriter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>

namespace RichText::Rtf {

char FallbackChar(char16_t c)
{
    if (c < 0x80)
        return char(c);
    // A letter only: a digit, space or brace right after \uN would change what the reader sees.
    const QString d = QChar(c).decomposition();
    // Looks at the first step of the decomposition: U+00E9 splits into e plus an accent and gives
    // 'e', while U+1EBF splits into U+00EA plus an accent, which is not ASCII, and ends up as '?'.
    if (!d.isEmpty() && d[0].unicode() < 0x80 && QChar(d[0]).isLetter())
        return char(d[0].unicode());
    switch (c) {
    case 0x2018: case 0x2019: return '\'';
    case 0x201C: case 0x201D: return '"';
    case 0x2013: case 0x2014: return '-';
    case 0x00A0: return ' ';
    default: return '?';
    }
}

namespace {

constexpr double TwipsPerPixel = 15.0;

// Pixels count as 1/96 inch, so 96 px gives 1440 twips. The clamp limits the result to 31680
// either way, which fits the signed 16-bit range of RTF parameters.
int twips(double px) { return int(std::lround(std::clamp(px, -2112.0, 2112.0) * TwipsPerPixel)); }

// Appends document text so that none of it can be taken for RTF syntax. The space after \tab and
// \line ends the control word and is swallowed by the reader; \~, \- and \_ are control symbols
// and need none.
void appendEscaped(QString &out, QStringView text)
{
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\\': out += QLatin1String("\\\\"); continue;
        case u'{': out += QLatin1String("\\{"); continue;
        case u'}': out += QLatin1String("\\}"); continue;
        case u'\t': out += QLatin1String("\\tab "); continue;
        case 0x2028: out += QLatin1String("\\line "); continue;
        case 0x00A0: out += QLatin1String("\\~"); continue;
        case 0x00AD: out += QLatin1String("\\-"); continue;
        case 0x2011: out += QLatin1String("\\_"); continue;
        // U+FFFC is the placeholder for an embedded object, which has no text of its own.
        case 0xFFFC: continue;
        default: break;
        }
        // Tab was handled above; the other control characters are dropped, because a raw line
        // break, for one, means nothing in RTF text.
        if (c < 0x20)
            continue;
        if (c < 0x80) {
            out += qc;
            continue;
        }
        out += QLatin1String("\\u");
        out += QString::number(int(qint16(c)));
        out += QLatin1Char(FallbackChar(c));
    }
}

// Holds the state of one export. The numbers already written into the body are positions in
// fonts_, colors_ and listOrder_, so these may grow but must not be reordered or trimmed before
// the header is written.
class Writer {
public:
    explicit Writer(const QTextDocument &doc) : doc_(doc)
    {
        // Without a QGuiApplication the font is not touched, and the defaults of Arial and 12
        // points apply.
        if (qGuiApp) {
            const QFont f = doc.defaultFont();
            defaultFamily_ = f.family();
            // A font sized in pixels reports -1 here and leaves the default size in place.
            if (f.pointSizeF() > 0)
                defaultSize_ = f.pointSizeF();
        }
        if (defaultFamily_.isEmpty())
            defaultFamily_ = QStringLiteral("Arial");
    }

    QString write();

private:
    // Returns the zero-based \f number, adding the family on first use. Just the first family of
    // the format counts; a format without one gets the default family, so no empty name reaches
    // the font table.
    int fontIndex(const QTextCharFormat &f)
    {
        QString family;
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty())
            family = families.first();
        if (family.isEmpty())
            family = defaultFamily_;
        const qsizetype i = fonts_.indexOf(family);
        if (i >= 0)
            return int(i);
        fonts_.append(family);
        return int(fonts_.size()) - 1;
    }
    // Returns a one-based number, because entry 0 of the colour table is the automatic colour. The
    // first colour met gets 1. Alpha is masked off, so colours that differ in opacity alone share
    // an entry.
    int colorIndex(const QColor &c)
    {
        const QRgb rgb = c.rgb() & 0xFFFFFF;
        for (qsizetype i = 0; i < colors_.size(); ++i)
            if (colors_[i] == rgb)
                return int(i) + 1;
        colors_.append(rgb);
        return int(colors_.size());
    }
    void charProps(QString &out, const QTextCharFormat &f);
    void paraProps(QString &out, const QTextBlock &block, int level);
    void writeFrameItems(QString &out, QTextFrame::iterator it, int level, bool cellEnd);
    void writeBlock(QString &out, const QTextBlock &block, int level, const char *end);
    void writeTable(QString &out, QTextTable *table, int level);
    void writeImage(QString &out, const QTextImageFormat &f);
    void rowDefinition(QString &out, QTextTable *table, int row);
    // Returns the \ls number of a list, counted from 1 in order of first use. The list with number
    // n sits at listOrder_[n - 1], which is how the override table finds it again.
    int listNumber(QTextList *list)
    {
        auto it = lists_.find(list);
        if (it != lists_.end())
            return it->second;
        const int n = int(lists_.size()) + 1;
        lists_[list] = n;
        listOrder_.push_back(list);
        return n;
    }

    // Held by reference, as the lists in lists_ and listOrder_ are by pointer: the document must
    // stay alive and unchanged until write() returns.
    const QTextDocument &doc_;
    QString defaultFamily_;
    double defaultSize_ = 12.0;
    QStringList fonts_;
    QList<QRgb> colors_;
    std::map<QTextList *, int> lists_;
    std::vector<QTextList *> listOrder_;
};

// Writes a complete set of character properties, but no "off" switches, so the caller has to put
// \plain before it. The closing space ends the last control word; without it, text starting with a
// letter or digit would run into that word.
void Writer::charProps(QString &out, const QTextCharFormat &f)
{
    out += QLatin1String("\\f");
    out += QString::number(fontIndex(f));
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : defaultSize_;
    out += QLatin1String("\\fs");
    // \fs counts half points: 12 pt gives 24, and 10.25 pt rounds to 21.
    out += QString::number(std::clamp(int(std::lround(size * 2)), 2, 3276));
    if (f.fontWeight() > QFont::Medium)
        out += QLatin1String("\\b");
    if (f.fontItalic())
        out += QLatin1String("\\i");
    if (f.fontUnderline())
        out += QLatin1String("\\ul");
    if (f.fontStrikeOut())
        out += QLatin1String("\\strike");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        out += QLatin1String("\\super");
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        out += QLatin1String("\\sub");
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush) {
        out += QLatin1String("\\cf");
        out += QString::number(colorIndex(f.foreground().color()));
    }
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush) {
        const QString n = QString::number(colorIndex(f.background().color()));
        // The background is written in both forms, so a reader that knows just one of them still
        // shows it.
        out += QLatin1String("\\chcbpat") + n + QLatin1String("\\cb") + n;
    }
    out += QLatin1Char(' ');
}

// Starts a paragraph. \pard and \plain clear what the previous one left behind, so left alignment
// and zero margins need no output. level is the table nesting depth, 0 outside tables.
void Writer::paraProps(QString &out, const QTextBlock &block, int level)
{
    const QTextBlockFormat bf = block.blockFormat();
    out += QLatin1String("\\pard\\plain");
    if (level > 0) {
        out += QLatin1String("\\intbl");
        if (level > 1)
            out += QLatin1String("\\itap") + QString::number(level);
    }
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        out += QLatin1String("\\qc");
    else if (a & Qt::AlignJustify)
        out += QLatin1String("\\qj");
    else if (a & Qt::AlignRight)
        out += QLatin1String("\\qr");
    // A list item takes its indents from the list's level and not from the block's left margin and
    // text indent. A list indent of 1 is \ilvl0 with \li720, and 9 or more is \ilvl8 with \li6480,
    // since RTF lists have nine levels. These values match the level definitions in the list
    // table.
    if (QTextList *list = block.textList()) {
        const int ilvl = std::clamp(list->format().indent() - 1, 0, 8);
        out += QLatin1String("\\ls") + QString::number(listNumber(list)) + QLatin1String("\\ilvl") + QString::number(ilvl);
        out += QLatin1String("\\fi-360\\li") + QString::number(720 * (ilvl + 1));
    } else {
        if (bf.leftMargin() != 0)
            out += QLatin1String("\\li") + QString::number(twips(bf.leftMargin()));
        if (bf.textIndent() != 0)
            out += QLatin1String("\\fi") + QString::number(twips(bf.textIndent()));
    }
    if (bf.rightMargin() != 0)
        out += QLatin1String("\\ri") + QString::number(twips(bf.rightMargin()));
    if (bf.topMargin() != 0)
        out += QLatin1String("\\sb") + QString::number(twips(bf.topMargin()));
    if (bf.bottomMargin() != 0)
        out += QLatin1String("\\sa") + QString::number(twips(bf.bottomMargin()));
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        out += QLatin1String("\\pagebb");
    // The block's own character format applies to the paragraph mark; the text runs reset it for
    // themselves.
    charProps(out, block.charFormat());
    // The label is also written out as plain text for readers that don't know list tables; those
    // that do skip \listtext and number the items themselves.
    if (QTextList *list = block.textList()) {
        const QTextListFormat::Style st = list->format().style();
        QString label;
        switch (st) {
        case QTextListFormat::ListDisc: label = QString(QChar(0x2022)); break;
        case QTextListFormat::ListCircle: label = QString(QChar(0x25E6)); break;
        case QTextListFormat::ListSquare: label = QString(QChar(0x25AA)); break;
        default: label = list->itemText(block); break;
        }
        out += QLatin1String("{\\listtext\\pard\\plain ");
        appendEscaped(out, label);
        out += QLatin1String("\\tab}");
    }
}

// Embeds the image as a PNG. When the resource can't be turned into an image or saved, nothing is
// written, so no half-open group is left in the body.
void Writer::writeImage(QString &out, const QTextImageFormat &f)
{
    const QVariant res = doc_.resource(QTextDocument::ImageResource, QUrl(f.name()));
    QImage image;
    if (res.canConvert<QImage>())
        image = res.value<QImage>();
    // A QPixmap needs the GUI application, hence the extra test.
    if (image.isNull() && res.canConvert<QPixmap>() && qGuiApp)
        image = res.value<QPixmap>().toImage();
    if (image.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return;
    // \picw and \pich give the real pixel size, the goal values the displayed size in twips. A 200
    // px wide image shown at 96 px gets \picw200 and \picwgoal1440.
    const double w = f.width() > 0 ? f.width() : image.width();
    const double h = f.height() > 0 ? f.height() : image.height();
    out += QLatin1String("{\\pict\\pngblip\\picw") + QString::number(image.width()) + QLatin1String("\\pich")
        + QString::number(image.height()) + QLatin1String("\\picwgoal") + QString::number(twips(w))
        + QLatin1String("\\pichgoal") + QString::number(twips(h)) + QLatin1Char('\n');
    const QByteArray hex = png.toHex();
    // Breaks the hex data into lines of 128 digits, or 64 bytes; the last may be shorter. Readers
    // ignore line breaks inside picture data.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        out += QLatin1String(hex.constData() + i, std::min<qsizetype>(128, hex.size() - i));
        out += QLatin1Char('\n');
    }
    out += QLatin1Char('}');
}

// Writes one paragraph: its properties, its fragments and then the given end mark, which closes
// the paragraph or cell.
void Writer::writeBlock(QString &out, const QTextBlock &block, int level, const char *end)
{
    paraProps(out, block, level);
    QString href;   // the open hyperlink field, if any
    // Two braces, one for \fldrslt and one for the \field around it.
    auto closeLink = [&] {
        if (!href.isNull()) {
            out += QLatin1String("}}");
            href = QString();
        }
    };
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const QTextCharFormat f = frag.charFormat();
        const QString link = f.isAnchor() ? f.anchorHref() : QString();
        // Neighbouring fragments with the same target stay in one field, so a link that is partly
        // bold is not split in two.
        if (link != href || (link.isEmpty() != href.isEmpty())) {
            closeLink();
            if (!link.isEmpty()) {
                QString target = link;
                // A quote would end the quoted field argument early.
                target.replace(QLatin1Char('"'), QLatin1String("%22"));
                QString inst;
                // A target inside the document uses the \l switch: "#top" becomes HYPERLINK \l
                // "top". appendEscaped then doubles the backslash, as field instructions require.
                if (target.startsWith(QLatin1Char('#')))
                    inst = QLatin1String("HYPERLINK \\l \"") + target.mid(1) + QLatin1Char('"');
                else
                    inst = QLatin1String("HYPERLINK \"") + target + QLatin1Char('"');
                out += QLatin1String("{\\field{\\*\\fldinst ");
                appendEscaped(out, inst);
                out += QLatin1String("}{\\fldrslt ");
                href = link;
            }
        }
        if (f.isImageFormat()) {
            writeImage(out, f.toImageFormat());
            continue;
        }
        // \plain first: a run's format is whole, nothing of the paragraph's own format (written
        // for its end mark) may carry into it.
        out += QLatin1String("{\\plain");
        charProps(out, f);
        appendEscaped(out, frag.text());
        out += QLatin1Char('}');
    }
    closeLink();
    out += QLatin1String(end);
    out += QLatin1Char('\n');
}

// Writes the cell layout of one row. It has to step over the columns just as writeTable does, so
// that the number of \cellx entries equals the number of cell end marks.
void Writer::rowDefinition(QString &out, QTextTable *table, int row)
{
    const int cols = table->columns();
    const QList<QTextLength> constraints = table->format().columnWidthConstraints();
    // right[c] is the left edge of column c and right[c + 1] its right edge. Three columns without
    // constraints give 0, 3000, 6000, 9000; a 25 percent column is 2250 wide. Constrained columns
    // get at least 20 twips, so that edges keep growing.
    std::vector<int> right(size_t(cols) + 1, 0);
    for (int c = 0; c < cols; ++c) {
        int w = 9000 / std::max(cols, 1);
        if (c < constraints.size() && constraints[c].type() == QTextLength::FixedLength)
            w = std::max(twips(constraints[c].rawValue()), 20);
        else if (c < constraints.size() && constraints[c].type() == QTextLength::PercentageLength)
            w = std::max(int(9000 * constraints[c].rawValue() / 100.0), 20);
        right[size_t(c) + 1] = right[size_t(c)] + w;
    }
    out += QLatin1String("\\trowd\\trgaph108\\trleft0");
    for (int c = 0; c < cols;) {
        const QTextTableCell cell = table->cellAt(row, c);
        const int span = std::max(1, cell.columnSpan());
        // For a position covered by a merged cell cellAt returns that merged cell, so its row
        // tells the first row of a vertical merge from the ones continuing it.
        if (cell.rowSpan() > 1 && cell.row() == row)
            out += QLatin1String("\\clvmgf");
        else if (cell.row() < row)
            out += QLatin1String("\\clvmrg");
        const QTextTableCellFormat cf = cell.format().toTableCellFormat();
        if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() != Qt::NoBrush)
            out += QLatin1String("\\clcbpat") + QString::number(colorIndex(cf.background().color()));
        out += QLatin1String("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10");
        // \cellx closes the definition of a cell, so its other properties must come before it.
        // Columns merged sideways become one wide cell: a span of 2 from column 0 takes the right
        // edge of column 1.
        out += QLatin1String("\\cellx") + QString::number(right[size_t(std::min(c + span, cols))]);
        c += span;
    }
    out += QLatin1Char('\n');
}

// level is 1 for an outer table. There the row definition comes before the cells; in a nested
// table it follows them, inside \nesttableprops.
void Writer::writeTable(QString &out, QTextTable *table, int level)
{
    const int rows = table->rows();
    const int cols = table->columns();
    for (int r = 0; r < rows; ++r) {
        if (level == 1)
            rowDefinition(out, table, r);
        for (int c = 0; c < cols;) {
            const QTextTableCell cell = table->cellAt(r, c);
            const int span = std::max(1, cell.columnSpan());
            // The content was already written in the merged cell's first row, but RTF still
            // expects a cell here.
            if (cell.row() < r) {   // covered by the cell above: an empty continuation cell
                out += QLatin1String("\\pard\\plain\\intbl");
                if (level > 1)
                    out += QLatin1String("\\itap") + QString::number(level);
                out += level > 1 ? QLatin1String("\\nestcell\n") : QLatin1String("\\cell\n");
            } else {
                writeFrameItems(out, cell.begin(), level, true);
            }
            c += span;
        }
        if (level == 1) {
            out += QLatin1String("\\row\n");
        } else {
            out += QLatin1String("{\\*\\nesttableprops");
            rowDefinition(out, table, r);
            // \nonesttables holds a paragraph break for readers without nested tables; the others
            // skip it.
            out += QLatin1String("\\nestrow}{\\nonesttables\\par}\n");
        }
    }
}

// Walks the items of a frame. A table raises the nesting level, while any other frame is flattened
// into its surroundings and its blocks end with \par.
void Writer::writeFrameItems(QString &out, QTextFrame::iterator it, int level, bool cellEnd)
{
    // Items of one frame or cell; the last block of a cell ends with \cell or \nestcell.
    std::vector<std::pair<QTextFrame *, QTextBlock>> items;
    // The items are collected first because the last one needs a different end mark. A cell's mark
    // is written by a block in last place, not by a frame.
    for (; !it.atEnd(); ++it) {
        if (QTextFrame *f = it.currentFrame())
            items.push_back({f, QTextBlock()});
        else
            items.push_back({nullptr, it.currentBlock()});
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (QTextFrame *f = items[i].first) {
            if (QTextTable *t = qobject_cast<QTextTable *>(f))
                writeTable(out, t, level + 1);
            else
                writeFrameItems(out, f->begin(), level, false);
            continue;
        }
        const bool last = cellEnd && i + 1 == items.size();
        const char *end = !last ? "\\par" : level > 1 ? "\\nestcell" : "\\cell";
        writeBlock(out, items[i].second, level, end);
    }
}

// Builds the body first, since that fills the tables, and then assembles header and body.
QString Writer::write()
{
    QString body;
    body.reserve(1024);
    writeFrameItems(body, doc_.rootFrame()->begin(), 0, false);
    // \deff0 needs an entry 0 to point to.
    if (fonts_.isEmpty())
        fonts_.append(defaultFamily_);

    QString out;
    out.reserve(body.size() + 512);
    out += QLatin1String("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    for (qsizetype i = 0; i < fonts_.size(); ++i) {
        out += QLatin1String("{\\f") + QString::number(i) + QLatin1String("\\fnil\\fcharset0 ");
        appendEscaped(out, fonts_[i]);
        out += QLatin1String(";}");
    }
    // The lone semicolon is entry 0, the automatic colour; colors_[0] follows as entry 1.
    out += QLatin1String("}\n{\\colortbl;");
    for (QRgb c : colors_)
        out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
    out += QLatin1String("}\n");
    if (!listOrder_.empty()) {
        out += QLatin1String("{\\*\\listtable");
        // Each QTextList becomes an RTF list of its own. All nine levels get the same number
        // style, as the items may use any \ilvl.
        for (size_t i = 0; i < listOrder_.size(); ++i) {
            const QTextListFormat lf = listOrder_[i]->format();
            int nfc = 0;
            QString bullet;
            switch (lf.style()) {
            case QTextListFormat::ListDisc: nfc = 23; bullet = QStringLiteral("\\u8226 ?"); break;
            case QTextListFormat::ListCircle: nfc = 23; bullet = QStringLiteral("\\u9702 ?"); break;
            case QTextListFormat::ListSquare: nfc = 23; bullet = QStringLiteral("\\u9642 ?"); break;
            case QTextListFormat::ListLowerAlpha: nfc = 4; break;
            case QTextListFormat::ListUpperAlpha: nfc = 3; break;
            case QTextListFormat::ListLowerRoman: nfc = 2; break;
            case QTextListFormat::ListUpperRoman: nfc = 1; break;
            default: nfc = 0; break;
            }
            out += QLatin1String("{\\list\\listtemplateid") + QString::number(1000 + i) + QLatin1String("\\listsimple0");
            for (int lv = 0; lv < 9; ++lv) {
                out += QLatin1String("{\\listlevel\\levelnfc") + QString::number(nfc) + QLatin1String("\\levelnfcn")
                    + QString::number(nfc) + QLatin1String("\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace0\\levelindent0");
                // \leveltext starts with its length. A bullet is one character; a number is two,
                // the placeholder for the level's number and a full stop, and \levelnumbers says
                // that the placeholder is at position 1.
                if (nfc == 23)
                    out += QLatin1String("{\\leveltext\\'01") + bullet + QLatin1String(";}{\\levelnumbers;}");
                else
                    out += QStringLiteral("{\\leveltext\\'02\\'%1.;}{\\levelnumbers\\'01;}").arg(lv, 2, 16, QLatin1Char('0'));
                out += QLatin1String("\\fi-360\\li") + QString::number(720 * (lv + 1)) + QLatin1Char('}');
            }
            out += QLatin1String("\\listid") + QString::number(1000 + i) + QLatin1String("}");
        }
        out += QLatin1String("}\n{\\*\\listoverridetable");
        // Links the numbers used in the body to the lists: \ls1 refers to \listid1000, \ls2 to
        // \listid1001.
        for (size_t i = 0; i < listOrder_.size(); ++i)
            out += QLatin1String("{\\listoverride\\listid") + QString::number(1000 + i) + QLatin1String("\\listoverridecount0\\ls")
                + QString::number(i + 1) + QLatin1Char('}');
        out += QLatin1String("}\n");
    }
    out += body;
    out += QLatin1String("}\n");
    return out;
}

} // namespace

// Uses a new Writer for each call, so numbering starts afresh.
QString WriteRtf(const QTextDocument &document)
{
    Writer w(document);
    return w.write();
}

} // namespace RichText::Rtf
