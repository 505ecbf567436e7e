#pragma once
// RTF reader: RTF 1.x text into a QTextDocument, or straight to plain text without a document.

#include <QString>
#include <QStringView>

class QTextDocument;

namespace RichText::Rtf {

struct Model;

// Whether text looks like RTF to the reader: "{\rtf" after at most a few bytes of junk.
bool LooksLikeRtf(QStringView text);

// Parses RTF into the model. rich = false keeps only what plain text needs (no formats, pictures).
// Returns false when the text is not RTF at all; broken RTF gives what could be read.
bool Parse(QStringView rtf, Model &model, bool rich = true);

// Replaces the document's content with the model.
void BuildDocument(const Model &model, QTextDocument &document);

// Plain text of the model, exactly as DocumentPlainText gives it for the built document.
QString ModelPlainText(const Model &model);

// Convenience: parse and build. Bytes (QByteArray content) are passed as Latin-1 QStrings.
bool ReadRtf(QStringView rtf, QTextDocument &document);

// Convenience: parse and take the plain text, without building a document.
bool RtfPlainText(QStringView rtf, QString &text);

} // namespace RichText::Rtf
