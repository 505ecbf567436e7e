// The shared RTF corpus: every file loads without error or crash and gives the expected text
// (tests/richtext/corpus-expected, prepared by hand from the reader's output and checked against
// LibreOffice's texts; see README.md there). The fast plain-text path gives exactly the text of
// the built document, and writing a read document and reading it back keeps its text.
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "richtext/RtfModel.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

using namespace RichText;

namespace {

QString corpusDir()
{
    const QString env = qEnvironmentVariable("QUORINTH_RTF_CORPUS");
    return env.isEmpty() ? QStringLiteral(QUORINTH_RTF_CORPUS) : env;
}

QString expectedDir() { return QStringLiteral(QUORINTH_RTF_EXPECTED); }

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Expected files hold LF line ends; the reader gives CR LF.
QString toLf(QString s) { return s.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

} // namespace

class TestRtfCorpus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The corpus is not part of the project and cannot be installed: a clone alone skips this
    // suite, also in CI. A corpus named in QUORINTH_RTF_CORPUS must be there.
    void initTestCase()
    {
        if (QDir(corpusDir()).exists())
            return;
        if (!qEnvironmentVariableIsEmpty("QUORINTH_RTF_CORPUS"))
            QFAIL(qPrintable(QStringLiteral("QUORINTH_RTF_CORPUS names %1, which does not exist").arg(corpusDir())));
        QSKIP(qPrintable(QStringLiteral("RTF corpus not found at %1 (optional; set QUORINTH_RTF_CORPUS to use one elsewhere)")
                             .arg(corpusDir())));
    }

