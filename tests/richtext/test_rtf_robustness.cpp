// Hostile or broken RTF never crashes, never hangs, and gives what can be read. Fuzz-style
// mutations of built-in samples run here too (the libFuzzer target lives in fuzz/).
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "richtext/RtfModel.h"
#include "richtext/RtfReader.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextDocument>

using namespace RichText;

namespace {

// Both paths, with a time bound; returns the plain text.
QString readBoth(const QString &rtf, qint64 *ms = nullptr)
{
    // Started before both readers, so the time reported is the sum of the two paths.
    QElapsedTimer t;
    t.start();
    QTextDocument doc;
    // The result is not looked at: a refused input must also give the same text on both paths.
    Rtf::ReadRtf(rtf, doc);
    const QString a = DocumentPlainText(doc);
    QString b;
    Rtf::RtfPlainText(rtf, b);
    if (ms)
        *ms = t.elapsed();
    // Cut to 200 characters because some samples are far longer than 100000.
    if (a != b)
        qWarning("fast path differs for %s", qPrintable(rtf.left(200)));
    // A helper that returns a string cannot use QVERIFY, so a marker text tells the caller to
    // fail.
    return a == b ? a : QStringLiteral("<<MISMATCH>>");
}

QString repeat(const QString &s, int n)
{
    QString out;
    out.reserve(s.size() * n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

// Hand-built samples with known weak spots and random edits of one rich sample both go through
// readBoth(), which compares the fast path with the built document.
class TestRtfRobustness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostile_data()
    {
        QTest::addColumn<QString>("rtf");
        QTest::addColumn<QString>("text");   // expected plain text, or "*" for any
        // The end of input closes the groups still open, so both letters are kept.
        QTest::newRow("unbalanced open") << QStringLiteral("{\\rtf1 a{{{{b") << QStringLiteral("ab");
        // The first closing brace ends the document's group; what follows it is not text of the
        // document.
        QTest::newRow("unbalanced close") << QStringLiteral("{\\rtf1 a}}}}b") << QStringLiteral("a");
        // The numbers exceed 32 bits, the first even 64, so the digits cannot simply be added up
        // in an int.
        QTest::newRow("huge number") << QStringLiteral("{\\rtf1\\fs99999999999999999999 a\\u99999999999999 b\\li-99999999999 c\\par}") << QStringLiteral("*");
        QTest::newRow("huge uc") << QStringLiteral("{\\rtf1{\\uc2147483647\\u65 skipped all}shown}") << QStringLiteral("Ashown");
        // With 100000 levels, a reader that called itself for each group could run out of stack.
        QTest::newRow("deep nesting") << QStringLiteral("{\\rtf1 ") + repeat(QStringLiteral("{"), 100000) + QStringLiteral("deep") + repeat(QStringLiteral("}"), 100000) + QStringLiteral("}") << QStringLiteral("deep");
        QTest::newRow("deep nesting unclosed") << QStringLiteral("{\\rtf1 ") + repeat(QStringLiteral("{\\b "), 50000) + QStringLiteral("x") << QStringLiteral("x");
        QTest::newRow("truncated hex") << QStringLiteral("{\\rtf1 a\\'4") << QStringLiteral("a");
        QTest::newRow("truncated hex 2") << QStringLiteral("{\\rtf1 a\\'") << QStringLiteral("a");
        // "z" is not a hex digit, so the escape yields nothing and reading goes on with "zzb".
        QTest::newRow("bad hex") << QStringLiteral("{\\rtf1 a\\'zzb}") << QStringLiteral("azzb");
        QTest::newRow("truncated control") << QStringLiteral("{\\rtf1 a\\") << QStringLiteral("a");
        // The unknown word is dropped together with the space that ends it, hence "ab" and not "a
        // b".
        QTest::newRow("long word") << QStringLiteral("{\\rtf1 a\\") + repeat(QStringLiteral("x"), 100000) + QStringLiteral(" b}") << QStringLiteral("ab");
        // The count exceeds what is left, so all the rest is taken as binary data and "b" is lost.
        QTest::newRow("huge bin") << QStringLiteral("{\\rtf1 a{\\bin999999999999 xyz}b}") << QStringLiteral("a");
        // A negative count skips nothing; the group closes as usual and "b" is kept.
        QTest::newRow("negative bin") << QStringLiteral("{\\rtf1 a{\\*\\x\\bin-5 }b}") << QStringLiteral("ab");
        // The length is given because the data starts with a zero byte, where a C string would
        // end.
        QTest::newRow("binary junk") << QStringLiteral("{\\rtf1 ") + QString::fromLatin1(QByteArray("\x00\x01\x02\xff\xfe\x7f\x80", 7)) + QStringLiteral("}") << QStringLiteral("*");
        QTest::newRow("many cells") << QStringLiteral("{\\rtf1\\trowd") + repeat(QStringLiteral("\\cellx10"), 5000) + repeat(QStringLiteral("x\\cell"), 5000) + QStringLiteral("\\row}") << QStringLiteral("*");
        QTest::newRow("many rows, wide") << QStringLiteral("{\\rtf1") + repeat(QStringLiteral("\\trowd\\cellx1\\cellx2\\cellx3\\cellx4\\cellx5\\cellx6\\cellx7\\cellx8 \\intbl\\cell\\row"), 20000) + QStringLiteral("}") << QStringLiteral("*");
        QTest::newRow("deep tables") << QStringLiteral("{\\rtf1\\itap99999 x\\nestcell\\nestrow\\itap1 y\\cell\\row}") << QStringLiteral("*");
        QTest::newRow("itap jumps") << QStringLiteral("{\\rtf1\\intbl\\itap2 a\\nestcell\\nestrow\\itap5 b\\nestcell\\nestrow\\itap1 c\\cell\\row\\pard d}") << QStringLiteral("*");
        QTest::newRow("cell outside table") << QStringLiteral("{\\rtf1 a\\cell b\\row c\\nestcell\\nestrow d}") << QStringLiteral("*");
        QTest::newRow("pict junk") << QStringLiteral("{\\rtf1{\\pict\\pngblip\\picwgoal-5\\pichgoal999999999 zz01}x}") << QStringLiteral("x");
        QTest::newRow("broken png") << QStringLiteral("{\\rtf1{\\pict\\pngblip 89504e470d0a1a0a0000000d49484452}x}") << QStringLiteral("x");
        // The open quote must not run past its group and swallow "after".
        QTest::newRow("field without result") << QStringLiteral("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"}}after}") << QStringLiteral("after");
        QTest::newRow("fldrslt outside field") << QStringLiteral("{\\rtf1{\\fldrslt shown}}") << QStringLiteral("shown");
        QTest::newRow("unknown charset") << QStringLiteral("{\\rtf1{\\fonttbl{\\f0\\fcharset199 X;}{\\f1\\cpg99999 Y;}}\\f0\\'e9\\f1\\'e9}") << QStringLiteral("*");
        QTest::newRow("lead byte at end") << QStringLiteral("{\\rtf1\\ansicpg932 \\'82") << QStringLiteral("*");
        // \ls99 refers to a list that is not defined, and the text stays. The last \par ends its
        // paragraph without adding an empty line.
        QTest::newRow("lists without tables") << QStringLiteral("{\\rtf1\\ls99\\ilvl200 a\\par{\\*\\pn\\pnlvl-5\\pnucrm}b\\par}") << QStringLiteral("a\r\nb");
        // Without a group of its own, \pict turns the rest of the enclosing group into picture
        // data.
        QTest::newRow("pict outside a group") << QStringLiteral("{\\rtf1 a\\pict b\\par c}") << QStringLiteral("a");
        QTest::newRow("pict in a table, outside a group") << QStringLiteral("{\\rtf1\\pard\\intbl\\itap3 Deep\\pict C\\nestcell D\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\cellx4000\\nestrow}\\pard\\intbl x\\cell\\row}") << QStringLiteral("*");
        // The outermost edges lie 4294967294 apart, more than a 32-bit int can hold.
        QTest::newRow("cellx at the limit") << QStringLiteral("{\\rtf1\\trowd\\cellx2147483647 a\\intbl\\cell b\\cell\\row\\trowd\\trleft-2147483647\\cellx-2147483647 c\\intbl\\cell\\row}") << QStringLiteral("*");
        // Adding 65536 gives 0xD83D twice and then 0xE000: two high surrogates with no low one, as
        // those end at 0xDFFF.
        QTest::newRow("surrogates") << QStringLiteral("{\\rtf1\\u-10179?\\u-10179?\\u-8192?}") << QStringLiteral("*");
    }

