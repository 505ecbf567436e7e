#pragma once
// The word count of an essay answer: what the scorer's "Count Words" counts and how the
// result reads. Works on the answer's plain text.

#include <QString>

namespace EssayWords {

// Words of a text; each line (CR, LF or CR LF end one) is counted on its own and the counts
// are added. In a line only spaces separate tokens (a tab belongs to its token). Every token
// is a word except a whole number (ASCII digits with an optional sign, or "$" and hexadecimal
// digits) and a lone character from !@#$%^&*()~[]{}":?<>,.|\/*= .
int CountWords(const QString &text);

// Whether one token (no spaces in it) counts as a word.
bool IsWord(const QString &token);

// "There are no words.", "There is one word." or "There are N words.".
QString WordCountText(int count);

} // namespace EssayWords
