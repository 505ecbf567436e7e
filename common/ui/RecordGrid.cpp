/*
 * Holds a table view to whole-row, single selection without editing, and turns row changes and
 * Enter into signals. setRowEmphasis() installs a delegate that reads two model roles whenever a
 * cell's style is prepared, so bold and gray follow the model's data and no row state is stored
 * here. A free function builds the matching color legend as a separate widget.
 */
#include "RecordGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QStyledItemDelegate>

namespace {
class EmphasisDelegate : public QStyledItemDelegate
{
public:
    EmphasisDelegate(int boldRole, int activeRole, QObject *parent)
        : QStyledItemDelegate(parent), m_boldRole(boldRole), m_activeRole(activeRole)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base fills font and palette from the model first; called later, it could overwrite
        // the changes below.
        QStyledItemDelegate::initStyleOption(option, index);
        // A negative role turns its part off. A cell without a value for the active role converts
        // to false and is drawn gray, while a missing bold value leaves the font as it was.
        if (m_boldRole >= 0 && index.data(m_boldRole).toBool())
            option->font.setBold(true);
        if (m_activeRole >= 0 && !index.data(m_activeRole).toBool()) {
            // Gray also on the selection, so a disabled row reads as disabled when chosen.
            option->palette.setColor(QPalette::Text, RecordGrid::InactiveColor());
            option->palette.setColor(QPalette::HighlightedText, RecordGrid::InactiveColor().lighter(160));
        }
    }

private:
    int m_boldRole;
    int m_activeRole;
};
} // namespace

RecordGrid::RecordGrid(const QString &objectName, const QString &accessibleName, QWidget *parent) : QTableView(parent)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    setAlternatingRowColors(true);
}

void RecordGrid::setRowEmphasis(int boldRole, int activeRole)
{
    // setItemDelegate() does not delete the delegate it replaces. The old one is removed only when
    // this grid is its parent, and through deleteLater() because the view may still be using it.
    QAbstractItemDelegate *old = itemDelegate();
    setItemDelegate(new EmphasisDelegate(boldRole, activeRole, this));
    if (old && old->parent() == this)
        old->deleteLater();
}

int RecordGrid::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void RecordGrid::setCurrentRow(int row)
{
    if (!model() || model()->rowCount() == 0)
        return;
    // With 5 rows, 9 becomes 4 and -2 becomes 0. The empty model is ruled out above because the
    // upper bound would be -1, below the lower one.
    row = std::clamp(row, 0, model()->rowCount() - 1);
    // Keeps the current column; with nothing current the column is -1, which max() turns into 0.
    const QModelIndex index = model()->index(row, std::max(0, currentIndex().column()));
    setCurrentIndex(index);
    selectRow(row);
    scrollTo(index);
}

void RecordGrid::keyPressEvent(QKeyEvent *event)
{
    static const QMetaMethod enter = QMetaMethod::fromSignal(&RecordGrid::enterPressed);
    // Unheard, Enter goes on to the window (its default button), as in any table.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isSignalConnected(enter)) {
        Q_EMIT enterPressed();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void RecordGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // A move between cells of the same row is not reported.
    if (current.row() != previous.row() || current.isValid() != previous.isValid())
        Q_EMIT currentRowChanged(current.isValid() ? current.row() : -1);
}

// The widget is returned without a parent, so the caller has to place it or delete it; the labels
// become its children through its layout.
QWidget *MakeGridLegend(const QList<LegendEntry> &entries)
{
    auto *legend = new QWidget;
    auto *layout = new QHBoxLayout(legend);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const LegendEntry &entry : entries) {
        auto *square = new QLabel;
        // Multiplied before dividing, so integer division loses little: a font height of 16 gives
        // a side of 10.
        const int side = square->fontMetrics().height() * 2 / 3;
        square->setFixedSize(side, side);
        square->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %1;").arg(entry.color.name()));
        auto *label = new QLabel(entry.text);
        QFont f = label->font();
        f.setBold(entry.bold);
        label->setFont(f);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, entry.color);
        label->setPalette(pal);
        layout->addWidget(square);
        layout->addWidget(label);
        layout->addSpacing(square->fontMetrics().horizontalAdvance(QLatin1Char('M')));
    }
    layout->addStretch(1);
    return legend;
}
