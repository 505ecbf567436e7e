#pragma once
// Which commands of the test editor are enabled, from its state alone: no bank open, browsing a
// bank, or writing a new test / editing one. While browsing, the commands that need a current
// test follow TestAuthoring::RecordCommandsFor. Add/Delete Answer are the test form's own
// (TestAuthoring::AnswerCommandsFor), enabled only while writing.

#include "TestAuthoring.h"

#include <QString>

namespace EditorCommands {

enum class State { NoBank, Browse, Insert, Edit };

// The status pane's word: "Insert", "Edit" or "Browse" (also with no bank open).
QString StateWord(State state);
inline bool IsWriting(State state) { return state == State::Insert || state == State::Edit; }

struct Enabled {
    bool newTest = false, edit = false, save = false, remove = false;
    bool moveUp = false, moveDown = false, moveTo = false;
    bool previous = false, next = false, cancel = false;
    // Question Introduction..., Question Explanation..., the Question Type submenu, the
    // rich-text menus and toolbars.
    bool writingTools = false;
    // Test Banks, Print, the bank selector and the list: leaving the current test is allowed
    // (the printout reads the stored tests, so it waits until the written one is saved).
    bool navigation = false;
    bool operator==(const Enabled &) const = default;
};
// `record` is the record change's verdict for the current row (used while browsing only).
// Move To stays off while writing: the test being written must not change its bank.
Enabled EnabledFor(State state, const TestAuthoring::RecordCommands &record);

} // namespace EditorCommands
