#pragma once
// What became of one write of the administrator program (a save, a delete, a move), in the
// same shape for every area: stored, with the row's ID and position where they apply, or not
// stored and why (Sql::Failure, whose kind the windows branch on). A refusal by one of the
// area's rules also carries what the window shows and where it puts the focus: the area's own
// `Refusal` (its message and field).

#include "core/SqlAccess.h"

#include <optional>
#include <utility>

template <typename Refusal>
struct WriteOutcome {
    // Not stored: why. None when stored, and when a move had nothing to do.
    std::optional<Sql::Failure> failure;
    // Only with a Refused failure, from a rule that names a field to focus. A rule without one
    // (Move To into the test's own bank, a student without a group) refuses without it.
    std::optional<Refusal> refusal;
    // A move at an end of the list (or of a damaged pair): nothing written, nothing failed.
    bool notMoved = false;
    int id = 0;      // stored: the row's ID
    int orderNo = 0; // stored: its position afterwards, where the area keeps positions

    bool done() const { return !failure && !notMoved; }
    bool failedAs(Sql::Failure::Kind kind) const { return failure && failure->kind == kind; }

    // Refused before any write unit ran.
    static WriteOutcome Refused(Refusal refusal)
    {
        WriteOutcome outcome;
        outcome.failure = Sql::Failure{Sql::Failure::Kind::Refused, refusal.message};
        outcome.refusal = std::move(refusal);
        return outcome;
    }

    // After the write unit: a failed one leaves nothing of what its body set but the refusal
    // that failed it.
    void settle(bool stored, const Sql::Failure &why)
    {
        if (stored) {
            failure.reset();
            refusal.reset();
            return;
        }
        failure = why;
        if (why.kind != Sql::Failure::Kind::Refused)
            refusal.reset();
        notMoved = false;
        id = orderNo = 0;
    }
};
