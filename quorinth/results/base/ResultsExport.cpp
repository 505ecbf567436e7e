/*
 * Exports filtered attempts and their answers by pulling pages from the database and pushing rows
 * into a format-neutral sink. ExportResults picks a CsvSink or XlsxSink, starts it with the two
 * tables' headings, then merges each page's attempts, tests and essays into Rows of typed Cells.
 * The sink turns each Cell into bytes or a workbook cell, and writes to temporary files held by
 * PendingFile. Only finish() gives them their target names; an early return destroys the sink,
 * which removes what was not committed. The calls must therefore run begin, rows, finish.
 */
#include "ResultsExport.h"

#include "FileReplace.h"
#include "ResultsQueries.h"
#include "core/AttemptActions.h"
#include "core/SqlAccess.h"
#include "core/SqlDates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

namespace ResultsExport {

namespace {

// Attempts read at a time, with their answers (about ten each).
constexpr int PageSize = 500;
// The most characters a spreadsheet cell holds.
constexpr int CellTextLimit = 32767;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString writeError(const QString &path, const QString &reason)
{
    return QStringLiteral("Could not write \"%1\": %2").arg(native(path), reason);
}

// --- cells -----------------------------------------------------------------------------------

struct Cell {
    // The kind tells the writers which field below to read. Outside and Label both use `text`, but
    // csvField guards only Outside against formulas, so text that users typed must go through
    // outside().
    enum class Kind { Empty, Outside, Label, Number, Date, Time };
    // The factories below fill these members by position: changing their order changes what num(),
    // day() and duration() set.
    Kind kind = Kind::Empty;
    QString text;
    qint64 number = 0;
    QDate date;
    int seconds = 0;

