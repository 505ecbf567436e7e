/*
 * Pairs a list of kinds with an editable number field and turns the two into an
 * ExtraTime::Allowance and back. Whatever changes the kind ends in kindChanged(), which refills
 * the offered numbers and decides whether the number can be edited. Reading goes through
 * StudentRecords::AllowanceOfInput, so text that is no number is settled there and not in the
 * widget.
 */
#include "ExtraTimeInput.h"

#include "StudentRecords.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>

ExtraTimeInput::ExtraTimeInput(QWidget *parent) : QWidget(parent)
{
    cbExtraKind = new QComboBox;
    cbExtraKind->setObjectName(QStringLiteral("cbExtraKind"));
    cbExtraKind->setAccessibleName(tr("Extra time"));
    // In the order of ExtraTime::Kind, which the item data carries.
    cbExtraKind->addItem(tr("None"), int(ExtraTime::Kind::None));
    cbExtraKind->addItem(tr("Percentage"), int(ExtraTime::Kind::Percent));
    cbExtraKind->addItem(tr("Minutes"), int(ExtraTime::Kind::Minutes));
    cbExtraValue = new QComboBox;
    cbExtraValue->setObjectName(QStringLiteral("cbExtraValue"));
    cbExtraValue->setEditable(true);
    cbExtraValue->setInsertPolicy(QComboBox::NoInsert);
    // Digits only; the range is the save's to check, so that it can say it.
    cbExtraValue->lineEdit()->setValidator(new QIntValidator(0, 99999, cbExtraValue));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cbExtraKind);
    layout->addWidget(cbExtraValue, 1);
    setFocusProxy(cbExtraKind);
    connect(cbExtraKind, &QComboBox::currentIndexChanged, this, &ExtraTimeInput::kindChanged);
    // The first item was already current before the signal was connected, so the starting state
    // has to be set by hand.
    kindChanged();
}

void ExtraTimeInput::kindChanged()
{
    const auto kind = ExtraTime::Kind(cbExtraKind->currentData().toInt());
    const QString typed = cbExtraValue->currentText();
    // Refilling an editable combo box changes its edit text, so listeners on cbExtraValue are kept
    // from seeing the steps in between; the text saved above is put back below.
    const QSignalBlocker block(cbExtraValue);
    cbExtraValue->clear();
    cbExtraValue->addItems(StudentRecords::ExtraTimeChoices(kind));
    cbExtraValue->setEditText(kind == ExtraTime::Kind::None ? QString() : typed);
    cbExtraValue->setEnabled(kind != ExtraTime::Kind::None && cbExtraKind->isEnabled());
    cbExtraValue->setAccessibleName(kind == ExtraTime::Kind::Minutes ? tr("Extra minutes") : tr("Extra percentage"));
    cbExtraValue->lineEdit()->setAccessibleName(cbExtraValue->accessibleName());
}

void ExtraTimeInput::setAllowance(const ExtraTime::Allowance &allowance)
{
    cbExtraKind->setCurrentIndex(cbExtraKind->findData(int(allowance.kind)));
    // setCurrentIndex() signals only when the index changes, so this call covers a kind that stays
    // the same.
    kindChanged();
    cbExtraValue->setEditText(allowance.none() ? QString() : QString::number(allowance.value));
}

ExtraTime::Allowance ExtraTimeInput::allowance() const
{
    return StudentRecords::AllowanceOfInput(ExtraTime::Kind(cbExtraKind->currentData().toInt()),
                                            cbExtraValue->currentText());
}

void ExtraTimeInput::setAvailable(bool available, const QString &why)
{
    if (!available)
        setAllowance({});
    cbExtraKind->setEnabled(available);
    // Must follow setEnabled(): kindChanged() reads the kind list's enabled state to set that of
    // the number.
    kindChanged();
    setToolTip(available ? QString() : why);
    cbExtraKind->setToolTip(toolTip());
}

void ExtraTimeInput::focusValue()
{
    cbExtraValue->setFocus();
    cbExtraValue->lineEdit()->selectAll();
}
