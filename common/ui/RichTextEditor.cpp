/*
 * Joins a rich-text area with its actions, toolbars and dialogs. A command goes from its action to
 * a function that works on a copy of the text cursor or on a character format, and then back to
 * the text area. In the other direction, the area's signals bring buttons, font boxes and enabled
 * states in line with the cursor. The text area's read-only flag is the state that the changing
 * methods check, and a second flag keeps the font boxes from applying a format while they are only
 * being updated. Dialogs are created on first use and then kept.
 */
#include "RichTextEditor.h"

#include "CommandIcons.h"
#include "FindReplaceDialog.h"
#include "MessageDialogs.h"
#include "ModalWindow.h"
#include "richtext/RichText.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QToolBar>
#include <QVBoxLayout>

using namespace RichTextCommands;

// ---- RichTextArea -----------------------------------------------------------------------------

namespace {
// Local picture files among dropped or pasted URLs (all of them must be pictures).
QStringList PictureFiles(const QMimeData *source)
{
    QStringList files;
    if (!source->hasUrls())
        return files;
    // One URL that is not a local picture empties the whole list, so a mixed drop is left to the
    // other formats instead of being inserted in part.
    for (const QUrl &url : source->urls()) {
        if (!url.isLocalFile() || !IsPictureFile(url.toLocalFile()))
            return {};
        files.append(url.toLocalFile());
    }
    return files;
}
} // namespace

bool RichTextArea::canInsertFromMimeData(const QMimeData *source) const
{
    // Has to accept each form that insertFromMimeData() handles, because Qt asks here before it
    // allows a drop or a paste.
    return source->hasImage() || source->hasFormat(QLatin1String(RtfMimeType)) || !PictureFiles(source).isEmpty()
        || QTextEdit::canInsertFromMimeData(source);
}

QMimeData *RichTextArea::createMimeDataFromSelection() const
{
    // The base supplies the usual text formats; RTF is added because it carries the picture data
    // as well.
    QMimeData *data = QTextEdit::createMimeDataFromSelection();
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        data->setData(QLatin1String(RtfMimeType), SelectionToRtf(cursor).toLatin1()); // the writer writes ASCII
    return data;
}

void RichTextArea::insertFromMimeData(const QMimeData *source)
{
    // The forms are tried in a fixed order: image data, picture files, RTF, then whatever Qt
    // handles itself. textCursor() returns a copy, so each successful branch sets it back to move
    // the visible cursor behind the insertion.
    QTextCursor cursor = textCursor();
    if (source->hasImage() && InsertImage(cursor, qvariant_cast<QImage>(source->imageData()))) {
        setTextCursor(cursor);
        return;
    }
    if (const QStringList files = PictureFiles(source); !files.isEmpty()) {
        // One edit block lets a drop of several files be undone in one step.
        cursor.beginEditBlock();
        for (const QString &file : files)
            InsertImageFile(cursor, file);
        cursor.endEditBlock();
        setTextCursor(cursor);
        return;
    }
    if (source->hasFormat(QLatin1String(RtfMimeType))) {
        // The block is closed before the result is looked at, so it stays balanced when the RTF is
        // refused and the paste falls through to Qt's own handling.
        cursor.beginEditBlock();
        const bool inserted = InsertRtf(cursor, QString::fromLatin1(source->data(QLatin1String(RtfMimeType))));
        cursor.endEditBlock();
        if (inserted) {
            setTextCursor(cursor);
            return;
        }
    }
    // Pasted HTML may bring pictures as links: they are embedded (or dropped) at once.
    const int from = cursor.selectionStart();
    // The length without the selection, which the paste replaces. With 100 characters and 10 to 20
    // selected this is 90; if the count afterwards is 95, then 5 were inserted and the range to
    // check is 10 to 15.
    const int lengthBefore = document()->characterCount() - (cursor.selectionEnd() - from);
    QTextEdit::insertFromMimeData(source);
    const int to = from + (document()->characterCount() - lengthBefore);
    EmbedLinkedImages(*document(), from, to);
}

