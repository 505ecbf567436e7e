// quorinthctl export-results run as a program: dates and a student group narrow the attempts as
// the results page's filter does, the files written are named on standard output, and arguments
// it cannot use are refused with a message before any file is made.
#include "fixtures/TempDatabase.h"
#include "CtlRun.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Builds an attempt that differs only in what the export filters on or counts: date, names,
// student group and number of answers. The times, test group and bank are the same for all, and
// the expected CSV line below spells them out, so changing them here changes that line too.
ContentBuilder::Attempt attempt(const QDate &date, const QString &first, const QString &last, const QString &group,
                                int tests, int essays)
{
    ContentBuilder::Attempt a;
    a.date = date;
    a.startTime = QTime(9, 0);
    a.finishTime = QTime(9, 20);
    a.firstName = first;
    a.lastName = last;
    a.group = group;
    a.testGroupName = QStringLiteral("Term");
    // The numbering starts at 0, so two tests are Q0 and Q1. Each entry adds one to the number of
    // answers the program reports, and so does each essay.
    for (int i = 0; i < tests; ++i)
        a.tests << ContentBuilder::AttemptTest{true, 1, 30, RichText::PlainTextToRtf(QStringLiteral("Q%1").arg(i)),
                                               QStringLiteral("Bank")};
    for (int i = 0; i < essays; ++i)
        a.essays << ContentBuilder::AttemptEssay{RichText::PlainTextToRtf(QStringLiteral("E%1").arg(i)), {}, 2};
    return a;
}

// Hidden entries are included so that a temporary file left behind under a dot name is noticed as
// well.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// One database is filled once and shared by all cases. They only export from it, so their order
// does not matter; a case that wrote to it would upset the counts the others expect.
class QuorinthctlExportTest : public QObject
{
    Q_OBJECT

    TempDatabase m_db;

private Q_SLOTS:
    // Each attempt has a part in the March export for group alpha. Ann and Ben lie on the first
    // and last day, with the group in different case. Dan is in March but in Beta, and Cleo is in
    // alpha but one day late. The answers are 1, 1, 3 and 1: six in all, four for Ann and Ben.
    void initTestCase()
    {
        ContentBuilder &b = m_db.builder();
        b.addAttempt(attempt({2026, 3, 1}, QStringLiteral("Ann"), QStringLiteral("One"), QStringLiteral("Alpha"), 1, 0));
        b.addAttempt(attempt({2026, 3, 2}, QStringLiteral("Dan"), QStringLiteral("Four"), QStringLiteral("Beta"), 1, 0));
        b.addAttempt(attempt({2026, 3, 31}, QStringLiteral("Ben"), QStringLiteral("Two"), QStringLiteral("ALPHA"), 2, 1));
        b.addAttempt(attempt({2026, 4, 1}, QStringLiteral("Cleo"), QStringLiteral("Three"), QStringLiteral("alpha"), 1, 0));
    }

    // A student group in another case and the whole of both days given.
    void groupAndDatesToCsv()
    {
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("march.csv"));
        // The group is given in lower case while the matching attempts hold "Alpha" and "ALPHA".
        // Both limits are days that have an attempt, so leaving out either end would lose a row.
        const Run r = ctl({QStringLiteral("export-results"), m_db.folder(), path, QStringLiteral("--group"),
                           QStringLiteral("alpha"), QStringLiteral("--from"), QStringLiteral("2026-03-01"),
                           QStringLiteral("--to"), QStringLiteral("2026-03-31")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        // A CSV export makes two files. The second name comes from the first with "-answers" put
        // before the extension: march.csv gives march-answers.csv.
        QCOMPARE(r.out, QStringLiteral("2 attempts, 4 answers written to\n  %1\n  %2\n")
                            .arg(path, out.filePath(QStringLiteral("march-answers.csv"))));
        QFile attempts(path);
        QVERIFY(attempts.open(QIODevice::ReadOnly));
        // Four parts come from three lines: the heading, Ann and Ben. The last line also ends in
        // CRLF, which leaves an empty fourth part.
        const QStringList lines = QString::fromUtf8(attempts.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        // The group appears as it was stored, "Alpha", and not as it was typed in the option.
        QVERIFY2(lines[1].startsWith(QLatin1String("1,Ann,One,2026-03-01,09:00:00,09:20:00,Yes,,Alpha,Term,")),
                 qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(QLatin1String("2,Ben,Two,2026-03-31,")), qPrintable(lines[2]));
        QCOMPARE(lines[3], QString());
    }

    // No filter is given, so all four attempts go out, and the ending in capitals must be accepted
    // like .xlsx. Unlike CSV, one workbook holds everything, so only one path is printed.
    void everythingToXlsx()
    {
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("all.XLSX"));
        const Run r = ctl({QStringLiteral("export-results"), m_db.folder(), path});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("4 attempts, 6 answers written to\n  %1\n").arg(path));
        QFile book(path);
        QVERIFY(book.open(QIODevice::ReadOnly));
        // An .xlsx file is a ZIP archive, and these four bytes open a ZIP's first entry. The
        // contents of the workbook are not looked at here.
        QVERIFY(book.read(4) == QByteArray("PK\x03\x04"));
    }

