#pragma once
// The import preview's table: each test the import will write (question start, type, points,
// answers with the right ones marked, what was changed), then each question it will skip and
// why.

#include "InterchangeImport.h"

#include <QAbstractTableModel>

class ImportPreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Question, Bank, Type, Points, Answers, Remarks, ColumnCount };

    explicit ImportPreviewModel(QObject *parent = nullptr);
    void setPlan(const Interchange::ImportPlan *plan); // not owned; call again after the plan changed

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    bool isSkipped(int row) const;
    // "12 tests will be imported into 2 banks. 3 questions will be skipped."
    QString summary() const;

private:
    const Interchange::ImportPlan *m_plan = nullptr;
    QList<Interchange::Note> m_skipped;
};
