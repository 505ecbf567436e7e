/*
 * Decides which tokens of an answer are words, adds them up and words the result. CountWords cuts
 * the text at line ends, countLineWords cuts each line at spaces, and IsWord judges each token,
 * calling isWholeNumber to leave numbers out. The functions share no changing state.
 */
#include "EssayWords.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace EssayWords {

namespace {
const QString LoneMarks = QStringLiteral("!@#$%^&*()~[]{}\":?<>,.|\\/*=");

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool allOf(QStringView text, bool (*test)(QChar))
{
    // An empty view fails, so a bare sign or "$" is no whole number: "$" is then refused as a lone
    // mark, while "+" and "-" are not in LoneMarks and count as words.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!test(c))
            return false;
    return true;
}

bool isWholeNumber(QStringView token)
{
    if (token.startsWith(QLatin1Char('$')))
        return allOf(token.mid(1), isHexDigit);
    if (token.startsWith(QLatin1Char('+')) || token.startsWith(QLatin1Char('-')))
        token = token.mid(1);
    // "-12" is a number, but "3.5" is a word because of its point.
    return allOf(token, isAsciiDigit);
}

int countLineWords(QStringView line)
{
    int count = 0;
    for (QStringView token : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (IsWord(token.toString()))
            ++count;
    return count;
}
} // namespace

bool IsWord(const QString &token)
{
    if (token.isEmpty() || isWholeNumber(token))
        return false;
    return !(token.size() == 1 && LoneMarks.contains(token.at(0)));
}

int CountWords(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    int count = 0;
    // Empty lines stay in the list and add 0.
    for (const QString &line : text.split(lineEnd))
        count += countLineWords(line);
    return count;
}

QString WordCountText(int count)
{
    if (count == 0)
        return QCoreApplication::translate("EssayWords", "There are no words.");
    if (count == 1)
        return QCoreApplication::translate("EssayWords", "There is one word.");
    return QCoreApplication::translate("EssayWords", "There are %1 words.").arg(count);
}

} // namespace EssayWords