// ---- TableSizeDialog --------------------------------------------------------------------------

TableSizeDialog::TableSizeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TableSizeDialog"));
    setWindowTitle(tr("Insert Table"));
    m_rows = new QSpinBox;
    m_rows->setObjectName(QStringLiteral("edtRows"));
    m_columns = new QSpinBox;
    m_columns->setObjectName(QStringLiteral("edtColumns"));
    // The range comes before setSize(), since a spin box forces each value into the range it has
    // at that moment.
    for (QSpinBox *box : {m_rows, m_columns})
        box->setRange(1, MaxTableSide);
    setSize(2, 2);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("&Rows:"), m_rows);
    layout->addRow(tr("&Columns:"), m_columns);
    layout->addRow(buttons);
}

// Hides QWidget::size(): on this type, size() means rows and columns and not pixels.
TableSize TableSizeDialog::size() const { return ClampTableSize(m_rows->value(), m_columns->value()); }

void TableSizeDialog::setSize(int rows, int columns)
{
    const TableSize s = ClampTableSize(rows, columns);
    m_rows->setValue(s.rows);
    m_columns->setValue(s.columns);
}

// ---- RichTextEditor ---------------------------------------------------------------------------

RichTextEditor::RichTextEditor(QWidget *parent) : QWidget(parent)
{
    // Created without a parent; the layout at the end of the constructor makes it a child of this
    // widget.
    m_edit = new RichTextArea;
    m_edit->setObjectName(QStringLiteral("rvEditor"));
    m_edit->setAcceptRichText(true);

    // All actions are made before anything below asks for one, because action() returns null for a
    // command that is not registered. The order here is also the order that actions() reports.
    makeAction(Command::Cut, tr("Cut"), "actCut", QKeySequence::Cut);
    makeAction(Command::Copy, tr("Copy"), "actCopy", QKeySequence::Copy);
    makeAction(Command::Paste, tr("Paste"), "actPaste", QKeySequence::Paste);
    makeAction(Command::Undo, tr("Undo"), "actUndo", QKeySequence::Undo);
    makeAction(Command::Redo, tr("Redo"), "actRedo", QKeySequence::Redo);
    makeAction(Command::SelectAll, tr("Select All"), "actSelectAll", QKeySequence::SelectAll);
    makeAction(Command::Find, tr("Find..."), "actFind", QKeySequence::Find);
    makeAction(Command::Bold, tr("Bold"), "actBold", QKeySequence::Bold, true);
    makeAction(Command::Italic, tr("Italic"), "actItalic", QKeySequence::Italic, true);
    makeAction(Command::Underline, tr("Underline"), "actUnderline", QKeySequence::Underline, true);
    makeAction(Command::TextColor, tr("Text Color..."), "actTextColor");
    makeAction(Command::BackgroundColor, tr("Text Background Color..."), "actBackgroundColor");
    makeAction(Command::AlignLeft, tr("Align Left"), "actAlignLeft", QKeySequence(Qt::CTRL | Qt::Key_L), true);
    makeAction(Command::AlignCenter, tr("Align Center"), "actAlignCenter", QKeySequence(Qt::CTRL | Qt::Key_E), true);
    makeAction(Command::AlignRight, tr("Align Right"), "actAlignRight", QKeySequence(Qt::CTRL | Qt::Key_R), true);
    makeAction(Command::Justify, tr("Justify"), "actJustify", QKeySequence(Qt::CTRL | Qt::Key_J), true);
    makeAction(Command::Bullets, tr("Bullets"), "actBullets", QKeySequence(), true);
    makeAction(Command::Numbering, tr("Numbering"), "actNumbering", QKeySequence(), true);
    makeAction(Command::IncreaseIndent, tr("Increase Indent"), "actIncreaseIndent");
    makeAction(Command::DecreaseIndent, tr("Decrease Indent"), "actDecreaseIndent");
    makeAction(Command::InsertPicture, tr("Insert Picture..."), "actInsertPicture");
    makeAction(Command::InsertPictureFromClipboard, tr("Insert Picture from Clipboard"), "actInsertPictureFromClipboard");
    makeAction(Command::InsertTable, tr("Insert Table..."), "actInsertTable");
    using Picture = CommandIcons::Picture;
    // Select All and the clipboard picture command have no icon; they are not placed on either
    // toolbar.
    const QList<std::pair<Command, Picture>> pictures = {
        {Command::Cut, Picture::Cut},
        {Command::Copy, Picture::Copy},
        {Command::Paste, Picture::Paste},
        {Command::Undo, Picture::Undo},
        {Command::Redo, Picture::Redo},
        {Command::Find, Picture::Find},
        {Command::Bold, Picture::Bold},
        {Command::Italic, Picture::Italic},
        {Command::Underline, Picture::Underline},
        {Command::TextColor, Picture::TextColor},
        {Command::BackgroundColor, Picture::BackgroundColor},
        {Command::AlignLeft, Picture::AlignLeft},
        {Command::AlignCenter, Picture::AlignCenter},
        {Command::AlignRight, Picture::AlignRight},
        {Command::Justify, Picture::Justify},
        {Command::Bullets, Picture::Bullets},
        {Command::Numbering, Picture::Numbering},
        {Command::IncreaseIndent, Picture::IncreaseIndent},
        {Command::DecreaseIndent, Picture::DecreaseIndent},
        {Command::InsertPicture, Picture::InsertPicture},
        {Command::InsertTable, Picture::InsertTable},
    };
    for (const auto &[command, picture] : pictures)
        action(command)->setIcon(CommandIcons::Icon(picture));

    m_alignGroup = new QActionGroup(this);
    // Checking one alignment unchecks the other three. followBlock() relies on this and only ever
    // checks the one that applies.
    m_alignGroup->setExclusive(true);
    for (Command c : {Command::AlignLeft, Command::AlignCenter, Command::AlignRight, Command::Justify})
        m_alignGroup->addAction(action(c));

    // The connections use triggered, which setChecked() does not emit. That lets the follow
    // methods update the buttons without formatting any text.
    connect(action(Command::Cut), &QAction::triggered, m_edit, &QTextEdit::cut);
    connect(action(Command::Copy), &QAction::triggered, m_edit, &QTextEdit::copy);
    connect(action(Command::Paste), &QAction::triggered, m_edit, &QTextEdit::paste);
    connect(action(Command::Undo), &QAction::triggered, m_edit, &QTextEdit::undo);
    connect(action(Command::Redo), &QAction::triggered, m_edit, &QTextEdit::redo);
    connect(action(Command::SelectAll), &QAction::triggered, m_edit, &QTextEdit::selectAll);
    connect(action(Command::Find), &QAction::triggered, this, [this] {
        FindReplaceDialog *dialog = findDialog();
        // A selection replaces the search text; without one, the dialog keeps what it had.
        if (m_edit->textCursor().hasSelection())
            dialog->setFindText(m_edit->textCursor().selectedText());
        dialog->show();
        // Brings the dialog to the front when it is already open behind another window.
        dialog->raise();
        dialog->activateWindow();
    });
    connect(action(Command::Bold), &QAction::triggered, this, [this](bool on) {
        // The format holds just the weight, so merging it leaves italics, color and font alone.
        // The argument is the button's new state.
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    connect(action(Command::Italic), &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    connect(action(Command::Underline), &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    connect(action(Command::TextColor), &QAction::triggered, this, [this] { chooseColor(false); });
    connect(action(Command::BackgroundColor), &QAction::triggered, this, [this] { chooseColor(true); });
    const std::pair<Command, Qt::Alignment> alignments[] = {{Command::AlignLeft, Qt::AlignLeft},
                                                             {Command::AlignCenter, Qt::AlignHCenter},
                                                             {Command::AlignRight, Qt::AlignRight},
                                                             {Command::Justify, Qt::AlignJustify}};
    for (const auto &[command, alignment] : alignments) {
        // Copied into a plain variable because a structured binding cannot be captured by a lambda
        // before C++20.
        const Qt::Alignment a = alignment;
        connect(action(command), &QAction::triggered, this,
                [this, a] { applyToCursor([a](QTextCursor &c) { SetAlignment(c, a); }); });
    }
    connect(action(Command::Bullets), &QAction::triggered, this,
            [this] { applyToCursor([](QTextCursor &c) { ToggleList(c, QTextListFormat::ListDisc); }); });
    connect(action(Command::Numbering), &QAction::triggered, this,
            [this] { applyToCursor([](QTextCursor &c) { ToggleList(c, QTextListFormat::ListDecimal); }); });
    connect(action(Command::IncreaseIndent), &QAction::triggered, this,
            [this] { applyToCursor([](QTextCursor &c) { ChangeIndent(c, 1); }); });
    connect(action(Command::DecreaseIndent), &QAction::triggered, this,
            [this] { applyToCursor([](QTextCursor &c) { ChangeIndent(c, -1); }); });
    // open() returns at once; the chosen file arrives later through the signal connected in
    // pictureFileDialog().
    connect(action(Command::InsertPicture), &QAction::triggered, this, [this] { pictureFileDialog()->open(); });
    connect(action(Command::InsertPictureFromClipboard), &QAction::triggered, this,
            &RichTextEditor::insertPictureFromClipboard);
    connect(action(Command::InsertTable), &QAction::triggered, this, [this] { ShowModalWindow(tableSizeDialog()); });

    m_fontBox = new QFontComboBox;
    m_fontBox->setObjectName(QStringLiteral("cbFont"));
    m_fontBox->setMaxVisibleItems(20);
    m_sizeBox = new QComboBox;
    m_sizeBox->setObjectName(QStringLiteral("cbFontSize"));
    m_sizeBox->setEditable(true);
    m_sizeBox->setMaxVisibleItems(20);
    // Typed sizes must not become list entries; fontSizeTyped() reads them from the line edit.
    m_sizeBox->setInsertPolicy(QComboBox::NoInsert);
    for (int size : QFontDatabase::standardSizes())
        m_sizeBox->addItem(QString::number(size));
    // Typed text is taken on Enter by the editor itself, never added to the lists.
    m_fontBox->setInsertPolicy(QComboBox::NoInsert);
    // textActivated reports choices made by the user and not changes made from code.
    connect(m_fontBox, &QFontComboBox::textActivated, this, &RichTextEditor::applyFontFamily);
    connect(m_sizeBox, &QComboBox::textActivated, this, [this](const QString &text) { applyFontSize(text); });
    connect(m_fontBox->lineEdit(), &QLineEdit::returnPressed, this, &RichTextEditor::fontNameTyped);
    connect(m_sizeBox->lineEdit(), &QLineEdit::returnPressed, this, &RichTextEditor::fontSizeTyped);

    m_editBar = new QToolBar(tr("Edit"));
    m_editBar->setObjectName(QStringLiteral("tbEdit"));
    m_formatBar = new QToolBar(tr("Format"));
    m_formatBar->setObjectName(QStringLiteral("tbFormat"));
    m_editBar->addActions({action(Command::Cut), action(Command::Copy), action(Command::Paste)});
    m_editBar->addSeparator();
    m_editBar->addActions({action(Command::Undo), action(Command::Redo)});
    m_editBar->addSeparator();
    m_editBar->addAction(action(Command::Find));
    m_editBar->addSeparator();
    m_editBar->addActions({action(Command::InsertPicture), action(Command::InsertTable)});
    m_formatBar->addWidget(m_fontBox);
    m_formatBar->addWidget(m_sizeBox);
    for (Command c : {Command::Bold, Command::Italic, Command::Underline, Command::AlignLeft, Command::AlignCenter,
                      Command::AlignRight, Command::Justify, Command::Numbering, Command::Bullets,
                      Command::DecreaseIndent, Command::IncreaseIndent, Command::BackgroundColor, Command::TextColor})
        m_formatBar->addAction(action(c));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_editBar);
    layout->addWidget(m_formatBar);
    layout->addWidget(m_edit, 1);
    // Giving the editor the focus puts it straight into the text area.
    setFocusProxy(m_edit);

    connect(m_edit, &QTextEdit::currentCharFormatChanged, this, &RichTextEditor::followCharFormat);
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, &RichTextEditor::followBlock);
    // Qt announces these three states only when they change, so the last value is kept for
    // updateEditingStates() to combine with the read-only state.
    connect(m_edit, &QTextEdit::undoAvailable, this, [this](bool on) { m_undoAvailable = on; updateEditingStates(); });
    connect(m_edit, &QTextEdit::redoAvailable, this, [this](bool on) { m_redoAvailable = on; updateEditingStates(); });
    connect(m_edit, &QTextEdit::copyAvailable, this, [this](bool on) { m_hasSelection = on; updateEditingStates(); });
    // What the clipboard holds decides whether the two paste commands are enabled, even when
    // another program changed it.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &RichTextEditor::updateEditingStates);

    // The signals have not reported anything yet, so the controls are set once by hand.
    followCharFormat(m_edit->currentCharFormat());
    followBlock();
    updateEditingStates();
}

QAction *RichTextEditor::makeAction(Command command, const QString &text, const char *objectName,
                                    const QKeySequence &shortcut, bool checkable)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(objectName));
    // The menu text "Find..." becomes the tooltip "Find".
    QString hint = text;
    hint.remove(QLatin1String("..."));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setShortcut(shortcut);
    // Several editors share a window: a shortcut acts on the editor that has the focus.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    a->setCheckable(checkable);
    // The shortcut works through the widget the action is added to, together with its children.
    // Adding it here keeps it independent of the toolbars, which may be hidden.
    addAction(a);
    m_actions.insert(command, a);
    m_order.append(command);
    return a;
}

