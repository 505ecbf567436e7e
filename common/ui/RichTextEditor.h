#pragma once
// The rich-text editor of the administrator program's windows: a QTextEdit with the editing
// commands as QActions (for the window's menus and toolbars), two toolbars of its own, and the
// column round trip (RTF through RichText). What each command does to the document lives in
// RichTextCommands; this class only wires widgets to it.

#include "RichTextCommands.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAction;
class QActionGroup;
class QColorDialog;
class QComboBox;
class QFileDialog;
class QFontComboBox;
class QSpinBox;
class QTextCharFormat;
class QToolBar;
class FindReplaceDialog;

// The text area: a picture pasted or dropped (an image, picture files, pictures linked from
// pasted HTML) is embedded in the document.
class RichTextArea : public QTextEdit
{
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    // Adds the selection as RTF, pictures included, so another editor gets them too.
    QMimeData *createMimeDataFromSelection() const override;
};

// Rows and columns of a new table, chosen with two spin boxes (1..20 each).
class TableSizeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TableSizeDialog(QWidget *parent = nullptr);
    RichTextCommands::TableSize size() const;
    void setSize(int rows, int columns);

private:
    QSpinBox *m_rows;
    QSpinBox *m_columns;
};

class RichTextEditor : public QWidget
{
    Q_OBJECT
public:
    enum class Command {
        Cut, Copy, Paste, Undo, Redo, SelectAll, Find,
        Bold, Italic, Underline, TextColor, BackgroundColor,
        AlignLeft, AlignCenter, AlignRight, Justify, Bullets, Numbering, IncreaseIndent, DecreaseIndent,
        InsertPicture, InsertPictureFromClipboard, InsertTable,
    };
    // The menus the commands belong to ("&Edit", "&Insert", "F&ormat", "&Paragraph", "&Table").
    enum class Menu { Edit, Insert, Format, Paragraph, Table };

    explicit RichTextEditor(QWidget *parent = nullptr);

    QAction *action(Command command) const;
    QList<QAction *> actions() const;
    QList<QAction *> menuActions(Menu menu) const; // a null entry stands for a separator
    QToolBar *editToolBar() const;   // Cut, Copy, Paste | Undo, Redo | Find | Insert Picture, Insert Table
    QToolBar *formatToolBar() const; // font boxes, Bold ... Text Color
    QFontComboBox *fontBox() const { return m_fontBox; }
    QComboBox *fontSizeBox() const { return m_sizeBox; }
    RichTextArea *textEdit() const { return m_edit; }
    QTextDocument *document() const;

    // Viewing face: read-only, the editing commands off and both toolbars hidden.
    void setViewOnly(bool viewOnly);
    bool isViewOnly() const;

    bool isModified() const;
    void setModified(bool modified);

    // Replaces the document with a stored column (RTF or plain text); not modified, no undo.
    void loadField(const QVariant &value);
    // The document as stored in a column (RTF).
    QString fieldValue() const;

    // What the dialog-backed commands do once the user has chosen (also callable directly).
    void applyTextColor(const QColor &color);
    void applyBackgroundColor(const QColor &color);
    bool applyFontFamily(const QString &family); // a family the system has, else ignored
    bool applyFontSize(const QString &sizeText); // a whole number of points > 0, else ignored

    // What Enter in the font boxes does with the typed text: a font name is matched to the
    // list (regardless of case), a size must be a whole number. A refused one changes
    // nothing; the editor beeps then only when told to (the test editor does, the
    // introduction and explanation windows do not).
    void fontNameTyped();
    void fontSizeTyped();
    void setBeepOnRefusedFont(bool beep) { m_beepOnRefusedFont = beep; }
    bool beepsOnRefusedFont() const { return m_beepOnRefusedFont; }
    // The beep itself, QApplication::beep() unless replaced (tests count it); gives back the
    // previous one. An empty hook restores QApplication::beep().
    static std::function<void()> SetBeepHook(std::function<void()> hook);
    bool insertPictureFile(const QString &path); // tells the user when it is not a picture
    bool insertPictureFromClipboard();
    void insertTable(int rows, int columns);

    // The dialogs the commands open (created on first use; shown without a nested loop).
    FindReplaceDialog *findDialog();
    TableSizeDialog *tableSizeDialog();
    QFileDialog *pictureFileDialog();
    QColorDialog *colorDialog();

    // The message shown for a file that is not a picture.
    static QString NotAPictureText(const QString &path);

private:
    QAction *makeAction(Command command, const QString &text, const char *objectName,
                        const QKeySequence &shortcut = QKeySequence(), bool checkable = false);
    void mergeFormat(const QTextCharFormat &format);
    void applyToCursor(const std::function<void(QTextCursor &)> &change);
    void followCharFormat(const QTextCharFormat &format);
    void followBlock();
    void updateEditingStates();
    void chooseColor(bool background);
    void refusedFont();

    RichTextArea *m_edit;
    QToolBar *m_editBar;
    QToolBar *m_formatBar;
    QFontComboBox *m_fontBox;
    QComboBox *m_sizeBox;
    QActionGroup *m_alignGroup;
    QHash<Command, QAction *> m_actions;
    QList<Command> m_order;
    bool m_viewOnly = false;
    bool m_syncingBoxes = false; // set while the font boxes follow the cursor
    bool m_beepOnRefusedFont = false;
    bool m_undoAvailable = false;
    bool m_redoAvailable = false;
    bool m_hasSelection = false;
    bool m_colorForBackground = false;
    FindReplaceDialog *m_findDialog = nullptr;
    TableSizeDialog *m_tableDialog = nullptr;
    QFileDialog *m_fileDialog = nullptr;
    QColorDialog *m_colorDialog = nullptr;
};