    // Text that came from outside (names, IDs, questions): it may look like a formula.
    static Cell outside(QString text)
    {
        // One line break in every cell, the one spreadsheet programs use inside a cell.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return {Kind::Outside, text};
    }
    static Cell label(const QString &text) { return {Kind::Label, text}; }
    static Cell yesNo(bool yes) { return label(yes ? QStringLiteral("Yes") : QStringLiteral("No")); }
    static Cell num(qint64 value) { return {Kind::Number, {}, value}; }
    // An invalid date, such as one read from an empty column, becomes an Empty cell, so neither
    // writer has to format it.
    static Cell day(const QDate &date) { return date.isValid() ? Cell{Kind::Date, {}, 0, date} : Cell{}; }
    static Cell time(const QTime &time)
    {
        // Whole seconds only: 09:30:15.800 is 34215800 ms and is kept as 34215.
        return time.isValid() ? Cell{Kind::Time, {}, 0, {}, time.msecsSinceStartOfDay() / 1000} : Cell{};
    }
    // Shares Kind::Time with a time of day, so a duration of 75 seconds is shown as 00:01:15.
    static Cell duration(int seconds) { return {Kind::Time, {}, 0, {}, seconds}; }
};
using Row = QList<Cell>;

QString timeText(int seconds)
{
    return QTime::fromMSecsSinceStartOfDay((seconds % 86400) * 1000).toString(QStringLiteral("HH:mm:ss"));
}

// --- the two tables --------------------------------------------------------------------------

struct Table {
    // Entry i here and entry i of `widths` describe the same column. The CSV sink uses the
    // headings alone.
    QStringList headings;
    QList<double> widths; // column widths in characters, for the workbook
};

Table attemptsTable(const Options &o)
{
    // Sixteen headings and sixteen widths, in the order in which attemptRow lists its cells. A
    // column added or moved here must be added or moved there too, because cells are matched to
    // headings by position only.
    return {{QStringLiteral("No."), QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Date"),
             QStringLiteral("Start Time"), QStringLiteral("Finish Time"), QStringLiteral("Completed"),
             o.studentIdHeading, o.studentGroupHeading, QStringLiteral("Test Group"), QStringLiteral("Max Points"),
             QStringLiteral("Earned Points"), QStringLiteral("Tests Count"), QStringLiteral("Correct Tests"),
             QStringLiteral("Added minutes"), QStringLiteral("Ended from the monitor")},
            {8, 16, 18, 11, 10, 10, 10, 12, 14, 24, 11, 13, 11, 13, 13, 12}};
}

Table answersTable()
{
    // Twelve columns, filled by answerStart (the first five) and then testRow or essayRow (the
    // other seven). The last name comes before the first name here, the reverse of the attempts
    // table.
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
    // The cells follow attemptsTable's headings one for one. A missing finish time passes through
    // Cell::time as an Empty cell, which keeps the later columns in place.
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
    // The No_ID of the row, compared with the attempt's ID when ExportResults hands out the page's
    // answers. The reader fills this struct by position, in member order.
    int attemptId = 0;
    bool correct = false;
    int point = 0;
    int seconds = 0;
    // Kept as stored; testRow converts it with the caller's PlainText just before the row is
    // written.
    QVariant question;
    QString bank;
};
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
    return {Cell::num(number), Cell::outside(a.lastName), Cell::outside(a.firstName), Cell::day(a.date),
            Cell::label(kind)};
}

Row testRow(qint64 number, const ResultsQueries::Attempt &a, const PageTest &t, const PlainText &plainText)
{
    // The two Empty cells at the end stand for "Score" and "Checked up", which a test does not
    // have, so that test and essay rows have the same length.
    return answerStart(number, a, QStringLiteral("Test"))
           << Cell::outside(plainText(t.question)) << Cell::outside(t.bank) << Cell::yesNo(t.correct)
           << Cell::num(t.point) << Cell::duration(t.seconds) << Cell() << Cell();
}

Row essayRow(qint64 number, const ResultsQueries::Attempt &a, const PageEssay &e, const PlainText &plainText)
{
    // Empty cells hold the places of "Test Bank", "Correct" and "Time"; without them the points
    // and score would slide under the wrong headings.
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
    // The page must hold at least one attempt, otherwise the IN list would have no placeholders.
    // ExportResults checks that before calling.
    QVariantList ids;
    for (const ResultsQueries::Attempt &a : page)
        ids << a.id;
    // The sort order is part of the contract with ExportResults: it walks the page and these lists
    // side by side, so answers have to arrive grouped by attempt, in the attempts' own order.
    const QString in = QStringLiteral(" where No_ID in (") + Sql::Placeholders(ids.size()) +
                       QStringLiteral(") order by No_ID, ID");
    // The caller reuses the lists for every page. Rows left from the page before would sit at the
    // front, match no attempt of this page and block the ones behind them.
    tests->clear();
    essays->clear();
    return Sql::ReadEach(
               db,
               QStringLiteral("select No_ID, result_correct, result_point, result_time, result_test_name, "
                              "result_test_bank from results_tests") + in,
               ids,
               [tests](const QSqlQuery &q) {
                   // Value indexes follow the select list above. Only a stored 1 counts as
                   // correct; a null reads as 0 and becomes No.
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

// A file written under a temporary name beside its target, put in the target's place by
// commit(); removed unless committed. The name is reserved by creating the file, so two
// exports to one folder never share it.
class PendingFile
{
public:
    explicit PendingFile(QString target) : m_target(std::move(target)) {}
    ~PendingFile()
    {
        // m_temp stays empty until create() succeeds, so an object that never got its file removes
        // nothing.
        if (!m_temp.isEmpty() && !m_committed)
            QFile::remove(m_temp);
    }
    // The object owns its temporary file; a copy's destructor would delete the file while the
    // other still needs it.
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    bool create(QString *error)
    {
        if (QFileInfo(m_target).isDir()) {
            *error = writeError(m_target, QStringLiteral("it is a folder."));
            return false;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            // The random number is written as eight hexadecimal digits with leading zeros, so
            // 0x1f2e gives "OUT.csv.00001f2e.part". Staying in the target's folder keeps the file
            // on the same volume for the later replacement.
            const QString name = QStringLiteral("%1.%2.part")
                                     .arg(m_target)
                                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            QFile file(name);
            // NewOnly makes the open fail when the name exists, so checking and reserving are one
            // step and no other process can slip in between. The file is closed at once on return
            // and reopened by its name later.
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                m_temp = name;
                return true;
            }
            // If the name is there, it was taken and another number is tried. If it is not, the
            // open failed for a reason that a new name would not cure, such as a missing folder,
            // and that reason is reported.
            if (!file.exists()) {
                *error = writeError(m_target, file.errorString());
                return false;
            }
        }
        *error = writeError(m_target, QStringLiteral("no free temporary name beside it."));
        return false;
    }

    const QString &target() const { return m_target; }
    const QString &temp() const { return m_temp; }

    bool commit(QString *error)
    {
        QString reason;
        // The temporary is synced before it is moved, so that the target's name is not given to
        // data still waiting to be written. If either step fails, m_committed stays false and the
        // destructor removes the temporary.
        if (!FileReplace::Sync(m_temp, &reason) || !FileReplace::Replace(m_temp, m_target, &reason)) {
            *error = writeError(m_target, reason);
            return false;
        }
        m_committed = true;
        return true;
    }

    // A committed file taken back (its partner could not be put in place).
    void withdraw()
    {
        if (m_committed)
            QFile::remove(m_target);
    }

private:
    QString m_target;
    QString m_temp;
    bool m_committed = false;
};

// Where the rows go: the format's files.
class Sink
{
public:
    // ExportResults deletes the sink through this base, and the derived destructors are what
    // remove unfinished files.
    virtual ~Sink() = default;
    virtual bool begin(const Table &attempts, const Table &answers, QString *error) = 0;
    // Called once per attempt, before that attempt's answers. False means that `error` is set and
    // the export stops.
    virtual bool attempt(const Row &row, QString *error) = 0;
    virtual bool answer(const Row &row, QString *error) = 0;
    // Completes the files and puts them in place; `files` receives their names.
    virtual bool finish(QStringList *files, QString *error) = 0;
};

// --- CSV -------------------------------------------------------------------------------------

QByteArray csvField(const Cell &cell)
{
    QString text;
    // Numbers, dates and times return at once: their text holds no comma or quote, and a negative
    // number must keep its minus sign without an apostrophe.
    switch (cell.kind) {
    case Cell::Kind::Empty:
        return {};
    case Cell::Kind::Number:
        return QByteArray::number(cell.number);
    case Cell::Kind::Date:
        return cell.date.toString(Qt::ISODate).toLatin1();
    case Cell::Kind::Time:
        return timeText(cell.seconds).toLatin1();
    case Cell::Kind::Outside:
        text = cell.text;
        // Formula injection: a spreadsheet program opening the file would run a field that
        // begins like a formula (OWASP's list); the apostrophe makes it text.
        if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()))
            text.prepend(QLatin1Char('\''));
        break;
    case Cell::Kind::Label:
        text = cell.text;
        break;
    }
    static const QString needsQuotes = QStringLiteral(",\"\r\n");
    // Runs after the apostrophe is added, so that it ends up inside the quotes: the outside text
    // =A1,"x" first becomes '=A1,"x" and then "'=A1,""x""".
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return needsQuotes.contains(c); }))
        text = QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text.toUtf8();
}