QAction *RichTextEditor::action(Command command) const { return m_actions.value(command); }

QList<QAction *> RichTextEditor::actions() const
{
    QList<QAction *> list;
    for (Command c : m_order)
        list.append(action(c));
    return list;
}

QList<QAction *> RichTextEditor::menuActions(Menu menu) const
{
    auto list = [this](std::initializer_list<Command> commands) {
        QList<QAction *> out;
        for (Command c : commands)
            out.append(action(c));
        return out;
    };
    switch (menu) {
    case Menu::Edit: {
        QList<QAction *> out = list({Command::Undo, Command::Redo});
        // A null entry marks the gap between two groups, so code that walks the list has to test
        // for it.
        out.append(nullptr);
        out += list({Command::Cut, Command::Copy, Command::Paste, Command::SelectAll});
        out.append(nullptr);
        out.append(action(Command::Find));
        return out;
    }
    case Menu::Insert:
        return list({Command::InsertPicture, Command::InsertPictureFromClipboard, Command::InsertTable});
    case Menu::Format:
        return list({Command::Bold, Command::Italic, Command::Underline, Command::TextColor, Command::BackgroundColor});
    case Menu::Paragraph:
        return list({Command::AlignLeft, Command::AlignCenter, Command::AlignRight, Command::Justify,
                     Command::Bullets, Command::Numbering, Command::IncreaseIndent, Command::DecreaseIndent});
    case Menu::Table:
        return list({Command::InsertTable});
    }
    return {};
}

