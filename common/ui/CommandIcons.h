#pragma once
// Small toolbar pictures for the rich-text commands, drawn in the palette's text colour: the
// platform's icon themes are not always there, and a toolbar of words does not fit a window.

#include <QIcon>

namespace CommandIcons {

enum class Picture {
    Cut, Copy, Paste, Undo, Redo, Find,
    Bold, Italic, Underline, TextColor, BackgroundColor,
    AlignLeft, AlignCenter, AlignRight, Justify, Bullets, Numbering, IncreaseIndent, DecreaseIndent,
    InsertPicture, InsertTable,
};

QIcon Icon(Picture picture);
// A few characters drawn bold in the middle (for commands without a picture of their own).
QIcon SignIcon(const QString &sign);

} // namespace CommandIcons
