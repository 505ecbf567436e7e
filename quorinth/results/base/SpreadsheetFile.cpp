/*
 * Turns typed cells into export tables, either as CSV lines or as sheets of a workbook. Both
 * writers own a PendingFile: begin() reserves a temporary name, rows are written under that name,
 * and commit() moves the finished file onto the target. Errors travel as a false return plus a
 * message in `error`, and destroying an uncommitted writer removes its temporary file. Calls must
 * run begin(), then rows, then close() and a commit for CSV, or begin(), addTable(), row() and
 * finish() for a workbook. A Cell's kind decides how its value is written in either format.
 */
#include "SpreadsheetFile.h"

#include "FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace SpreadsheetFile {

namespace {

// The most characters a spreadsheet cell holds.
constexpr int CellTextLimit = 32767;

QString timeText(int seconds)
{
    return QTime::fromMSecsSinceStartOfDay((seconds % 86400) * 1000).toString(QStringLiteral("HH:mm:ss"));
}

QString xlsxReason(lxw_error code)
{
    return QString::fromUtf8(lxw_strerror(code));
}

} // namespace

QString WriteError(const QString &path, const QString &reason)
{
    return QStringLiteral("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
}

// --- cells -----------------------------------------------------------------------------------

Cell Cell::outside(QString text)
{
    // CR LF pairs must go first: "a\r\nb" becomes "a\nb", whereas replacing lone CRs first would
    // turn the pair into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return {Kind::Outside, text};
}

Cell Cell::decimalNumber(double value, int decimals)
{
    // Scales, rounds to a whole number and scales back: 12.346 with 2 decimals becomes 1234.6,
    // then 1235, then 12.35. A value of -0.004 rounds to negative zero, which compares equal to 0
    // and is therefore replaced below.
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0)
        rounded = 0; // no "-0" for a small negative figure
    return {Kind::Decimal, {}, 0, rounded};
}

Cell Cell::time(const QTime &time)
{
    // Milliseconds are dropped by the integer division, so 13:45:30.900 is kept as 49530 seconds.
    // An invalid time gives an empty cell, not midnight.
    return time.isValid() ? Cell{Kind::Time, {}, 0, 0, {}, time.msecsSinceStartOfDay() / 1000} : Cell{};
}

// --- CSV -------------------------------------------------------------------------------------

QByteArray CsvField(const Cell &cell)
{
    QString text;
    // Numbers, dates and times return straight from their case, so they skip both the apostrophe
    // and the quoting; a negative number stays "-5" and is still read as a number.
    switch (cell.kind) {
    case Cell::Kind::Empty:
        return {};
    case Cell::Kind::Number:
        return QByteArray::number(cell.number);
    case Cell::Kind::Decimal:
        // The shortest text that reads back as the same number: 12.5, not 12.500000.
        return QByteArray::number(cell.decimal, 'f', QLocale::FloatingPointShortest);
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
    // Labels get no apostrophe, so text that came from outside must be passed as Cell::outside,
    // never as a label.
    case Cell::Kind::Label:
        text = cell.text;
        break;
    }
    // Quoting comes after the apostrophe, which therefore ends up inside the quotes: =1,2 becomes
    // "'=1,2". A quote in the text is doubled before the outer pair is added, so a "b" becomes "a
    // ""b""".
    static const QString needsQuotes = QStringLiteral(",\"\r\n");
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return needsQuotes.contains(c); }))
        text = QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text.toUtf8();
}

// --- the temporary file ----------------------------------------------------------------------

PendingFile::~PendingFile()
{
    // m_temp is set only once create() has made the file, so a failed create() leaves nothing to
    // remove here and another export's file is not touched.
    if (!m_temp.isEmpty() && !m_committed)
        QFile::remove(m_temp);
}

bool PendingFile::create(QString *error)
{
    if (QFileInfo(m_target).isDir()) {
        *error = WriteError(m_target, QStringLiteral("it is a folder."));
        return false;
    }
    // Only a name that is already taken leads to another try; any other failure ends the loop at
    // once with its reason.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1.%2.part")
                                 .arg(m_target)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile file(name);
        // NewOnly makes the open fail when the name exists, so checking and reserving are a single
        // step. The file is closed again when `file` goes out of scope, and the empty file left
        // behind holds the name for the writer.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_temp = name;
            return true;
        }
        // The open failed although no such file exists, so the cause is something a new name would
        // not cure, such as a missing folder or missing rights.
        if (!file.exists()) {
            *error = WriteError(m_target, file.errorString());
            return false;
        }
    }
    *error = WriteError(m_target, QStringLiteral("no free temporary name beside it."));
    return false;
}

bool PendingFile::commit(QString *error)
{
    QString reason;
    // The order matters: if the sync fails, Replace is not called and the target keeps what it
    // had. After either failure m_committed stays false, so the destructor removes the temporary
    // file.
    if (!FileReplace::Sync(m_temp, &reason) || !FileReplace::Replace(m_temp, m_target, &reason)) {
        *error = WriteError(m_target, reason);
        return false;
    }
    m_committed = true;
    return true;
}

