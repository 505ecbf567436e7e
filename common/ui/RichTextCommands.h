#pragma once
// What the rich-text editor's commands do to a document, as functions on QTextCursor and
// QTextDocument: no widgets, so each rule is testable without a window.

#include <QString>
#include <QTextDocument>
#include <QTextListFormat>

class QImage;
class QTextCursor;
class QTextTable;

namespace RichTextCommands {

// ---- Tables ---------------------------------------------------------------------------------
inline constexpr int MaxTableSide = 20;
struct TableSize {
    int rows = 1;
    int columns = 1;
    friend bool operator==(const TableSize &, const TableSize &) = default;
};
// Rows and columns each kept within 1..MaxTableSide.
TableSize ClampTableSize(int rows, int columns);
// Inserts an empty table of the clamped size at the cursor (columns of equal width, thin
// borders); the cursor ends in the first cell.
QTextTable *InsertTable(QTextCursor &cursor, int rows, int columns);

// ---- Paragraphs -----------------------------------------------------------------------------
// One of Qt::AlignLeft, AlignHCenter, AlignRight, AlignJustify for a block's alignment
// (leading/absolute variants count as left).
Qt::Alignment NormalizedAlignment(Qt::Alignment alignment);
// Aligns every block the cursor's selection touches.
void SetAlignment(QTextCursor &cursor, Qt::Alignment alignment);

// Bullets (ListDisc) or numbering (ListDecimal): blocks already in a list of that style leave
// it; otherwise the touched blocks become (or switch to) a list of that style.
void ToggleList(QTextCursor &cursor, QTextListFormat::Style style);
// The list style of the cursor's block, or ListStyleUndefined outside lists.
QTextListFormat::Style ListStyleAt(const QTextCursor &cursor);

// Left margin added or removed per indent step, in document pixels (what RTF's \li keeps).
inline constexpr double IndentStep = 24.0;
// Increase (steps > 0) or decrease the indent of every touched block. List items change their
// level (1..9; decreasing level 1 leaves the list); other blocks their left margin (never < 0).
void ChangeIndent(QTextCursor &cursor, int steps);

// ---- Pictures -------------------------------------------------------------------------------
// File dialog filter of the pictures that can be inserted.
QString PictureFileFilter();
// Adds the image to the document as a resource of its own (never a link to a file) and inserts
// it at the cursor. False for a null image.
bool InsertImage(QTextCursor &cursor, const QImage &image);
// Reads a picture file (PNG, JPEG, BMP, GIF) and inserts it as InsertImage does. False when the
// file cannot be read as a picture.
bool InsertImageFile(QTextCursor &cursor, const QString &path);
// Whether the file can be read as one of the pictures above.
bool IsPictureFile(const QString &path);
// Pictures in [from, to) that still refer to something outside the document (a file, a URL, as
// pasted HTML brings them) are read once and embedded; those that cannot be read are removed.
// Returns how many were embedded.
int EmbedLinkedImages(QTextDocument &document, int from, int to);

// ---- Clipboard ------------------------------------------------------------------------------
// The clipboard format that carries a selection between editors (and from word processors).
inline constexpr char RtfMimeType[] = "text/rtf";
// The selection as RTF, its pictures included (the clipboard's HTML only names them).
QString SelectionToRtf(const QTextCursor &selection);
// Inserts RTF at the cursor; its pictures become resources of the cursor's document. False when
// the text is not RTF.
bool InsertRtf(QTextCursor &cursor, const QString &rtf);

// ---- Find and replace -----------------------------------------------------------------------
struct FindOptions {
    bool caseSensitive = false;
    bool wholeWords = false;
    bool backward = false;
};
QTextDocument::FindFlags ToFindFlags(const FindOptions &options);
// Selects the next match after the cursor's selection (before it when backward), going round
// the document's end once. Returns false and leaves the cursor alone when there is none.
bool FindNext(QTextCursor &cursor, const QString &text, const FindOptions &options);
// Whether the cursor's selection is a match of the text under the options.
bool SelectionMatches(const QTextCursor &cursor, const QString &text, const FindOptions &options);
// Replaces every match (one undo step); returns how many were replaced.
int ReplaceAll(QTextDocument &document, const QString &text, const QString &replacement,
               const FindOptions &options);

} // namespace RichTextCommands
