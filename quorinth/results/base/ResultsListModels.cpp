/*
 * Supplies the rows and cells of three Qt list models from the results database. For attempts,
 * open() fixes the filter and the row count, and each cell then goes from data() through attempt()
 * and page() to a small cache, which readPage() fills by ID-anchored queries. Because the count is
 * taken once, rows that vanish later show as empty cells until the list is opened again. The
 * answered tests and essays are loaded whole by reload(), and their rich texts are converted once
 * per load into a list parallel to the rows, which cell() reads by index.
 */
#include "ResultsListModels.h"

#include <QTime>


using ResultsQueries::Attempt;

namespace {

QVariant checkState(bool checked)
{
    // The role expects a Qt::CheckState: a plain true would be 1, which Qt shows as partially
    // checked.
    return checked ? Qt::Checked : Qt::Unchecked;
}

QString timeText(const QTime &time, const QString &format)
{
    return time.isValid() ? time.toString(format) : QString();
}

} // namespace

// --- attempts ------------------------------------------------------------------------------

AttemptListModel::AttemptListModel(QObject *parent)
    : ListModelBase({tr("No."), tr("First Name"), tr("Last Name"), tr("Date"), tr("Start Time"), tr("Finish Time"),
                     tr("Completed"), tr("Student ID"), tr("Student Group"), tr("Test Group"), tr("Max Points"),
                     tr("Earned Points"), tr("Tests Count"), tr("Correct Tests")},
                    parent),
      m_dateFormat(QStringLiteral("dd/MM/yyyy")), m_timeFormat(QStringLiteral("HH:mm:ss"))
{
}

bool AttemptListModel::open(const QSqlDatabase &db, const ResultsFilter::Where &where, QString *error)
{
    // The count and the cache change inside one reset, so views drop their old indexes before they
    // ask for rows of the new filter.
    beginResetModel();
    m_db = db;
    m_where = where;
    // Page numbers have a meaning only for one filter and count, so held pages cannot outlive
    // either.
    m_pages.clear();
    m_recent.clear();
    m_count = 0;
    m_open = ResultsQueries::CountAttempts(db, where, &m_count, error);
    if (!m_open)
        m_count = 0;
    endResetModel();
    // The first page now, so a failure shows at once rather than at the first paint.
    if (m_open && m_count > 0) {
        QList<Attempt> rows;
        // Calls readPage() rather than page(), so the failure comes back through `error` instead
        // of the readFailed signal.
        if (!readPage(0, &rows, error)) {
            // Views were already told the new count, so a second reset takes the rows away again.
            close();
            return false;
        }
        m_pages.insert(0, rows);
        m_recent << 0;
    }
    return m_open;
}

// The filter and the connection are kept: where() still returns the last filter after closing.
void AttemptListModel::close()
{
    beginResetModel();
    m_open = false;
    m_count = 0;
    m_pages.clear();
    m_recent.clear();
    endResetModel();
}

int AttemptListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : m_count;
}

// Reads one page by stepping from a known ID instead of counting rows from the start. Expects a
// page that begins below m_count, since the size is worked out from what is left.
bool AttemptListModel::readPage(int number, QList<Attempt> *rows, QString *error) const
{
    const int first = number * PageSize;
    // The last page may be short: with 130 rows, page 2 begins at row 100 and has 30.
    const int size = std::min(PageSize, m_count - first);
    // The cheapest start: whichever of the two ends or the pages held leaves the fewest rows
    // to pass over.
    enum class From { Start, End, After, Before } from = From::Start;
    // The default is to start at the top: key 0 and all earlier rows skipped.
    int skip = first, key = 0;
    auto consider = [&](From f, int rowsBetween, int keyId) {
        // Strictly fewer, so on a tie the candidate considered first stays.
        if (rowsBetween < skip) {
            from = f;
            skip = rowsBetween;
            key = keyId;
        }
    };
    // Counts the rows behind the wanted page: for the last page this is 0, so jumping to the end
    // of a long list skips nothing.
    consider(From::End, m_count - (first + size), 0);
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        // An empty page has no first or last ID to start from.
        if (it.value().isEmpty())
            continue;
        // For page 5 (rows 250 to 299), a full page 3 ends before row 200 and leaves 50 rows to
        // skip; page 7 begins at row 350 and also leaves 50.
        if (it.key() < number)
            consider(From::After, first - (it.key() * PageSize + int(it.value().size())), it.value().last().id);
        else if (it.key() > number)
            consider(From::Before, it.key() * PageSize - (first + size), it.value().first().id);
    }
    skip = std::max(skip, 0);
    // The ends share the queries of the neighbours through key 0: "after 0" begins at the top, and
    // ReadAttemptsBefore takes 0 as no bound at all.
    switch (from) {
    case From::Start:
    case From::After:
        return ResultsQueries::ReadAttemptsAfter(m_db, m_where, key, skip, size, rows, error);
    case From::End:
    case From::Before:
        return ResultsQueries::ReadAttemptsBefore(m_db, m_where, key, skip, size, rows, error);
    }
    return false;
}