void PendingFile::withdraw()
{
    // Without the check, a file that was never put in place would cost the user whatever already
    // stood under the target's name.
    if (m_committed)
        QFile::remove(m_target);
}

// --- a CSV table -----------------------------------------------------------------------------

bool CsvFile::begin(const QStringList &headings, QString *error)
{
    if (!m_pending.create(error))
        return false;
    // Opens the file that create() has just reserved, so NewOnly must not be used here.
    m_file.setFileName(m_pending.temp());
    // Unbuffered, with a buffer of our own written whole (FileReplace::WriteAll): a disk that
    // fills up is reported with its reason, not as a short write without one.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = WriteError(m_pending.target(), m_file.errorString());
        return false;
    }
    Row row;
    for (const QString &h : headings)
        row << Cell::label(h);
    // The mark is put in the buffer before the heading row is added, so it becomes the first bytes
    // of the file.
    m_buffer = QByteArrayLiteral("\xEF\xBB\xBF");
    // `this->` is needed because the local variable `row` hides the method of the same name.
    return this->row(row, error);
}

bool CsvFile::row(const Row &cells, QString *error)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            m_buffer += ',';
        m_buffer += CsvField(cells[i]);
    }
    m_buffer += "\r\n";
    // Below 64 KiB the line only stays in memory and the call succeeds; a full disk may therefore
    // show up many rows later, or not until close().
    return m_buffer.size() < BufferSize || writeBuffer(error);
}

bool CsvFile::close(QString *error)
{
    QString reason;
    // Writes the rows still below the buffer's threshold; a file committed without close() would
    // lack them.
    if (!writeBuffer(error))
        return false;
    if (!FileReplace::SyncOpen(m_file, &reason)) {
        *error = WriteError(m_pending.target(), reason);
        return false;
    }
    m_file.close();
    return true;
}

bool CsvFile::writeBuffer(QString *error)
{
    QString reason;
    if (!FileReplace::WriteAll(m_file, m_buffer, &reason)) {
        *error = WriteError(m_pending.target(), reason);
        return false;
    }
    m_buffer.clear();
    return true;
}

bool CommitTogether(const QList<CsvFile *> &files, QStringList *written, QString *error)
{
    // All files are completed before any is renamed, so a write error in one of them ends the
    // export while every target is still untouched.
    for (CsvFile *file : files)
        if (!file->close(error))
            return false;
    // Last to first: the first file is the one a person opens, so it takes its name last.
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        // With files A, B and C the order is C, B, A. If B fails, C is withdrawn; A was never
        // committed, so its temporary file goes with its PendingFile.
        if (!files[i]->pending().commit(error)) {
            // One table without the others would pass for a complete export.
            for (qsizetype k = i + 1; k < files.size(); ++k)
                files[k]->pending().withdraw();
            return false;
        }
    }
    // The list is changed only after every commit has succeeded; on failure the caller's list
    // stays as it was.
    written->clear();
    for (CsvFile *file : files)
        *written << file->pending().target();
    return true;
}

// --- the workbook ----------------------------------------------------------------------------

// A table spread over as many sheets as its rows need.
struct Workbook::Sheets {
    QString name;
    Table table;
    lxw_worksheet *sheet = nullptr;
    int part = 0;
    lxw_row_t row = 0; // the next row to write on `sheet`
};

struct Workbook::State {
    // At least two rows, because each sheet spends its first on the heading and needs room for one
    // row of data.
    explicit State(const QString &target, int rows) : pending(target), rowsPerSheet(std::max(rows, 2)) {}
    PendingFile pending;
    int rowsPerSheet;
    QByteArray tempFolder, bookPath;
    lxw_workbook *book = nullptr;
    lxw_format *bold = nullptr, *dateFormat = nullptr, *timeFormat = nullptr, *decimalFormat = nullptr;
    // Appending can move the elements, so a Sheets pointer is good only until the next addTable();
    // callers pass the table's index instead.
    QList<Sheets> tables;

    // `format` is the bold one for headings and null for data rows. Dates and times ignore it,
    // since without their own number format they would show as plain numbers.
    lxw_error writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const Cell &cell, lxw_format *format)
    {
        switch (cell.kind) {
        case Cell::Kind::Empty:
            return LXW_NO_ERROR;
        case Cell::Kind::Number:
            return worksheet_write_number(sheet, row, col, double(cell.number), format);
        case Cell::Kind::Decimal:
            return worksheet_write_number(sheet, row, col, cell.decimal, format ? format : decimalFormat);
        case Cell::Kind::Date: {
            lxw_datetime d = {cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0};
            return worksheet_write_datetime(sheet, row, col, &d, dateFormat);
        }
        case Cell::Kind::Time: {
            // A time alone: the library counts it from day zero.
            lxw_datetime t = {0, 0, 0, cell.seconds / 3600, cell.seconds / 60 % 60, double(cell.seconds % 60)};
            return worksheet_write_datetime(sheet, row, col, &t, timeFormat);
        }
        case Cell::Kind::Outside:
        case Cell::Kind::Label:
            break;
        }
        QString text = cell.text;
        // The limit counts UTF-16 units. If the last unit kept would be the first half of a
        // surrogate pair, the cut moves one unit back, to 32766, so that no broken character
        // reaches the UTF-8 conversion.
        if (text.size() > CellTextLimit)
            text.truncate(text.at(CellTextLimit - 1).isHighSurrogate() ? CellTextLimit - 1 : CellTextLimit);
        return worksheet_write_string(sheet, row, col, text.toUtf8().constData(), format);
    }
};

