#pragma once
// The test groups of the Test Groups page as a table: "No." and "Test Group Name", one row per
// test group in table order. One role tells the page which rows are activated (drawn bold and
// black; the others regular and gray); the drawing itself is the page's.

#include "RowListModel.h"
#include "TestGroupQueries.h"

#include <QSqlDatabase>

class TestGroupListModel : public RowListModel<TestGroupQueries::ListedTestGroup>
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

    const TestGroupQueries::ListedTestGroup &testGroup(int index) const { return row(index); }

protected:
    QVariant cell(int index, int column, int role) const override;
};