QToolBar *RichTextEditor::editToolBar() const { return m_editBar; }
QToolBar *RichTextEditor::formatToolBar() const { return m_formatBar; }
QTextDocument *RichTextEditor::document() const { return m_edit->document(); }

void RichTextEditor::setViewOnly(bool viewOnly)
{
    // The text area is switched before updateEditingStates() runs, because that method reads the
    // state from it.
    m_viewOnly = viewOnly;
    m_edit->setReadOnly(viewOnly);
    m_editBar->setVisible(!viewOnly);
    m_formatBar->setVisible(!viewOnly);
    updateEditingStates();
}

bool RichTextEditor::isViewOnly() const { return m_viewOnly; }
bool RichTextEditor::isModified() const { return document()->isModified(); }
void RichTextEditor::setModified(bool modified) { document()->setModified(modified); }

void RichTextEditor::loadField(const QVariant &value)
{
    RichText::LoadRichTextFromField(*document(), value);
    // Clearing the history keeps Undo from going back past the load. The modified flag is reset
    // after loading, since filling the document counts as a change.
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    m_edit->moveCursor(QTextCursor::Start);
    // Called directly because no signal comes when the cursor was at the start already or the
    // format stays the same.
    followCharFormat(m_edit->currentCharFormat());
    followBlock();
}

