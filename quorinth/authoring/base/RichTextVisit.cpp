/*
 * Tracks which editors changed during a visit and turns that into a plan of copies between editors
 * and snapshots. The order is Shown, Activate, then changes; those reported earlier are ignored.
 * Planning only reads the flags, and the caller carries the plan out.
 */
#include "RichTextVisit.h"

namespace RichTextVisit {

// A count below 1 still gives one flag, so editor 0 exists.
VisitFlags::VisitFlags(int editorCount) : m_changed(qMax(editorCount, 1), false) {}

void VisitFlags::Shown()
{
    ClearChanged();
    m_activated = false;
}

bool VisitFlags::Activate()
{
    if (m_activated)
        return false;
    ClearChanged();
    m_activated = true;
    return true;
}

void VisitFlags::DocumentChanged(int editor)
{
    if (m_activated && editor >= 0 && editor < m_changed.size())
        m_changed[editor] = true;
}

void VisitFlags::ModeSelected(TestAuthoring::ExplanationMode mode)
{
    if (!m_activated)
        return;
    using Mode = TestAuthoring::ExplanationMode;
    // Extended passes both tests and marks both editors. With a single editor the second index is
    // out of range and DocumentChanged drops it.
    if (mode == Mode::Simple || mode == Mode::Extended)
        DocumentChanged(RightEditor);
    if (mode == Mode::Extended)
        DocumentChanged(WrongEditor);
}

bool VisitFlags::IsChanged(int editor) const
{
    return editor >= 0 && editor < m_changed.size() && m_changed[editor];
}

bool VisitFlags::AnyChanged() const
{
    return m_changed.contains(true);
}

QList<int> VisitFlags::ChangedEditors() const
{
    QList<int> editors;
    for (int i = 0; i < m_changed.size(); ++i)
        if (m_changed[i])
            editors.append(i);
    return editors;
}

void VisitFlags::ClearChanged()
{
    m_changed.fill(false);
}

bool LeavingAsks(const VisitFlags &flags)
{
    return flags.AnyChanged();
}

LeavePlan PlanLeave(const VisitFlags &flags, std::optional<LeaveAnswer> answer)
{
    LeavePlan plan;
    if (!LeavingAsks(flags))
        return plan;
    // A missing answer counts as Cancel, so changes are not discarded without a reply.
    switch (answer.value_or(LeaveAnswer::Cancel)) {
    case LeaveAnswer::Cancel:
        plan.close = false;
        break;
    case LeaveAnswer::Yes:
        plan.snapshotFromEditor = flags.ChangedEditors();
        break;
    case LeaveAnswer::No:
        // Every editor goes back, changed or not: the snapshots are the texts of the test.
        for (int i = 0; i < flags.EditorCount(); ++i)
            plan.editorFromSnapshot.append(i);
        break;
    }
    return plan;
}

LeavePlan PlanSaveAndClose(const VisitFlags &flags)
{
    LeavePlan plan;
    // Unchanged editors are left out, so their snapshots keep the stored text exactly.
    plan.snapshotFromEditor = flags.ChangedEditors();
    return plan;
}

} // namespace RichTextVisit
