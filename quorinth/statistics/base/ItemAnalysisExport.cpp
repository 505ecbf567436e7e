/*
 * Turns a finished item analysis into CSV files or one workbook with up to three tables: figures
 * of the whole test, items, and answers. Both writers take their headings and rows from the same
 * builders, so a change to a column reaches both formats. Rows are matched to headings by position
 * alone, which ties each row builder to its table function. The answers table exists only when at
 * least one item has answers, and both writers settle that before they write a row. An error at
 * any step ends the export before the closing commit or finish call.
 */
#include "ItemAnalysisExport.h"

#include "SpreadsheetFile.h"
#include "core/QuestionTypes.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace ItemAnalysisExport {

namespace {

using SpreadsheetFile::Cell;
using SpreadsheetFile::Row;
using SpreadsheetFile::Table;

// A figure that could not be given becomes an empty cell, so it cannot be mistaken for a real 0.
Cell figure(const std::optional<double> &value)
{
    return value ? Cell::decimalNumber(*value) : Cell();
}

// "OUT.csv" gives "OUT-test.csv" and "OUT-answers.csv".
QString besideCsv(const QString &csvPath, const QString &part)
{
    // Only what follows the last dot of the file name counts: "a.b.csv" gives "a.b-test.csv". A
    // path without a suffix, "OUT", gives "OUT-test.csv".
    const QString suffix = QFileInfo(csvPath).suffix();
    // The extra 1 is the dot: "OUT.csv" has 7 characters, less 3 and 1 leaves the 3 of "OUT".
    const QString base = suffix.isEmpty() ? csvPath : csvPath.left(csvPath.size() - suffix.size() - 1);
    return base + QLatin1Char('-') + part + QLatin1Char('.') + (suffix.isEmpty() ? QStringLiteral("csv") : suffix);
}

// --- the three tables ------------------------------------------------------------------------

Table testTable()
{
    // The second list has one number per heading. It reaches the workbook only; the CSV writer
    // takes just the headings.
    return {{QStringLiteral("Figure"), QStringLiteral("Value")}, {30, 30}};
}

QList<Row> testRows(const ItemStatistics::TestFigures &t, const QString &testGroupName)
{
    QList<Row> rows = {{Cell::label(QStringLiteral("Test group")), Cell::outside(testGroupName)},
                       {Cell::label(QStringLiteral("Attempts")), Cell::num(t.attempts)}};
    // When attempts did not share the same items, one line saying so replaces all the figures
    // below.
    if (!t.sameItems) {
        rows << Row{Cell::label(QString::fromLatin1(ItemStatistics::DifferentTests))};
        return rows;
    }
    const std::pair<const char *, std::optional<double>> figures[] = {
        {"Mean (%)", t.mean},
        {"Median (%)", t.median},
        {"SD (%)", t.sd},
        {"Skewness", t.skewness},
        {"Kurtosis", t.kurtosis},
        {"Internal consistency (alpha, %)", t.alpha},
        {"Error ratio (%)", t.errorRatio},
        {"Standard error (%)", t.standardError},
    };
    // A figure without a value keeps its row, so the list has the same rows for every test with
    // shared items.
    for (const auto &[name, value] : figures)
        rows << Row{Cell::label(QString::fromLatin1(name)), figure(value)};
    return rows;
}

Table itemsTable()
{
    return {{QStringLiteral("Bank"), QStringLiteral("Question"), QStringLiteral("Type"), QStringLiteral("Points"),
             QStringLiteral("Attempts"), QStringLiteral("Facility"), QStringLiteral("SD"),
             QStringLiteral("Discrimination"), QStringLiteral("Efficiency"), QStringLiteral("Flags")},
            {20, 60, 16, 8, 9, 9, 8, 14, 11, 30}};
}

// Ten cells in the order of the headings in itemsTable. Stored texts go through Cell::outside, the
// program's own words through Cell::label; a new column should keep to that split.
Row itemRow(const ItemStatistics::ItemFigures &f)
{
    return {Cell::outside(f.item.bank),
            Cell::outside(f.item.question),
            Cell::label(QuestionTypes::NameOf(f.item.type)),
            Cell::decimalNumber(f.item.points),
            Cell::num(f.attempts),
            figure(f.facility),
            figure(f.sd),
            figure(f.discrimination),
            figure(f.efficiency),
            Cell::label(f.flags.join(QStringLiteral(", ")))};
}

Table answersTable()
{
    return {{QStringLiteral("Bank"), QStringLiteral("Question"), QStringLiteral("Answer"), QStringLiteral("Right"),
             QStringLiteral("Chosen"), QStringLiteral("Mean total of choosers")},
            {20, 50, 40, 7, 8, 22}};
}

// An ordered item's answer is right in its place: the place is what "Right" says of it.
Row answerRow(const ItemStatistics::ItemFigures &f, const ItemStatistics::AnswerFigures &a)
{
    // ReadInput fills either the position or the right/wrong field, by this same check of the
    // type, so the choice here has to match it.
    const Cell right = QuestionTypes::CorrectIsPosition(f.item.type) ? Cell::num(a.row.rightPosition)
                                                                     : Cell::yesNo(a.row.right);
    return {Cell::outside(f.item.bank), Cell::outside(f.item.question), Cell::outside(a.row.text), right,
            Cell::num(a.chosen), figure(a.meanTotalOfChoosers)};
}

bool anyAnswers(const ItemStatistics::Analysis &analysis)
{
    return std::any_of(analysis.items.cbegin(), analysis.items.cend(),
                       [](const ItemStatistics::ItemFigures &f) { return !f.answers.isEmpty(); });
}

// --- the two formats -------------------------------------------------------------------------

bool writeCsv(const ItemStatistics::Analysis &analysis, const QString &testGroupName, const QString &path,
              QStringList *files, QString *error)
{
    // False means that no item has answers, so the inner loop below never writes to an answers
    // file that was not begun.
    const bool answers = anyAnswers(analysis);
    // The items go to the very path asked for; the other two files are named after it.
    SpreadsheetFile::CsvFile items(path), test(besideCsv(path, QStringLiteral("test"))),
        answerFile(besideCsv(path, QStringLiteral("answers")));
    if (!items.begin(itemsTable().headings, error) || !test.begin(testTable().headings, error) ||
        (answers && !answerFile.begin(answersTable().headings, error)))
        return false;
    for (const Row &row : testRows(analysis.test, testGroupName))
        if (!test.row(row, error))
            return false;
    for (const ItemStatistics::ItemFigures &f : analysis.items) {
        if (!items.row(itemRow(f), error))
            return false;
        for (const ItemStatistics::AnswerFigures &a : f.answers)
            if (!answerFile.row(answerRow(f, a), error))
                return false;
    }
    // Only files that were begun may join the commit, hence the same condition as above.
    QList<SpreadsheetFile::CsvFile *> all = {&items, &test};
    if (answers)
        all << &answerFile;
    return SpreadsheetFile::CommitTogether(all, files, error);
}

bool writeXlsx(const ItemStatistics::Analysis &analysis, const QString &testGroupName, const QString &path,
               QStringList *files, QString *error)
{
    SpreadsheetFile::Workbook book(path);
    // Stays -1 when there is no answers table; the loop over answers then has nothing to write
    // with it.
    int test = 0, items = 0, answers = -1;
    if (!book.begin(error) || !book.addTable(QStringLiteral("Test"), testTable(), &test, error) ||
        !book.addTable(QStringLiteral("Items"), itemsTable(), &items, error) ||
        (anyAnswers(analysis) && !book.addTable(QStringLiteral("Answers"), answersTable(), &answers, error)))
        return false;
    for (const Row &row : testRows(analysis.test, testGroupName))
        if (!book.row(test, row, error))
            return false;
    // Rows of the two tables alternate, an item and then its answers, so each call names the table
    // it adds to.
    for (const ItemStatistics::ItemFigures &f : analysis.items) {
        if (!book.row(items, itemRow(f), error))
            return false;
        for (const ItemStatistics::AnswerFigures &a : f.answers)
            if (!book.row(answers, answerRow(f, a), error))
                return false;
    }
    return book.finish(files, error);
}

} // namespace

// Any format other than Csv gives a workbook.
bool Write(const ItemStatistics::Analysis &analysis, const QString &testGroupName, const QString &path,
           ResultsExport::Format format, QStringList *files, QString *error)
{
    QStringList written;
    const bool ok = format == ResultsExport::Format::Csv ? writeCsv(analysis, testGroupName, path, &written, error)
                                                         : writeXlsx(analysis, testGroupName, path, &written, error);
    // `files` may be null. After a failure it is emptied, so names gathered before the error do
    // not reach the caller.
    if (files)
        *files = ok ? written : QStringList();
    return ok;
}

} // namespace ItemAnalysisExport
