#pragma once
// The extra-time input of the student editor and of "Extra Time..." for several students:
// a kind (none, a percentage, fixed minutes) and the number, chosen from a few or typed.
// Out-of-range numbers are kept as typed; the save refuses them with the range.

#include "core/ExtraTime.h"

#include <QWidget>

class QComboBox;

class ExtraTimeInput : public QWidget
{
    Q_OBJECT
public:
    explicit ExtraTimeInput(QWidget *parent = nullptr);

    void setAllowance(const ExtraTime::Allowance &allowance);
    ExtraTime::Allowance allowance() const;
    // Without the database's additions: disabled, set to none, `why` as the tooltip.
    void setAvailable(bool available, const QString &why = {});
    // Where a refusal of the number puts the focus.
    void focusValue();

    QComboBox *cbExtraKind = nullptr, *cbExtraValue = nullptr;

private:
    void kindChanged();
};