QString RichTextEditor::fieldValue() const { return RichText::SaveRichTextToField(*document()); }

void RichTextEditor::mergeFormat(const QTextCharFormat &format)
{
    if (m_edit->isReadOnly())
        return;
    // With a selection this formats the selected text; without one it sets the format for what is
    // typed next.
    m_edit->mergeCurrentCharFormat(format);
}

void RichTextEditor::applyToCursor(const std::function<void(QTextCursor &)> &change)
{
    if (m_edit->isReadOnly())
        return;
    // The change works on a copy, which is then set back so that a new position or selection
    // shows. followBlock() is called directly, as a changed alignment or list need not move the
    // cursor.
    QTextCursor cursor = m_edit->textCursor();
    change(cursor);
    m_edit->setTextCursor(cursor);
    followBlock();
}

void RichTextEditor::applyTextColor(const QColor &color)
{
    // An invalid color leaves the text as it is.
    if (!color.isValid())
        return;
    QTextCharFormat f;
    f.setForeground(color);
    mergeFormat(f);
}

void RichTextEditor::applyBackgroundColor(const QColor &color)
{
    if (!color.isValid())
        return;
    QTextCharFormat f;
    f.setBackground(color);
    mergeFormat(f);
}

bool RichTextEditor::applyFontFamily(const QString &family)
{
    // The flag is set while followCharFormat() writes to the boxes, so showing a font never
    // applies it. The comparison is case-sensitive; fontNameTyped() looks up the listed spelling
    // first.
    if (m_syncingBoxes || !QFontDatabase::families().contains(family))
        return false; // a name not in the list is ignored
    QTextCharFormat f;
    f.setFontFamilies({family});
    mergeFormat(f);
    // Returns the focus from the box to the text, so typing can go on there.
    m_edit->setFocus();
    return true;
}

