#pragma once
// What the introduction and explanation windows share: rich-text editors holding the working
// copies of a test's documents, one snapshot per editor to go back to, the visit's changed
// flags (RichTextVisit decides), "Save and Close" and leaving with its question, the File,
// rich-text, Tools and Help menus, the toolbars of the active editor and the hint pane.

#include "RichTextVisit.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

class FocusedEditorBars;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QToolButton;
class RichTextEditor;

class RichTextWindow : public QDialog
{
    Q_OBJECT
public:
    // Sets the caption, clears the visit's flags, disables "Save and Close" and opens the
    // window modally (without a nested loop) with the focus in the top editor.
    void ShowModal();
    // The first activation after showing (the window's activate event calls it): from now on
    // changes count. Later calls do nothing.
    void WindowActivated();
    bool IsActivated() const { return m_visit.IsActivated(); }
    bool IsChanged(int editor) const { return m_visit.IsChanged(editor); }

    // "Save and Close" (button, menu item, Ctrl+S): the changed editors become their
    // snapshots; the window closes. Nothing happens while the command is off.
    void SaveAndClose();

    // The editor the toolbars, menus and font boxes act on.
    RichTextEditor *ActiveEditor() const;

    QToolButton *tbtnSave = nullptr;
    QAction *mnuSaveAndClose = nullptr, *mnuClose = nullptr, *mnuCalculator = nullptr, *mnuHelp = nullptr,
            *mnuAbout = nullptr;
    QMenuBar *mnuMain = nullptr;
    QMenu *mnuFile = nullptr, *mnuEdit = nullptr, *mnuInsert = nullptr, *mnuFormat = nullptr,
          *mnuParagraph = nullptr, *mnuTable = nullptr, *mnuTools = nullptr, *mnuHelpMenu = nullptr;
    QLabel *spHints = nullptr;

Q_SIGNALS:
    void helpRequested();
    void aboutRequested();

protected:
    // `caption`: set at each opening; `leaveQuestion`: asked when leaving with changes.
    RichTextWindow(const QString &caption, const QString &leaveQuestion, int editorCount, QWidget *parent);

    // Lays the window out once its editors exist: menus, the toolbar rows (Save and Close,
    // the active editor's edit toolbar, then `afterEditBar` if any; its format toolbar
    // below), `body` and the hint pane. `editors` come top first; each gets the window's
    // default text style.
    void setUpEditors(const QList<RichTextEditor *> &editors, QWidget *afterEditBar, QWidget *body);
    // Adds a menu before "Tools".
    void insertMenu(QMenu *menu);

    // Working copies and snapshots. Neither load counts as a change.
    void loadEditor(int editor, const QVariant &stored);
    QString editorValue(int editor) const;
    void takeSnapshot(int editor);
    void resetSnapshot(int editor);

    RichTextVisit::VisitFlags &visit() { return m_visit; }
    void updateSaveCommand();

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Leaving other than by "Save and Close" (Close, Alt+F4, Escape, the close box).
    void reject() override;

private:
    void carryOut(const RichTextVisit::LeavePlan &plan);
    void editorEntered(RichTextEditor *to, RichTextEditor *from);

    QString m_caption;
    QString m_leaveQuestion;
    RichTextVisit::VisitFlags m_visit;
    QList<RichTextEditor *> m_editors;
    QList<QString> m_snapshots; // RTF; empty: no document
    QWidget *m_toolArea = nullptr;
    FocusedEditorBars *m_bars = nullptr;
    bool m_loading = false; // documents replaced by the program, not edited
};