// One CSV table on its way to disk. begin() reserves the temporary and queues the headings, row()
// collects lines in m_buffer, close() writes the rest. The owner then commits through pending().
class CsvFile
{
public:
    explicit CsvFile(const QString &target) : m_pending(target) {}

    bool begin(const QStringList &headings, QString *error)
    {
        if (!m_pending.create(error))
            return false;
        // create() has already made this file to reserve its name, so it is opened here with
        // Truncate and not as a new one.
        m_file.setFileName(m_pending.temp());
        // Unbuffered, with a buffer of our own written whole (FileReplace::WriteAll): a disk
        // that fills up is reported with its reason, not as a short write without one.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            *error = writeError(m_pending.target(), m_file.errorString());
            return false;
        }
        Row row;
        for (const QString &h : headings)
            row << Cell::label(h);
        m_buffer = QByteArrayLiteral("\xEF\xBB\xBF");
        // `this->` is needed because the local Row named row hides the method.
        return this->row(row, error);
    }

    bool row(const Row &cells, QString *error)
    {
        // The comma goes before every cell but the first, and an Empty cell adds nothing after it,
        // so a gap shows as two commas together and the columns still line up.
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                m_buffer += ',';
            m_buffer += csvField(cells[i]);
        }
        m_buffer += "\r\n";
        // Below 65536 bytes the row just stays in the buffer and the call succeeds. The size is
        // checked after a whole row, so the buffer may grow past the limit by part of one row.
        return m_buffer.size() < BufferSize || writeBuffer(error);
    }

    bool close(QString *error)
    {
        QString reason;
        // The order matters: the last rows leave the buffer, then the open file is synced, then
        // closed. Without the first step, a table smaller than the buffer would leave an empty
        // file.
        if (!writeBuffer(error))
            return false;
        if (!FileReplace::SyncOpen(m_file, &reason)) {
            *error = writeError(m_pending.target(), reason);
            return false;
        }
        m_file.close();
        return true;
    }

    PendingFile &pending() { return m_pending; }

