/*
 * Lets several rich-text editors share two toolbar rows and a set of menus, which follow the
 * editor that last had the focus. Focus changes lead to activate(), which refills the menus, and
 * then to refresh(), which shows that editor's bars and hides the others. Only editors passed to
 * addEditor() take part, and the first one becomes active at once.
 */
#include "FocusedEditorBars.h"

#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QBoxLayout>

FocusedEditorBars::FocusedEditorBars(QBoxLayout *editBarRow, QBoxLayout *formatBarRow, QObject *parent)
    : QObject(parent), m_editRow(editBarRow), m_formatRow(formatBarRow)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
}

void FocusedEditorBars::addEditor(RichTextEditor *editor)
{
    m_editors.append(editor);
    // Adding a toolbar to a row takes it out of the editor's own layout.
    m_editRow->addWidget(editor->editToolBar());
    m_formatRow->addWidget(editor->formatToolBar());
    // When another editor is already active, refresh() is not run here, so the new bars must be
    // hidden directly.
    editor->editToolBar()->hide();
    editor->formatToolBar()->hide();
    if (!m_active)
        activate(editor);
}

void FocusedEditorBars::setMenu(RichTextEditor::Menu group, QMenu *menu)
{
    m_menus.insert(group, menu);
    if (m_active) {
        RichTextEditor *editor = m_active;
        // activate() ignores the editor that is already active; clearing it first forces the menus
        // to be filled. activeChanged is then emitted with a null previous editor.
        m_active = nullptr;
        activate(editor);
    }
}

void FocusedEditorBars::activate(RichTextEditor *editor)
{
    if (editor == m_active || !m_editors.contains(editor))
        return;
    RichTextEditor *previous = m_active;
    m_active = editor;
    for (auto it = m_menus.cbegin(); it != m_menus.cend(); ++it) {
        QMenu *menu = it.value();
        menu->clear();
        for (QAction *action : editor->menuActions(it.key())) {
            // A null entry in the list stands for a separator.
            if (action)
                menu->addAction(action);
            else
                menu->addSeparator();
        }
    }
    refresh();
    Q_EMIT activeChanged(editor, previous);
}

void FocusedEditorBars::refresh()
{
    for (RichTextEditor *editor : std::as_const(m_editors)) {
        const bool shown = editor == m_active && !editor->isViewOnly();
        editor->editToolBar()->setVisible(shown);
        editor->formatToolBar()->setVisible(shown);
    }
}

void FocusedEditorBars::focusChanged(QWidget *now)
{
    // The focus usually lies on a child of the editor, hence the walk up the parents. If no editor
    // is found, or now is null, the last one stays active, so its menus and bars remain usable.
    for (QWidget *w = now; w; w = w->parentWidget())
        if (auto *editor = qobject_cast<RichTextEditor *>(w)) {
            activate(editor);
            return;
        }
}
