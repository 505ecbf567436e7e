#pragma once
// Export Tests: the chosen banks written as GIFT, Moodle XML or a QTI package, with a list of
// what the format could not carry.

#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;

class TfrmQuestionExport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmQuestionExport(QWidget *parent = nullptr);

    // Lists the banks, `checkedBankId`'s checked (0: all); false when they cannot be read.
    bool Load(int checkedBankId);
    // The Export... button: asks for the file, writes it, says what was written.
    void Export();

    QListWidget *lstBanks = nullptr;
    QComboBox *cbFormat = nullptr;
    QPushButton *btnExport = nullptr, *btnCancel = nullptr;
};
