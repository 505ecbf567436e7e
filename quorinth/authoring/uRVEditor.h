#pragma once
// The introduction window of the test editor ("Question Introduction"): one rich-text editor
// holding the working copy of the current test's introduction, and its snapshot. The test
// editor fills the working copy when a test is loaded, takes the snapshot when editing of a
// test begins and reads the working copy when the test is saved.

#include "RichTextWindow.h"

class TfrmRVEditor : public RichTextWindow
{
    Q_OBJECT
public:
    explicit TfrmRVEditor(QWidget *parent = nullptr);

    // Working copy := a stored column (RTF, or empty/NULL for none); not a change.
    void LoadIntroduction(const QVariant &stored);
    // Working copy := an empty document.
    void ClearIntroduction();
    // Snapshot := the working copy (editing of a test begins).
    void TakeSnapshot();
    // Snapshot := an empty document.
    void ResetSnapshot();
    // The working copy as stored (RTF).
    QString Introduction() const;

    RichTextEditor *rvEditor = nullptr;
};
