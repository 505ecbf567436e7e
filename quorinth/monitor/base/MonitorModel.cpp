/*
 * Holds the attempts in progress as table rows and works out their texts, sort keys and silent
 * colours whenever a view asks. Refresh merges a new reading into the rows by attempt ID, while
 * Tick only moves m_now; the time left, heartbeat age and state are computed from m_now and never
 * stored. So a moved clock must be followed by dataChanged, or views and the proxy keep old
 * values. The filter model reads rows through the custom roles, and its dynamic sorting reacts to
 * those same signals.
 */
#include "MonitorModel.h"

#include "AttemptController.h"
#include "LocaleFormats.h"

#include <QDateTime>

#include <limits>

using MonitorQueries::Attempt;
using MonitorQueries::State;

// A staleAfterSeconds of 0 or less, as the default argument gives, selects the AttemptController's
// default.
MonitorModel::MonitorModel(QObject *parent, int staleAfterSeconds)
    : QAbstractTableModel(parent),
      m_staleAfter(staleAfterSeconds > 0 ? staleAfterSeconds : AttemptController::DefaultStaleAfterSeconds),
      m_groupTitle(tr("Group"))
{
}

// Rebuilds the look-up from attempt ID to row number. It has to follow each insertion or removal,
// since removing row 2 shifts every row below it up by one.
void MonitorModel::reindex()
{
    m_rowOf.clear();
    for (int row = 0; row < m_rows.size(); ++row)
        m_rowOf.insert(m_rows.at(row).attemptId, row);
}

// Works in three passes: remove, update in place, append. With rows 4, 5, 6, 9 and a reading of 5,
// 9, 12, the first pass removes 6 and then 4, the second updates 5 and 9, and the third appends
// 12. Removing from the bottom keeps the row numbers still to be visited valid.
void MonitorModel::Refresh(const QList<Attempt> &attempts, qint64 now)
{
    const qint64 before = m_now;
    m_now = now;
    // Points into the caller's list, which must stay unchanged until this call returns.
    QHash<int, const Attempt *> fresh;
    for (const Attempt &a : attempts)
        fresh.insert(a.attemptId, &a);

    // Gone first, from the bottom, in runs of neighbouring rows.
    for (int row = int(m_rows.size()) - 1; row >= 0;) {
        if (fresh.contains(m_rows.at(row).attemptId)) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !fresh.contains(m_rows.at(first - 1).attemptId))
            --first;
        beginRemoveRows({}, first, row);
        m_rows.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }
    reindex();

    // Kept rows change in place; the time shown moves with the clock even when the row did not.
    for (int row = 0; row < m_rows.size(); ++row) {
        // The look-up cannot give null here, because the pass above removed each row whose ID is
        // not in fresh.
        const Attempt &now_ = *fresh.value(m_rows.at(row).attemptId);
        const bool changed = !(m_rows.at(row) == now_);
        if (changed)
            m_rows[row] = now_;
        // The clock alone changes the state, the time left and the last heartbeat's age, and
        // a silent state colours the whole row.
        if (changed || before != m_now)
            Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }

    // New attempts at the end, in the order read.
    QList<Attempt> added;
    for (const Attempt &a : attempts)
        if (!m_rowOf.contains(a.attemptId))
            added << a;
    if (!added.isEmpty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(added.size()) - 1);
        m_rows << added;
        // Rebuilt before endInsertRows, so that a slot run by the insertion signal already finds
        // the new attempts through RowOf.
        reindex();
        endInsertRows();
    }
}

void MonitorModel::Tick()
{
    ++m_now;
    if (m_rows.isEmpty())
        return;
    // The time left, the last heartbeat's age and the state follow the clock, and a station
    // falling silent colours its whole row.
    Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

void MonitorModel::Clear()
{
    // A full reset makes views drop their selection, unlike Refresh; m_now keeps its value.
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    endResetModel();
}

State MonitorModel::StateAt(int row) const
{
    return MonitorQueries::StateOf(m_rows.at(row), m_now, m_staleAfter);
}

void MonitorModel::SetSilentColors(const QVariant &background, const QVariant &foreground)
{
    m_silentBackground = background;
    m_silentForeground = foreground;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1),
                           {Qt::BackgroundRole, Qt::ForegroundRole});
}

void MonitorModel::SetGroupTitle(const QString &title)
{
    m_groupTitle = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, GroupColumn, GroupColumn);
}

int MonitorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MonitorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MonitorModel::display(const Attempt &a, int column) const
{
    switch (column) {
    case StationColumn: return a.station;
    // Trimming removes the joining space when the last or first name is empty.
    case StudentColumn: return QStringLiteral("%1 %2").arg(a.lastName, a.firstName).trimmed();
    case GroupColumn: return a.studentGroup;
    case TestGroupColumn: return a.testGroupName;
    case StartedColumn:
        return QDateTime::fromSecsSinceEpoch(a.startedAt).toLocalTime().time().toString(LocaleFormats::Program().time);
    case AnsweredColumn: return tr("%1 of %2").arg(a.answered).arg(a.drawn);
    case TimeLeftColumn: return MonitorQueries::TimeLeftText(a, m_now);
    case LastHeardColumn: return MonitorQueries::LastHeardText(a, m_now);
    case ExtraTimeColumn: return ExtraTime::Describe(a.extra);
    case StateColumn: return MonitorQueries::StateText(a, m_now, m_staleAfter);
    default: break;
    }
    return {};
}

