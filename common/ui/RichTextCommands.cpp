/*
 * Changes and searches a QTextDocument through a cursor that the caller passes in. InsertImage(),
 * EmbedLinkedImages() and InsertRtf() all take picture names from NewImageName() and add the
 * resource before text in the target refers to it, which keeps pictures from different sources
 * apart. List and indent changes walk the touched paragraphs from top to bottom inside one edit
 * block, so each command undoes as one step. The cursor is altered in place: a caller working on a
 * copy of a view's cursor has to set it back on the view.
 */
#include "RichTextCommands.h"

#include "richtext/RichText.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace RichTextCommands {

namespace {

// Calls fn for every block from the selection's first to its last (the cursor's block when
// nothing is selected).
template <typename Fn>
void ForEachTouchedBlock(const QTextCursor &cursor, Fn fn)
{
    QTextDocument *doc = cursor.document();
    QTextBlock block = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    while (block.isValid()) {
        // The next block is fetched before fn runs, since fn may change the list or format of the
        // current one.
        const QTextBlock next = block.next();
        fn(block);
        if (block == last)
            break;
        block = next;
    }
}

// Resource names of embedded pictures: a scheme of our own, so the document never tries to
// read them from a file.
QUrl NewImageName(const QTextDocument &document)
{
    // The first number without a resource is taken: with 1 and 2 in use, the result ends in 3. The
    // name is free only until a resource is added under it, so callers add one before asking
    // again.
    for (int n = 1;; ++n) {
        const QUrl name(QStringLiteral("quorinth-image:%1").arg(n));
        if (document.resource(QTextDocument::ImageResource, name).isNull())
            return name;
    }
}

// The picture formats of a document with their positions, in document order.
QList<std::pair<int, QTextImageFormat>> ImagesOf(const QTextDocument &document, int from, int to)
{
    QList<std::pair<int, QTextImageFormat>> out;
    for (QTextBlock b = document.findBlock(from); b.isValid() && b.position() < to; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.position() < from || frag.position() >= to || !frag.charFormat().isImageFormat())
                continue;
            // Each picture is one character, and neighbouring pictures with an identical format
            // share a fragment. A fragment at position 10 with length 3 therefore yields the
            // positions 10, 11 and 12.
            for (int i = 0; i < frag.length(); ++i)
                out.append({frag.position() + i, frag.charFormat().toImageFormat()});
        }
    return out;
}

QImage ImageResource(const QTextDocument &document, const QString &name)
{
    // A resource may be held as a QImage or as a QPixmap; both come back as a QImage. A null
    // result tells EmbedLinkedImages() that the picture cannot be had.
    const QVariant held = document.resource(QTextDocument::ImageResource, QUrl(name));
    QImage image = held.value<QImage>();
    if (image.isNull() && held.canConvert<QPixmap>())
        image = held.value<QPixmap>().toImage();
    return image;
}

} // namespace

TableSize ClampTableSize(int rows, int columns)
{
    // For example, 0 rows and 50 columns become 1 and 20.
    return {std::clamp(rows, 1, MaxTableSide), std::clamp(columns, 1, MaxTableSide)};
}

QTextTable *InsertTable(QTextCursor &cursor, int rows, int columns)
{
    const TableSize size = ClampTableSize(rows, columns);
    QTextTableFormat format;
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorder(1);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    // Percentages make the columns share the available width: 4 columns get 25 percent each.
    QList<QTextLength> widths;
    for (int c = 0; c < size.columns; ++c)
        widths.append(QTextLength(QTextLength::PercentageLength, 100.0 / size.columns));
    format.setColumnWidthConstraints(widths);
    return cursor.insertTable(size.rows, size.columns, format);
}

