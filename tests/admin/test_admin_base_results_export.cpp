// The results export without windows: the filter's attempts and only their answers, numbered
// across pages; CSV read back by Python's csv module and by LibreOffice (byte order mark,
// quoting of commas, quotes and line breaks, non-ASCII names, formula-looking names made
// text); the workbook read back by LibreOffice, sheet by sheet, long tables going on in further
// sheets; an empty result; failures and cancellation leaving no file behind.
// Python and LibreOffice (soffice) are needed for the read-backs: skipped without them, except
// in CI runs.

#include "ResultsExport.h"
#include "ResultsFilter.h"
#include "core/AttemptActions.h"
#include "core/SchemaAdditions.h"
#include "fixtures/FileSizeLimit.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

using ResultsExport::Format;
using Table = QList<QStringList>;

namespace {

QString rtf(const QString &text)
{
    return RichText::PlainTextToRtf(text);
}

ContentBuilder::AttemptTest test(bool correct, int point, int seconds, const QString &question, const QString &bank)
{
    return {correct, point, seconds, rtf(question), bank};
}

// One row of the exam monitor's log, as the monitor writes it.
void addAction(TempDatabase &db, int attemptId, AttemptActions::Kind kind, int minutes)
{
    db.builder().exec(QStringLiteral("INSERT INTO attempt_actions (action_result_id, action_at, action_account, action_kind, "
                                     "action_minutes, action_reason) VALUES (?, 1765000000, 'admin', ?, ?, 'why')"),
                      {attemptId, int(kind), minutes});
}

void applyAdditions(TempDatabase &db)
{
    int before = 0, after = 0;
    QString error;
    if (!SchemaAdditions::Apply(db.db(), &before, &after, &error))
        qFatal("additions: %s", qPrintable(error));
}

// Three attempts: two of student group "alpha" (in two spellings) with names that need
// quoting, non-ASCII letters and names that look like formulas, one of group "Beta". The exam
// monitor added time to the first, and to the second before ending it (time added after the
// end is not taken); nothing to the third.
struct ThreeAttempts {
    TempDatabase db;
    ThreeAttempts()
    {
        applyAdditions(db);
        ContentBuilder::Attempt a;
        a.date = {2026, 3, 1};
        a.startTime = {9, 0, 5};
        a.finishTime = {9, 30, 10};
        a.firstName = QStringLiteral("Émile");
        a.lastName = QStringLiteral("O'Brien");
        a.studentId = QStringLiteral("-7");
        a.group = QStringLiteral("Alpha");
        a.testGroupName = QStringLiteral("Algebra, part \"one\"");
        a.maxPoints = 10;
        a.earnedPoints = 8;
        a.testsCount = 2;
        a.correctTests = 1;
        a.tests = {test(true, 2, 75, QStringLiteral("What is 2+2?\nExplain, briefly."), QStringLiteral("Maths")),
                   test(false, 0, 3725, QStringLiteral("Name a prime."), QStringLiteral("Maths, advanced"))};
        a.essays = {{rtf(QStringLiteral("Describe \"X\".")), rtf(QStringLiteral("It is...")), 5}};
        const int first = db.builder().addAttempt(a);
        addAction(db, first, AttemptActions::Kind::AddTime, 10);
        addAction(db, first, AttemptActions::Kind::AddTime, 5);
        db.builder().exec(QStringLiteral("update results_essay set result_essay_score=4, result_essay_checkedup=1 "
                                         "where No_ID=?"),
                          {first});
        // Other forms the readers accept: a time without milliseconds, a date with a time.
        db.builder().exec(QStringLiteral("update results_students set result_finish_time='09:30:10', "
                                         "result_date='2026-03-01T00:00:00' where ID=?"),
                          {first});
        db.builder().exec(QStringLiteral("update results_tests set result_time='00:01:15' where result_point=2"));

        ContentBuilder::Attempt b;
        b.date = {2026, 3, 2};
        b.startTime = {10, 0};
        b.firstName = QStringLiteral("Ann \"Jr\", the 2nd");
        b.lastName = QStringLiteral("=HYPERLINK(\"http://example.org\")");
        b.studentId = QStringLiteral("+44");
        b.group = QStringLiteral("ALPHA");
        b.testGroupName = QStringLiteral("@home");
        b.finished = false;
        b.tests = {test(true, 1, 5, QStringLiteral("Ünïcödé — ok"), QStringLiteral("Maths"))};
        b.essays = {{rtf(QStringLiteral("Why?")), rtf(QStringLiteral("Because.")), 3}};
        const int second = db.builder().addAttempt(b);
        addAction(db, second, AttemptActions::Kind::AddTime, 10);
        addAction(db, second, AttemptActions::Kind::End, 0);
        addAction(db, second, AttemptActions::Kind::AddTime, 20);

        ContentBuilder::Attempt c;
        c.date = {2026, 3, 3};
        c.startTime = {11, 0};
        c.finishTime = {11, 5};
        c.firstName = QStringLiteral("Bob");
        c.lastName = QStringLiteral("-minus");
        c.studentId = QStringLiteral("S3");
        c.group = QStringLiteral("Beta");
        c.testGroupName = QStringLiteral("Algebra");
        c.maxPoints = c.earnedPoints = c.testsCount = c.correctTests = 1;
        c.tests = {test(true, 1, 10, QStringLiteral("Beta question"), QStringLiteral("Maths"))};
        db.builder().addAttempt(c);
    }
};

ResultsFilter::Where groupFilter(const QString &group)
{
    ResultsFilter::Criteria criteria;
    criteria.group = group;
    ResultsFilter::Where where;
    QString error;
    if (!ResultsFilter::BuildWhere(criteria, &where, &error))
        qFatal("filter: %s", qPrintable(error));
    return where;
}

// What a CSV file holds a text from outside as: the apostrophe keeps a formula-looking text a
// text. The workbook's text cells need none.
QString outside(const QString &text, Format format)
{
    return format == Format::Csv ? QLatin1Char('\'') + text : text;
}

const QStringList AttemptHeadings = {"No.", "First Name", "Last Name", "Date", "Start Time", "Finish Time",
                                     "Completed", "Pupil No.", "Class", "Test Group", "Max Points",
                                     "Earned Points", "Tests Count", "Correct Tests", "Added minutes",
                                     "Ended from the monitor"};
const QStringList AnswerHeadings = {"Attempt No.", "Last Name", "First Name", "Date", "Kind", "Question",
                                    "Test Bank", "Correct", "Points", "Time", "Score", "Checked up"};

Table expectedAttempts(Format f, bool withBeta)
{
    Table t = {AttemptHeadings,
               {"1", "Émile", "O'Brien", "2026-03-01", "09:00:05", "09:30:10", "Yes", outside("-7", f), "Alpha",
                "Algebra, part \"one\"", "10", "8", "2", "1", "15", ""},
               {"2", "Ann \"Jr\", the 2nd", outside("=HYPERLINK(\"http://example.org\")", f), "2026-03-02",
                "10:00:00", "", "No", outside("+44", f), "ALPHA", outside("@home", f), "0", "0", "0", "0", "10", "yes"}};
    if (withBeta)
        t << QStringList{"3", "Bob", outside("-minus", f), "2026-03-03", "11:00:00", "11:05:00", "Yes", "S3",
                         "Beta", "Algebra", "1", "1", "1", "1", "0", ""};
    return t;
}

Table expectedAnswers(Format f, bool withBeta)
{
    const QString ann = QStringLiteral("Ann \"Jr\", the 2nd");
    const QString link = outside("=HYPERLINK(\"http://example.org\")", f);
    Table t = {AnswerHeadings,
               {"1", "O'Brien", "Émile", "2026-03-01", "Test", "What is 2+2?\nExplain, briefly.", "Maths", "Yes",
                "2", "00:01:15", "", ""},
               {"1", "O'Brien", "Émile", "2026-03-01", "Test", "Name a prime.", "Maths, advanced", "No", "0",
                "01:02:05", "", ""},
               {"1", "O'Brien", "Émile", "2026-03-01", "Essay", "Describe \"X\".", "", "", "5", "", "4", "Yes"},
               {"2", link, ann, "2026-03-02", "Test", "Ünïcödé — ok", "Maths", "Yes", "1", "00:00:05", "", ""},
               {"2", link, ann, "2026-03-02", "Essay", "Why?", "", "", "3", "", "0", "No"}};
    if (withBeta)
        t << QStringList{"3", outside("-minus", f), "Bob", "2026-03-03", "Test", "Beta question", "Maths", "Yes",
                         "1", "00:00:10", "", ""};
    return t;
}

ResultsExport::Options pageWords()
{
    ResultsExport::Options o;
    o.studentIdHeading = QStringLiteral("Pupil No.");
    o.studentGroupHeading = QStringLiteral("Class");
    return o;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every name in the folder, hidden ones included.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void printTable(const char *what, const Table &t)
{
    for (const QStringList &row : t)
        qWarning("%s: %s", what, qPrintable(row.join(QStringLiteral(" | "))));
}

} // namespace

class ResultsExportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir; // LibreOffice's profile, shared by the conversions of this run
    QString m_python;
    QString m_soffice;

