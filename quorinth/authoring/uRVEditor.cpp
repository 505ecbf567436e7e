/*
 * Wraps a single rich-text editor in a RichTextWindow and passes loading, snapshots and reading on
 * to the base class.
 */
#include "uRVEditor.h"

#include "ui/RichTextEditor.h"

#include <QTextEdit>

TfrmRVEditor::TfrmRVEditor(QWidget *parent)
    : RichTextWindow(tr("Question Introduction"), tr("Apply changes?"), 1, parent)
{
    setObjectName(QStringLiteral("frmRVEditor"));
    rvEditor = new RichTextEditor;
    rvEditor->setObjectName(QStringLiteral("rvEditor"));
    rvEditor->textEdit()->setAccessibleName(tr("Question Introduction"));
    // One editor, matching the count of 1 given to the base constructor, so the methods below use
    // index 0.
    setUpEditors({rvEditor}, nullptr, rvEditor);
}

void TfrmRVEditor::LoadIntroduction(const QVariant &stored)
{
    loadEditor(0, stored);
}

void TfrmRVEditor::ClearIntroduction()
{
    loadEditor(0, QVariant());
}

void TfrmRVEditor::TakeSnapshot()
{
    takeSnapshot(0);
}

void TfrmRVEditor::ResetSnapshot()
{
    resetSnapshot(0);
}

QString TfrmRVEditor::Introduction() const
{
    return editorValue(0);
}