    // Refused with exit code 2 before anything is read, or failing with 1; no file either way.
    void refused_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output"); // in the test's folder
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Filled in by each row below with the option's name and the value as typed, so the
        // message must name the option that was wrong.
        const QString dateForm = QStringLiteral("quorinthctl export-results: %1 takes a date as yyyy-MM-dd, not \"%2\"\n");
        const QString usage = QStringLiteral("usage: quorinthctl export-results FOLDER OUT.csv|OUT.xlsx "
                                             "[--from yyyy-MM-dd] [--to yyyy-MM-dd] [--group NAME]\n");
        QTest::newRow("local date form") << QStringList{"--from", "13.12.2026"} << "a.csv" << 2
                                         << dateForm.arg("--from", "13.12.2026");
        // The value names a real day, but the month needs two digits; the form is taken strictly.
        QTest::newRow("one-digit month") << QStringList{"--to", "2026-3-01"} << "a.csv" << 2
                                         << dateForm.arg("--to", "2026-3-01");
        // The form is right here but February has no 30th, so checking the pattern alone would not
        // be enough.
        QTest::newRow("no such day") << QStringList{"--to", "2026-02-30"} << "a.xlsx" << 2
                                     << dateForm.arg("--to", "2026-02-30");
        QTest::newRow("from after to") << QStringList{"--from", "2026-04-01", "--to", "2026-03-01"} << "a.csv" << 2
                                       << "quorinthctl export-results: --from 2026-04-01 is after --to 2026-03-01\n";
        // The %1 stays in the message on purpose: the temporary folder is not known until
        // refused() runs, which fills it in.
        QTest::newRow("other format") << QStringList{} << "a.txt" << 2
                                      << "quorinthctl export-results: the output file must end in .csv or .xlsx, "
                                         "not \"%1/a.txt\"\n";
        QTest::newRow("option without value") << QStringList{"--group"} << "a.csv" << 2 << usage;
        QTest::newRow("unknown option") << QStringList{"--colour", "red"} << "a.csv" << 2 << usage;
        // The arguments are all valid here and only the writing fails, hence exit code 1 instead
        // of 2.
        QTest::newRow("missing folder") << QStringList{} << "missing/a.csv" << 1
                                        << "Could not write \"%1/missing/a.csv\": No such file or directory\n";
    }
    void refused()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir out;
        const Run r = ctl(QStringList{QStringLiteral("export-results"), m_db.folder(), out.filePath(output)} + options);
        QCOMPARE(r.exitCode, exitCode);
        // Only two of the messages still hold a placeholder for the folder. QString::arg prints a
        // warning when there is none to replace, so it is called just for those.
        QCOMPARE(r.err, message.contains(QLatin1String("%1")) ? message.arg(out.path()) : message);
        QCOMPARE(r.out, QString());
        // The folder must be entirely empty, which also covers a half-written or temporary file
        // under some other name.
        QCOMPARE(entries(out.path()), QStringList());
    }

    // The output path is in the same folder, so one listing shows that neither the export nor a
    // new database was made there.
    void folderWithoutDatabase()
    {
        QTemporaryDir empty;
        const Run r = ctl({QStringLiteral("export-results"), empty.path(), empty.filePath(QStringLiteral("a.csv"))});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("There is no database file in \"%1\".\n").arg(empty.path()));
        QCOMPARE(entries(empty.path()), QStringList());
    }
};

QUORINTH_TEST_MAIN(QuorinthctlExportTest)
#include "test_quorinthctl_export.moc"
