#pragma once
// The grids of the administrator program's pages: a read-only table over the rows one query
// read, with the row number in column 0 ("No."), fixed column titles, and rows found by ID.
// A model names its columns and says what each cell shows; the rest is here.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The part that does not depend on the row type.
class ListModelBase : public QAbstractTableModel
{
public:
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A title that changes while the program runs (the student word).
    void setColumnTitle(int column, const QString &title);

protected:
    ListModelBase(const QStringList &titles, QObject *parent) : QAbstractTableModel(parent), m_titles(titles) {}
    bool validIndex(const QModelIndex &index) const
    {
        return checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid);
    }

private:
    QStringList m_titles;
};

// `Row` has an `int id`.
template <class Row>
class RowListModel : public ListModelBase
{
public:
    void setRows(const QList<Row> &rows)
    {
        beginResetModel();
        m_rows = rows;
        rowsReplaced();
        endResetModel();
    }
    void clear() { setRows({}); }

    const QList<Row> &rows() const { return m_rows; }
    const Row &row(int index) const { return m_rows.at(index); }
    // The row of `id`, or -1.
    int rowOf(int id) const
    {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows.at(i).id == id)
                return i;
        return -1;
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!validIndex(index))
            return {};
        if (role == Qt::DisplayRole && index.column() == 0)
            return QString::number(index.row() + 1);
        return cell(index.row(), index.column(), role);
    }

protected:
    using ListModelBase::ListModelBase;
    // What row `index` shows in `column` (1 and up) for `role`, and the model's own roles.
    virtual QVariant cell(int index, int column, int role) const = 0;
    // After new rows came, before views read them: work a model does once per read.
    virtual void rowsReplaced() {}

private:
    QList<Row> m_rows;
};
