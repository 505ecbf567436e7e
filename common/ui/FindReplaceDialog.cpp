/*
 * A dialog that searches and replaces in the QTextEdit it was given. The buttons call findNext(),
 * replace() and replaceAll(), which read the fields and check boxes afresh each time and leave the
 * text work to RichTextCommands. The constructor already uses the editor, so it must not be null,
 * and it has to stay alive as long as the dialog is used.
 */
#include "FindReplaceDialog.h"

#include "MessageDialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

FindReplaceDialog::FindReplaceDialog(QTextEdit *editor, QWidget *parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("FindReplaceDialog"));
    setWindowTitle(tr("Find and Replace"));
    // The widgets are created without a parent; the dialog becomes their parent when the layouts
    // holding them are added to its own layout below.
    m_find = new QLineEdit;
    m_find->setObjectName(QStringLiteral("edtFind"));
    m_replace = new QLineEdit;
    m_replace->setObjectName(QStringLiteral("edtReplace"));
    m_caseSensitive = new QCheckBox(tr("Match &case"));
    m_caseSensitive->setObjectName(QStringLiteral("chbMatchCase"));
    m_wholeWords = new QCheckBox(tr("&Whole words only"));
    m_wholeWords->setObjectName(QStringLiteral("chbWholeWords"));
    m_backward = new QCheckBox(tr("Search &backward"));
    m_backward->setObjectName(QStringLiteral("chbBackward"));

    auto *fields = new QFormLayout;
    fields->addRow(tr("Fi&nd what:"), m_find);
    fields->addRow(tr("Re&place with:"), m_replace);
    fields->addRow(m_caseSensitive);
    fields->addRow(m_wholeWords);
    fields->addRow(m_backward);

    m_findNext = new QPushButton(tr("&Find Next"));
    m_findNext->setObjectName(QStringLiteral("btnFindNext"));
    m_findNext->setDefault(true);
    m_replaceOne = new QPushButton(tr("&Replace"));
    m_replaceOne->setObjectName(QStringLiteral("btnReplace"));
    m_replaceAll = new QPushButton(tr("Replace &All"));
    m_replaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
    auto *close = new QPushButton(tr("Close"));
    close->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_findNext, m_replaceOne, m_replaceAll, close}) {
        // With auto-default on, a focused button would take over the Enter key; this way Enter in
        // a field keeps meaning Find Next.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    connect(m_findNext, &QPushButton::clicked, this, [this] { findNext(); });
    connect(m_replaceOne, &QPushButton::clicked, this, [this] { replace(); });
    connect(m_replaceAll, &QPushButton::clicked, this, [this] { replaceAll(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged is also emitted for changes made in code, so setFindText() updates the buttons
    // too.
    connect(m_find, &QLineEdit::textChanged, this, &FindReplaceDialog::updateButtons);
    updateButtons();
}

void FindReplaceDialog::setFindText(const QString &text) { m_find->setText(text); }
void FindReplaceDialog::setReplaceText(const QString &text) { m_replace->setText(text); }

void FindReplaceDialog::setOptions(const RichTextCommands::FindOptions &options)
{
    m_caseSensitive->setChecked(options.caseSensitive);
    m_wholeWords->setChecked(options.wholeWords);
    m_backward->setChecked(options.backward);
}

RichTextCommands::FindOptions FindReplaceDialog::options() const
{
    // Filled by position, so the order must follow the fields of FindOptions: case, whole words,
    // backward.
    return {m_caseSensitive->isChecked(), m_wholeWords->isChecked(), m_backward->isChecked()};
}

QString FindReplaceDialog::NotFoundText(const QString &text)
{
    return tr("Cannot find \"%1\".").arg(text);
}

void FindReplaceDialog::tellNotFound()
{
    ShowMessageDialog(DefaultMessageCaption(MessageKind::Custom), NotFoundText(m_find->text()),
                      MessageKind::Information, mbOK);
}

void FindReplaceDialog::showEvent(QShowEvent *event)
{
    updateButtons(); // the editor may have become read-only since
    QDialog::showEvent(event);
}

// Searching needs only a text to look for, while replacing also needs an editor that can be
// changed. Find Next therefore stays available for a read-only editor.
void FindReplaceDialog::updateButtons()
{
    const bool hasText = !m_find->text().isEmpty();
    const bool editable = !m_editor->isReadOnly();
    m_findNext->setEnabled(hasText);
    m_replaceOne->setEnabled(hasText && editable);
    m_replaceAll->setEnabled(hasText && editable);
}

bool FindReplaceDialog::findNext()
{
    // textCursor() returns a copy. The editor's selection changes only through setTextCursor(), so
    // a failed search leaves it where it was.
    QTextCursor cursor = m_editor->textCursor();
    if (!RichTextCommands::FindNext(cursor, m_find->text(), options())) {
        tellNotFound();
        return false;
    }
    m_editor->setTextCursor(cursor);
    m_editor->ensureCursorVisible();
    return true;
}

// With "cat" selected and sought and "dog" as replacement, "cat" is replaced and the next match is
// selected. If the selection is no match, nothing is replaced and the call only searches. The
// result is that of findNext(), so it can be false although a replacement was made.
bool FindReplaceDialog::replace()
{
    // The method is public and can be called while its button is disabled, so it checks for
    // itself.
    if (m_editor->isReadOnly())
        return false;
    QTextCursor cursor = m_editor->textCursor();
    if (RichTextCommands::SelectionMatches(cursor, m_find->text(), options())) {
        cursor.insertText(m_replace->text());
        // findNext() asks the editor for its cursor again, so the position after the inserted text
        // has to be handed back first.
        m_editor->setTextCursor(cursor);
    }
    return findNext();
}

// Works on the document, not from the editor's cursor. A result of 0 comes with a message when
// nothing matched, but without one when the editor is read-only.
int FindReplaceDialog::replaceAll()
{
    if (m_editor->isReadOnly())
        return 0;
    const int count = RichTextCommands::ReplaceAll(*m_editor->document(), m_find->text(), m_replace->text(), options());
    if (count == 0)
        tellNotFound();
    return count;
}
