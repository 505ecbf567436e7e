#pragma once
// The bank dialog (add and edit): name, author and description. The check and the write are
// TestBankAuthoring's; this window shows the form and the refusals.

#include "AuthoringQueries.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmAddTestBank : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddTestBank(QWidget *parent = nullptr);

    // Opens the dialog (modal, without a nested loop), the name box focused: emptied to add a
    // bank, or filled from `bank` to edit it.
    void ShowAdd();
    void ShowEdit(const AuthoringQueries::Bank &bank);
    bool Adding() const { return m_editedId == 0; }

    QLineEdit *edtTestBankName = nullptr, *edtTestBankAuthor = nullptr;
    QPlainTextEdit *memTestBankDescription = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

public Q_SLOTS:
    void btnOkClick();

Q_SIGNALS:
    // The bank was written; the dialog has closed.
    void saved(int bankId);

private:
    void open(const QString &caption, const AuthoringQueries::Bank &bank);
    int m_editedId = 0;
};