private:
    static constexpr qsizetype BufferSize = 1 << 16;

    bool writeBuffer(QString *error)
    {
        QString reason;
        if (!FileReplace::WriteAll(m_file, m_buffer, &reason)) {
            *error = writeError(m_pending.target(), reason);
            return false;
        }
        m_buffer.clear();
        return true;
    }

    PendingFile m_pending; // declared first: the file closes before its temporary is removed
    QFile m_file;
    QByteArray m_buffer;
};

// Runs two CsvFiles side by side, so an attempt's row and its answers can be written in turn while
// each table stays in its own file.
class CsvSink : public Sink
{
public:
    explicit CsvSink(const QString &path) : m_attempts(path), m_answers(AnswersCsvPath(path)) {}

    bool begin(const Table &attempts, const Table &answers, QString *error) override
    {
        // Both temporaries are created before any result is read, so a target that cannot be
        // written is reported at the start and not after a long export.
        return m_attempts.begin(attempts.headings, error) && m_answers.begin(answers.headings, error);
    }
    bool attempt(const Row &row, QString *error) override { return m_attempts.row(row, error); }
    bool answer(const Row &row, QString *error) override { return m_answers.row(row, error); }
    bool finish(QStringList *files, QString *error) override
    {
        // Both files are closed in full before either takes its target's name, so a disk that
        // fills up during the last write is noticed while neither target has been touched.
        if (!m_attempts.close(error) || !m_answers.close(error) || !m_answers.pending().commit(error))
            return false;
        if (!m_attempts.pending().commit(error)) {
            // One table without the other would pass for a complete export.
            m_answers.pending().withdraw();
            return false;
        }
        *files = {m_attempts.pending().target(), m_answers.pending().target()};
        return true;
    }

private:
    CsvFile m_attempts;
    CsvFile m_answers;
};

// --- XLSX ------------------------------------------------------------------------------------

QString xlsxReason(lxw_error code)
{
    return QString::fromUtf8(lxw_strerror(code));
}

// Builds one workbook with two growing tables. begin() creates the book, its formats and the first
// sheet of each table; write() adds rows and opens further sheets; finish() closes the book, which
// produces the file, and then commits it.
class XlsxSink : public Sink
{
public:
    // At least two rows, the heading and one of data. With a limit of 1 the heading alone would
    // fill a sheet, and every row would start a new one.
    XlsxSink(const QString &path, int rowsPerSheet) : m_pending(path), m_rowsPerSheet(std::max(rowsPerSheet, 2)) {}
    ~XlsxSink() override
    {
        // Reached with a book only when finish() was not called, for instance after a
        // cancellation; the book is then dropped without being saved.
        if (m_book)
            lxw_workbook_free(m_book);
    }

    bool begin(const Table &attempts, const Table &answers, QString *error) override
    {
        if (!m_pending.create(error))
            return false;
        // The library writes each sheet's rows to a temporary file as they come (constant
        // memory); they go to the system's temporary folder.
        m_tempFolder = QFile::encodeName(QDir::tempPath());
        m_bookPath = QFile::encodeName(m_pending.temp());
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = m_tempFolder.data();
        m_book = workbook_new_opt(m_bookPath.constData(), &options);
        if (!m_book) {
            *error = writeError(m_pending.target(), QStringLiteral("the workbook could not be started."));
            return false;
        }
        // The formats belong to the workbook and are freed with it, so the pointers are of no use
        // once the book is closed.
        m_bold = workbook_add_format(m_book);
        format_set_bold(m_bold);
        m_dateFormat = workbook_add_format(m_book);
        format_set_num_format(m_dateFormat, "yyyy-mm-dd");
        // "[hh]" rather than "hh": the library stores "hh:mm:ss" as a built-in format that
        // LibreOffice shows with AM/PM in some locales.
        m_timeFormat = workbook_add_format(m_book);
        format_set_num_format(m_timeFormat, "[hh]:mm:ss");
        m_attempts = {QStringLiteral("Attempts"), attempts};
        m_answers = {QStringLiteral("Answers"), answers};
        // Each sheet keeps its own row position, so rows of the two tables may arrive in turn.
        // Opening both here also gives an export without answers its "Answers" sheet with the
        // headings.
        return nextSheet(&m_attempts, error) && nextSheet(&m_answers, error);
    }

    bool attempt(const Row &row, QString *error) override { return write(&m_attempts, row, error); }
    bool answer(const Row &row, QString *error) override { return write(&m_answers, row, error); }

