#pragma once
// Rich documents stored in text columns: RTF in, RTF out, plain text and emptiness for grids.

#include <QString>
#include <QVariant>

class QTextDocument;

namespace RichText {

// Writes the whole document as RTF (the stored form of every rich column).
QString SaveRichTextToField(const QTextDocument &document);

// Loads a column value into the document, replacing its content: RTF when the text is longer
// than 5 characters and starts with "{\rtf", otherwise plain text. NULL or empty gives an
// empty document. Returns false only when RTF could not be read at all.
bool LoadRichTextFromField(QTextDocument &document, const QVariant &value);

// The station's loader: accepts RTF only (anything else leaves the document empty).
bool LoadRtfOnly(QTextDocument &document, const QVariant &value);

// Plain text of a document: paragraphs and lines joined by "\r\n".
QString DocumentPlainText(const QTextDocument &document);

// Plain text of a stored column, as grids show it.
QString RichFieldPlainText(const QVariant &value);

// Whether a stored introduction/explanation has no content.
bool IsRichFieldEmpty(const QVariant &value);

// RTF for a plain text (one paragraph per line), for tools and fixtures.
QString PlainTextToRtf(const QString &text);

} // namespace RichText
