/*
 * Shows an import plan as table rows: the planned tests first, then the skipped questions.
 * setPlan() keeps a pointer to the caller's plan but copies the skipped notes, and the other
 * methods read both. The plan must therefore outlive its use here, and a changed plan needs
 * another setPlan() call so that views and the copied notes follow.
 */
#include "ImportPreviewModel.h"

#include "richtext/RichText.h"

#include <QBrush>
#include <QColor>

using namespace Interchange;

ImportPreviewModel::ImportPreviewModel(QObject *parent) : QAbstractTableModel(parent) {}

// Null is allowed and empties the table. Notes of other kinds get no row of their own.
void ImportPreviewModel::setPlan(const ImportPlan *plan)
{
    beginResetModel();
    m_plan = plan;
    m_skipped.clear();
    if (plan)
        for (const Note &n : plan->notes)
            if (n.kind == Note::Kind::Skipped)
                m_skipped << n;
    endResetModel();
}

int ImportPreviewModel::rowCount(const QModelIndex &parent) const
{
    // With 3 tests and 2 skipped questions there are 5 rows: 0 to 2 are tests, 3 and 4 are
    // skipped.
    return parent.isValid() || !m_plan ? 0 : int(m_plan->tests.size() + m_skipped.size());
}

int ImportPreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Checks only the lower bound, so callers must make sure that the row exists.
bool ImportPreviewModel::isSkipped(int row) const
{
    return m_plan && row >= m_plan->tests.size();
}

QVariant ImportPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!m_plan || !index.isValid() || index.row() >= rowCount())
        return {};
    if (isSkipped(index.row())) {
        // Skipped rows count on from the tests: with 3 tests, row 3 is the first note.
        const Note &n = m_skipped.at(index.row() - m_plan->tests.size());
        // The whole row turns dark red, whereas a test that was merely changed has only its
        // remarks coloured.
        if (role == Qt::ForegroundRole)
            return QBrush(QColor(0xA0, 0x20, 0x20));
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case Question: return n.question;
        case Type: return tr("skipped");
        case Remarks: return n.reason;
        default: return {};
        }
    }
    const PlannedTest &t = m_plan->tests.at(index.row());
    if (role == Qt::ForegroundRole && !t.remarks.isEmpty() && index.column() == Remarks)
        return QBrush(QColor(0x80, 0x50, 0x00));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Question: return t.firstWords;
    case Bank: return t.bank;
    case Type: return QuestionTypes::Name(t.type);
    case Points: return t.points;
    case Answers: {
        QStringList shown;
        // For types whose answers are put in order, `correct` is a position and is shown as "2.
        // text"; otherwise 1 marks a right answer with "[x]".
        const bool positions = QuestionTypes::CorrectIsPosition(t.type);
        for (const PlannedAnswer &a : t.answers) {
            const QString text = FirstWords(RichText::RichFieldPlainText(a.rtf));
            if (positions)
                shown << QStringLiteral("%1. %2").arg(a.correct).arg(text);
            else
                shown << (a.correct == 1 ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + text;
        }
        // A cell has one line, so answers are joined with semicolons there; the tooltip gives each
        // its own line.
        return shown.join(role == Qt::ToolTipRole ? QStringLiteral("\n") : QStringLiteral("; "));
    }
    case Remarks: return t.remarks.join(QStringLiteral("; "));
    default: return {};
    }
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case Question: return tr("Question");
    case Bank: return tr("Test Bank");
    case Type: return tr("Type");
    case Points: return tr("Points");
    case Answers: return tr("Answers");
    case Remarks: return tr("Changed or skipped because");
    default: return {};
    }
}

// One test, one bank and two skipped give "1 test will be imported into 1 bank. 2 questions will
// be skipped." Without tests the bank part is left out, and without skipped questions the second
// sentence is.
QString ImportPreviewModel::summary() const
{
    if (!m_plan)
        return {};
    const int tests = int(m_plan->tests.size());
    const int banks = int(BanksOf(*m_plan).size());
    QString text = tests == 1 ? tr("1 test will be imported") : tr("%1 tests will be imported").arg(tests);
    if (tests > 0)
        text += banks == 1 ? tr(" into 1 bank") : tr(" into %1 banks").arg(banks);
    text += QLatin1Char('.');
    if (m_plan->skipped > 0)
        text += QLatin1Char(' ') + (m_plan->skipped == 1 ? tr("1 question will be skipped.")
                                                         : tr("%1 questions will be skipped.").arg(m_plan->skipped));
    return text;
}
