// The reader's model into a QTextDocument, and into plain text along the same block structure.
#include "richtext/RtfModel.h"
#include "richtext/RtfReader.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <map>

namespace RichText::Rtf {

namespace {

constexpr double TwipsPerPixel = 15.0;   // 1440 twips per inch, 96 pixels per inch

// Limits a length to 31680 twips (22 inches) either way before converting, so an absurd value
// cannot wreck the layout: 720 gives 48 pixels, 100000 gives 2112.
double px(int twips) { return std::clamp(twips, -31680, 31680) / TwipsPerPixel; }

// The bullet shape of a list level's bullet character (Unicode, or the Symbol and Wingdings
// characters word processors write); ListStyleUndefined when it is none of the three.
QTextListFormat::Style styleOfBullet(char16_t c)
{
    switch (c) {
    case 0x2022: case 0x00B7: case 0xF0B7: case 0x25CF:
        return QTextListFormat::ListDisc;
    case 0x25E6: case 0x25CB: case u'o':
        return QTextListFormat::ListCircle;
    case 0x25AA: case 0x25A0: case 0x00A7: case 0xF0A7:
        return QTextListFormat::ListSquare;
    default:
        return QTextListFormat::ListStyleUndefined;
    }
}

// For the two bullet kinds the list's own character decides the shape. Without a recognised one
// the shape cycles with depth: level 0 disc, 1 circle, 2 square, 3 disc again. Number formats not
// listed here become decimal.
QTextListFormat::Style styleOfNfc(int nfc, int level, char16_t bullet)
{
    switch (nfc) {
    case 0: return QTextListFormat::ListDecimal;
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    case 23:
    case 255:
        if (const QTextListFormat::Style byChar = styleOfBullet(bullet); byChar != QTextListFormat::ListStyleUndefined)
            return byChar;
        switch (level % 3) {
        case 0: return QTextListFormat::ListDisc;
        case 1: return QTextListFormat::ListCircle;
        default: return QTextListFormat::ListSquare;
        }
    default: return QTextListFormat::ListDecimal;
    }
}

// State of one build: the model being read, the document being filled, and a cache of the last
// character format converted.
struct BuildContext {
    const Model &m;
    QTextDocument &doc;
    int imageCounter = 0;
    QTextCharFormat lastQt;
    CharFmt lastFmt;
    bool haveLast = false;

    QTextCharFormat charFormat(const CharFmt &f)
    {
        // Neighbouring runs and paragraph marks often share a format, so a one-entry cache saves
        // rebuilding it. The comparison covers all CharFmt fields, so a new field takes part by
        // itself.
        if (haveLast && f == lastFmt)
            return lastQt;
        QTextCharFormat q;
        // The font index may be -1 or out of range; then the default font is tried, and without a
        // usable name the family stays unset, leaving the choice to Qt.
        const int fi = f.font >= 0 ? f.font : m.defaultFont;
        if (fi >= 0 && fi < int(m.fonts.size()) && !m.fonts[size_t(fi)].name.isEmpty())
            q.setFontFamilies(QStringList{m.fonts[size_t(fi)].name});
        q.setFontPointSize(f.halfPoints / 2.0);
        if (f.bold)
            q.setFontWeight(QFont::Bold);
        if (f.italic)
            q.setFontItalic(true);
        if (f.underline)
            q.setFontUnderline(true);
        if (f.strike)
            q.setFontStrikeOut(true);
        if (f.valign == 1)
            q.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (f.valign == 2)
            q.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        // An invalid colour means automatic, so the property is left unset instead of being forced
        // to black.
        if (f.fg >= 0 && f.fg < int(m.colors.size()) && m.colors[size_t(f.fg)].isValid())
            q.setForeground(m.colors[size_t(f.fg)]);
        if (f.bg >= 0 && f.bg < int(m.colors.size()) && m.colors[size_t(f.bg)].isValid())
            q.setBackground(m.colors[size_t(f.bg)]);
        if (f.link >= 0 && f.link < int(m.links.size())) {
            q.setAnchor(true);
            q.setAnchorHref(m.links[size_t(f.link)]);
        }
        lastFmt = f;
        lastQt = q;
        haveLast = true;
        return q;
    }

