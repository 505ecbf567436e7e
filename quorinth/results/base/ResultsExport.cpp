/*
 * Exports the attempts a filter selects, with their test and essay answers, as a pair of CSV files
 * or one workbook. ExportResults reads a page of attempts, then that page's answers and monitor
 * actions, turns them into rows and hands them to a Sink, so only one page is held here at a time.
 * A sink is used in a fixed order: begin once, then each attempt followed by its answers, then
 * finish. Every early return skips finish, the step that puts the files in place. The tables and
 * the row functions are tied only by position, so a column changes in both.
 */
#include "ResultsExport.h"

#include "ResultsQueries.h"
#include "SpreadsheetFile.h"
#include "core/AttemptActions.h"
#include "core/SqlAccess.h"
#include "core/SqlDates.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

#include <memory>

namespace ResultsExport {

namespace {

using SpreadsheetFile::Cell;
using SpreadsheetFile::Row;
using SpreadsheetFile::Table;

// Attempts read at a time, with their answers (about ten each).
constexpr int PageSize = 500;

// --- the two tables --------------------------------------------------------------------------

Table attemptsTable(const Options &o)
{
    // Sixteen headings and sixteen widths, in the order of attemptRow's cells. The CSV sink passes
    // on the headings only; the workbook gets the whole table.
    return {{QStringLiteral("No."), QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Date"),
             QStringLiteral("Start Time"), QStringLiteral("Finish Time"), QStringLiteral("Completed"),
             o.studentIdHeading, o.studentGroupHeading, QStringLiteral("Test Group"), QStringLiteral("Max Points"),
             QStringLiteral("Earned Points"), QStringLiteral("Tests Count"), QStringLiteral("Correct Tests"),
             QStringLiteral("Added minutes"), QStringLiteral("Ended from the monitor")},
            {8, 16, 18, 11, 10, 10, 10, 12, 14, 24, 11, 13, 11, 13, 13, 12}};
}

Table answersTable()
{
    // Twelve columns shared by tests and essays. The last name comes before the first name here,
    // the reverse of the attempts table, and answerStart follows that order.
    return {{QStringLiteral("Attempt No."), QStringLiteral("Last Name"), QStringLiteral("First Name"),
             QStringLiteral("Date"), QStringLiteral("Kind"), QStringLiteral("Question"), QStringLiteral("Test Bank"),
             QStringLiteral("Correct"), QStringLiteral("Points"), QStringLiteral("Time"), QStringLiteral("Score"),
             QStringLiteral("Checked up")},
            {11, 18, 16, 11, 7, 60, 20, 8, 7, 9, 7, 10}};
}

// `actions`: what the exam monitor did to the attempt, in order.
Row attemptRow(qint64 number, const ResultsQueries::Attempt &a, const QList<AttemptActions::Action> &actions)
{
    // The minutes that counted: the station takes none added after an end.
    const AttemptActions::Orders orders = AttemptActions::OrdersOf(actions);
    // An attempt that was not ended from the monitor gets an empty last cell, not a "no"; the
    // minutes cell is a number even when it is 0.
    return {Cell::num(number),
            Cell::outside(a.firstName),
            Cell::outside(a.lastName),
            Cell::day(a.date),
            Cell::time(a.startTime),
            Cell::time(a.finishTime),
            Cell::yesNo(a.finished),
            Cell::outside(a.studentId),
            Cell::outside(a.group),
            Cell::outside(a.testGroupName),
            Cell::num(a.maxPoints),
            Cell::num(a.earnedPoints),
            Cell::num(a.testsCount),
            Cell::num(a.correctTests),
            Cell::num(orders.addedMinutes),
            orders.end ? Cell::label(QStringLiteral("yes")) : Cell()};
}

// The answers of one page of attempts, each list in attempt and then row ID order.
struct PageTest {
    // Filled by position from the select in readPageAnswers, so the order of the fields must stay
    // that of its columns.
    int attemptId = 0;
    bool correct = false;
    int point = 0;
    int seconds = 0;
    QVariant question;
    QString bank;
};
// Filled by position as well; score stands before points here, as in its select, while essayRow
// writes points first.
struct PageEssay {
    int attemptId = 0;
    QVariant question;
    bool checkedUp = false;
    int score = 0;
    int points = 0;
};

// The start of an answer row: which attempt, and its student and day.
Row answerStart(qint64 number, const ResultsQueries::Attempt &a, const QString &kind)
{
    // Five cells, matching the first five answer headings. The number is the attempt's "No." from
    // the other table, which lets a reader join the two.
    return {Cell::num(number), Cell::outside(a.lastName), Cell::outside(a.firstName), Cell::day(a.date),
            Cell::label(kind)};
}

Row testRow(qint64 number, const ResultsQueries::Attempt &a, const PageTest &t, const PlainText &plainText)
{
    // Five starting cells and seven more make the twelve columns. The two empty ones at the end
    // hold the place of Score and Checked up, which only essays have.
    return answerStart(number, a, QStringLiteral("Test"))
           << Cell::outside(plainText(t.question)) << Cell::outside(t.bank) << Cell::yesNo(t.correct)
           << Cell::num(t.point) << Cell::duration(t.seconds) << Cell() << Cell();
}

Row essayRow(qint64 number, const ResultsQueries::Attempt &a, const PageEssay &e, const PlainText &plainText)
{
    // The empty cells stand for Test Bank, Correct and Time; without them the points and the score
    // would slide under the wrong headings.
    return answerStart(number, a, QStringLiteral("Essay"))
           << Cell::outside(plainText(e.question)) << Cell() << Cell() << Cell::num(e.points) << Cell()
           << Cell::num(e.score) << Cell::yesNo(e.checkedUp);
}

// --- reading --------------------------------------------------------------------------------

bool readAttempts(const QSqlDatabase &db, const ResultsFilter::Where &where, int afterId,
                  QList<ResultsQueries::Attempt> *page, QString *error)
{
    return ResultsQueries::ReadAttemptsAfter(db, where, afterId, 0, PageSize, page, error);
}

QList<int> idsOf(const QList<ResultsQueries::Attempt> &page)
{
    QList<int> ids;
    for (const ResultsQueries::Attempt &a : page)
        ids << a.id;
    return ids;
}

// The answered tests and essays of a page of attempts. Reading them attempt by attempt would
// cost two statements per attempt, so the page's IDs go in one IN list per table.
bool readPageAnswers(const QSqlDatabase &db, const QList<ResultsQueries::Attempt> &page, QList<PageTest> *tests,
                     QList<PageEssay> *essays, QString *error)
{
    // The same list is bound to both statements, one placeholder per ID. The page must not be
    // empty, or the IN list would have nothing in it; ExportResults checks that first.
    QVariantList ids;
    for (const ResultsQueries::Attempt &a : page)
        ids << a.id;
    // The order is more than cosmetic: ExportResults walks the answers beside the attempts and
    // relies on the rows of one attempt lying together, in the attempts' order.
    const QString in = QStringLiteral(" where No_ID in (") + Sql::Placeholders(ids.size()) +
                       QStringLiteral(") order by No_ID, ID");
    // The caller reuses both lists for every page and the reads below only append, so old rows
    // must go first.
    tests->clear();
    essays->clear();
    return Sql::ReadEach(
               db,
               QStringLiteral("select No_ID, result_correct, result_point, result_time, result_test_name, "
                              "result_test_bank from results_tests") + in,
               ids,
               [tests](const QSqlQuery &q) {
                   // Only a stored 1 counts as correct; NULL, 0 or any other number gives false.
                   tests->append({q.value(0).toInt(), q.value(1).toInt() == 1, q.value(2).toInt(),
                                  SqlDates::ReadSecondsOfDay(q.value(3)), q.value(4), q.value(5).toString()});
               },
               error) &&
           Sql::ReadEach(
               db,
               QStringLiteral("select No_ID, result_essay_question, result_essay_checkedup, result_essay_score, "
                              "result_essay_points from results_essay") + in,
               ids,
               [essays](const QSqlQuery &q) {
                   essays->append({q.value(0).toInt(), q.value(1), q.value(2).toInt() == 1, q.value(3).toInt(),
                                   q.value(4).toInt()});
               },
               error);
}

// --- files -----------------------------------------------------------------------------------

// Where the rows go: the format's files.
class Sink
{
public:
    virtual ~Sink() = default;
    // Comes before any row, since it writes the headings or creates the tables the rows go to.
    virtual bool begin(const Table &attempts, const Table &answers, QString *error) = 0;
    virtual bool attempt(const Row &row, QString *error) = 0;
    virtual bool answer(const Row &row, QString *error) = 0;
    // Completes the files and puts them in place; `files` receives their names.
    virtual bool finish(QStringList *files, QString *error) = 0;
};

class CsvSink : public Sink
{
public:
    explicit CsvSink(const QString &path) : m_attempts(path), m_answers(AnswersCsvPath(path)) {}

