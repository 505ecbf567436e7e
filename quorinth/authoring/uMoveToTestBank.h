#pragma once
// "Move To": the other banks in a drop-down list; OK moves the test to the end of the chosen
// one (TestAuthoring::MoveTestToBank), Close leaves it where it is.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TfrmMoveToTestBank : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMoveToTestBank(QWidget *parent = nullptr);

    // Lists the banks other than `currentBankId` and opens the dialog (modal, without a nested
    // loop) with none chosen. With no other bank it says so and stays closed; false then, and
    // on a failed read.
    bool ShowFor(int testId, int currentBankId);

    QLabel *lblSelect = nullptr;
    QComboBox *cbTestBanks = nullptr;
    QPushButton *btnOK = nullptr, *btnClose = nullptr;

public Q_SLOTS:
    void btnOKClick();

Q_SIGNALS:
    // The test now lies at the end of `targetBankId`; the dialog has closed.
    void moved(int targetBankId);

private:
    int m_testId = 0;
};
