#pragma once
// The exam monitor's grid: one row per attempt in progress, keyed by attempt ID. A refresh
// changes rows in place (changed rows signal dataChanged; only attempts that came or went are
// inserted or removed), so a selection and the scroll position survive it. Between refreshes
// Tick() moves the model's clock on, so the time left counts down without reading the database.
// MonitorFilterModel on top sorts (silent rows first by default) and filters by test group and
// student group.

#include "MonitorQueries.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSortFilterProxyModel>

class MonitorModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // What the room needs at a glance comes first: who, in which state, how much time is left.
    enum Column {
        StudentColumn,
        StateColumn,
        TimeLeftColumn,
        AnsweredColumn,
        LastHeardColumn,
        StationColumn,
        StartedColumn,
        GroupColumn,
        TestGroupColumn,
        ExtraTimeColumn,
        ColumnCount
    };
    enum Role {
        IdRole = Qt::UserRole + 1,
        SortRole,          // what the column sorts by (numbers for times and counts)
        TestGroupIdRole,
        StudentGroupRole,
        StateRole,         // MonitorQueries::State as int
    };

    explicit MonitorModel(QObject *parent = nullptr, int staleAfterSeconds = 0);

    // The attempts read now (in attempt ID order) at `now` by the shared clock.
    void Refresh(const QList<MonitorQueries::Attempt> &attempts, qint64 now);
    // One second of the model's clock, as the page's one-second timer calls it.
    void Tick();
    void Clear();
    qint64 Now() const { return m_now; }

    int RowOf(int attemptId) const { return m_rowOf.value(attemptId, -1); }
    const MonitorQueries::Attempt &AttemptAt(int row) const { return m_rows.at(row); }
    MonitorQueries::State StateAt(int row) const;

    // The window's colours for a silent row (a QBrush each); this half has no Gui.
    void SetSilentColors(const QVariant &background, const QVariant &foreground);
    // The column title of the student group (the designation).
    void SetGroupTitle(const QString &title);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant display(const MonitorQueries::Attempt &a, int column) const;
    QVariant sortKey(const MonitorQueries::Attempt &a, int column) const;
    void reindex();

    QList<MonitorQueries::Attempt> m_rows;
    QHash<int, int> m_rowOf;
    qint64 m_now = 0;
    int m_staleAfter;
    QVariant m_silentBackground, m_silentForeground;
    QString m_groupTitle;
};

// Sorting by any column (by MonitorModel::SortRole) and the filter by test group and student
// group: the one place that decides which attempts the page shows.
class MonitorFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // Sorted by state (silent first) until the user sorts by another column.
    explicit MonitorFilterModel(MonitorModel *source, QObject *parent = nullptr);

    // 0: every test group.
    void SetTestGroup(int testGroupId);
    // A null text: every student group (an empty one is the group of students typed without one).
    void SetStudentGroup(const QString &group);
    int TestGroup() const { return m_testGroupId; }
    QString StudentGroup() const { return m_studentGroup; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    int m_testGroupId = 0;
    QString m_studentGroup;
};