bool RichTextEditor::applyFontSize(const QString &sizeText)
{
    if (m_syncingBoxes)
        return false;
    bool ok = false;
    // Only whole numbers from 1 to 1638 are taken. " 12 " gives 12, while "10.5", "0" and "1639"
    // are refused.
    const int size = sizeText.trimmed().toInt(&ok);
    if (!ok || size <= 0 || size > 1638)
        return false;
    QTextCharFormat f;
    f.setFontPointSize(size);
    mergeFormat(f);
    m_edit->setFocus();
    return true;
}

namespace {
std::function<void()> &beepHook()
{
    // One hook shared by all editors, created on first use.
    static std::function<void()> hook;
    return hook;
}
} // namespace

std::function<void()> RichTextEditor::SetBeepHook(std::function<void()> hook)
{
    // After the swap, the parameter holds the previous hook. Returning it lets the caller put it
    // back later.
    std::swap(beepHook(), hook);
    return hook;
}

void RichTextEditor::refusedFont()
{
    if (!m_beepOnRefusedFont)
        return;
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
}

void RichTextEditor::fontNameTyped()
{
    if (m_syncingBoxes)
        return;
    // MatchFixedString ignores case but wants the whole name: "arial" finds "Arial", "ari" finds
    // nothing.
    const int item = m_fontBox->findText(m_fontBox->lineEdit()->text().trimmed(), Qt::MatchFixedString);
    if (item < 0) {
        refusedFont();
        return;
    }
    // Setting the index from code does not emit textActivated, so the font is applied in a
    // separate step.
    m_fontBox->setCurrentIndex(item);
    applyFontFamily(m_fontBox->itemText(item));
}