    bool begin(const Table &attempts, const Table &answers, QString *error) override
    {
        return m_attempts.begin(attempts.headings, error) && m_answers.begin(answers.headings, error);
    }
    bool attempt(const Row &row, QString *error) override { return m_attempts.row(row, error); }
    bool answer(const Row &row, QString *error) override { return m_answers.row(row, error); }
    bool finish(QStringList *files, QString *error) override
    {
        // Both files are handed over in one call, so that the attempts are not completed apart
        // from their answers.
        return SpreadsheetFile::CommitTogether({&m_attempts, &m_answers}, files, error);
    }

private:
    SpreadsheetFile::CsvFile m_attempts;
    SpreadsheetFile::CsvFile m_answers;
};

class XlsxSink : public Sink
{
public:
    XlsxSink(const QString &path, int rowsPerSheet) : m_book(path, rowsPerSheet) {}

    bool begin(const Table &attempts, const Table &answers, QString *error) override
    {
        // Each addTable fills in the number by which row() later finds its table, so no row can be
        // written before this.
        return m_book.begin(error) && m_book.addTable(QStringLiteral("Attempts"), attempts, &m_attempts, error) &&
               m_book.addTable(QStringLiteral("Answers"), answers, &m_answers, error);
    }
    bool attempt(const Row &row, QString *error) override { return m_book.row(m_attempts, row, error); }
    bool answer(const Row &row, QString *error) override { return m_book.row(m_answers, row, error); }
    bool finish(QStringList *files, QString *error) override { return m_book.finish(files, error); }

private:
    SpreadsheetFile::Workbook m_book;
    int m_attempts = 0, m_answers = 0;
};

} // namespace

std::optional<Format> FormatOfPath(const QString &path)
{
    // The suffix is what follows the last dot, in any case: "may.results.XLSX" gives Xlsx, while
    // "results" or "results.txt" gives no format.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return Format::Csv;
    if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return Format::Xlsx;
    return std::nullopt;
}

QString AnswersCsvPath(const QString &csvPath)
{
    const QFileInfo info(csvPath);
    const QString suffix = info.suffix();
    // Cuts the suffix and its dot. For "out/results.csv" that is 15 - 3 - 1 = 11 characters,
    // "out/results", and the name becomes "out/results-answers.csv". A path without a suffix,
    // "results", gives "results-answers.csv".
    const QString base = suffix.isEmpty() ? csvPath : csvPath.left(csvPath.size() - suffix.size() - 1);
    return base + QStringLiteral("-answers.") + (suffix.isEmpty() ? QStringLiteral("csv") : suffix);
}

bool ExportResults(const QSqlDatabase &db, const ResultsFilter::Where &where, const QString &path, Format format,
                   const PlainText &plainText, const Options &options, Summary *summary, Sql::Failure *failure)
{
    *failure = {};
    QString *const error = &failure->text; // what the reads and the file report
    *summary = {};
    std::unique_ptr<Sink> sink;
    if (format == Format::Csv)
        sink = std::make_unique<CsvSink>(path);
    else
        sink = std::make_unique<XlsxSink>(path, options.rowsPerSheet);
    if (!sink->begin(attemptsTable(options), answersTable(), error))
        return false;

    // Page by page without one transaction around them: a read lock held for the whole export
    // would keep every station from storing its results until it ends.
    qint64 number = 0, answers = 0;
    // Each page continues after the last ID of the one before instead of skipping a count of rows,
    // so attempts added or deleted meanwhile do not shift the pages.
    int afterId = 0;
    QList<ResultsQueries::Attempt> page;
    QList<PageTest> tests;
    QList<PageEssay> essays;
    QHash<int, QList<AttemptActions::Action>> actions;
    for (;;) {
        // Kept apart from the error, so the reader's message can be put into the sentence below.
        QString reason;
        if (!readAttempts(db, where, afterId, &page, &reason) ||
            (!page.isEmpty() && (!readPageAnswers(db, page, &tests, &essays, &reason) ||
                                 !AttemptActions::ReadMany(db, idsOf(page), &actions, &reason)))) {
            *error = QStringLiteral("The results could not be read: %1").arg(reason);
            return false;
        }
        if (page.isEmpty())
            break;
        // Positions in this page's answer lists, moving forward only. With attempts 3, 5 and 7 and
        // tests of 3, 3 and 7, attempt 3 takes two rows, 5 takes none because the next row belongs
        // to 7, and 7 takes the last.
        qsizetype nextTest = 0, nextEssay = 0;
        for (const ResultsQueries::Attempt &a : page) {
            ++number;
            if (!sink->attempt(attemptRow(number, a, actions.value(a.id)), error))
                return false;
            // Both lists run in attempt order, so each attempt's rows follow the previous one's.
            for (; nextTest < tests.size() && tests[nextTest].attemptId == a.id; ++nextTest, ++answers)
                if (!sink->answer(testRow(number, a, tests[nextTest], plainText), error))
                    return false;
            for (; nextEssay < essays.size() && essays[nextEssay].attemptId == a.id; ++nextEssay, ++answers)
                if (!sink->answer(essayRow(number, a, essays[nextEssay], plainText), error))
                    return false;
        }
        afterId = page.last().id;
        // Asked once per page, after its rows are written, with the number of attempts so far. A
        // false answer returns before finish.
        if (options.progress && !options.progress(number)) {
            *failure = {Sql::Failure::Kind::Cancelled, QStringLiteral("The export was cancelled.")};
            return false;
        }
        // A short page is the last one. With 1200 attempts the third page has 200 and ends the
        // loop; with exactly 1000 a third, empty page is read and ends it above.
        if (page.size() < PageSize)
            break;
    }
    if (!sink->finish(&summary->files, error))
        return false;
    // Set only once the files are complete, so a failed export reports counts of 0. No matching
    // attempts is a success too, with headings but no rows.
    summary->attempts = number;
    summary->answers = answers;
    return true;
}

bool ExportResults(const QSqlDatabase &db, const ResultsFilter::Where &where, const QString &path, Format format,
                   const PlainText &plainText, const Options &options, Summary *summary, QString *error)
{
    // The other overload writes to its failure without a null check, so it gets a local one; the
    // caller's error may be null and is left untouched on success.
    Sql::Failure failure;
    const bool ok = ExportResults(db, where, path, format, plainText, options, summary, &failure);
    if (!ok && error)
        *error = failure.text;
    return ok;
}

} // namespace ResultsExport
