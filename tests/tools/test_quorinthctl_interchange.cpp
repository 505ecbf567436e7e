// quorinthctl import and export-bank: what they print, their exit codes, and that a dry run or
// a refused file writes nothing.

#include "fixtures/CtlRun.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stops the whole test program when the file cannot be written in full, because a shortened
// question file would lead to misleading results later. The file is closed on return, so its
// content is on disk before the program under test opens it.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Two questions we take and one we do not (matching).
const QByteArray Gift = "$CATEGORY: Capitals\n\n"
                        "::France::What is the capital of France? {=Paris ~Lyon ~Nice}\n\n"
                        "::Essay::Describe your town. {}\n\n"
                        "::Match::Match the countries. {=France -> Paris =Spain -> Madrid}\n";

} // namespace

// Each case works on a TempDatabase of its own, so the expected counts are absolute: whatever is
// in the tables was put there by that case.
class QuorinthctlInterchangeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three runs use the same file and database in a fixed order: a dry run that must leave
    // nothing, a real import, and an import into a named bank. The later counts rely on the
    // earlier steps.
    void importPrintsWhatItDid()
    {
        TempDatabase db;
        QTemporaryDir dir;
        const QString file = writeFile(dir, QStringLiteral("capitals.txt"), Gift);
        // The dry run must judge the questions as the real one does: 2 to import and the matching
        // one skipped, with "would import" in place of "imported".
        const CtlRun dry = RunCtl({QStringLiteral("import"), db.folder(), file, QStringLiteral("--dry-run")});
        QCOMPARE(dry.exitCode, 0);
        QVERIFY2(dry.out.contains(QStringLiteral("would import 2, skipped 1")), qPrintable(dry.out));
        // This has to be read before the real import, which fills the same table.
        QCOMPARE(db.count(QStringLiteral("tests")), 0);

        const CtlRun run = RunCtl({QStringLiteral("import"), db.folder(), file});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(file + QStringLiteral(": imported 2, skipped 1")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("skipped \"Match the countries.\"")), qPrintable(run.out));
        QCOMPARE(db.count(QStringLiteral("tests")), 2);
        // The bank was not there before; its name comes from the $CATEGORY line of the file. The
        // query takes the first row, which is enough while the import has made just one bank.
        QCOMPARE(db.scalar(QStringLiteral("select test_bank_name from test_banks")).toString(), QStringLiteral("Capitals"));

        // Here --bank takes the place of the category in the file. The questions of the previous
        // run are still stored under Capitals, so the count is limited to Mine.
        const CtlRun into = RunCtl({QStringLiteral("import"), db.folder(), file, QStringLiteral("--bank"), QStringLiteral("Mine")});
        QCOMPARE(into.exitCode, 0);
        QCOMPARE(db.count(QStringLiteral("tests"), QStringLiteral("No_ID=(select ID from test_banks where test_bank_name='Mine')")), 2);
    }

    // The exit codes fall into two groups: 1 when the command was understood but nothing could be
    // imported, 2 when the command line itself was wrong.
    void importExitCodes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        // The only question is a matching one, so the file can be read but gives 0 imported and 1
        // skipped, which counts as a failure.
        QTest::newRow("nothing importable") << QByteArray("::M::Match. {=a -> 1 =b -> 2}\n") << QStringList() << 1
                                            << QStringLiteral("imported 0, skipped 1");
        QTest::newRow("empty file") << QByteArray() << QStringList() << 1 << QStringLiteral("The file is empty.");
        // The file is a good one in this row and the next, so a code other than 0 can come only
        // from the options.
        QTest::newRow("unknown option") << Gift << QStringList{QStringLiteral("--into")} << 2
                                        << QStringLiteral("unknown option --into");
        QTest::newRow("--bank without a name") << Gift << QStringList{QStringLiteral("--bank")} << 2
                                               << QStringLiteral("usage: quorinthctl import");
    }

    void importExitCodes()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, extra);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        TempDatabase db;
        QTemporaryDir dir;
        // The extra options go after the file name, so --bank in the last row is the final
        // argument and has no value.
        const CtlRun run =
            RunCtl(QStringList{QStringLiteral("import"), db.folder(), writeFile(dir, QStringLiteral("q.gift"), content)} + extra);
        QCOMPARE(run.exitCode, exitCode);
        // Both outputs are joined because the rows differ in where their text appears, and this
        // case does not fix which stream is used.
        QVERIFY2((run.out + run.err).contains(said), qPrintable(run.out + run.err));
        // Holds for every row, including those with the good file: a refused command line must not
        // import the two questions first.
        QCOMPARE(db.count(QStringLiteral("tests")), 0);
    }

    // Exports a bank with one choice and one ordering question. GIFT takes one of them, and as the
    // file must contain "Madrid", the one skipped is the ordering question.
    void exportBank()
    {
        TempDatabase db;
        const int bank = db.addBank(QStringLiteral("Capitals"));
        db.addChoiceTest(bank, 1, QStringLiteral("Capital of Spain?"), {QStringLiteral("*Madrid"), QStringLiteral("Rome")});
        db.addOrderedTest(bank, QStringLiteral("Order them."), {QStringLiteral("one"), QStringLiteral("two")});
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.gift"));
        // The bank is stored as "Capitals" and asked for as "capitals", so the name has to be
        // found regardless of case.
        const CtlRun gift = RunCtl({QStringLiteral("export-bank"), db.folder(), out, QStringLiteral("--bank"),
                                    QStringLiteral("capitals"), QStringLiteral("--format"), QStringLiteral("gift")});
        QCOMPARE(gift.exitCode, 0);
        QVERIFY2(gift.out.contains(QStringLiteral("exported 1 as GIFT, skipped 1")), qPrintable(gift.out));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Madrid"));

        // The format is valid and only the bank is missing, which can be known only after looking
        // in the database: exit code 1, unlike the two wrong command lines that follow.
        const CtlRun unknown = RunCtl({QStringLiteral("export-bank"), db.folder(), out, QStringLiteral("--bank"),
                                       QStringLiteral("Nope"), QStringLiteral("--format"), QStringLiteral("moodle")});
        QCOMPARE(unknown.exitCode, 1);
        QVERIFY(unknown.err.contains(QStringLiteral("no test bank named \"Nope\"")));
        const CtlRun badFormat = RunCtl({QStringLiteral("export-bank"), db.folder(), out, QStringLiteral("--format"),
                                         QStringLiteral("docx")});
        QCOMPARE(badFormat.exitCode, 2);
        // The bank exists, so the refusal is due to the missing --format alone; there is no
        // default format.
        const CtlRun noFormat = RunCtl({QStringLiteral("export-bank"), db.folder(), out, QStringLiteral("--bank"),
                                        QStringLiteral("Capitals")});
        QCOMPARE(noFormat.exitCode, 2);
    }
};

QUORINTH_TEST_MAIN(QuorinthctlInterchangeTest)
#include "test_quorinthctl_interchange.moc"
