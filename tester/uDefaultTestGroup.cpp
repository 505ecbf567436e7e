/*
 * Lets the user pick one test group name and puts it into a line edit supplied by the caller.
 * ShowFor fills the list, showEvent then selects the name the edit already holds, and each change
 * of row moves the bold mark. The edit is written only on OK, so Cancel leaves it as it was.
 */
#include "uDefaultTestGroup.h"

#include "ui/ModalWindow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The marked entry is drawn like a heading; the mark is a font, never part of the name.
void mark(QListWidgetItem *item, bool on)
{
    QFont f = item->font();
    f.setBold(on);
    item->setFont(f);
    // The flag is kept beside the font so that markedName can look it up without judging by
    // appearance.
    item->setData(Qt::UserRole, on);
}
} // namespace

TfrmDefaultTestGroup::TfrmDefaultTestGroup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDefaultTestGroup"));
    setWindowTitle(tr("Default Test Group"));
    lbTestGroups = new QListWidget;
    lbTestGroups->setObjectName(QStringLiteral("lbTestGroups"));
    lbTestGroups->setAccessibleName(tr("Test Groups"));
    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    connect(lbTestGroups, &QListWidget::currentRowChanged, this, [this] { lbTestGroupsClick(); });
    connect(lbTestGroups, &QListWidget::itemDoubleClicked, this, [this] { btnOKClick(); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmDefaultTestGroup::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbTestGroups);
    layout->addLayout(DialogButtonRow({btnOK, btnCancel}));
    resize(320, 300);
}

void TfrmDefaultTestGroup::ShowFor(const QStringList &names, QLineEdit *target)
{
    m_target = target;
    // Clearing and refilling can change the current row, which would run lbTestGroupsClick on a
    // half-filled list. The names must be in place before the window is shown, because showEvent
    // searches them.
    lbTestGroups->blockSignals(true);
    lbTestGroups->clear();
    lbTestGroups->addItems(names);
    lbTestGroups->blockSignals(false);
    ShowModalWindow(this);
}

void TfrmDefaultTestGroup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    lbTestGroups->setFocus();
    const QString current = m_target ? m_target->text() : QString();
    // Row 0 stands when nothing matches. With the names A, B, C, an edit holding B gives row 1 and
    // one holding X gives row 0; among duplicates the first wins.
    int row = 0;
    for (int i = 0; i < lbTestGroups->count(); ++i)
        if (lbTestGroups->item(i)->text() == current) {
            row = i;
            break;
        }
    lbTestGroups->blockSignals(true);
    lbTestGroups->setCurrentRow(row);
    lbTestGroups->blockSignals(false);
    // Called directly because the signal was blocked, and would not fire anyway if the row was
    // already current.
    lbTestGroupsClick();
}

void TfrmDefaultTestGroup::lbTestGroupsClick()
{
    const int current = lbTestGroups->currentRow();
    // Visits every row so the previous mark is removed as well; with no current row (-1) nothing
    // stays marked.
    for (int i = 0; i < lbTestGroups->count(); ++i)
        mark(lbTestGroups->item(i), i == current);
}

QString TfrmDefaultTestGroup::markedName() const
{
    for (int i = 0; i < lbTestGroups->count(); ++i)
        if (lbTestGroups->item(i)->data(Qt::UserRole).toBool())
            return lbTestGroups->item(i)->text();
    return {};
}

void TfrmDefaultTestGroup::btnOKClick()
{
    QListWidgetItem *item = lbTestGroups->currentItem();
    // An empty list has no current item: the edit keeps its text, yet the window still closes as
    // accepted.
    if (item && m_target)
        m_target->setText(item->text());
    accept();
}
