#pragma once
// The read-only list grid of both programs: whole rows selected, one at a time, no editing,
// Enter reported as a command, and rows drawn bold or gray from two roles of the model.

#include <QColor>
#include <QList>
#include <QTableView>

class RecordGrid : public QTableView
{
    Q_OBJECT
public:
    RecordGrid(const QString &objectName, const QString &accessibleName, QWidget *parent = nullptr);

    // Rows whose index answers true for `boldRole` are drawn bold; rows answering false for
    // `activeRole` are drawn gray (128, 128, 128). -1 leaves that part out.
    void setRowEmphasis(int boldRole, int activeRole);

    // The current row, or -1 when the grid is empty or nothing is current.
    int currentRow() const;
    // Makes `row` current and selected (clamped into the rows there are).
    void setCurrentRow(int row);

    static QColor InactiveColor() { return QColor(128, 128, 128); }

Q_SIGNALS:
    // Enter or Return in the grid (while nothing listens, the key goes on to the window).
    void enterPressed();
    // The current row changed (also to -1).
    void currentRowChanged(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};

// One entry of the legend under a grid: a small square of `color` and `text`, bold or not.
struct LegendEntry {
    QColor color;
    QString text;
    bool bold = false;
};
QWidget *MakeGridLegend(const QList<LegendEntry> &entries);