    bool finish(QStringList *files, QString *error) override
    {
        // The library assembles the workbook file here, so a full disk may first show up as an
        // error from this call. It has to come before commit(), which moves the finished file.
        const lxw_error closed = workbook_close(m_book);
        m_book = nullptr; // freed by workbook_close whatever it returned
        if (closed != LXW_NO_ERROR) {
            *error = writeError(m_pending.target(), xlsxReason(closed));
            return false;
        }
        if (!m_pending.commit(error))
            return false;
        *files = {m_pending.target()};
        return true;
    }

private:
    // A table spread over as many sheets as its rows need.
    struct Sheets {
        QString name;
        Table table;
        lxw_worksheet *sheet = nullptr;
        // 0 until nextSheet() opens the first sheet, which makes it 1.
        int part = 0;
        lxw_row_t row = 0; // the next row to write on `sheet`
    };

    bool nextSheet(Sheets *s, QString *error)
    {
        ++s->part;
        // The first sheet has the plain name and later ones a number: "Answers", "Answers (2)",
        // "Answers (3)".
        const QString name = s->part == 1 ? s->name : QStringLiteral("%1 (%2)").arg(s->name).arg(s->part);
        s->sheet = workbook_add_worksheet(m_book, name.toUtf8().constData());
        if (!s->sheet) {
            *error = writeError(m_pending.target(), QStringLiteral("the sheet \"%1\" could not be added.").arg(name));
            return false;
        }
        for (qsizetype c = 0; c < s->table.widths.size(); ++c)
            worksheet_set_column(s->sheet, lxw_col_t(c), lxw_col_t(c), s->table.widths[c], nullptr);
        // One row and no column: the headings stay in view while the sheet is scrolled.
        worksheet_freeze_panes(s->sheet, 1, 0);
        // Must be reset before the heading is written: the heading goes to row 0, and writeCells
        // leaves 1 as the first data row.
        s->row = 0;
        Row heading;
        for (const QString &h : s->table.headings)
            heading << Cell::label(h);
        return writeCells(s, heading, m_bold, error);
    }

    bool write(Sheets *s, const Row &row, QString *error)
    {
        // Rows count from 0, so `row` equals the number already used, heading included. With a
        // limit of 3, rows 0 to 2 are filled; the next call finds 3 and moves to a new sheet,
        // where the data goes on at row 1.
        if (s->row >= lxw_row_t(m_rowsPerSheet) && !nextSheet(s, error))
            return false;
        return writeCells(s, row, nullptr, error);
    }

    bool writeCells(Sheets *s, const Row &row, lxw_format *format, QString *error)
    {
        for (qsizetype c = 0; c < row.size(); ++c) {
            // Constant-memory mode lets go of a row once a later one is begun, so all cells of a
            // row are written before moving down and nothing goes back to an earlier row.
            const lxw_error result = writeCell(s->sheet, s->row, lxw_col_t(c), row[c], format);
            if (result != LXW_NO_ERROR) {
                *error = writeError(m_pending.target(), xlsxReason(result));
                return false;
            }
        }
        ++s->row;
        return true;
    }

    lxw_error writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const Cell &cell, lxw_format *format)
    {
        switch (cell.kind) {
        case Cell::Kind::Empty:
            // Nothing is written, and the cell stays blank. The caller counts columns itself, so
            // the next cell still lands in its place.
            return LXW_NO_ERROR;
        case Cell::Kind::Number:
            return worksheet_write_number(sheet, row, col, double(cell.number), format);
        case Cell::Kind::Date: {
            lxw_datetime d = {cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0};
            // Dates and times bring their own format, because without one the cell would show a
            // bare serial number; `format` applies to numbers and texts.
            return worksheet_write_datetime(sheet, row, col, &d, m_dateFormat);
        }
        case Cell::Kind::Time: {
            // A time alone: the library counts it from day zero.
            lxw_datetime t = {0, 0, 0, cell.seconds / 3600, cell.seconds / 60 % 60, double(cell.seconds % 60)};
            return worksheet_write_datetime(sheet, row, col, &t, m_timeFormat);
        }
        case Cell::Kind::Outside:
        case Cell::Kind::Label:
            break;
        }
        QString text = cell.text;
        // A character outside the basic plane takes two QChars. If the last one that fits, at
        // index 32766, is the first half of such a pair, the cut moves to 32766 so that no half
        // character is passed on.
        if (text.size() > CellTextLimit)
            text.truncate(text.at(CellTextLimit - 1).isHighSurrogate() ? CellTextLimit - 1 : CellTextLimit);
        return worksheet_write_string(sheet, row, col, text.toUtf8().constData(), format);
    }

    PendingFile m_pending;
    int m_rowsPerSheet;
    // The path bytes handed to the library as bare pointers. As members they outlive the workbook,
    // which the destructor's body frees before the members go.
    QByteArray m_tempFolder, m_bookPath;
    lxw_workbook *m_book = nullptr;
    lxw_format *m_bold = nullptr, *m_dateFormat = nullptr, *m_timeFormat = nullptr;
    Sheets m_attempts, m_answers;
};

} // namespace