    void hostile()
    {
        QFETCH(QString, rtf);
        QFETCH(QString, text);
        qint64 ms = 0;
        const QString got = readBoth(rtf, &ms);
        // Checked before the expected text, so rows with "*" also need both paths to agree.
        QVERIFY(got != QLatin1String("<<MISMATCH>>"));
        QVERIFY2(ms < 20000, "too slow");
        if (text != QLatin1String("*"))
            QCOMPARE(got, text);
        // the writer copes with whatever was read
        QTextDocument doc;
        Rtf::ReadRtf(rtf, doc);
        const QString again = SaveRichTextToField(doc);
        // Compared with the document as read, not with the expected column, so this holds for "*"
        // rows too.
        QCOMPARE(RichFieldPlainText(again), DocumentPlainText(doc));
    }

    // Random mutations of a feature-rich sample: no crash, fast path equals the document.
    void mutations()
    {
        const QString sample = QStringLiteral(
            "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\fcharset128 MS Mincho;}{\\f2\\fcharset2 Symbol;}}"
            "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}\\listid7}}"
            "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
            "\\pard\\qc\\b\\cf1 Title \\'c0\\'c1 {\\f1\\'82\\'a0}{\\f2 abc}\\b0\\par"
            "{\\listtext\\'95\\tab}\\pard\\ls1 item\\par"
            "\\trowd\\clvmgf\\cellx1000\\clmgf\\cellx2000\\clmrg\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
            "\\trowd\\clvmrg\\cellx1000\\cellx3000\\pard\\intbl\\cell {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}\\cell\\row"
            "\\pard{\\pict\\pngblip\\picwgoal100\\pichgoal100 89504e47}\\u1046?\\uc2\\u1047\\'3f\\'3f\\line tail{\\*\\ignored {x}}\\page end\\par}");
        // The fixed seed repeats the same edits in every run, so the number of a failing mutation
        // leads back to its input.
        QRandomGenerator rng(20240601);
        const QString tokens[] = {QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("\\"), QStringLiteral("\\par "),
                                  QStringLiteral("\\cell "), QStringLiteral("\\row "), QStringLiteral("\\intbl "), QStringLiteral("\\itap3 "),
                                  QStringLiteral("\\'"), QStringLiteral("\\u-"), QStringLiteral("\\bin4 "), QStringLiteral("\\*"),
                                  QStringLiteral("\\trowd "), QStringLiteral("\\cellx-9 "), QStringLiteral("\\nestcell "), QStringLiteral("\\nestrow ")};
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 3000; ++i) {
            QString s = sample;
            // bounded(6) gives 0 to 5, so there are one to six edits, each made on the result of
            // the one before.
            const int edits = 1 + int(rng.bounded(6));
            for (int e = 0; e < edits; ++e) {
                // The position may equal the length, which lets a token be added at the end. It is
                // also why the replacing case checks the position first.
                const int pos = int(rng.bounded(quint32(s.size() + 1)));
                switch (rng.bounded(4)) {
                case 0: s.remove(pos, int(rng.bounded(20))); break;
                // The bound is the number of tokens and has to change with the array.
                case 1: s.insert(pos, tokens[rng.bounded(16)]); break;
                case 2: if (pos < s.size()) s[pos] = QChar(char16_t(rng.bounded(256))); break;
                // Cuts the input off. It may become empty; the next position is then 0 and the
                // other edits still work.
                default: s = s.left(pos); break;
                }
            }
            // The right text of a mutation is not known, so only the agreement of the two paths is
            // checked.
            const QString got = readBoth(s);
            if (got == QLatin1String("<<MISMATCH>>"))
                QFAIL(qPrintable(QStringLiteral("fast path differs for mutation %1: %2").arg(i).arg(s)));
        }
        // Covers all 3000 mutations, about 20 ms for each on average.
        QVERIFY(t.elapsed() < 60000);
    }
};

QUORINTH_TEST_MAIN(TestRtfRobustness)
#include "test_rtf_robustness.moc"
