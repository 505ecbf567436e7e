#pragma once
// The statistics window's item table: one row per analysed item with its figures. Figures show
// with one decimal in the locale's form and are empty where undefined; SortRole gives each
// cell as a number (undefined figures as the lowest), so a sort proxy orders numbers as
// numbers. Flagged rows are tinted: light red for negative discrimination, light yellow for
// the other flags, their names in the row's tooltip.

#include "ItemStatistics.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QLocale>

class ItemAnalysisModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        BankColumn,
        QuestionColumn,
        TypeColumn,
        PointsColumn,
        AttemptsColumn,
        FacilityColumn,
        SdColumn,
        DiscriminationColumn,
        EfficiencyColumn,
        FlagsColumn,
        ColumnCount
    };
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit ItemAnalysisModel(QObject *parent = nullptr);

    void setItems(const QList<ItemStatistics::ItemFigures> &items);
    const QList<ItemStatistics::ItemFigures> &items() const { return m_items; }
    const ItemStatistics::ItemFigures &item(int row) const { return m_items.at(row); }
    void setLocale(const QLocale &locale);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A figure as the table shows it: one decimal, empty when undefined.
    static QString FigureText(const std::optional<double> &value, const QLocale &locale);
    // The tints of flagged rows.
    static QColor NegativeDiscriminationColor() { return QColor(0xF8, 0xD0, 0xD0); }
    static QColor FlaggedColor() { return QColor(0xFA, 0xF0, 0xB8); }

private:
    QVariant sortValue(const ItemStatistics::ItemFigures &f, int column) const;
    QString displayText(const ItemStatistics::ItemFigures &f, int column) const;

    QList<ItemStatistics::ItemFigures> m_items;
    QLocale m_locale;
};

// How many of `totals` (percentages of each attempt's maximum) fall in each of `bands` equal
// bands of 0..100; the last band holds 100 itself, values outside go to the nearest band.
QList<int> TotalsHistogram(const QList<double> &totals, int bands = 10);
