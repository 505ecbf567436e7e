#pragma once
// "Export": the three-page wizard of the test editor's "Print...". It chooses the banks, the
// fields and the title of the test bank printout (PrintoutChoices); "Preview" opens the printout
// in a print preview, from which the user prints or saves a PDF. The drawing itself is the
// painter's (TestBankReport::Print unless a test gives its own).

#include "PrintoutChoices.h"

#include <QPointer>
#include <QWizard>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPrintPreviewDialog;
class QRadioButton;

class TfrmExportTests : public QWizard
{
    Q_OBJECT
public:
    // Draws the choices on the printer; false with a message when nothing could be drawn.
    using Painter = std::function<bool(QPrinter *, const PrintoutChoices &, QString *)>;

    explicit TfrmExportTests(QWidget *parent = nullptr);
    ~TfrmExportTests() override;

    void setPainter(Painter painter);

    // Lists the banks (all checked), goes to the first page, resets the fields and reads the
    // last title; `currentBankId` is the bank shown in the editor's selector (0: none). Opens
    // the wizard modally without a nested loop; false (after the message) when the banks could
    // not be read.
    bool ShowWizard(int currentBankId);

    // What the controls choose now.
    PrintoutChoices Choices() const;

    // The open preview, if any.
    QPrintPreviewDialog *Preview() const;

    enum PageId { TestBanksPage, FieldsPage, CustomTitlePage };

    QWizardPage *wpTestBanks = nullptr, *wpFields = nullptr, *wpCustomTitle = nullptr;
    QGroupBox *gbTestBanks = nullptr;
    QRadioButton *rbCurrentTestBank = nullptr, *rbAllTestBanks = nullptr, *rbCustomizeTestBanks = nullptr;
    QListWidget *clTestBanks = nullptr;
    QCheckBox *chbTestBankName = nullptr, *chbTestBankAuthor = nullptr, *chbTestBankDesc = nullptr,
              *chbTestBankScore = nullptr, *chbTestsCount = nullptr;
    QCheckBox *chbQuestionNo = nullptr, *chbQuestionText = nullptr, *chbQuestionType = nullptr,
              *chbQuestionPoints = nullptr, *chbQuestionIntroduction = nullptr;
    QCheckBox *chbAnswersCount = nullptr, *chbRightAnswers = nullptr, *chbAnswers = nullptr, *chbAnswerNo = nullptr;
    QLineEdit *edtCustomTitle = nullptr;

public Q_SLOTS:
    // "Preview": refuses an empty printout ("Nothing to show!", the wizard stays); otherwise
    // keeps the title for next time and opens the preview. The wizard closes with the preview.
    void accept() override;

private:
    void buildBanksPage();
    void buildFieldsPage();
    void buildTitlePage();
    void setDefaultFields();
    void followDependencies();
    void updateJumpButtons();
    void openPreview(const PrintoutChoices &choices);

    Painter m_painter;
    int m_currentBankId = 0;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<QPrintPreviewDialog> m_preview;
};