    // Chooses the display size in order of preference: goal size, pixel size of the decoded image,
    // then the raw picture size. The image is stored as a document resource and the returned
    // format refers to it by name.
    QTextImageFormat imageFormat(const Image &img, const CharFmt &f)
    {
        QImage image;
        if (img.kind == Image::Png || img.kind == Image::Jpeg)
            image = QImage::fromData(img.data, img.kind == Image::Png ? "PNG" : "JPG");
        double w = 0, h = 0;
        // Goal sizes are in twips and scaled in percent: 1440 at 50 percent gives 96 * 50 / 100 =
        // 48 pixels.
        if (img.goalw > 0 && img.goalh > 0) {
            w = px(img.goalw) * img.scalex / 100.0;
            h = px(img.goalh) * img.scaley / 100.0;
        } else if (!image.isNull()) {
            w = image.width() * img.scalex / 100.0;
            h = image.height() * img.scaley / 100.0;
        } else if (img.picw > 0 && img.pich > 0) {
            // metafiles give \picw/\pich in hundredths of a millimetre
            w = std::min(img.picw, 100000) * 96.0 / 2540.0;
            // 2540 hundredths of a millimetre make one inch, hence 96 pixels.
            h = std::min(img.pich, 100000) * 96.0 / 2540.0;
        }
        // Also reached when a scale of zero or below has spoiled a size that was otherwise given.
        if (w <= 0 || h <= 0) {
            w = 32;
            h = 32;
        }
        w = std::clamp(w, 1.0, 2000.0);
        h = std::clamp(h, 1.0, 2000.0);
        if (image.isNull()) {   // a picture we cannot show: a framed grey box of its size
            image = QImage(16, 16, QImage::Format_RGB32);
            image.fill(QColor(0xE0, 0xE0, 0xE0));
            for (int i = 0; i < 16; ++i) {
                image.setPixel(i, 0, 0xFF808080);
                image.setPixel(i, 15, 0xFF808080);
                image.setPixel(0, i, 0xFF808080);
                image.setPixel(15, i, 0xFF808080);
            }
        }
        // The counter makes the name unique within this build; a repeated name would replace the
        // earlier picture's resource.
        const QString name = QStringLiteral("rtfimage:%1").arg(++imageCounter);
        doc.addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
        QTextImageFormat q;
        // The run's character format goes in first so that a linked picture keeps its anchor; the
        // image properties are then set on top.
        q.merge(charFormat(f));
        q.setName(name);
        q.setWidth(w);
        q.setHeight(h);
        return q;
    }
};

// Where the next block goes. The body and each table cell get their own Place, so a list is not
// continued across a cell border.
struct Place {
    QTextCursor cursor;
    bool fresh = true;   // the cursor sits in an empty block no paragraph has claimed yet
    bool cellStart = false;   // ... and that block is the first of a table cell
    // Lists already created here, by the key buildParagraph computes. The document owns the
    // QTextList objects; these pointers only borrow them.
    std::map<long long, QTextList *> lists;
};

void buildItems(BuildContext &ctx, const Container &items, Place &place);

// Writes one paragraph: block format first, then list membership, then the runs. It either claims
// the empty block the cursor sits in or inserts a new one.
void buildParagraph(BuildContext &ctx, const Paragraph &p, Place &place)
{
    const ParaFmt &pf = p.fmt;
    QTextBlockFormat bf;
    switch (pf.align) {
    case 1: bf.setAlignment(Qt::AlignHCenter); break;
    case 2: bf.setAlignment(Qt::AlignRight); break;
    case 3: bf.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    // Zero means "not in a list"; both ways of computing a key below avoid it.
    long long listKey = 0;
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    int level = 0;
    if (pf.ls > 0) {
        level = pf.ilvl;
        // The low four bits hold the level, so levels of one list get separate QTextLists: ls 3 at
        // level 2 gives 48 + 2 = 50.
        listKey = (static_cast<long long>(pf.ls) << 4) | level;
        const ListDef *def = ctx.m.listForLs(pf.ls);
        // A list number without a definition, or a level beyond it, is treated as a bullet.
        const int nfc = def && size_t(level) < def->nfc.size() ? def->nfc[size_t(level)] : 23;
        const char16_t bullet = def && size_t(level) < def->bullet.size() ? def->bullet[size_t(level)] : 0;
        style = styleOfNfc(nfc, level, bullet);
    } else if (pf.pnKind > 0) {
        level = pf.pnLevel;
        // Legacy lists get negative keys so they cannot meet an \ls key: pnKind 1 at level 0 gives
        // -16 - 1 = -17.
        listKey = -((static_cast<long long>(pf.pnKind) << 4) | level) - 1;
        // pnKind is one more than the number format, because 0 is taken for "none".
        style = styleOfNfc(pf.pnKind - 1, level, 0);
    }
    // A list paragraph is indented by its list format, set from the level below; adding the RTF
    // indents as well would shift it twice.
    if (listKey == 0) {
        if (pf.li)
            bf.setLeftMargin(px(pf.li));
        if (pf.fi)
            bf.setTextIndent(px(pf.fi));
    }
    if (pf.ri)
        bf.setRightMargin(px(pf.ri));
    if (pf.sb)
        bf.setTopMargin(px(pf.sb));
    if (pf.sa)
        bf.setBottomMargin(px(pf.sa));
    if (pf.pageBreakBefore)
        bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    const QTextCharFormat endFormat = ctx.charFormat(p.endFmt);
    QTextCursor &c = place.cursor;
    // Qt has an empty block at the start of a document, at the start of a cell and after a table.
    // Inserting there instead of reusing it would leave a stray empty paragraph.
    if (place.fresh) {
        c.setBlockFormat(bf);
        // The first block of a cell carries the cell's own format (spans) in its char format.
        if (!place.cellStart)
            c.setBlockCharFormat(endFormat);
    } else {
        c.insertBlock(bf, endFormat);
    }
    place.fresh = false;
    place.cellStart = false;
    if (listKey != 0) {
        auto it = place.lists.find(listKey);
        // Adding to the existing list continues its numbering even when other paragraphs stood in
        // between.
        if (it != place.lists.end()) {
            it->second->add(c.block());
        } else {
            QTextListFormat lf;
            lf.setStyle(style);
            // Level 0 gets indent 1, Qt's first visible list indent.
            lf.setIndent(level + 1);
            place.lists[listKey] = c.createList(lf);
        }
    }
    for (const Run &r : p.runs) {
        // The image test comes first because a picture run also has a length: its object character
        // would otherwise be inserted as plain text. U+2028 in a text run stays a line break
        // inside the block.
        if (r.image >= 0 && r.image < int(ctx.m.images.size()))
            c.insertImage(ctx.imageFormat(ctx.m.images[size_t(r.image)], r.fmt));
        else if (r.length > 0)
            c.insertText(ctx.m.textOf(p).mid(r.start, r.length).toString(), ctx.charFormat(r.fmt));
    }
}

// Creates the grid, merges cells, then fills them through buildItems, which comes back here for
// nested tables.
void buildTable(BuildContext &ctx, const Table &t, Place &place)
{
    const Grid g = PlaceTable(t);
    // The cells' content then goes into the surrounding place as ordinary items, and the caller's
    // cursor and lists simply carry on.
    if (g.flatten) {
        for (const PlacedCell &pc : g.cells)
            if (pc.cell)
                buildItems(ctx, pc.cell->items, place);
        return;
    }
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellPadding(3);
    tf.setCellSpacing(0);
    tf.setBorderCollapse(true);
    QList<QTextLength> widths;
    for (int w : g.colWidths)
        widths.append(QTextLength(QTextLength::FixedLength, std::clamp(w, 1, 31680) / TwipsPerPixel));
    tf.setColumnWidthConstraints(widths);
    QTextTable *table = place.cursor.insertTable(g.rows, g.cols, tf);
    // Merging comes before filling, while the cells are still empty: Qt joins the contents of
    // merged cells, and cellAt below must already find the final cell.
    for (const PlacedCell &pc : g.cells)
        if (pc.cell && (pc.rowSpan > 1 || pc.colSpan > 1))
            table->mergeCells(pc.row, pc.col, pc.rowSpan, pc.colSpan);
    for (const PlacedCell &pc : g.cells) {
        if (!pc.cell)
            continue;
        QTextTableCell cell = table->cellAt(pc.row, pc.col);
        if (pc.shading >= 0 && pc.shading < int(ctx.m.colors.size()) && ctx.m.colors[size_t(pc.shading)].isValid()) {
            // Starts from the cell's present format, so that setting the background does not drop
            // the spans stored there by the merge.
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            cf.setBackground(ctx.m.colors[size_t(pc.shading)]);
            cell.setFormat(cf);
        }
        Place inner;
        inner.cursor = cell.firstCursorPosition();
        inner.cellStart = true;
        buildItems(ctx, pc.cell->items, inner);
    }
    // Moves from the last cell into the block Qt keeps after a table. It is marked fresh so that
    // the next paragraph fills it; a table following directly leaves it empty, which
    // TextContext::items reproduces.
    place.cursor = table->lastCursorPosition();
    place.cursor.movePosition(QTextCursor::NextBlock);
    place.fresh = true;
    place.cellStart = false;
}

void buildItems(BuildContext &ctx, const Container &items, Place &place)
{
    for (const Item &it : items) {
        if (it.kind == ItemKind::Paragraph)
            buildParagraph(ctx, ctx.m.paragraphs[size_t(it.index)], place);
        else
            buildTable(ctx, ctx.m.tables[size_t(it.index)], place);
    }
}

// Plain text along the document's blocks, written straight into one buffer (out.size() is its
// capacity, used the length): grids take the text of every painted row.
struct TextContext {
    const Model &m;
    QString out;
    qsizetype used = 0;
    bool first = true;

    // Returns a write position with space for n more characters after used. Growing at least
    // doubles the buffer, which keeps the number of copies low. Growing may move the buffer, so
    // pointers from an earlier call are then invalid.
    char16_t *room(qsizetype n)
    {
        if (out.size() - used < n)
            out.resize(std::max(used + n, out.size() * 2));
        return reinterpret_cast<char16_t *>(out.data()) + used;
    }

    // Appends one block, with "\r\n" before it unless it is the first.
    void block(QStringView text)
    {
        const char16_t *s = text.utf16();
        const qsizetype n = text.size();
        char16_t *d = room(n + 2);
        if (!first) {
            *d++ = u'\r';
            *d++ = u'\n';
        }
        first = false;
        // Without marks nothing has to be replaced or left out, so the text is copied in one go.
        if (!m.marks) {
            std::copy_n(s, n, d);
            used = d + n - reinterpret_cast<char16_t *>(out.data());
            return;
        }
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i];
            if (c != 0x2028 && !LeftOutOfPlainText(c)) [[likely]] {
                *d++ = c;
            } else if (c == 0x2028) {   // a line break takes two characters: keep room for the rest
                // room() measures from used, so it must be brought up to date first. With n = 5
                // and a break at i = 2, two characters plus "\r\n" remain, which is the 5 - 2 + 1
                // = 4 requested.
                used = d - reinterpret_cast<char16_t *>(out.data());
                d = room(n - i + 1);
                *d++ = u'\r';
                *d++ = u'\n';
            }
        }
        used = d - reinterpret_cast<char16_t *>(out.data());
    }