Workbook::Workbook(const QString &target, int rowsPerSheet) : d(std::make_unique<State>(target, rowsPerSheet)) {}

Workbook::~Workbook()
{
    // Still set only when finish() did not get as far as closing the book. It is freed before `d`
    // goes, and with it the PendingFile that removes the temporary file.
    if (d->book)
        lxw_workbook_free(d->book);
}

bool Workbook::begin(QString *error)
{
    if (!d->pending.create(error))
        return false;
    // The library writes each sheet's rows to a temporary file as they come (constant memory);
    // they go to the system's temporary folder.
    d->tempFolder = QFile::encodeName(QDir::tempPath());
    d->bookPath = QFile::encodeName(d->pending.temp());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d->tempFolder.data();
    d->book = workbook_new_opt(d->bookPath.constData(), &options);
    if (!d->book) {
        *error = WriteError(d->pending.target(), QStringLiteral("the workbook could not be started."));
        return false;
    }
    d->bold = workbook_add_format(d->book);
    format_set_bold(d->bold);
    d->dateFormat = workbook_add_format(d->book);
    format_set_num_format(d->dateFormat, "yyyy-mm-dd");
    // "[hh]" rather than "hh": the library stores "hh:mm:ss" as a built-in format that
    // LibreOffice shows with AM/PM in some locales.
    d->timeFormat = workbook_add_format(d->book);
    format_set_num_format(d->timeFormat, "[hh]:mm:ss");
    // Shown as rounded; "0.##" would leave a lone point after a whole number in LibreOffice.
    d->decimalFormat = workbook_add_format(d->book);
    format_set_num_format(d->decimalFormat, "0.00");
    return true;
}

bool Workbook::addTable(const QString &name, const Table &table, int *index, QString *error)
{
    d->tables.append({name, table});
    *index = int(d->tables.size() - 1);
    return nextSheet(&d->tables.last(), error);
}

bool Workbook::row(int table, const Row &cells, QString *error)
{
    Sheets *s = &d->tables[table];
    // `row` is the zero-based index of the next row. With 3 rows per sheet, the heading takes 0
    // and data takes 1 and 2; at 3 a new sheet is started first.
    if (s->row >= lxw_row_t(d->rowsPerSheet) && !nextSheet(s, error))
        return false;
    return writeCells(s, cells, false, error);
}

bool Workbook::finish(QStringList *files, QString *error)
{
    const lxw_error closed = workbook_close(d->book);
    // Must come before the error return, or the destructor would free the book a second time.
    d->book = nullptr; // freed by workbook_close whatever it returned
    if (closed != LXW_NO_ERROR) {
        *error = WriteError(d->pending.target(), xlsxReason(closed));
        return false;
    }
    if (!d->pending.commit(error))
        return false;
    *files = {d->pending.target()};
    return true;
}

bool Workbook::nextSheet(Sheets *s, QString *error)
{
    ++s->part;
    // Sheet names are limited to 31 characters and must be unique in the book. The suffix " (2)"
    // takes 4 of them, so a table that may run over needs a name of 27 characters or fewer.
    const QString name = s->part == 1 ? s->name : QStringLiteral("%1 (%2)").arg(s->name).arg(s->part);
    s->sheet = workbook_add_worksheet(d->book, name.toUtf8().constData());
    if (!s->sheet) {
        *error = WriteError(d->pending.target(), QStringLiteral("the sheet \"%1\" could not be added.").arg(name));
        return false;
    }
    for (qsizetype c = 0; c < s->table.widths.size(); ++c)
        worksheet_set_column(s->sheet, lxw_col_t(c), lxw_col_t(c), s->table.widths[c], nullptr);
    // Keeps the heading row in view while the data scrolls.
    worksheet_freeze_panes(s->sheet, 1, 0);
    s->row = 0;
    Row heading;
    for (const QString &h : s->table.headings)
        heading << Cell::label(h);
    return writeCells(s, heading, true, error);
}

bool Workbook::writeCells(Sheets *s, const Row &row, bool heading, QString *error)
{
    for (qsizetype c = 0; c < row.size(); ++c) {
        const lxw_error result = d->writeCell(s->sheet, s->row, lxw_col_t(c), row[c], heading ? d->bold : nullptr);
        if (result != LXW_NO_ERROR) {
            *error = WriteError(d->pending.target(), xlsxReason(result));
            return false;
        }
    }
    // Advances only after the whole row was written, heading included, so after nextSheet() the
    // first data row goes to index 1.
    ++s->row;
    return true;
}

} // namespace SpreadsheetFile
