#pragma once
// One place for the editing toolbars and one set of rich-text menus in a window with several
// rich-text editors: they belong to the editor that had the focus last (the first one until
// another is entered), so every command acts on the text the author is in. The editors' own
// toolbars are moved into the window's toolbar rows and shown for the active editor only.

#include "RichTextEditor.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QBoxLayout;
class QMenu;
class QWidget;

class FocusedEditorBars : public QObject
{
    Q_OBJECT
public:
    // Each editor's edit toolbar goes to `editBarRow`, its format toolbar to `formatBarRow`
    // (the same layout will do), in the order the editors are added.
    FocusedEditorBars(QBoxLayout *editBarRow, QBoxLayout *formatBarRow, QObject *parent = nullptr);

    void addEditor(RichTextEditor *editor);
    // The window's menu for each group of commands; they are filled from the active editor.
    void setMenu(RichTextEditor::Menu group, QMenu *menu);

    RichTextEditor *active() const { return m_active; }
    void activate(RichTextEditor *editor);
    // Shows the active editor's toolbars while it is editable; call after a view/edit switch.
    void refresh();

Q_SIGNALS:
    // `previous` is null for the first editor.
    void activeChanged(RichTextEditor *editor, RichTextEditor *previous);

private:
    void focusChanged(QWidget *now);

    QBoxLayout *m_editRow;
    QBoxLayout *m_formatRow;
    QList<RichTextEditor *> m_editors;
    QHash<RichTextEditor::Menu, QMenu *> m_menus;
    QPointer<RichTextEditor> m_active;
};
