#pragma once
// Choosing the default test group from the active test groups of the database.

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmDefaultTestGroup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDefaultTestGroup(QWidget *parent = nullptr);

    // Fills the list and shows the dialog; OK writes the chosen name into `target`.
    void ShowFor(const QStringList &names, QLineEdit *target);

    void lbTestGroupsClick();
    void btnOKClick();
    QString markedName() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_target = nullptr;
    QListWidget *lbTestGroups;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
