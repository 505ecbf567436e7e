#pragma once
// Rich documents stored in text columns: RTF in, RTF out, plain text and emptiness for
// grids. The RTF reader and writer live in RtfReader.h and RtfWriter.h.

#include <QString>
#include <QVariant>

class QTextDocument;

namespace RichText {

// Writes the whole document as RTF (the stored form of every rich column).
QString SaveRichTextToField(const QTextDocument &document);

// Loads a column value into the document, replacing its content: RTF when the text is longer
// than 5 characters and starts with "{\rtf", otherwise plain text (a QByteArray value is
// decoded as 16-bit or 8-bit text automatically). NULL or empty gives an empty document.
// Returns false only when RTF could not be read at all.
bool LoadRichTextFromField(QTextDocument &document, const QVariant &value);

// The station's loader: accepts RTF only (anything else leaves the document empty, false).
bool LoadRtfOnly(QTextDocument &document, const QVariant &value);

// Plain text of a document: paragraphs and lines joined by "\r\n"; pictures give no text.
QString DocumentPlainText(const QTextDocument &document);

// Plain text of a stored column, as grids show it: the same text as loading the column with
// LoadRichTextFromField and taking DocumentPlainText, without building a document for RTF.
QString RichFieldPlainText(const QVariant &value);

// Whether a stored introduction/explanation has no content (the empty-document rule).
bool IsRichFieldEmpty(const QVariant &value);
// The same rule on a loaded document.
bool IsDocumentEmpty(const QTextDocument &document);

// RTF for a plain text (one paragraph per line): what the writer writes for a document holding it.
QString PlainTextToRtf(const QString &text);

} // namespace RichText
