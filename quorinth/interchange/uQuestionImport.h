#pragma once
// Import Tests: the questions of a GIFT, Moodle XML or QTI file shown before anything is
// written (what each becomes, what is skipped or changed and why), then written in one write
// unit into the banks of the file's categories or one chosen bank.

#include "ImportPreviewModel.h"
#include "InterchangeImport.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;

class TfrmQuestionImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmQuestionImport(QWidget *parent = nullptr);

    // Reads the file and fills the preview; false (the user told why) when it cannot be read.
    bool Load(const QString &path);
    // The Import button: writes the plan; the dialog closes when done.
    void Import();

    QLabel *lblFile = nullptr, *lblSummary = nullptr;
    QRadioButton *rbByCategory = nullptr, *rbOneBank = nullptr;
    QComboBox *cbBank = nullptr;
    QTableView *tvPreview = nullptr;
    QPushButton *btnImport = nullptr, *btnCancel = nullptr;

Q_SIGNALS:
    void imported(int tests);

private:
    void replan();

    Interchange::ReadResult m_read;
    Interchange::ImportPlan m_byCategory; // as read; the one-bank plan is made from it
    Interchange::ImportPlan m_plan;
    ImportPreviewModel *m_model = nullptr;
};
