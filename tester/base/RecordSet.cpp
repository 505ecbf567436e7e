/*
 * Keeps a query's rows in memory with a current row and shows them through a table model. The
 * model holds just a pointer to the set, so the set must outlive it, and reload must be called
 * after the set is opened or closed.
 */
#include "RecordSet.h"

#include "core/SqlAccess.h"

bool RecordSet::open(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QString *error)
{
    // Closing first means a failed read leaves the set closed, with no current row.
    close();
    if (!Sql::ReadRows(db, sql, values, &m_rows, error))
        return false;
    m_open = true;
    m_current = m_rows.isEmpty() ? -1 : 0;
    return true;
}

void RecordSet::close()
{
    m_rows.clear();
    m_open = false;
    m_current = -1;
}

void RecordSet::setCurrent(int row)
{
    // A row out of range clears the current row: with 3 rows, 3 gives -1.
    m_current = (row >= 0 && row < size()) ? row : -1;
}

RecordSetModel::RecordSetModel(const RecordSet *set, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_set(set), m_columns(std::move(columns))
{
}

void RecordSetModel::setColumnTitle(int column, const QString &title)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].title = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void RecordSetModel::reload()
{
    // The set has already changed by now; the empty reset makes attached views read everything
    // again.
    beginResetModel();
    endResetModel();
}

int RecordSetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: cells have no child rows.
    return parent.isValid() ? 0 : m_set->size();
}

int RecordSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_set->size())
        return {};
    const Column &c = m_columns.at(index.column());
    if (role == Qt::DisplayRole) {
        // Row 0 shows as 1.
        if (c.field.isEmpty())
            return index.row() + 1;
        return m_set->value(index.row(), c.field).toString();
    }
    if (role == Qt::TextAlignmentRole && c.field.isEmpty())
        return int(Qt::AlignLeft | Qt::AlignTop);
    return {};
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}
