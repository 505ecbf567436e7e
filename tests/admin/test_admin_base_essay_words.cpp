// The word count of an essay answer: which tokens are words, lines counted separately and
// added, and the sentence the count window shows.

#include "EssayWords.h"
#include "fixtures/TestEnvironment.h"

// A token is a run of characters between spaces or line ends. It counts as a word unless it is a
// whole number, decimal or hex, or a single mark from a fixed set; the rows pin the borders of
// these rules.
class EssayWordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void counts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("only spaces") << "   " << 0;
        QTest::newRow("full stop at the end") << "The answer is 42 ." << 3;
        QTest::newRow("full stop first") << ". The answer is 42" << 3;
        QTest::newRow("full stop in the middle") << "The answer . is 42" << 3;
        // The attached full stop makes the last token neither a whole number nor a lone mark, so
        // it counts, unlike 42 in the rows above.
        QTest::newRow("full stop attached is part of the word") << "The answer is 42." << 4;
        QTest::newRow("lone comma") << "one , two" << 2;
        QTest::newRow("runs of spaces") << "  one   two  " << 2;
        QTest::newRow("hex number") << "$1F" << 0;
        QTest::newRow("lower-case hex number") << "$ff00" << 0;
        QTest::newRow("not hex") << "$1G" << 1;
        QTest::newRow("signed numbers") << "-12 +3 007" << 0;
        // A sign needs digits to be a number, and neither sign is in the set of ignored marks, so
        // both count.
        QTest::newRow("sign alone") << "- +" << 2;
        QTest::newRow("decimal fraction is a word") << "1.5" << 1;
        QTest::newRow("grouped number is a word") << "1,000" << 1;
        // A tab does not separate, so the first two words are one token and "three" is the second.
        QTest::newRow("tab inside a token") << "one\ttwo three" << 2;
        QTest::newRow("tab at a token's end") << "one\t two" << 2;
        QTest::newRow("non-ASCII words") << "Größe über naïve" << 3;
        // QChar::isDigit() accepts these digits, so a number test built on it would give 0 here.
        QTest::newRow("non-ASCII digits are not decimal digits") << "\u0664\u0662" << 1;
        QTest::newRow("lone equals and backslash") << "= \\ / |" << 0;
        QTest::newRow("double equals is a word") << "==" << 1;
        QTest::newRow("every lone mark") << "! @ # $ % ^ & * ( ) ~ [ ] { } \" : ? < > , . | \\ / * =" << 0;
        QTest::newRow("lone marks outside the set") << "- _ ; ' + `" << 6;
        // Line by line this is 2 + 1 + 0 + 1: the empty line adds nothing and 5 is a number.
        QTest::newRow("lines added (CR LF)") << "one two\r\nthree\r\n\r\nfour 5" << 4;
        QTest::newRow("lines added (LF and CR)") << "one\ntwo\rthree" << 3;
        QTest::newRow("a line end separates like a space") << "one\r\ntwo" << 2;
    }
    void counts()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        QCOMPARE(EssayWords::CountWords(text), words);
    }

    // Zero and one have sentences of their own; larger counts appear as plain digits, without a
    // thousands separator.
    void countSentences()
    {
        QCOMPARE(EssayWords::WordCountText(0), QStringLiteral("There are no words."));
        QCOMPARE(EssayWords::WordCountText(1), QStringLiteral("There is one word."));
        QCOMPARE(EssayWords::WordCountText(2), QStringLiteral("There are 2 words."));
        QCOMPARE(EssayWords::WordCountText(12345), QStringLiteral("There are 12345 words."));
    }
};

QUORINTH_TEST_MAIN(EssayWordsTest)
#include "test_admin_base_essay_words.moc"