    void requirePython()
    {
        QUORINTH_REQUIRE_INPUT(!m_python.isEmpty(), "the python3 program",
                               "Debian package python3; scripts/install-deps.sh --test installs it");
    }
    void requireSoffice()
    {
        QUORINTH_REQUIRE_INPUT(!m_soffice.isEmpty(), "the soffice program",
                               "Debian package libreoffice-calc-nogui; scripts/install-deps.sh --test installs it");
    }

    // The cells of a CSV file as Python's csv module reads them (UTF-8, a byte order mark
    // dropped).
    Table readCsv(const QString &path)
    {
        QProcess p;
        p.start(m_python, {QStringLiteral("-c"),
                           QStringLiteral("import csv, json, sys\n"
                                          "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                          "    json.dump(list(csv.reader(f)), sys.stdout)\n"),
                           path});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning("python3: %s", p.readAllStandardError().constData());
            return {};
        }
        Table table;
        for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray())
                cells << cell.toString();
            table << cells;
        }
        return table;
    }

    // LibreOffice Calc opens `files` and saves them as CSV in `outDir`: UTF-8, commas, cells as
    // shown. British English keeps times on the 24-hour clock when a CSV file's times are
    // recognised; ISO dates keep their form in any language. A workbook gives one file per sheet,
    // NAME-SHEET.csv.
    bool convert(const QStringList &files, const QString &outDir, bool fromCsv)
    {
        QStringList args = {QStringLiteral("-env:UserInstallation=file://") + m_dir.filePath(QStringLiteral("profile")),
                            QStringLiteral("--headless"), QStringLiteral("--norestore")};
        if (fromCsv)
            args << QStringLiteral("--infilter=CSV:44,34,76,1,,2057");
        args << QStringLiteral("--convert-to")
             << QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,2057,false,true,true,false,false") +
                    (fromCsv ? QString() : QStringLiteral(",-1"))
             << QStringLiteral("--outdir") << outDir << files;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(m_soffice, args);
        const bool finished = p.waitForFinished(300000);
        const QByteArray log = p.readAll();
        if (!finished || p.exitCode() != 0) {
            qWarning("soffice: %s", log.constData());
            return false;
        }
        return true;
    }

    static bool exportTo(const TempDatabase &db, const ResultsFilter::Where &where, const QString &path,
                         Format format, ResultsExport::Summary *summary,
                         const ResultsExport::Options &options = pageWords())
    {
        QString error;
        const bool ok = ResultsExport::ExportResults(db.db(), where, path, format, RichText::RichFieldPlainText,
                                                     options, summary, &error);
        if (!ok)
            qWarning("export: %s", qPrintable(error));
        return ok;
    }

    static bool sameTable(const Table &actual, const Table &expected)
    {
        if (actual == expected)
            return true;
        printTable("actual", actual);
        printTable("expected", expected);
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        m_soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    }

    void formatOfPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format"); // -1: none
        QTest::newRow("csv") << "out.csv" << int(Format::Csv);
        QTest::newRow("upper case") << "/tmp/OUT.XLSX" << int(Format::Xlsx);
        QTest::newRow("mixed case") << "a.b.CsV" << int(Format::Csv);
        QTest::newRow("old workbook") << "out.xls" << -1;
        QTest::newRow("no suffix") << "csv" << -1;
        QTest::newRow("other last suffix") << "out.csv.txt" << -1;
    }
    void formatOfPath()
    {
        QFETCH(QString, path);
        QFETCH(int, format);
        const std::optional<Format> found = ResultsExport::FormatOfPath(path);
        QCOMPARE(found ? int(*found) : -1, format);
    }

    void answersFileBesideAttempts()
    {
        QCOMPARE(ResultsExport::AnswersCsvPath(QStringLiteral("/tmp/x.y/out.csv")),
                 QStringLiteral("/tmp/x.y/out-answers.csv"));
        QCOMPARE(ResultsExport::AnswersCsvPath(QStringLiteral("OUT.CSV")), QStringLiteral("OUT-answers.CSV"));
    }

    // The filter's attempts only, with their answers; the bytes as a spreadsheet program
    // expects them, the cells as Python's csv module reads them.
    void csvHoldsTheFiltersAttempts()
    {
        requirePython();
        ThreeAttempts data;
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("results.csv"));
        ResultsExport::Summary summary;
        QVERIFY(exportTo(data.db, groupFilter(QStringLiteral("alpha")), path, Format::Csv, &summary));
        QCOMPARE(summary.attempts, 2);
        QCOMPARE(summary.answers, 5);
        QCOMPARE(summary.files, QStringList({path, out.filePath(QStringLiteral("results-answers.csv"))}));
        QCOMPARE(folderEntries(out.path()), QStringList({"results-answers.csv", "results.csv"}));

        const QByteArray attempts = fileBytes(path);
        QVERIFY(attempts.startsWith("\xEF\xBB\xBFNo.,First Name,Last Name,Date,"));
        QVERIFY(attempts.contains("Pupil No.,Class,Test Group,Max Points,Earned Points,Tests Count,Correct Tests,"
                                  "Added minutes,Ended from the monitor\r\n"));
        QVERIFY2(attempts.contains("\r\n2,\"Ann \"\"Jr\"\", the 2nd\",\"'=HYPERLINK(\"\"http://example.org\"\")\","
                                   "2026-03-02,10:00:00,,No,'+44,ALPHA,'@home,0,0,0,0,10,yes\r\n"),
                 attempts.constData());
        QCOMPARE(attempts.count("\r\n"), 3);
        QCOMPARE(attempts.count('\n'), 3);
        const QByteArray answers = fileBytes(summary.files[1]);
        QVERIFY(answers.startsWith("\xEF\xBB\xBF" "Attempt No.,"));
        // A question's paragraphs are one cell, its line break LF.
        QVERIFY2(answers.contains(",\"What is 2+2?\nExplain, briefly.\",Maths,Yes,2,00:01:15,,\r\n"), answers.constData());

        QVERIFY(sameTable(readCsv(path), expectedAttempts(Format::Csv, false)));
        QVERIFY(sameTable(readCsv(summary.files[1]), expectedAnswers(Format::Csv, false)));
    }

    // LibreOffice Calc reads the same cells from both CSV files: UTF-8 recognised by the byte
    // order mark, quoted fields whole, formula-looking names as text, dates and times as such.
    void csvThroughLibreOffice()
    {
        requirePython();
        requireSoffice();
        ThreeAttempts data;
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("results.csv"));
        ResultsExport::Summary summary;
        QVERIFY(exportTo(data.db, groupFilter(QStringLiteral("alpha")), path, Format::Csv, &summary));
        const QString converted = out.filePath(QStringLiteral("converted"));
        QVERIFY(QDir().mkpath(converted));
        QVERIFY(convert(summary.files, converted, true));
        QVERIFY(sameTable(readCsv(converted + QStringLiteral("/results.csv")), expectedAttempts(Format::Csv, false)));
        QVERIFY(sameTable(readCsv(converted + QStringLiteral("/results-answers.csv")),
                          expectedAnswers(Format::Csv, false)));
    }

    // The workbook as LibreOffice Calc reads it: two sheets; an empty result gives the
    // heading rows alone; a table longer than a sheet goes on in numbered sheets, each with
    // its heading row.
    void xlsxThroughLibreOffice()
    {
        requirePython();
        requireSoffice();
        ThreeAttempts data;
        QTemporaryDir out;
        ResultsExport::Summary summary;
        const QString filtered = out.filePath(QStringLiteral("filtered.xlsx"));
        QVERIFY(exportTo(data.db, groupFilter(QStringLiteral("ALPHA")), filtered, Format::Xlsx, &summary));
        QCOMPARE(summary.attempts, 2);
        QCOMPARE(summary.answers, 5);
        QCOMPARE(summary.files, QStringList{filtered});
        QVERIFY(fileBytes(filtered).startsWith("PK\x03\x04"));

        const QString empty = out.filePath(QStringLiteral("empty.xlsx"));
        QVERIFY(exportTo(data.db, groupFilter(QStringLiteral("Nobody")), empty, Format::Xlsx, &summary));
        QCOMPARE(summary.attempts, 0);
        QCOMPARE(summary.answers, 0);

        // Heading and two rows a sheet: attempts on two sheets, answers on three.
        ResultsExport::Options small = pageWords();
        small.rowsPerSheet = 3;
        const QString split = out.filePath(QStringLiteral("split.xlsx"));
        QVERIFY(exportTo(data.db, {}, split, Format::Xlsx, &summary, small));
        QCOMPARE(summary.attempts, 3);
        QCOMPARE(summary.answers, 6);

        const QString converted = out.filePath(QStringLiteral("converted"));
        QVERIFY(QDir().mkpath(converted));
        QVERIFY(convert({filtered, empty, split}, converted, false));
        QCOMPARE(folderEntries(converted),
                 QStringList({"empty-Answers.csv", "empty-Attempts.csv", "filtered-Answers.csv",
                              "filtered-Attempts.csv", "split-Answers (2).csv", "split-Answers (3).csv",
                              "split-Answers.csv", "split-Attempts (2).csv", "split-Attempts.csv"}));
        const auto sheet = [&](const QString &name) { return readCsv(converted + QLatin1Char('/') + name); };

        QVERIFY(sameTable(sheet(QStringLiteral("filtered-Attempts.csv")), expectedAttempts(Format::Xlsx, false)));
        QVERIFY(sameTable(sheet(QStringLiteral("filtered-Answers.csv")), expectedAnswers(Format::Xlsx, false)));
        QVERIFY(sameTable(sheet(QStringLiteral("empty-Attempts.csv")), Table{AttemptHeadings}));
        QVERIFY(sameTable(sheet(QStringLiteral("empty-Answers.csv")), Table{AnswerHeadings}));

        const Table attempts = expectedAttempts(Format::Xlsx, true);
        QVERIFY(sameTable(sheet(QStringLiteral("split-Attempts.csv")), attempts.mid(0, 3)));
        QVERIFY(sameTable(sheet(QStringLiteral("split-Attempts (2).csv")), Table{AttemptHeadings} + attempts.mid(3)));
        const Table answers = expectedAnswers(Format::Xlsx, true);
        QVERIFY(sameTable(sheet(QStringLiteral("split-Answers.csv")), answers.mid(0, 3)));
        QVERIFY(sameTable(sheet(QStringLiteral("split-Answers (2).csv")), Table{AnswerHeadings} + answers.mid(3, 2)));
        QVERIFY(sameTable(sheet(QStringLiteral("split-Answers (3).csv")), Table{AnswerHeadings} + answers.mid(5)));
    }

    void emptyCsvHoldsHeadingsOnly()
    {
        requirePython();
        ThreeAttempts data;
        QTemporaryDir out;
        ResultsExport::Summary summary;
        QVERIFY(exportTo(data.db, groupFilter(QStringLiteral("Nobody")), out.filePath(QStringLiteral("none.csv")),
                         Format::Csv, &summary, {}));
        QCOMPARE(summary.attempts, 0);
        QCOMPARE(summary.answers, 0);
        QStringList defaultHeadings = AttemptHeadings;
        defaultHeadings[7] = QStringLiteral("Student ID");
        defaultHeadings[8] = QStringLiteral("Student Group");
        QVERIFY(sameTable(readCsv(summary.files[0]), Table{defaultHeadings}));
        QVERIFY(sameTable(readCsv(summary.files[1]), Table{AnswerHeadings}));
    }

    // A database without the additions keeps no monitor's actions: none added, none ended.
    void monitorColumnsWithoutTheAdditions()
    {
        requirePython();
        TempDatabase db;
        ContentBuilder::Attempt a;
        a.date = {2026, 1, 1};
        a.lastName = QStringLiteral("L");
        db.builder().addAttempt(a);
        QTemporaryDir out;
        ResultsExport::Summary summary;
        QVERIFY(exportTo(db, {}, out.filePath(QStringLiteral("plain.csv")), Format::Csv, &summary, {}));
        const Table read = readCsv(summary.files[0]);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].mid(14), QStringList({"Added minutes", "Ended from the monitor"}));
        QCOMPARE(read[1].mid(14), QStringList({"0", ""}));
    }

    // More attempts than one page, the filter skipping every other one: numbers run on across
    // pages and every answer row follows its own attempt, tests before essays.
    void pagesFollowEachOther()
    {
        requirePython();
        TempDatabase db;
        applyAdditions(db);
        QVERIFY(db.db().transaction());
        for (int i = 1; i <= 1100; ++i) {
            ContentBuilder::Attempt a;
            a.date = {2026, 1, 1};
            a.lastName = QStringLiteral("L%1").arg(i);
            a.group = i % 2 ? QStringLiteral("Odd") : QStringLiteral("Even");
            for (int k = 0; k < i % 3; ++k)
                a.tests << test(true, 1, 1, QStringLiteral("A%1-T%2").arg(i).arg(k), QStringLiteral("B"));
            if (i % 5 == 0)
                a.essays << ContentBuilder::AttemptEssay{rtf(QStringLiteral("A%1-E").arg(i)), {}, 1};
            const int id = db.builder().addAttempt(a);
            // The monitor's actions on attempts of both pages, each on its own attempt.
            if (i % 4 == 0)
                addAction(db, id, AttemptActions::Kind::AddTime, i % 50 + 1);
            if (i % 6 == 0)
                addAction(db, id, AttemptActions::Kind::End, 0);
        }
        QVERIFY(db.db().commit());

        Table attempts, answers;
        for (int i = 2, n = 1; i <= 1100; i += 2, ++n) {
            attempts << QStringList{QString::number(n), QStringLiteral("L%1").arg(i),
                                    QString::number(i % 4 == 0 ? i % 50 + 1 : 0),
                                    i % 6 == 0 ? QStringLiteral("yes") : QString()};
            for (int k = 0; k < i % 3; ++k)
                answers << QStringList{QString::number(n), QStringLiteral("L%1").arg(i), QStringLiteral("Test"),
                                       QStringLiteral("A%1-T%2").arg(i).arg(k)};
            if (i % 5 == 0)
                answers << QStringList{QString::number(n), QStringLiteral("L%1").arg(i), QStringLiteral("Essay"),
                                       QStringLiteral("A%1-E").arg(i)};
        }

        QTemporaryDir out;
        ResultsExport::Summary summary;
        QList<qint64> progress;
        ResultsExport::Options options;
        options.progress = [&progress](qint64 written) {
            progress << written;
            return true;
        };
        QVERIFY(exportTo(db, groupFilter(QStringLiteral("even")), out.filePath(QStringLiteral("many.csv")),
                         Format::Csv, &summary, options));
        QCOMPARE(summary.attempts, 550);
        QCOMPARE(summary.answers, answers.size());
        QCOMPARE(progress, QList<qint64>({500, 550}));

        Table readAttempts, readAnswers;
        for (const QStringList &row : readCsv(summary.files[0]).mid(1))
            readAttempts << QStringList{row[0], row[2], row[14], row[15]};
        for (const QStringList &row : readCsv(summary.files[1]).mid(1))
            readAnswers << QStringList{row[0], row[1], row[4], row[5]};
        QCOMPARE(readAttempts, attempts);
        QCOMPARE(readAnswers, answers);
    }

    // A file that cannot be written: a readable message naming it, false, and the folder as
    // it was (no partial file, no temporary left).
    void failureLeavesNoFile_data()
    {
        QTest::addColumn<QString>("target");   // in the test's folder
        QTest::addColumn<QString>("folder");   // made before the export
        QTest::addColumn<QString>("named");    // the file the message names
        QTest::addColumn<int>("format");
        QTest::newRow("csv, missing folder") << "missing/out.csv" << "" << "missing/out.csv" << int(Format::Csv);
        QTest::newRow("xlsx, missing folder") << "missing/out.xlsx" << "" << "missing/out.xlsx" << int(Format::Xlsx);
        QTest::newRow("xlsx over a folder") << "taken.xlsx" << "taken.xlsx" << "taken.xlsx" << int(Format::Xlsx);
        QTest::newRow("csv over a folder") << "taken.csv" << "taken.csv" << "taken.csv" << int(Format::Csv);
        QTest::newRow("csv answers over a folder") << "pair.csv" << "pair-answers.csv" << "pair-answers.csv"
                                                   << int(Format::Csv);
    }
    void failureLeavesNoFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, folder);
        QFETCH(QString, named);
        QFETCH(int, format);
        ThreeAttempts data;
        QTemporaryDir out;
        if (!folder.isEmpty())
            QVERIFY(QDir(out.path()).mkdir(folder));
        const QStringList before = folderEntries(out.path());
        ResultsExport::Summary summary;
        QString error;
        QVERIFY(!ResultsExport::ExportResults(data.db.db(), {}, out.filePath(target), Format(format),
                                              RichText::RichFieldPlainText, {}, &summary, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Could not write \"%1\": ").arg(out.filePath(named))),
                 qPrintable(error));
        QVERIFY(summary.files.isEmpty());
        QCOMPARE(folderEntries(out.path()), before);
    }

    // The disk fills up while the file is written: the system's reason, and nothing left.
    void aFileThatRunsOutOfRoomSaysWhy()
    {
#ifndef QUORINTH_HAS_FILE_SIZE_LIMIT
        QSKIP("needs a file size limit (POSIX)");
#else
        ThreeAttempts data;
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("results.csv"));
        ResultsExport::Summary summary;
        QString error;
        {
            const FileSizeLimit room(100); // the headings fit, the rows do not
            QVERIFY(room.isSet());
            QVERIFY(!ResultsExport::ExportResults(data.db.db(), {}, path, Format::Csv, RichText::RichFieldPlainText, {},
                                                  &summary, &error));
        }
        QVERIFY2(error.startsWith(QStringLiteral("Could not write \"%1\": ").arg(QDir::toNativeSeparators(path))),
                 qPrintable(error));
        QVERIFY2(error.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
        QVERIFY(summary.files.isEmpty());
        QVERIFY(folderEntries(out.path()).isEmpty());
#endif
    }

    // Cancelled from the progress callback: the file that was there stays as it was.
    void cancelKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << int(Format::Csv);
        QTest::newRow("xlsx") << int(Format::Xlsx);
    }
    void cancelKeepsTheOldFile()
    {
        QFETCH(int, format);
        ThreeAttempts data;
        QTemporaryDir out;
        const QString path = out.filePath(format == int(Format::Csv) ? QStringLiteral("old.csv") : QStringLiteral("old.xlsx"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        ResultsExport::Options options;
        options.progress = [](qint64) { return false; };
        ResultsExport::Summary summary;
        Sql::Failure failure;
        QVERIFY(!ResultsExport::ExportResults(data.db.db(), {}, path, Format(format), RichText::RichFieldPlainText,
                                              options, &summary, &failure));
        // Told by its kind: the page says nothing of a cancel it was asked for.
        QCOMPARE(int(failure.kind), int(Sql::Failure::Kind::Cancelled));
        QCOMPARE(folderEntries(out.path()), QStringList{QFileInfo(path).fileName()});
        QCOMPARE(fileBytes(path), QByteArray("old"));
    }
};

QUORINTH_TEST_MAIN(ResultsExportTest)
#include "test_admin_base_results_export.moc"