void RichTextEditor::fontSizeTyped()
{
    if (m_syncingBoxes)
        return;
    // A size does not have to be in the list; applyFontSize() decides, so 13 works even without an
    // entry.
    if (!applyFontSize(m_sizeBox->lineEdit()->text()))
        refusedFont();
}

QString RichTextEditor::NotAPictureText(const QString &path)
{
    // Shows the file name without its folder.
    return tr("The file \"%1\" is not a picture that can be inserted (PNG, JPEG, BMP or GIF).")
        .arg(QFileInfo(path).fileName());
}

bool RichTextEditor::insertPictureFile(const QString &path)
{
    if (m_edit->isReadOnly())
        return false;
    QTextCursor cursor = m_edit->textCursor();
    // A failed insertion leaves the text alone and is explained in a message, because the user
    // picked this file.
    if (!InsertImageFile(cursor, path)) {
        ShowMessageDialog(DefaultMessageCaption(MessageKind::Custom), NotAPictureText(path), MessageKind::Warning, mbOK);
        return false;
    }
    m_edit->setTextCursor(cursor);
    return true;
}

bool RichTextEditor::insertPictureFromClipboard()
{
    if (m_edit->isReadOnly())
        return false;
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // Without a picture this returns quietly, unlike insertPictureFile(), which shows a message.
    if (!data || !data->hasImage())
        return false;
    QTextCursor cursor = m_edit->textCursor();
    if (!InsertImage(cursor, qvariant_cast<QImage>(data->imageData())))
        return false;
    m_edit->setTextCursor(cursor);
    return true;
}

void RichTextEditor::insertTable(int rows, int columns)
{
    if (m_edit->isReadOnly())
        return;
    QTextCursor cursor = m_edit->textCursor();
    // Sizes out of range are clamped inside InsertTable(). It leaves the cursor in the first cell,
    // and setting it back puts the caret there.
    InsertTable(cursor, rows, columns);
    m_edit->setTextCursor(cursor);
}

FindReplaceDialog *RichTextEditor::findDialog()
{
    if (!m_findDialog)
        m_findDialog = new FindReplaceDialog(m_edit, this);
    return m_findDialog;
}

TableSizeDialog *RichTextEditor::tableSizeDialog()
{
    if (!m_tableDialog) {
        m_tableDialog = new TableSizeDialog(this);
        // Connected once, at creation. Connecting at each opening would make one OK insert several
        // tables.
        connect(m_tableDialog, &QDialog::accepted, this, [this] {
            const TableSize s = m_tableDialog->size();
            insertTable(s.rows, s.columns);
            m_edit->setFocus();
        });
    }
    return m_tableDialog;
}

QFileDialog *RichTextEditor::pictureFileDialog()
{
    if (!m_fileDialog) {
        m_fileDialog = new QFileDialog(this, tr("Insert Picture"));
        m_fileDialog->setObjectName(QStringLiteral("PictureFileDialog"));
        m_fileDialog->setFileMode(QFileDialog::ExistingFile);
        // The second filter lets the user pick a file with an unusual extension;
        // insertPictureFile() still checks what it really is.
        m_fileDialog->setNameFilters({PictureFileFilter(), tr("All files (*)")});
        connect(m_fileDialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
            insertPictureFile(path);
            m_edit->setFocus();
        });
    }
    return m_fileDialog;
}

QColorDialog *RichTextEditor::colorDialog()
{
    if (!m_colorDialog) {
        m_colorDialog = new QColorDialog(this);
        m_colorDialog->setObjectName(QStringLiteral("ColorDialog"));
        // One dialog serves both colors. The flag set in chooseColor() tells where the result
        // goes.
        connect(m_colorDialog, &QColorDialog::colorSelected, this, [this](const QColor &color) {
            if (m_colorForBackground)
                applyBackgroundColor(color);
            else
                applyTextColor(color);
            m_edit->setFocus();
        });
    }
    return m_colorDialog;
}