Qt::Alignment NormalizedAlignment(Qt::Alignment alignment)
{
    // Vertical flags are masked off first. No horizontal flag at all falls through to left, so the
    // result is one of exactly four values and can be compared with ==.
    const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignJustify)
        return Qt::AlignJustify;
    if (h & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    if (h & Qt::AlignRight)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

void SetAlignment(QTextCursor &cursor, Qt::Alignment alignment)
{
    // The modifier carries the alignment alone, so merging it leaves margins, indent and list
    // membership as they are.
    QTextBlockFormat modifier;
    modifier.setAlignment(NormalizedAlignment(alignment));
    cursor.mergeBlockFormat(modifier);
}

QTextListFormat::Style ListStyleAt(const QTextCursor &cursor)
{
    // currentList() looks at the block of the cursor's position, not of its anchor. In a selection
    // over mixed paragraphs, the end that moves decides what ToggleList() does.
    const QTextList *list = cursor.currentList();
    return list ? list->format().style() : QTextListFormat::ListStyleUndefined;
}

void ToggleList(QTextCursor &cursor, QTextListFormat::Style style)
{
    cursor.beginEditBlock();
    if (ListStyleAt(cursor) == style) {
        ForEachTouchedBlock(cursor, [](const QTextBlock &block) {
            if (QTextList *list = block.textList()) {
                list->remove(block);
                // remove() moves the list's indent into the block's own format, so the paragraph
                // would stay indented without the reset to 0. The format is read after remove(),
                // because an earlier copy would still name the list.
                QTextCursor c(block);
                QTextBlockFormat f = block.blockFormat();
                f.setIndent(0);
                c.setBlockFormat(f);
            }
        });
    } else {
        QTextListFormat format;
        format.setStyle(style);
        format.setIndent(1);
        // Switching between bullets and numbers keeps the level: an item at level 3 goes into the
        // new list at level 3.
        if (const QTextList *current = cursor.currentList())
            format.setIndent(current->format().indent());
        cursor.createList(format);
    }
    cursor.endEditBlock();
}

void ChangeIndent(QTextCursor &cursor, int steps)
{
    cursor.beginEditBlock();
    ForEachTouchedBlock(cursor, [steps](const QTextBlock &block) {
        QTextCursor c(block);
        if (QTextList *list = block.textList()) {
            QTextListFormat format = list->format();
            // Level 1 with steps -1 gives 0, which takes the paragraph out of its list.
            const int level = format.indent() + steps;
            if (level < 1) {
                list->remove(block);
                QTextBlockFormat f = block.blockFormat();
                f.setIndent(0);
                c.setBlockFormat(f);
                return;
            }
            // At level 9 an increase changes nothing, and returning here avoids moving the item
            // into a new list for no effect.
            format.setIndent(std::min(level, 9));
            if (format.indent() == list->format().indent())
                return;
            // Join the previous block's list when it has this style and level already.
            const QTextBlock previous = block.previous();
            // Blocks are handled from the top, so this keeps a selection together: the first
            // indented item starts a new list and the following ones find it just above and join
            // it. Otherwise each item would get a list of its own and numbering would restart at
            // 1.
            QTextList *neighbour = previous.isValid() ? previous.textList() : nullptr;
            if (neighbour && neighbour->format().style() == format.style()
                && neighbour->format().indent() == format.indent()) {
                list->remove(block);
                neighbour->add(block);
            } else {
                c.createList(format);
            }
            return;
        }
        QTextBlockFormat f = block.blockFormat();
        // A margin of 10 decreased by one step would be -14 and becomes 0.
        f.setLeftMargin(std::max(0.0, f.leftMargin() + steps * IndentStep));
        c.setBlockFormat(f);
    });
    cursor.endEditBlock();
}

QString PictureFileFilter()
{
    return QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)");
}

bool InsertImage(QTextCursor &cursor, const QImage &image)
{
    if (image.isNull())
        return false;
    QTextDocument *doc = cursor.document();
    // The resource is added before the text names it, so the picture can be found as soon as it is
    // laid out.
    const QUrl name = NewImageName(*doc);
    doc->addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(image.width());
    format.setHeight(image.height());
    cursor.insertImage(format);
    return true;
}

bool IsPictureFile(const QString &path)
{
    // The decoder that recognizes the file decides, not the filter of the dialog. format() is
    // empty for a file that no decoder can read, and an empty name is not in the list.
    static const QList<QByteArray> accepted = {"png", "jpeg", "jpg", "bmp", "gif"};
    return accepted.contains(QImageReader(path).format().toLower());
}

bool InsertImageFile(QTextCursor &cursor, const QString &path)
{
    if (!IsPictureFile(path))
        return false;
    QImageReader reader(path);
    // Applies the orientation stored in the file, as cameras write it. A file that is recognized
    // but fails to decode gives a null image, which InsertImage() refuses.
    reader.setAutoTransform(true);
    return InsertImage(cursor, reader.read());
}

int EmbedLinkedImages(QTextDocument &document, int from, int to)
{
    const QList<std::pair<int, QTextImageFormat>> images = ImagesOf(document, from, to);
    int embedded = 0;
    QTextCursor c(&document);
    c.beginEditBlock();
    for (qsizetype i = images.size() - 1; i >= 0; --i) { // from the end: earlier positions stay valid
        const auto &[position, format] = images[i];
        // The name alone is not enough: text pasted from another document can carry this scheme
        // without its resource. Such a picture goes on to the code below and is removed if it has
        // no image.
        if (QUrl(format.name()).scheme() == QLatin1String("quorinth-image")
            && !ImageResource(document, format.name()).isNull())
            continue; // embedded already
        const QImage image = ImageResource(document, format.name());
        c.setPosition(position);
        c.setPosition(position + 1, QTextCursor::KeepAnchor);
        if (image.isNull()) {
            c.removeSelectedText();
            continue;
        }
        const QUrl name = NewImageName(document);
        document.addResource(QTextDocument::ImageResource, name, image);
        // Copying the format keeps the displayed width and height; only the name changes.
        QTextImageFormat f = format;
        f.setName(name.toString());
        c.setCharFormat(f);
        ++embedded;
    }
    c.endEditBlock();
    return embedded;
}

