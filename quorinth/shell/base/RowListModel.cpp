/*
 * Answers the column count and the horizontal header texts from one title list, so the list's
 * length is the table's width; setColumnTitle replaces an existing entry and needs a valid column.
 */
#include "RowListModel.h"

int ListModelBase::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant ListModelBase::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_titles.at(section);
}

void ListModelBase::setColumnTitle(int column, const QString &title)
{
    m_titles[column] = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}
