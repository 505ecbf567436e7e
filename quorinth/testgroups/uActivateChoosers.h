#pragma once
// The two chooser dialogs of the test group editor: a check list of every test bank (or
// student group), checked where the editor's list already holds the name. "Apply" hands the
// checked entries back in list order; "Close" and Esc change nothing.

#include "TestGroupQueries.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class TfrmActivateChooser : public QDialog
{
    Q_OBJECT
public:
    using Link = TestGroupQueries::Link;

    // Fills the check list from `offered` and shows the dialog (modal, without a nested loop).
    void Choose(const QList<Link> &offered, const QList<Link> &current);

    QLabel *lblSelect = nullptr;
    QListWidget *clbItems = nullptr;
    QPushButton *btnApply = nullptr, *btnClose = nullptr;

Q_SIGNALS:
    void applied(const QList<TestGroupQueries::Link> &chosen);

protected:
    TfrmActivateChooser(const QString &objectName, const QString &caption, TestGroupQueries::LinkTable table,
                        QWidget *parent);

private:
    void btnApplyClick();

    TestGroupQueries::LinkTable m_table;
    QList<Link> m_offered;
};

class TfrmActivateTestBanks : public TfrmActivateChooser
{
    Q_OBJECT
public:
    explicit TfrmActivateTestBanks(QWidget *parent = nullptr);
};

class TfrmActivateStudentGroups : public TfrmActivateChooser
{
    Q_OBJECT
public:
    explicit TfrmActivateStudentGroups(QWidget *parent = nullptr);
    // "Select " followed by the plural word for student groups.
    void ApplyDesignation(const QString &studentGroupsPlural);
};