    void files_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = QDir(corpusDir()).entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
        QVERIFY(names.size() >= 60);
        for (const QString &n : names)
            QTest::newRow(qPrintable(n)) << n;
    }

    void files()
    {
        QFETCH(QString, name);
        const QByteArray bytes = readFile(corpusDir() + QLatin1Char('/') + name);
        const QString rtf = QString::fromLatin1(bytes);
        const QString base = name.chopped(4);

        // Malformed files the reader cannot take as RTF at all (corpus README).
        const bool notRtf = base.endsWith(QLatin1String("fail_4")) || base.endsWith(QLatin1String("fail_5"))
            || base.endsWith(QLatin1String("fail_6"));
        QTextDocument doc;
        QElapsedTimer timer;
        timer.start();
        const bool ok = Rtf::ReadRtf(rtf, doc);
        QVERIFY2(timer.elapsed() < 5000, "reading took too long");
        QCOMPARE(ok, !notRtf);
        const QString text = DocumentPlainText(doc);

        // The fast path agrees with the document, character for character.
        QString fast;
        QCOMPARE(Rtf::RtfPlainText(rtf, fast), ok);
        QCOMPARE(fast, text);

        const QString expectedPath = expectedDir() + QLatin1Char('/') + base + QLatin1String(".txt");
        if (qEnvironmentVariableIsSet("QUORINTH_RTF_REGENERATE")) {
            QFile out(expectedPath);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(toLf(text).toUtf8());
        }
        const QByteArray expected = readFile(expectedPath);
        QVERIFY2(!expected.isNull() || notRtf, qPrintable(QStringLiteral("missing %1").arg(expectedPath)));
        // (through UTF-8, as the expected file holds it: a lone surrogate becomes U+FFFD)
        QCOMPARE(QString::fromUtf8(toLf(text).toUtf8()), QString::fromUtf8(expected));

        if (!ok)
            return;
        // Written back and read again: the same text.
        const QString written = SaveRichTextToField(doc);
        QVERIFY(written.startsWith(QLatin1String("{\\rtf1")));
        for (QChar c : written)
            QVERIFY2(c.unicode() < 0x80, "the writer writes 7-bit RTF");
        QTextDocument again;
        QVERIFY(LoadRtfOnly(again, written));
        QCOMPARE(DocumentPlainText(again), text);
        QCOMPARE(RichFieldPlainText(written), text);
    }

    // The field helpers on the malformed files: graceful, as format detection decides.
    void malformedThroughFields()
    {
        const auto load = [](const QString &name) {
            return readFile(corpusDir() + QLatin1Char('/') + name);
        };
        // not starting with "{\rtf": shown as the plain text it is
        QCOMPARE(RichFieldPlainText(load(QStringLiteral("rtfpipe-RtfParserTest_fail_5.rtf"))).trimmed(), QStringLiteral("foobar"));
        QCOMPARE(RichFieldPlainText(load(QStringLiteral("rtfpipe-RtfParserTest_fail_6.rtf"))).trimmed(), QStringLiteral("\\foobar"));
        QVERIFY(RichFieldPlainText(load(QStringLiteral("rtfpipe-RtfParserTest_fail_0.rtf"))).startsWith(QLatin1String("/{\\rtf1")));
        // empty file: an empty document
        QVERIFY(IsRichFieldEmpty(load(QStringLiteral("rtfpipe-RtfParserTest_fail_4.rtf"))));
        QTextDocument doc;
        QVERIFY(!LoadRtfOnly(doc, QString::fromLatin1(load(QStringLiteral("rtfpipe-RtfParserTest_fail_5.rtf")))));
        QVERIFY(doc.isEmpty());
        // truncated, trailing junk and one brace too many: the text is all there
        for (const char *n : {"rtfpipe-RtfParserTest_fail_1.rtf", "rtfpipe-RtfParserTest_fail_2.rtf", "rtfpipe-RtfParserTest_fail_3.rtf"})
            QCOMPARE(RichFieldPlainText(load(QString::fromLatin1(n))).trimmed(), QStringLiteral("Hello world in {RTF}\u2026"));
    }

    // Pictures of the corpus: PNG and JPEG become images, the WMF a placeholder; nothing crashes.
    void pictures()
    {
        const QByteArray bytes = readFile(corpusDir() + QLatin1String("/phprtflite-image_from_strings.rtf"));
        Rtf::Model model;
        QVERIFY(Rtf::Parse(QString::fromLatin1(bytes), model, true));
        int png = 0, jpeg = 0, other = 0;
        for (const auto &img : model.images)
            (img.kind == Rtf::Image::Png ? png : img.kind == Rtf::Image::Jpeg ? jpeg : other)++;
        QVERIFY(png >= 1);
        QVERIFY(jpeg >= 1);
        QVERIFY(other >= 1);
        QTextDocument doc;
        Rtf::BuildDocument(model, doc);
        int images = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) {
                    ++images;
                    const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                    const QVariant res = doc.resource(QTextDocument::ImageResource, QUrl(f.name()));
                    QVERIFY(!res.value<QImage>().isNull());
                }
        QCOMPARE(images, int(model.images.size()));
    }

    // Hyperlink fields keep their target.
    void hyperlinks()
    {
        const QByteArray bytes = readFile(corpusDir() + QLatin1String("/rtf2xml-Hyperlink.rtf"));
        QTextDocument doc;
        QVERIFY(Rtf::ReadRtf(QString::fromLatin1(bytes), doc));
        QStringList hrefs;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor() && !hrefs.contains(it.fragment().charFormat().anchorHref()))
                    hrefs << it.fragment().charFormat().anchorHref();
        QVERIFY2(hrefs.size() >= 3, qPrintable(hrefs.join(QLatin1Char(' '))));
        bool web = false, mail = false, bookmark = false;
        for (const QString &h : hrefs) {
            web = web || h.startsWith(QLatin1String("http"));
            mail = mail || h.startsWith(QLatin1String("mailto:"));
            bookmark = bookmark || h.contains(QLatin1String("#bookmark_1"));
        }
        QVERIFY(web);
        QVERIFY(mail);
        QVERIFY(bookmark);
    }
};

QUORINTH_TEST_MAIN(TestRtfCorpus)
#include "test_rtf_corpus.moc"