std::optional<Format> FormatOfPath(const QString &path)
{
    // The part after the last dot: "may.results.CSV" gives "CSV" and so Csv, while a name without
    // a dot gives no format.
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
    // The extra 1 is the dot. "may.results.CSV" loses four characters and becomes
    // "may.results-answers.CSV", keeping the suffix's case; "results" without a suffix becomes
    // "results-answers.csv".
    const QString base = suffix.isEmpty() ? csvPath : csvPath.left(csvPath.size() - suffix.size() - 1);
    return base + QStringLiteral("-answers.") + (suffix.isEmpty() ? QStringLiteral("csv") : suffix);
}

bool ExportResults(const QSqlDatabase &db, const ResultsFilter::Where &where, const QString &path, Format format,
                   const PlainText &plainText, const Options &options, Summary *summary, Sql::Failure *failure)
{
    *failure = {};
    // Messages go straight into the failure's text, while its kind keeps the default set above.
    // Only a cancellation replaces the whole failure.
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
    int afterId = 0;
    QList<ResultsQueries::Attempt> page;
    QList<PageTest> tests;
    QList<PageEssay> essays;
    QHash<int, QList<AttemptActions::Action>> actions;
    for (;;) {
        QString reason;
        // The attempts come first, since the other reads need their IDs; an empty page skips those
        // reads. The lists and the hash are declared outside the loop and filled anew for each
        // page.
        if (!readAttempts(db, where, afterId, &page, &reason) ||
            (!page.isEmpty() && (!readPageAnswers(db, page, &tests, &essays, &reason) ||
                                 !AttemptActions::ReadMany(db, idsOf(page), &actions, &reason)))) {
            *error = QStringLiteral("The results could not be read: %1").arg(reason);
            return false;
        }
        // Reached at once when the filter lists nothing. The export still finishes and gives files
        // with headings only.
        if (page.isEmpty())
            break;
        // Positions in the two answer lists, moving forward only. With attempts 4, 7 and 9 and
        // tests of 4, 4 and 9, attempt 4 takes entries 0 and 1, attempt 7 finds entry 2 not its
        // own and takes none, and attempt 9 takes it.
        qsizetype nextTest = 0, nextEssay = 0;
        for (const ResultsQueries::Attempt &a : page) {
            ++number;
            // value() gives an empty list for an attempt without monitor actions.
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
        // The next page starts after this ID and not at a row count, so results stored between two
        // reads do not shift the pages.
        afterId = page.last().id;
        // Asked before finish(), even after the last page, so a cancellation still finds the
        // targets untouched and the sink's destructor clears the temporaries.
        if (options.progress && !options.progress(number)) {
            *failure = {Sql::Failure::Kind::Cancelled, QStringLiteral("The export was cancelled.")};
            return false;
        }
        // A short page is the last one: 1200 attempts are read as 500, 500 and 200 without a
        // fourth read. With exactly 1000, a third read comes back empty and ends the loop above.
        if (page.size() < PageSize)
            break;
    }
    if (!sink->finish(&summary->files, error))
        return false;
    // The counts are set only after the files are in place, so a failed export leaves the summary
    // empty.
    summary->attempts = number;
    summary->answers = answers;
    return true;
}

bool ExportResults(const QSqlDatabase &db, const ResultsFilter::Where &where, const QString &path, Format format,
                   const PlainText &plainText, const Options &options, Summary *summary, QString *error)
{
    Sql::Failure failure;
    const bool ok = ExportResults(db, where, path, format, plainText, options, summary, &failure);
    // `error` may be null, and it is left alone on success. A cancellation can be told from other
    // failures only by its text here, since the kind is not passed on.
    if (!ok && error)
        *error = failure.text;
    return ok;
}

} // namespace ResultsExport
