#pragma once
// Windows/Mac code pages for RTF's \'hh bytes, decoded with ICU.

#include <QString>

namespace RichText::Rtf {

// Code page of an RTF \fcharset value; 0 when the charset says "use the document's".
int CodepageOfCharset(int charset);

// Whether a byte starts a two-byte character in a double-byte code page (932, 936, 949, 950, 1361).
bool IsLeadByte(int codepage, unsigned char byte);

// Appends the text of bytes in the given code page to out (unknown code pages as windows-1252).
void DecodeBytes(int codepage, const char *bytes, int length, QString &out);

// Unicode of a byte (or of U+F0xx) in the Symbol font.
char16_t SymbolToUnicode(char16_t c);

} // namespace RichText::Rtf