    // Mirrors buildItems without a document: fresh has the meaning of Place::fresh and is handed
    // back to the caller. A change to how blocks are claimed there must be made here too, or the
    // two texts differ.
    void items(const Container &list, bool &fresh)
    {
        for (const Item &it : list) {
            if (it.kind == ItemKind::Paragraph) {
                block(m.textOf(m.paragraphs[size_t(it.index)]));
                fresh = false;
                continue;
            }
            const Grid g = PlaceTable(m.tables[size_t(it.index)]);
            if (g.flatten) {
                for (const PlacedCell &pc : g.cells)
                    if (pc.cell)
                        items(pc.cell->items, fresh);
                continue;
            }
            // A table cannot claim the waiting empty block, so that block stays in the document as
            // an empty line before it.
            if (fresh)
                block(QStringView());
            for (const PlacedCell &pc : g.cells) {
                bool cellFresh = true;
                if (pc.cell)
                    items(pc.cell->items, cellFresh);
                // A cell has at least one block, even with no content or when it ends with a
                // nested table.
                if (cellFresh)
                    block(QStringView());
            }
            fresh = true;
        }
    }
};

} // namespace

// Replaces the document's content with the model's. Undo is off while building, so the load is not
// recorded; this also clears the earlier undo history. The previous setting is restored at the
// end.
void BuildDocument(const Model &model, QTextDocument &document)
{
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    BuildContext ctx{model, document};
    Place place;
    place.cursor = QTextCursor(&document);
    // Groups the edits so that the document reacts once, not after each insertion.
    place.cursor.beginEditBlock();
    buildItems(ctx, model.body, place);
    place.cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
}

QString ModelPlainText(const Model &model)
{
    TextContext ctx{model, QString()};
    // Reserves the whole text plus a separator per paragraph; cell blocks without a paragraph may
    // still make it grow.
    ctx.room(model.text.size() + 2 * qsizetype(model.paragraphs.size()) + 16);
    bool fresh = true;
    ctx.items(model.body, fresh);
    // An empty body gives one empty block, hence an empty string; after a final table this adds
    // the trailing "\r\n".
    if (fresh)
        ctx.block(QStringView());
    // Cuts off the unused capacity, which holds no text.
    ctx.out.truncate(ctx.used);
    return ctx.out;
}

bool ReadRtf(QStringView rtf, QTextDocument &document)
{
    Model model;
    if (!Parse(rtf, model, true)) {
        document.clear();
        return false;
    }
    BuildDocument(model, document);
    return true;
}

// Parses in text-only mode: no runs are needed, since each paragraph finds its text by start and
// length.
bool RtfPlainText(QStringView rtf, QString &text)
{
    Model model;
    if (!Parse(rtf, model, false)) {
        text.clear();
        return false;
    }
    text = ModelPlainText(model);
    return true;
}

} // namespace RichText::Rtf
