#pragma once
// One visit of the introduction or explanation window, without windows: which editors count
// as changed, when "Save and Close" is on, and what leaving does to the snapshots. The
// windows show the editors and ask the question; these rules decide.

#include "TestAuthoring.h"

#include <QList>

#include <optional>

namespace RichTextVisit {

// The explanation window's editors; the introduction window has only the first.
inline constexpr int RightEditor = 0;
inline constexpr int WrongEditor = 1;

class VisitFlags
{
public:
    explicit VisitFlags(int editorCount);
    int EditorCount() const { return int(m_changed.size()); }

    // The window is being shown: nothing changed, not activated yet.
    void Shown();
    // The first activation after showing clears what the showing itself changed; true only
    // for that first one.
    bool Activate();
    bool IsActivated() const { return m_activated; }
    // The window has closed: nothing counts until it is shown and activated again.
    void Closed() { Shown(); }

    // A change of an editor's document; counts only once the window is activated.
    void DocumentChanged(int editor);
    // A mode chosen while the window is activated: Simple marks the right editor, Extended
    // both (its second text now matters).
    void ModeSelected(TestAuthoring::ExplanationMode mode);

    bool IsChanged(int editor) const;
    bool AnyChanged() const;
    // "Save and Close" is on exactly while something changed.
    bool SaveEnabled() const { return AnyChanged(); }
    QList<int> ChangedEditors() const;
    void ClearChanged();

private:
    QList<bool> m_changed;
    bool m_activated = false;
};

enum class LeaveAnswer { Yes, No, Cancel };

// What leaving does: stay open, or close after copying editors into their snapshots (or the
// snapshots back into editors).
struct LeavePlan {
    bool close = true;
    QList<int> snapshotFromEditor; // snapshot := the editor's document
    QList<int> editorFromSnapshot; // the editor emptied and loaded from its snapshot
    bool operator==(const LeavePlan &) const = default;
};

// Whether leaving by Close (not "Save and Close") asks first.
bool LeavingAsks(const VisitFlags &flags);
// Leaving by Close; `answer` is the reply to the question, absent when none was asked.
LeavePlan PlanLeave(const VisitFlags &flags, std::optional<LeaveAnswer> answer);
// "Save and Close": the changed editors become their snapshots.
LeavePlan PlanSaveAndClose(const VisitFlags &flags);

} // namespace RichTextVisit