QString SelectionToRtf(const QTextCursor &selection)
{
    const QTextDocument &source = *selection.document();
    QTextDocument part;
    // Text without a font of its own takes the document's default, so the temporary document needs
    // the source's.
    part.setDefaultFont(source.defaultFont());
    QTextCursor(&part).insertFragment(selection.selection());
    // Registers the pictures under the names the copied text uses, making the part complete before
    // it is written.
    for (const auto &[position, format] : ImagesOf(part, 0, part.characterCount())) {
        Q_UNUSED(position);
        part.addResource(QTextDocument::ImageResource, QUrl(format.name()), ImageResource(source, format.name()));
    }
    return RichText::SaveRichTextToField(part);
}

bool InsertRtf(QTextCursor &cursor, const QString &rtf)
{
    // Loading into a separate document leaves the target untouched on failure. A text that loads
    // but has no content counts as a failure too.
    QTextDocument part;
    if (!RichText::LoadRichTextFromField(part, rtf) || part.isEmpty())
        return false;
    // The part's pictures move into the target document under names of its own.
    QTextDocument &target = *cursor.document();
    QTextCursor rename(&part);
    for (const auto &[position, format] : ImagesOf(part, 0, part.characterCount())) {
        // A name in the part may already stand for another picture in the target. Adding the
        // resource at once makes the next round choose a different number.
        const QUrl name = NewImageName(target);
        target.addResource(QTextDocument::ImageResource, name, ImageResource(part, format.name()));
        QTextImageFormat f = format;
        f.setName(name.toString());
        rename.setPosition(position);
        rename.setPosition(position + 1, QTextCursor::KeepAnchor);
        rename.setCharFormat(f);
    }
    cursor.insertFragment(QTextDocumentFragment(&part));
    return true;
}

QTextDocument::FindFlags ToFindFlags(const FindOptions &options)
{
    QTextDocument::FindFlags flags;
    if (options.caseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWords)
        flags |= QTextDocument::FindWholeWords;
    if (options.backward)
        flags |= QTextDocument::FindBackward;
    return flags;
}

bool FindNext(QTextCursor &cursor, const QString &text, const FindOptions &options)
{
    if (text.isEmpty())
        return false;
    QTextDocument *doc = cursor.document();
    const QTextDocument::FindFlags flags = ToFindFlags(options);
    // The search starts behind the selection, or before it when going backward. If that fails, it
    // runs once more from the opposite end, so a sole match that is already selected is found
    // again and reported as true.
    QTextCursor found = doc->find(text, cursor, flags);
    if (found.isNull()) {
        QTextCursor from(doc);
        from.movePosition(options.backward ? QTextCursor::End : QTextCursor::Start);
        found = doc->find(text, from, flags);
    }
    if (found.isNull())
        return false;
    cursor = found;
    return true;
}

bool SelectionMatches(const QTextCursor &cursor, const QString &text, const FindOptions &options)
{
    if (!cursor.hasSelection() || text.isEmpty())
        return false;
    // The document's own search judges the match, so case and whole-word rules are the same as in
    // FindNext(). It must run forward from the selection's start, because a backward search would
    // look at the text before it.
    FindOptions forward = options;
    forward.backward = false;
    QTextCursor from(cursor.document());
    from.setPosition(cursor.selectionStart());
    const QTextCursor found = cursor.document()->find(text, from, ToFindFlags(forward));
    return !found.isNull() && found.selectionStart() == cursor.selectionStart()
        && found.selectionEnd() == cursor.selectionEnd();
}

int ReplaceAll(QTextDocument &document, const QString &text, const QString &replacement,
               const FindOptions &options)
{
    if (text.isEmpty())
        return 0;
    FindOptions forward = options;
    forward.backward = false;
    const QTextDocument::FindFlags flags = ToFindFlags(forward);
    QTextCursor edit(&document);
    // Edit blocks belong to the document, so the insertions made through the other cursor count
    // into this one.
    edit.beginEditBlock();
    int count = 0;
    QTextCursor found = document.find(text, 0, flags);
    while (!found.isNull()) {
        found.insertText(replacement); // keeps the match's character format
        ++count;
        // After insertText() the cursor stands behind the replacement, which is not searched
        // again. Replacing "a" with "aa" in "aba" therefore ends with "aabaa" and a count of 2.
        found = document.find(text, found, flags);
    }
    edit.endEditBlock();
    return count;
}

} // namespace RichTextCommands