void RichTextEditor::chooseColor(bool background)
{
    // Stored before the dialog opens, because open() does not wait and the choice arrives in a
    // later signal.
    m_colorForBackground = background;
    const QTextCharFormat current = m_edit->currentCharFormat();
    const QBrush brush = background ? current.background() : current.foreground();
    QColorDialog *dialog = colorDialog();
    dialog->setWindowTitle(background ? tr("Text Background Color") : tr("Text Color"));
    // Text without a brush of its own starts from white for the background and black for the text.
    dialog->setCurrentColor(brush.style() != Qt::NoBrush ? brush.color() : (background ? QColor(Qt::white) : QColor(Qt::black)));
    dialog->open();
}

void RichTextEditor::followCharFormat(const QTextCharFormat &format)
{
    // DemiBold and heavier weights show as bold; Medium and lighter ones do not.
    action(Command::Bold)->setChecked(format.fontWeight() > QFont::Medium);
    action(Command::Italic)->setChecked(format.fontItalic());
    action(Command::Underline)->setChecked(format.fontUnderline());
    // From here until the flag is cleared, the font methods ignore the boxes. Otherwise moving the
    // cursor could write the displayed font back into the text.
    m_syncingBoxes = true;
    const QStringList families = format.fontFamilies().toStringList();
    m_fontBox->setCurrentFont(QFont(families.isEmpty() ? document()->defaultFont().family() : families.first()));
    // An unset size reads as 0 and falls back to the document's default font. The box shows whole
    // points, so 10.5 appears as 11 while the text keeps its own size.
    const double size = format.fontPointSize() > 0 ? format.fontPointSize() : document()->defaultFont().pointSizeF();
    m_sizeBox->setEditText(QString::number(qRound(size)));
    m_syncingBoxes = false;
}

void RichTextEditor::followBlock()
{
    const QTextCursor cursor = m_edit->textCursor();
    // Normalizing leaves four possible values, so plain comparisons are enough and the last branch
    // means left.
    const Qt::Alignment a = NormalizedAlignment(cursor.blockFormat().alignment());
    if (a == Qt::AlignHCenter)
        action(Command::AlignCenter)->setChecked(true);
    else if (a == Qt::AlignRight)
        action(Command::AlignRight)->setChecked(true);
    else if (a == Qt::AlignJustify)
        action(Command::Justify)->setChecked(true);
    else
        action(Command::AlignLeft)->setChecked(true);
    const QTextListFormat::Style style = ListStyleAt(cursor);
    // Both stay unchecked outside a list and for list styles other than these two.
    action(Command::Bullets)->setChecked(style == QTextListFormat::ListDisc);
    action(Command::Numbering)->setChecked(style == QTextListFormat::ListDecimal);
}

void RichTextEditor::updateEditingStates()
{
    // Select All and Find are not touched here, so they keep working in a view-only editor, and so
    // does Copy while something is selected.
    const bool editable = !m_edit->isReadOnly();
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    action(Command::Undo)->setEnabled(editable && m_undoAvailable);
    action(Command::Redo)->setEnabled(editable && m_redoAvailable);
    action(Command::Cut)->setEnabled(editable && m_hasSelection);
    action(Command::Copy)->setEnabled(m_hasSelection);
    // canPaste() asks RichTextArea::canInsertFromMimeData(), so a clipboard with only a picture or
    // RTF enables Paste as well.
    action(Command::Paste)->setEnabled(editable && m_edit->canPaste());
    action(Command::InsertPictureFromClipboard)->setEnabled(editable && clip && clip->hasImage());
    // Disabling an action also turns off its shortcut, so the keyboard cannot get round the
    // read-only state.
    for (Command c : {Command::Bold, Command::Italic, Command::Underline, Command::TextColor, Command::BackgroundColor,
                      Command::AlignLeft, Command::AlignCenter, Command::AlignRight, Command::Justify,
                      Command::Bullets, Command::Numbering, Command::IncreaseIndent, Command::DecreaseIndent,
                      Command::InsertPicture, Command::InsertTable})
        action(c)->setEnabled(editable);
    m_fontBox->setEnabled(editable);
    m_sizeBox->setEnabled(editable);
}
