/*
 * Builds a check list dialog once and refills it on each call to Choose, so one object serves
 * repeated openings. Choose keeps the offered links and turns them into rows; Apply reads the
 * check marks back, pairs them by position with the kept links and sends the result out through
 * the applied signal. The two subclasses supply their own texts and the link table whose name size
 * governs the comparison.
 */
#include "uActivateChoosers.h"

#include "Designations.h"
#include "TestGroupRecords.h"
#include "ui/ModalWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmActivateChooser::TfrmActivateChooser(const QString &objectName, const QString &caption,
                                         TestGroupQueries::LinkTable table, QWidget *parent)
    : QDialog(parent), m_table(table)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    lblSelect = new QLabel;
    lblSelect->setObjectName(QStringLiteral("lblSelect"));
    clbItems = new QListWidget;
    clbItems->setObjectName(QStringLiteral("clbItems"));
    lblSelect->setBuddy(clbItems);
    btnApply = MakeDialogButton(tr("Apply"), "btnApply", true);
    btnClose = MakeDialogButton(tr("Close"), "btnClose");
    btnApply->setAccessibleName(btnApply->text());
    btnClose->setAccessibleName(btnClose->text());
    connect(btnApply, &QPushButton::clicked, this, &TfrmActivateChooser::btnApplyClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSelect);
    layout->addWidget(clbItems, 1);
    layout->addLayout(DialogButtonRow({btnApply, btnClose}));
    resize(360, 420);
}

// Row i stands for m_offered[i], and btnApplyClick relies on this: sorting the list widget would
// attach check marks to the wrong links.
void TfrmActivateChooser::Choose(const QList<Link> &offered, const QList<Link> &current)
{
    m_offered = offered;
    const QList<bool> checked =
        TestGroupRecords::CheckedInChooser(offered, current, TestGroupQueries::LinkNameSize(m_table));
    clbItems->clear();
    for (int i = 0; i < offered.size(); ++i) {
        auto *item = new QListWidgetItem(offered.at(i).name, clbItems);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.at(i) ? Qt::Checked : Qt::Unchecked);
    }
    if (clbItems->count() > 0)
        clbItems->setCurrentRow(0);
    clbItems->setFocus();
    ShowModalWindow(this);
}

// accept() comes before the signal, so the chooser is already closed when receivers update their
// lists. With nothing checked the signal is still sent, and the empty list clears the earlier
// choice.
void TfrmActivateChooser::btnApplyClick()
{
    QList<bool> checked;
    for (int i = 0; i < clbItems->count(); ++i)
        checked.append(clbItems->item(i)->checkState() == Qt::Checked);
    const QList<Link> chosen = TestGroupRecords::Chosen(m_offered, checked);
    accept();
    Q_EMIT applied(chosen);
}

TfrmActivateTestBanks::TfrmActivateTestBanks(QWidget *parent)
    : TfrmActivateChooser(QStringLiteral("frmActivateTestBanks"), tr("Test Banks"),
                          TestGroupQueries::LinkTable::TestBanks, parent)
{
    lblSelect->setText(tr("Select Test Banks"));
    clbItems->setAccessibleName(lblSelect->text());
}

TfrmActivateStudentGroups::TfrmActivateStudentGroups(QWidget *parent)
    : TfrmActivateChooser(QStringLiteral("frmActivateStudentGroups"), tr("Student Groups"),
                          TestGroupQueries::LinkTable::StudentGroups, parent)
{
    // A first text from the current designations; the editor calls ApplyDesignation again at each
    // ShowEditor, so a changed word needs no new dialog.
    ApplyDesignation(Designations().studentGroupPlural);
}

void TfrmActivateStudentGroups::ApplyDesignation(const QString &studentGroupsPlural)
{
    lblSelect->setText(tr("Select ") + studentGroupsPlural);
    clbItems->setAccessibleName(lblSelect->text());
}
