#pragma once
// "Extra Time...": one allowance for every student selected on the students page, set at once.

#include "core/ExtraTime.h"

#include <QDialog>
#include <QList>

class ExtraTimeInput;
class QLabel;
class QPushButton;

class TfrmExtraTime : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExtraTime(QWidget *parent = nullptr);

    // Opens the dialog (modal, without a nested loop) for the students of `studentIds`,
    // showing `current` (the allowance of the current one).
    void ShowFor(const QList<int> &studentIds, const ExtraTime::Allowance &current);
    const QList<int> &StudentIds() const { return m_studentIds; }

    QLabel *lblSelected = nullptr;
    ExtraTimeInput *extraTime = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

public Q_SLOTS:
    void btnOKClick();

private:
    QList<int> m_studentIds;
};
