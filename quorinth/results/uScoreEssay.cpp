/*
 * Lets a scorer go through an attempt's essays, mark up the answer, comment on it and give a
 * score. OpenEssays() keeps a copy of the list and loadCurrent() fills the fields from one entry;
 * edits then reach changed(), which enables btnSave, and that state stands for unsaved work.
 * Moving to another essay and closing both ask mayLeaveEssay() first, which may call saveEssay().
 * A save writes the database row, then the copied entry, so the list stays in step with what is
 * stored. ScoreEdit keeps the score as entered apart from the form it displays.
 */
#include "uScoreEssay.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "LocaleFormats.h"
#include "richtext/RichText.h"
#include "uCountWords.h"
#include "ui/ModalWindow.h"
#include "ui/ReadOnlyTextView.h"
#include "ui/RichTextEditor.h"

#include <QAction>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The text style of the question, the student's answer and the comments.
QFont normalTextFont()
{
    return QFont(QStringLiteral("Arial"), 12);
}

// A key that types its text into the editor, as opposed to a shortcut or a moving key.
bool typesText(const QKeyEvent *event)
{
    const QString text = event->text();
    // Moving keys carry no text, and keys such as Backspace or Escape carry a control character,
    // so neither counts as typing.
    if (text.isEmpty() || !(text.at(0).isPrint() || text.at(0) == QLatin1Char('\t')))
        return false;
    // Traced: Ctrl+B has Control without Alt and gives false; the same key with Ctrl+Alt gives
    // true; with Meta held the result is false whatever else is pressed.
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl+Alt is AltGr on some keyboards: it types.
    return !(mods & Qt::MetaModifier) && !((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier));
}
} // namespace

// ---- EssayAnswerEdit ---------------------------------------------------------------------------

QTextCharFormat EssayAnswerEdit::ScorerFormat()
{
    // Family and size match normalTextFont(), so the scorer's words stand out by bold and red.
    // Italic, underline and strike-out are switched off explicitly, so no such style of the text
    // nearby carries over.
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Arial")});
    format.setFontPointSize(12);
    format.setFontWeight(QFont::Bold);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    format.setFontStrikeOut(false);
    format.setForeground(QColor(255, 0, 0));
    return format;
}

void EssayAnswerEdit::keyPressEvent(QKeyEvent *event)
{
    // The caret takes the format of the text beside it whenever it moves, so the style is set
    // again before each character. A selection about to be replaced takes it too, and the
    // typed character with it.
    if (!isReadOnly() && typesText(event))
        setCurrentCharFormat(ScorerFormat());
    QTextEdit::keyPressEvent(event);
}

// Text composed through an input method arrives here and not in keyPressEvent(). Only a commit
// string enters the document, so events that just update the composition leave the format alone.
void EssayAnswerEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!isReadOnly() && !event->commitString().isEmpty())
        setCurrentCharFormat(ScorerFormat());
    QTextEdit::inputMethodEvent(event);
}

// Decides what may be pasted or dropped: content without a text form, such as a bare image, is
// refused.
bool EssayAnswerEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

// Takes the plain text alone, so formatting from elsewhere is lost and pasted words look like
// typed ones. A selection is replaced.
void EssayAnswerEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    QTextCursor cursor = textCursor();
    cursor.insertText(source->text(), ScorerFormat());
    // textCursor() returned a copy; handing it back puts the caret behind the inserted text.
    setTextCursor(cursor);
    ensureCursorVisible();
}

// ---- ScoreEdit ---------------------------------------------------------------------------------

ScoreEdit::ScoreEdit(QWidget *parent) : QLineEdit(parent)
{
    // Digits, signs, blanks and group separators; whether they make a number is checked on save.
    const QString separators = QRegularExpression::escape(QLocale().groupSeparator() + QLatin1Char(','));
    // The pattern limits the characters, not their order: "-" or "1-2" can be typed, and so can
    // nothing at all. escape() keeps a separator from being read as part of the bracket syntax.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\s+\\-0-9") + separators + QStringLiteral("]*")), this));
    // textEdited fires for the user's edits but not for setText(), so the display form, such as
    // "(5)", never replaces the entered "-5".
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) { m_scoreText = text; });
}

// For scores set by the program. A field with the focus shows the plain text, any other the
// display form.
void ScoreEdit::setScoreText(const QString &text)
{
    m_scoreText = text;
    showForm(hasFocus());
}

