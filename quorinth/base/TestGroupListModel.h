#pragma once
// The test groups of the Test Groups page as a table: "No." and "Test Group Name", one row per
// test group in table order. One role tells the page which rows are activated (drawn bold and
// black; the others regular and gray); the drawing itself is the page's.

#include "TestGroupQueries.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>

class TestGroupListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NumberColumn, NameColumn, ColumnCount };
    enum Role {
        IsActiveRole = Qt::UserRole + 1,
        TestGroupIdRole,
    };

    explicit TestGroupListModel(QObject *parent = nullptr);

    // Reads the list again from `db` (the connection of the moment: the program reopens it at
    // each login). On a failed read the model is left empty.
    bool reload(const QSqlDatabase &db, QString *error = nullptr);
    // Takes a list read elsewhere (the activation command reads it itself).
    void setRows(const QList<TestGroupQueries::ListedTestGroup> &rows);
    void clear();

    const TestGroupQueries::ListedTestGroup &testGroup(int row) const { return m_rows.at(row); }
    const QList<TestGroupQueries::ListedTestGroup> &rows() const { return m_rows; }
    // The row of test group `id`, or -1.
    int rowOf(int id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<TestGroupQueries::ListedTestGroup> m_rows;
};
