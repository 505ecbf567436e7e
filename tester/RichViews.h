#pragma once
// The station's read-only rich-text views and its essay editor, set up alike everywhere.

#include <QString>
#include <QVariant>

class QTextBrowser;
class QTextEdit;
class QWidget;

namespace RichViews {
// Read-only view, "Normal text" Arial 12 points; selection and copying allowed, no text
// cursor, Up and Down (and so the wheel) scroll one line (SetUpReadOnlyTextView).
QTextBrowser *CreateViewer(QWidget *parent, const QString &objectName);
// The essay editor: editable, Arial.
QTextEdit *CreateEditor(QWidget *parent, const QString &objectName);
// Empties the view and loads a stored document with the station's load (RTF only).
void Load(QTextBrowser *view, const QVariant &value);
} // namespace RichViews