// In an English locale "1500" gives "1,500" and "-5" gives "(5)". Blank text stays blank although
// it would score 0, and text that is no number is shown unchanged, so the scorer can see and
// correct it.
QString ScoreEdit::DisplayText(const QString &scoreText)
{
    int score = 0;
    if (scoreText.trimmed().isEmpty() || !ResultsQueries::ScoreOfText(scoreText, &score))
        return scoreText;
    // ",0;(,0)": always grouped, a negative number in parentheses without its sign.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // Widened before qAbs() because the lowest int has no positive counterpart: -2147483648
    // becomes 2147483648 only in the larger type.
    const QString digits = locale.toString(qAbs(qlonglong(score)));
    return score < 0 ? QLatin1Char('(') + digits + QLatin1Char(')') : digits;
}

// The plain text goes in before the base class runs, since that selects everything when the field
// is entered by Tab, and a later setText() would drop the selection.
void ScoreEdit::focusInEvent(QFocusEvent *event)
{
    showForm(true);
    QLineEdit::focusInEvent(event);
}

void ScoreEdit::focusOutEvent(QFocusEvent *event)
{
    // Swapping the text while the menu is open would also lose the selection the menu is meant to
    // act on.
    if (event->reason() != Qt::PopupFocusReason) // its own context menu
        showForm(false);
    QLineEdit::focusOutEvent(event);
}

// Equal text is left alone to keep the caret, selection and undo steps. setText() does not send
// textEdited, so switching forms neither alters m_scoreText nor counts as an edit of the essay.
void ScoreEdit::showForm(bool editing)
{
    const QString shown = editing ? m_scoreText : DisplayText(m_scoreText);
    if (text() != shown)
        setText(shown);
}

// ---- TfrmScoreEssay ----------------------------------------------------------------------------

