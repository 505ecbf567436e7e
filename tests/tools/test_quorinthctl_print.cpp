// quorinthctl print-bank run as a program: every bank or the ones named (in any case), the
// custom title, and refusals (unknown bank named, wrong file type, an empty report) that leave
// no file behind.
#include "fixtures/TempDatabase.h"
#include "CtlRun.h"
#include "fixtures/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs pdftotext on the file and hands back what it prints. The result is empty if the program
// does not start, takes over 60 seconds or exits with an error, so a check that some text is
// absent proves something only after a check that other text is present.
QString pdfText(const QString &path)
{
    // The final "-" sends the text to standard output, where it is read below, instead of to a
    // file.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // Compatibility normalization turns characters such as the single "fi" ligature into plain
    // letters, so that ordinary search strings match.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

} // namespace

// The tests share m_db, filled once by initTestCase, while each run writes into a temporary folder
// of its own, so a PDF found there can only come from that run.
class QuorinthctlPrintTest : public QObject
{
    Q_OBJECT

    TempDatabase m_db;

private Q_SLOTS:
    // Three banks with one test each: allBanks expects exactly these totals, and
    // chosenBanksAndTitle relies on Algebra being added before Music.
    void initTestCase()
    {
        const int algebra = m_db.addBank(QStringLiteral("Algebra"));
        m_db.addChoiceTest(algebra, 1, QStringLiteral("Two plus two"), {"three", "*four"});
        const int history = m_db.addBank(QStringLiteral("History"));
        m_db.addEssayTest(history, QStringLiteral("Describe the year 1848"));
        const int music = m_db.addBank(QStringLiteral("Music"));
        m_db.addChoiceTest(music, 2, QStringLiteral("Which are strings"), {"*violin", "drum"});
    }

    void allBanks()
    {
        QUORINTH_REQUIRE_INPUT(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext",
                               "install poppler-utils");
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("all.pdf"));
        // With no --bank option, every bank is printed.
        const Run r = ctl({QStringLiteral("print-bank"), m_db.folder(), path});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("3 test banks, 3 tests on 3 pages written to")), qPrintable(r.out));
        const QString text = pdfText(path);
        QVERIFY(text.contains(QStringLiteral("Custom Report")));
        for (const char *q : {"Two plus two", "Describe the year 1848", "Which are strings"})
            QVERIFY2(text.contains(QLatin1String(q)), q);
    }

    // Names in another case, in another order than the banks' own: printed by position; the
    // title goes in as given, quotes included.
    void chosenBanksAndTitle()
    {
        QUORINTH_REQUIRE_INPUT(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext",
                               "install poppler-utils");
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("two.pdf"));
        const QString title = QStringLiteral("O'Neil's \"bank\"; drop table tests");
        // --bank is given once per name, and Music comes first here so that printing in the order
        // of the arguments would fail the position check below.
        const Run r = ctl({QStringLiteral("print-bank"), m_db.folder(), path, QStringLiteral("--bank"),
                           QStringLiteral("mUSIC"), QStringLiteral("--title"), title, QStringLiteral("--bank"),
                           QStringLiteral("algebra")});
        QCOMPARE(r.exitCode, 0);
        const QString text = pdfText(path);
        // This also shows that text was extracted at all; on an empty string the next check would
        // pass for nothing.
        QVERIFY(text.contains(title));
        QVERIFY(!text.contains(QStringLiteral("History")));
        const qsizetype algebra = text.indexOf(QStringLiteral("Two plus two"));
        // indexOf gives -1 for missing text, and any found position would then count as later than
        // Algebra's.
        QVERIFY(algebra >= 0);
        QVERIFY(text.indexOf(QStringLiteral("Which are strings")) > algebra);
        // The title contains "drop table tests"; the three rows still being there shows it was not
        // run as SQL.
        QCOMPARE(m_db.count(QStringLiteral("tests")), 3);
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // One known name beside the unknown one: the whole run is refused, not just the missing
        // bank. Exit code 1 here, against 2 for the rows where the command line itself is wrong.
        QTest::newRow("unknown bank") << QStringList{"--bank", "Algebra", "--bank", "Chemistry"} << "x.pdf" << 1
                                      << "there is no test bank named \"Chemistry\"";
        QTest::newRow("not a pdf") << QStringList{} << "x.txt" << 2 << "must end in .pdf";
        QTest::newRow("option without value") << QStringList{"--bank"} << "x.pdf" << 2 << "usage:";
        QTest::newRow("unknown option") << QStringList{"--banks", "Algebra"} << "x.pdf" << 2 << "usage:";
    }
    void refused()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, file);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir out;
        const QString path = out.filePath(file);
        // The options go last, so in "option without value" nothing follows --bank.
        const Run r = ctl(QStringList{QStringLiteral("print-bank"), m_db.folder(), path} + options);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFile::exists(path));
    }

    void emptyDatabaseHasNothingToShow()
    {
        // A separate database, since m_db already holds banks.
        TempDatabase empty(QStringLiteral("empty"));
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("none.pdf"));
        const Run r = ctl({QStringLiteral("print-bank"), empty.folder(), path});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err.trimmed(), QStringLiteral("Nothing to show!"));
        QVERIFY(!QFile::exists(path));
    }
};

QUORINTH_TEST_MAIN(QuorinthctlPrintTest)
#include "test_quorinthctl_print.moc"
