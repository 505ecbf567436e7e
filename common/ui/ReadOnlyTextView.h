#pragma once
// Read-only rich-text views of both programs: a document to read, not a text to edit.

class QTextEdit;

// Sets `view` up as a reader:
// - read-only, and no text cursor is shown (no caret, blinking or steady);
// - text is selected with the mouse and copied with Ctrl+C (Ctrl+A selects all of it);
// - the keys scroll the view at once: Up and Down by one line (so does each wheel notch, which
//   InstallWheelAsArrowKeys turns into those keys), Page Up and Page Down by a page, Home and
//   End to the top and the bottom.
// Selecting by keyboard is left out on purpose: with it the keys move that invisible cursor,
// and the view scrolls only once the cursor has walked past its visible lines.
void SetUpReadOnlyTextView(QTextEdit *view);
