// Interoperability: RTF our writer produced, converted to text by LibreOffice (soffice --headless
// --convert-to txt), gives the same text. Needs soffice (skipped without it, except in CI runs).
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

using namespace RichText;

namespace {

// Folds CR LF to LF, splits on LF, drops lines that are blank and trims the others, so "a\r\n\r\n
// b " gives {"a", "b"}. A comparison of two such lists ignores blank lines and outer spaces but
// still checks the wording and the order of the lines.
QStringList nonEmptyLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList out;
    for (const QString &l : text.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            out << l.trimmed();
    return out;
}

} // namespace

// One document is built with a cursor, written by our writer, converted by a separate soffice
// process in a temporary directory, and compared as text with what DocumentPlainText() gives for
// the same document.
class TestRtfLibreOffice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void convertsToSameText()
    {
        // Gives an empty string when the program is not on the PATH, which is what the next check
        // tests.
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        QUORINTH_REQUIRE_INPUT(!soffice.isEmpty(), "the soffice program",
                               "Debian package libreoffice-writer-nogui; scripts/install-deps.sh --test installs it");

        QTextDocument doc;
        QTextCursor cur(&doc);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextCharFormat red;
        red.setForeground(Qt::red);
        red.setFontItalic(true);
        red.setFontPointSize(16);
        // Has no properties set. It has to be passed explicitly to end a formatted run, because
        // insertText() without a format goes on with the cursor's current one.
        QTextCharFormat plain;
        cur.insertText(QStringLiteral("Question: "), bold);
        cur.insertText(QStringLiteral("which is right?"), red);
        // Braces and the backslash are RTF syntax, so they survive only if the writer escapes
        // them.
        cur.insertText(QStringLiteral(" {braces} \\ backslash"), plain);
        cur.insertBlock();
        QTextCharFormat sup;
        sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        cur.insertText(QStringLiteral("E = mc"), plain);
        cur.insertText(QStringLiteral("2"), sup);
        cur.insertText(QStringLiteral(" and H"), plain);
        QTextCharFormat sub;
        sub.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        cur.insertText(QStringLiteral("2"), sub);
        cur.insertText(QStringLiteral("O"), plain);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        cur.insertBlock(centred);
        cur.insertText(QStringLiteral("Русский текст, Ελληνικά, 中文, 日本語, עברית, Čeština, café – “quoted”"));
        // The default block format ends the centring; insertBlock() without an argument would copy
        // it.
        cur.insertBlock(QTextBlockFormat());
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(QStringLiteral("https://example.org/"));
        cur.insertText(QStringLiteral("see "), plain);
        cur.insertText(QStringLiteral("the site"), link);
        cur.insertText(QStringLiteral(" for more"), plain);
        cur.insertBlock();
        cur.insertText(QStringLiteral("Table:"));
        QTextTable *t = cur.insertTable(2, 2);
        t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("cell one"));
        t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("cell two"));
        t->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("cell three"));
        t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("cell four"));
        // The last position in the table still lies inside the last cell; the next block is the
        // paragraph after the table.
        QTextCursor after = t->lastCursorPosition();
        after.movePosition(QTextCursor::NextBlock);
        after.insertText(QStringLiteral("The end."));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString rtfPath = dir.filePath(QStringLiteral("ours.rtf"));
        {
            // The scope closes the file, which flushes it before soffice opens it.
            QFile f(rtfPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Loses nothing as long as the writer gives 7-bit RTF, with other characters as
            // escapes.
            f.write(SaveRichTextToField(doc).toLatin1());
        }
        QProcess p;
        p.setProgram(soffice);
        // A profile of its own keeps the run apart from the user's settings and from a soffice
        // already running.
        p.setArguments({QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                        QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.path(), rtfPath});
        // Error output joins standard output, so the failure message below can show both.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start();
        QVERIFY(p.waitForFinished(300000));
        QFile out(dir.filePath(QStringLiteral("ours.txt")));
        QVERIFY2(out.open(QIODevice::ReadOnly), p.readAll().constData());
        QString text = QString::fromUtf8(out.readAll());
        // trimmed() does not take U+FEFF away, so a byte order mark would make the first line
        // differ.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        QCOMPARE(nonEmptyLines(text), nonEmptyLines(DocumentPlainText(doc)));
    }
};

QUORINTH_TEST_MAIN(TestRtfLibreOffice)
#include "test_rtf_libreoffice.moc"
