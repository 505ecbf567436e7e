#pragma once
// Find and replace for one rich-text editor: a small dialog without a nested event loop
// (shown with show(), it stays open while the user edits).

#include "RichTextCommands.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

class FindReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FindReplaceDialog(QTextEdit *editor, QWidget *parent = nullptr);

    void setFindText(const QString &text);
    void setReplaceText(const QString &text);
    void setOptions(const RichTextCommands::FindOptions &options);
    RichTextCommands::FindOptions options() const;

    // The commands of the dialog's buttons. A search that finds nothing tells the user.
    bool findNext();
    bool replace();    // replaces the selection when it is a match, then finds the next one
    int replaceAll();

    // "Cannot find ..." as shown to the user.
    static QString NotFoundText(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tellNotFound();
    void updateButtons();

    QTextEdit *m_editor;
    QLineEdit *m_find;
    QLineEdit *m_replace;
    QCheckBox *m_caseSensitive;
    QCheckBox *m_wholeWords;
    QCheckBox *m_backward;
    QPushButton *m_findNext;
    QPushButton *m_replaceOne;
    QPushButton *m_replaceAll;
};