// Returns a pointer into the cache that holds only until the cache next changes; attempt() copies
// its row out at once. A failed read stores nothing, so the next request for the page tries again
// and signals again.
const QList<Attempt> *AttemptListModel::page(int number) const
{
    auto held = m_pages.constFind(number);
    if (held == m_pages.cend()) {
        QList<Attempt> rows;
        QString error;
        if (!readPage(number, &rows, &error)) {
            Q_EMIT readFailed(error);
            return nullptr;
        }
        // Makes room before inserting, so the cache does not grow past HeldPages. m_recent has the
        // oldest use first, and the number leaves both containers together.
        if (m_pages.size() >= HeldPages) {
            // The page used longest ago goes, but never the first: it is where the list starts.
            for (int i = 0; i < m_recent.size(); ++i) {
                if (m_recent.at(i) != 0) {
                    m_pages.remove(m_recent.takeAt(i));
                    break;
                }
            }
        }
        held = m_pages.insert(number, rows);
    } else {
        // Taken out of its old place so that the append below moves it to the most recent end.
        m_recent.removeOne(number);
    }
    m_recent << number;
    return &held.value();
}

std::optional<Attempt> AttemptListModel::attempt(int row) const
{
    if (row < 0 || row >= m_count)
        return std::nullopt;
    // Row 120 is entry 20 of page 2. The page can be shorter than the count promised, hence the
    // size check that follows.
    const QList<Attempt> *rows = page(row / PageSize);
    if (!rows || row % PageSize >= rows->size())
        return std::nullopt;
    return rows->at(row % PageSize);
}

// The 0 for "no attempt" fits the detail lists, whose reload() shows nothing for an ID of 0 or
// less.
int AttemptListModel::idAt(int row) const
{
    const std::optional<Attempt> a = attempt(row);
    return a ? a->id : 0;
}

void AttemptListModel::setFormats(const QString &shortDate, const QString &time)
{
    m_dateFormat = shortDate;
    m_timeFormat = time;
    // Only the formatting changes, so the held pages stay. The date and both times are adjacent
    // columns, which lets one range cover them; without rows there would be no valid last index.
    if (m_count > 0)
        Q_EMIT dataChanged(index(0, DateColumn), index(m_count - 1, FinishTimeColumn));
}

void AttemptListModel::setStudentWords(const QString &student, const QString &studentGroup)
{
    setColumnTitle(StudentIdColumn, student + tr(" ID"));
    setColumnTitle(GroupColumn, studentGroup);
}

