/*
 * Maps the editor's state to its status word and its enabled commands. Each command starts
 * disabled, and a state switches on just what it allows.
 */
#include "EditorCommands.h"

namespace EditorCommands {

QString StateWord(State state)
{
    switch (state) {
    case State::Insert:
        return QStringLiteral("Insert");
    case State::Edit:
        return QStringLiteral("Edit");
    case State::NoBank:
    case State::Browse:
        break;
    }
    return QStringLiteral("Browse");
}

Enabled EnabledFor(State state, const TestAuthoring::RecordCommands &record)
{
    Enabled e;
    switch (state) {
    case State::NoBank:
        e.navigation = true;
        break;
    case State::Browse:
        // Needs no current test, so it works in an empty bank; the commands below follow `record`.
        e.newTest = true;
        e.edit = record.edit;
        e.remove = record.remove;
        e.moveUp = record.moveUp;
        e.moveDown = record.moveDown;
        e.moveTo = record.moveTo;
        e.previous = record.previous;
        e.next = record.next;
        e.navigation = true;
        break;
    case State::Insert:
    case State::Edit:
        // navigation stays false, so a test being written cannot be left.
        e.save = e.cancel = true;
        e.writingTools = true;
        break;
    }
    return e;
}

} // namespace EditorCommands
