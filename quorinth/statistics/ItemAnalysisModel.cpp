#include "ItemAnalysisModel.h"

#include "core/QuestionTypes.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Undefined figures order before every number, whichever way the column sorts.
constexpr double Undefined = -std::numeric_limits<double>::infinity();

double orUndefined(const std::optional<double> &value)
{
    return value ? *value : Undefined;
}

bool isFigureColumn(int column)
{
    return column >= ItemAnalysisModel::PointsColumn && column <= ItemAnalysisModel::EfficiencyColumn;
}

} // namespace

ItemAnalysisModel::ItemAnalysisModel(QObject *parent) : QAbstractTableModel(parent) {}

void ItemAnalysisModel::setItems(const QList<ItemStatistics::ItemFigures> &items)
{
    beginResetModel();
    m_items = items;
    endResetModel();
}

void ItemAnalysisModel::setLocale(const QLocale &locale)
{
    m_locale = locale;
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::DisplayRole});
}

int ItemAnalysisModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

int ItemAnalysisModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ItemAnalysisModel::FigureText(const std::optional<double> &value, const QLocale &locale)
{
    return value ? locale.toString(*value, 'f', 1) : QString();
}

QString ItemAnalysisModel::displayText(const ItemStatistics::ItemFigures &f, int column) const
{
    switch (column) {
    case BankColumn:
        return f.item.bank;
    case QuestionColumn:
        // One line in the table; the question window shows it whole.
        return f.item.question.simplified();
    case TypeColumn:
        return QuestionTypes::NameOf(f.item.type);
    case PointsColumn:
        return m_locale.toString(f.item.points, 'g', 6);
    case AttemptsColumn:
        return m_locale.toString(f.attempts);
    case FacilityColumn:
        return FigureText(f.facility, m_locale);
    case SdColumn:
        return FigureText(f.sd, m_locale);
    case DiscriminationColumn:
        return FigureText(f.discrimination, m_locale);
    case EfficiencyColumn:
        return FigureText(f.efficiency, m_locale);
    case FlagsColumn:
        return f.flags.join(QStringLiteral(", "));
    default:
        return {};
    }
}

QVariant ItemAnalysisModel::sortValue(const ItemStatistics::ItemFigures &f, int column) const
{
    switch (column) {
    case PointsColumn:
        return f.item.points;
    case AttemptsColumn:
        return double(f.attempts);
    case FacilityColumn:
        return orUndefined(f.facility);
    case SdColumn:
        return orUndefined(f.sd);
    case DiscriminationColumn:
        return orUndefined(f.discrimination);
    case EfficiencyColumn:
        return orUndefined(f.efficiency);
    case QuestionColumn:
        return f.item.question;
    default:
        return displayText(f, column);
    }
}

QVariant ItemAnalysisModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ItemStatistics::ItemFigures &f = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(f, index.column());
    case SortRole:
        return sortValue(f, index.column());
    case Qt::TextAlignmentRole:
        return isFigureColumn(index.column()) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::BackgroundRole:
        if (f.flags.contains(QLatin1String(ItemStatistics::NegativeDiscrimination)))
            return QBrush(NegativeDiscriminationColor());
        if (!f.flags.isEmpty())
            return QBrush(FlaggedColor());
        return {};
    case Qt::ForegroundRole:
        // The tint is light whatever the style: the text on it stays dark.
        return f.flags.isEmpty() ? QVariant() : QVariant(QBrush(QColor(Qt::black)));
    case Qt::ToolTipRole:
        if (index.column() == QuestionColumn && f.flags.isEmpty())
            return f.item.question;
        if (!f.flags.isEmpty())
            return tr("Flags: %1").arg(f.flags.join(QStringLiteral(", ")));
        return {};
    default:
        return {};
    }
}

QVariant ItemAnalysisModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case BankColumn:
        return tr("Bank");
    case QuestionColumn:
        return tr("Question");
    case TypeColumn:
        return tr("Type");
    case PointsColumn:
        return tr("Points");
    case AttemptsColumn:
        return tr("Attempts");
    case FacilityColumn:
        return tr("Facility");
    case SdColumn:
        return tr("SD");
    case DiscriminationColumn:
        return tr("Discrimination");
    case EfficiencyColumn:
        return tr("Efficiency");
    case FlagsColumn:
        return tr("Flags");
    default:
        return {};
    }
}

QList<int> TotalsHistogram(const QList<double> &totals, int bands)
{
    QList<int> counts(std::max(bands, 1), 0);
    const int last = int(counts.size()) - 1;
    for (double total : totals) {
        if (std::isnan(total))
            continue;
        const int band = std::clamp(int(std::floor(total * counts.size() / 100.0)), 0, last);
        ++counts[band];
    }
    return counts;
}