TfrmScoreEssay::TfrmScoreEssay(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmScoreEssay"));
    setWindowTitle(tr("Score Essay"));
    setSizeGripEnabled(true);
    resize(900, 650);

    btnSave = MakeCommandButton("btnSave", tr("Save"), style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnPrior = MakeCommandButton("btnPrior", tr("Previous Essay"), style()->standardIcon(QStyle::SP_ArrowBack));
    btnNext = MakeCommandButton("btnNext", tr("Next Essay"), style()->standardIcon(QStyle::SP_ArrowForward));
    btnCountWords = MakeCommandButton("btnCountWords", tr("Count Words"));
    btnClose = MakeCommandButton("btnClose", tr("Close"), style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Keys for the commands; they act at once and leave the focus where the scorer types (a
    // button's own shortcut would take the focus and click only later).
    auto shortcut = [this](const QKeySequence &keys, void (TfrmScoreEssay::*command)()) {
        // The action belongs to the window, so its keys work from any field. It stays enabled when
        // the matching button is not, which is why Save(), PriorEssay() and NextEssay() check
        // their button themselves.
        auto *action = new QAction(this);
        action->setShortcut(keys);
        addAction(action);
        connect(action, &QAction::triggered, this, command);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &TfrmScoreEssay::Save);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), &TfrmScoreEssay::PriorEssay);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), &TfrmScoreEssay::NextEssay);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), &TfrmScoreEssay::CountWords);

    auto *toolbar = new QHBoxLayout;
    toolbar->addWidget(btnSave);
    toolbar->addWidget(MakeToolbarSeparator());
    toolbar->addWidget(btnPrior);
    toolbar->addWidget(btnNext);
    toolbar->addWidget(MakeToolbarSeparator());
    toolbar->addWidget(btnCountWords);
    toolbar->addWidget(MakeToolbarSeparator());
    toolbar->addWidget(btnClose);
    toolbar->addStretch();

    rvEssayQuestion = new QTextEdit;
    rvEssayQuestion->setObjectName(QStringLiteral("rvEssayQuestion"));
    rvEssayQuestion->setAccessibleName(tr("Question"));
    SetUpReadOnlyTextView(rvEssayQuestion);
    rvEssayAnswer = new EssayAnswerEdit;
    rvEssayAnswer->setObjectName(QStringLiteral("rvEssayAnswer"));
    rvEssayAnswer->setAccessibleName(tr("Answer"));
    rvComments = new RichTextArea;
    rvComments->setObjectName(QStringLiteral("rvComments"));
    rvComments->setAccessibleName(tr("Comments"));
    for (QTextEdit *edit : {rvEssayQuestion, static_cast<QTextEdit *>(rvEssayAnswer), static_cast<QTextEdit *>(rvComments)}) {
        // Applies where the stored text names no font of its own.
        edit->document()->setDefaultFont(normalTextFont());
        edit->setTabChangesFocus(true); // Tab walks the window; a tab character is not needed here
    }

    lblDate = new QLabel;
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lblPoints = new QLabel;
    lblPoints->setObjectName(QStringLiteral("lblPoints"));
    edtScore = new ScoreEdit;
    edtScore->setObjectName(QStringLiteral("edtScore"));
    edtScore->setAccessibleName(tr("Score:"));
    grpSummary = new QGroupBox(tr("Summary"));
    grpSummary->setObjectName(QStringLiteral("grpSummary"));
    auto *summary = new QFormLayout(grpSummary);
    summary->addRow(tr("Date:"), lblDate);
    summary->addRow(tr("Points:"), lblPoints);
    summary->addRow(tr("Score:"), edtScore);
    grpComments = new QGroupBox(tr("Comments"));
    grpComments->setObjectName(QStringLiteral("grpComments"));
    auto *comments = new QVBoxLayout(grpComments);
    comments->addWidget(rvComments);

    auto *texts = new QSplitter(Qt::Vertical);
    texts->setObjectName(QStringLiteral("splTexts"));
    texts->addWidget(rvEssayQuestion);
    texts->addWidget(rvEssayAnswer);
    texts->setStretchFactor(0, 1);
    texts->setStretchFactor(1, 2);
    auto *side = new QWidget;
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(grpSummary);
    sideLayout->addWidget(grpComments, 1);
    auto *body = new QSplitter(Qt::Horizontal);
    body->setObjectName(QStringLiteral("splBody"));
    body->addWidget(texts);
    body->addWidget(side);
    body->setStretchFactor(0, 3);
    body->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(body, 1);

    // The toolbar is created first but comes last here, so Tab leads from the answer to the score
    // and the comments before it reaches the buttons.
    setTabOrder(rvEssayQuestion, rvEssayAnswer);
    setTabOrder(rvEssayAnswer, edtScore);
    setTabOrder(edtScore, rvComments);
    setTabOrder(rvComments, btnSave);
    setTabOrder(btnSave, btnPrior);
    setTabOrder(btnPrior, btnNext);
    setTabOrder(btnNext, btnCountWords);
    setTabOrder(btnCountWords, btnClose);

    // Made once and reused for each count; as a child it is deleted with this window.
    frmCountWords = new TfrmCountWords(this);

    connect(btnSave, &QToolButton::clicked, this, &TfrmScoreEssay::Save);
    connect(btnPrior, &QToolButton::clicked, this, &TfrmScoreEssay::PriorEssay);
    connect(btnNext, &QToolButton::clicked, this, &TfrmScoreEssay::NextEssay);
    connect(btnCountWords, &QToolButton::clicked, this, &TfrmScoreEssay::CountWords);
    connect(btnClose, &QToolButton::clicked, this, &TfrmScoreEssay::reject);
    // Connected to the documents, not the editors: giving an editor another document would cut the
    // link to changed(). loadCurrent() therefore refills the existing ones.
    connect(rvEssayAnswer->document(), &QTextDocument::contentsChanged, this, &TfrmScoreEssay::changed);
    connect(rvComments->document(), &QTextDocument::contentsChanged, this, &TfrmScoreEssay::changed);
    // textEdited and not textChanged, because the field also changes its text when it gains or
    // loses the focus.
    connect(edtScore, &QLineEdit::textEdited, this, &TfrmScoreEssay::changed);
}

// An empty list opens nothing. A position outside the list is moved to its nearest end: with three
// essays, 7 becomes 2 and -1 becomes 0.
void TfrmScoreEssay::OpenEssays(const QDate &attemptDate, const QList<ResultsQueries::Essay> &essays, int current)
{
    if (essays.isEmpty())
        return;
    m_date = attemptDate;
    m_essays = essays;
    m_current = qBound(0, current, int(essays.size()) - 1);
    // Covers one opening of the window: cleared here, set by a successful save.
    m_savedAny = false;
    loadCurrent();
    setWindowState(windowState() | Qt::WindowMaximized);
    ShowModalWindow(this);
    rvEssayAnswer->setFocus();
}