// Numeric keys are returned as qint64 on purpose: lessThan compares as numbers only when both
// sides are LongLong. A plain int would be compared as text, with 10 before 9. Columns without a
// case sort by their shown text.
QVariant MonitorModel::sortKey(const Attempt &a, int column) const
{
    switch (column) {
    // The full timestamp, not the shown time of day, so a start at 23:50 sorts before one at 00:10
    // the next day.
    case StartedColumn: return a.startedAt;
    // Orders by answered, then by drawn: 7 of 20 gives 700020, 7 of 30 gives 700030 and 12 of 20
    // gives 1200020. This holds while drawn stays below 100000.
    case AnsweredColumn: return qint64(a.answered) * 100000 + a.drawn;
    case TimeLeftColumn: {
        // Counting down first, per-test limits after them, no limit last.
        if (const std::optional<int> left = MonitorQueries::SecondsLeft(a, m_now))
            return qint64(*left);
        return a.limit.mode == TimeMode::PerTest ? std::numeric_limits<qint64>::max() - 1
                                                 : std::numeric_limits<qint64>::max();
    }
    case LastHeardColumn: return a.beatAt;
    case ExtraTimeColumn:
        // Minutes before percentages, each by size.
        return qint64(a.extra.kind) * 100000 + a.extra.value;
    // Uses the numeric values of State, so renumbering that enum changes the default order of the
    // grid.
    case StateColumn: return qint64(MonitorQueries::StateOf(a, m_now, m_staleAfter));
    default: break;
    }
    return display(a, column);
}

QVariant MonitorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Attempt &a = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return display(a, index.column());
    case SortRole: return sortKey(a, index.column());
    case IdRole: return a.attemptId;
    case TestGroupIdRole: return a.testGroupId;
    case StudentGroupRole: return a.studentGroup;
    case StateRole: return int(StateAt(index.row()));
    case Qt::BackgroundRole:
        // An invalid QVariant leaves the view's own colours in use for rows that are not silent.
        return StateAt(index.row()) == State::Silent ? m_silentBackground : QVariant();
    case Qt::ForegroundRole:
        return StateAt(index.row()) == State::Silent ? m_silentForeground : QVariant();
    default: break;
    }
    return {};
}

QVariant MonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case StationColumn: return tr("Station");
    case StudentColumn: return tr("Name");
    case GroupColumn: return m_groupTitle;
    case TestGroupColumn: return tr("Test Group");
    case StartedColumn: return tr("Started");
    case AnsweredColumn: return tr("Answered");
    case TimeLeftColumn: return tr("Time Left");
    case LastHeardColumn: return tr("Last Heard");
    case ExtraTimeColumn: return tr("Extra Time");
    case StateColumn: return tr("State");
    default: break;
    }
    return {};
}

// ---------------------------------------------------------------------------------------

MonitorFilterModel::MonitorFilterModel(MonitorModel *source, QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(MonitorModel::SortRole);
    // Makes the proxy sort and filter again on dataChanged, so a row that falls silent during a
    // Tick moves up without a new reading.
    setDynamicSortFilter(true);
    setSourceModel(source);
    sort(MonitorModel::StateColumn, Qt::AscendingOrder);
}

void MonitorFilterModel::SetTestGroup(int testGroupId)
{
    if (testGroupId == m_testGroupId)
        return;
    m_testGroupId = testGroupId;
    invalidateFilter();
}

void MonitorFilterModel::SetStudentGroup(const QString &group)
{
    // Qt treats a null and an empty QString as equal, so the null state is compared too. Without
    // it, changing from all groups to the students without a group would be ignored.
    if (group == m_studentGroup && group.isNull() == m_studentGroup.isNull())
        return;
    m_studentGroup = group;
    invalidateFilter();
}

bool MonitorFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Column 0 serves for both checks, as the group roles give the same value in each column.
    const QModelIndex at = sourceModel()->index(sourceRow, 0, sourceParent);
    if (m_testGroupId != 0 && at.data(MonitorModel::TestGroupIdRole).toInt() != m_testGroupId)
        return false;
    return m_studentGroup.isNull() || at.data(MonitorModel::StudentGroupRole).toString() == m_studentGroup;
}

bool MonitorFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant a = left.data(MonitorModel::SortRole), b = right.data(MonitorModel::SortRole);
    int order = 0;
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
        order = a.toLongLong() < b.toLongLong() ? -1 : (a.toLongLong() > b.toLongLong() ? 1 : 0);
    else
        order = QString::localeAwareCompare(a.toString(), b.toString());
    if (order != 0)
        return order < 0;
    // Equal keys keep the attempts in the order they began.
    return left.data(MonitorModel::IdRole).toInt() < right.data(MonitorModel::IdRole).toInt();
}
