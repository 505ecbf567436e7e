#pragma once
// "Score Essay": the essays of one attempt, one at a time. The scorer reads the question,
// marks up the answer (what he types or pastes there comes out bold and red), writes comments
// and gives a score; Save writes the essay row alone (ResultsQueries::SaveEssayScore) and
// marks it checked up. Moving to another essay or closing with unsaved changes asks first; a
// save that fails keeps the window on the essay, so nothing typed is lost.

#include "ResultsQueries.h"

#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QTextCharFormat>
#include <QTextEdit>

class QGroupBox;
class QLabel;
class QToolButton;
class RichTextArea;
class TfrmCountWords;

// The answer editor: every character typed and every text pasted or dropped goes in with the
// scorer's style, so his words stand out beside the student's. Pasting takes the clipboard's
// plain text only.
class EssayAnswerEdit : public QTextEdit
{
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;

    // Arial, 12 points, bold, red (255, 0, 0); not italic, underlined or struck out.
    static QTextCharFormat ScorerFormat();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};

// The score field: a whole number. While the field is not being edited it shows the number
// with group separators and a negative one in parentheses ("1,234", "(5)"); while it has the
// focus it shows the text as typed. Letters cannot be typed; other texts that are not a whole
// number are refused when saving.
class ScoreEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ScoreEdit(QWidget *parent = nullptr);

    // Replaces the score (as loaded, not an edit).
    void setScoreText(const QString &text);
    // The score as typed, without the display form.
    QString scoreText() const { return m_scoreText; }

    // The display form of a score text; a text that is not a whole number is shown as it is.
    static QString DisplayText(const QString &scoreText);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showForm(bool editing);

    QString m_scoreText;
};

class TfrmScoreEssay : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmScoreEssay(QWidget *parent = nullptr);

    // Shows the essays of one attempt, `current` first, modally and maximised. `attemptDate` is
    // the attempt's result_date, shown as "Date:". The window is open when this returns, and
    // finished() tells of its closing (the way the program's other dialogs are opened).
    void OpenEssays(const QDate &attemptDate, const QList<ResultsQueries::Essay> &essays, int current);

    int CurrentRow() const { return m_current; } // the essay current when it closed
    bool SavedAny() const { return m_savedAny; }  // at least one save happened

    // The toolbar commands (buttons, their shortcuts and Escape call these).
    void Save();        // asks "Save changes?" (OK/Cancel)
    void PriorEssay();
    void NextEssay();
    void CountWords();

    QToolButton *btnSave = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnCountWords = nullptr,
                *btnClose = nullptr;
    QTextEdit *rvEssayQuestion = nullptr;
    EssayAnswerEdit *rvEssayAnswer = nullptr;
    QGroupBox *grpSummary = nullptr, *grpComments = nullptr;
    QLabel *lblDate = nullptr, *lblPoints = nullptr;
    ScoreEdit *edtScore = nullptr;
    RichTextArea *rvComments = nullptr;
    TfrmCountWords *frmCountWords = nullptr;

protected:
    // Close, Escape and the close box: asks about unsaved changes; Cancel keeps it open.
    void reject() override;

private:
    void loadCurrent();
    void changed();
    void updateMoves();
    void moveTo(int row);
    // Unsaved changes are asked about (Yes/No/Cancel) before leaving the essay. True when the
    // window may leave it: nothing to save, "No", or "Yes" and the save succeeded.
    bool mayLeaveEssay();
    // Writes the current essay; tells the user and returns false when it cannot.
    bool saveEssay();

    QDate m_date;
    QList<ResultsQueries::Essay> m_essays;
    int m_current = -1;
    bool m_savedAny = false;
    bool m_loading = false; // the program fills the fields: no change of the scorer's
};
