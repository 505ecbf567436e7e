#pragma once
// A query read completely into memory with a current row, like the data sets the station's
// windows work on. Reading everything at once and finishing the statement keeps no read lock
// on the shared file while a window shows the rows.

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>

class RecordSet
{
public:
    // Runs `sql` with positional `values` on `db` and keeps every row. On failure the set is
    // closed and `error` holds the engine's message.
    bool open(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {}, QString *error = nullptr);
    void close();

    bool isOpen() const { return m_open; }
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QSqlRecord &record(int row) const { return m_rows.at(row); }
    QVariant value(int row, const QString &field) const { return m_rows.at(row).value(field); }

    int current() const { return m_current; } // -1 when empty or closed
    void setCurrent(int row);
    bool hasCurrent() const { return m_current >= 0 && m_current < size(); }
    const QSqlRecord &currentRecord() const { return m_rows.at(m_current); }

private:
    QList<QSqlRecord> m_rows;
    bool m_open = false;
    int m_current = -1;
};

// Presents a RecordSet in a grid: the first column is the 1-based row number ("No."),
// the others show fields by name.
class RecordSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column {
        QString title;
        QString field; // empty: the row number
    };

    RecordSetModel(const RecordSet *set, QList<Column> columns, QObject *parent = nullptr);

    void setColumnTitle(int column, const QString &title);
    void reload(); // after the set was opened or closed

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const RecordSet *m_set;
    QList<Column> m_columns;
};