// Discards whatever the fields hold, so callers settle unsaved edits first. m_current must be a
// valid index.
void TfrmScoreEssay::loadCurrent()
{
    const ResultsQueries::Essay &essay = m_essays.at(m_current);
    // Clearing and filling the documents sends contentsChanged; without this flag a freshly loaded
    // essay would look edited.
    m_loading = true;
    lblDate->setText(m_date.toString(LocaleFormats::Program().shortDate));
    lblPoints->setText(QString::number(essay.points));
    edtScore->setScoreText(QString::number(essay.score));
    // The pairs refer to the values inside m_essays, which must not change while the loop runs.
    const std::pair<QTextEdit *, const QVariant &> fields[] = {
        {rvEssayQuestion, essay.question}, {rvEssayAnswer, essay.answer}, {rvComments, essay.comments}};
    for (const auto &[edit, stored] : fields) {
        edit->clear();
        RichText::LoadRichTextFromField(*edit->document(), stored);
        // Otherwise Undo could step back past the loading, into an empty text.
        edit->document()->clearUndoRedoStacks();
        edit->document()->setModified(false);
        edit->moveCursor(QTextCursor::Start);
    }
    m_loading = false;
    btnSave->setEnabled(false);
    updateMoves();
}

void TfrmScoreEssay::changed()
{
    if (!m_loading)
        btnSave->setEnabled(true);
}

// With three essays, the first has only Next enabled, the last only Previous, the middle one both.
// PriorEssay() and NextEssay() rely on these states to keep the row inside the list.
void TfrmScoreEssay::updateMoves()
{
    const bool several = m_essays.size() >= 2;
    btnPrior->setEnabled(several && m_current > 0);
    btnNext->setEnabled(several && m_current < m_essays.size() - 1);
}

// Asks before writing. Cancel leaves the edits and the enabled button as they are.
void TfrmScoreEssay::Save()
{
    if (!btnSave->isEnabled())
        return;
    if (AdminPage::Say(tr("Save changes?"), MessageKind::Confirmation, mbOKCancel) == DialogResult::OK)
        saveEssay();
}

void TfrmScoreEssay::PriorEssay()
{
    if (btnPrior->isEnabled())
        moveTo(m_current - 1);
}

void TfrmScoreEssay::NextEssay()
{
    if (btnNext->isEnabled())
        moveTo(m_current + 1);
}

// `row` must be a valid index. When the scorer cancels or the save fails, the current essay stays
// with its edits.
void TfrmScoreEssay::moveTo(int row)
{
    if (!mayLeaveEssay())
        return;
    m_current = row;
    loadCurrent();
}

// Counts the answer as it stands in the editor, unsaved edits and the scorer's insertions
// included.
void TfrmScoreEssay::CountWords()
{
    frmCountWords->ShowCount(RichText::DocumentPlainText(*rvEssayAnswer->document()));
}

// The Close button, Escape and the window's close box all end up here, so none of them gets round
// the question about unsaved edits.
void TfrmScoreEssay::reject()
{
    if (mayLeaveEssay())
        QDialog::reject();
}

bool TfrmScoreEssay::mayLeaveEssay()
{
    if (!btnSave->isEnabled())
        return true;
    switch (AdminPage::Say(tr("Save changes?"), MessageKind::Confirmation, mbYesNoCancel)) {
    case DialogResult::Yes:
        // A save that fails keeps the essay open too.
        return saveEssay();
    // Nothing is undone here: the edits vanish when loadCurrent() next fills the fields from
    // m_essays.
    case DialogResult::No:
        return true;
    default: // Cancel, Escape and the close box keep the essay
        return false;
    }
}

// Returns true only once the row is written. Until then m_essays and btnSave stay untouched, so a
// failed attempt can be repeated.
bool TfrmScoreEssay::saveEssay()
{
    int score = 0;
    // Reads the text as entered, not the displayed form: a field showing "(5)" is checked as "-5".
    // Blank passes and scores 0.
    if (!ResultsQueries::ScoreOfText(edtScore->scoreText(), &score)) {
        AdminPage::Say(tr("The score must be a whole number."), MessageKind::Warning);
        edtScore->setFocus();
        edtScore->selectAll();
        return false;
    }
    ResultsQueries::Essay &essay = m_essays[m_current];
    const ResultsQueries::EssayScore values{RichText::SaveRichTextToField(*rvEssayAnswer->document()),
                                            RichText::SaveRichTextToField(*rvComments->document()), score};
    QString error;
    if (!ResultsQueries::SaveEssayScore(AdminDatabase::Connection(), essay.id, values, &error)) {
        AdminPage::SayDatabaseError(); // Save stays on: the scorer's work is still here
        return false;
    }
    // Coming back to this essay shows what was stored.
    essay.answer = values.answer;
    essay.comments = values.comments;
    essay.score = score;
    essay.checkedUp = true;
    m_savedAny = true;
    // Shows the number that was stored: a blank field now reads 0.
    edtScore->setScoreText(QString::number(score));
    btnSave->setEnabled(false);
    return true;
}
