#pragma once
// RTF writer: a QTextDocument as standard RTF 1.x (what word processors open with the same text
// and formatting). Text outside ASCII is written as \uN with an ASCII fallback; pictures as PNG.

#include <QString>

class QTextDocument;

namespace RichText::Rtf {

QString WriteRtf(const QTextDocument &document);

// ASCII fallback character for a \uN escape (the letter without its accent, otherwise '?').
char FallbackChar(char16_t c);

} // namespace RichText::Rtf