QVariant AttemptListModel::data(const QModelIndex &index, int role) const
{
    // Other roles are turned away before attempt(), so that a tooltip or font query cannot cause a
    // database read.
    if (!validIndex(index) || (role != Qt::DisplayRole && role != Qt::CheckStateRole))
        return {};
    // Comes from the row alone, so the number shows even where the page could not be read.
    if (index.column() == NumberColumn)
        return role == Qt::DisplayRole ? QVariant(QString::number(index.row() + 1)) : QVariant();
    const std::optional<Attempt> a = attempt(index.row());
    if (!a)
        return {};
    // Shown as a check box only; the display role stays empty.
    if (index.column() == CompletedColumn)
        return role == Qt::CheckStateRole ? checkState(a->finished) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case FirstNameColumn: return a->firstName;
    case LastNameColumn: return a->lastName;
    case DateColumn: return a->date.isValid() ? a->date.toString(m_dateFormat) : QString();
    case StartTimeColumn: return timeText(a->startTime, m_timeFormat);
    case FinishTimeColumn: return timeText(a->finishTime, m_timeFormat);
    case StudentIdColumn: return a->studentId;
    case GroupColumn: return a->group;
    case TestGroupColumn: return a->testGroupName;
    case MaxPointsColumn: return a->maxPoints;
    case EarnedPointsColumn: return a->earnedPoints;
    case TestsCountColumn: return a->testsCount;
    case CorrectTestsColumn: return a->correctTests;
    default: return {};
    }
}

// --- answered tests ------------------------------------------------------------------------

AnsweredTestListModel::AnsweredTestListModel(PlainTextOfField plainText, QObject *parent)
    : RowListModel({tr("No."), tr("Correct"), tr("Point"), tr("Time"), tr("Test Name"), tr("Test Bank")}, parent),
      m_plainText(std::move(plainText)), m_timeFormat(QStringLiteral("HH:mm:ss"))
{
}

bool AnsweredTestListModel::reload(const QSqlDatabase &db, int attemptId, QString *error)
{
    QList<ResultsQueries::AnsweredTest> tests;
    // An ID of 0 or less skips the query, empties the list and counts as success. A failed read
    // also leaves the list empty, because the query clears its output, but returns false.
    const bool read = attemptId > 0 && ResultsQueries::ReadAnsweredTests(db, attemptId, &tests, error);
    setRows(tests);
    return read || attemptId <= 0;
}

// Converts the names in row order, so that m_names[i] belongs to row i. rows() must already hold
// the new rows here.
void AnsweredTestListModel::rowsReplaced()
{
    m_names.clear();
    for (const ResultsQueries::AnsweredTest &t : rows())
        m_names << m_plainText(t.testName);
}

QVariant AnsweredTestListModel::cell(int index, int column, int role) const
{
    const ResultsQueries::AnsweredTest &t = row(index);
    if (column == CorrectColumn)
        return role == Qt::CheckStateRole ? checkState(t.correct) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case PointColumn: return t.point;
    // Adds the seconds to midnight to format them as a time: 75 gives 00:01:15 with the default
    // format. This holds below 86400 seconds, where QTime wraps round to zero.
    case TimeColumn: return QTime(0, 0).addSecs(t.seconds).toString(m_timeFormat);
    case TestNameColumn: return m_names.value(index);
    case TestBankColumn: return t.testBank;
    default: return {};
    }
}

// --- essays --------------------------------------------------------------------------------

EssayListModel::EssayListModel(PlainTextOfField plainText, QObject *parent)
    : RowListModel({tr("No."), tr("Essay Question"), tr("Points"), tr("Checked up"), tr("Score")}, parent),
      m_plainText(std::move(plainText))
{
}

bool EssayListModel::reload(const QSqlDatabase &db, int attemptId, QString *error)
{
    QList<ResultsQueries::Essay> essays;
    // Same contract as the answered tests: no attempt is an empty list and success, a failed read
    // an empty list and false.
    const bool read = attemptId > 0 && ResultsQueries::ReadEssays(db, attemptId, &essays, error);
    setRows(essays);
    return read || attemptId <= 0;
}

// Keeps m_questions parallel to the rows, so painting a cell needs no rich-text conversion.
void EssayListModel::rowsReplaced()
{
    m_questions.clear();
    for (const ResultsQueries::Essay &e : rows())
        m_questions << m_plainText(e.question);
}

QVariant EssayListModel::cell(int index, int column, int role) const
{
    const ResultsQueries::Essay &e = row(index);
    if (column == CheckedUpColumn)
        return role == Qt::CheckStateRole ? checkState(e.checkedUp) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    // value() gives an empty text for an index outside the list instead of failing.
    case QuestionColumn: return m_questions.value(index);
    case PointsColumn: return e.points;
    case ScoreColumn: return e.score;
    default: return {};
    }
}
