#include "RichViews.h"

#include "richtext/RichText.h"
#include "ui/ReadOnlyTextView.h"

#include <QTextBrowser>
#include <QTextEdit>

namespace RichViews {

QTextBrowser *CreateViewer(QWidget *parent, const QString &objectName)
{
    auto *view = new QTextBrowser(parent);
    view->setObjectName(objectName);
    view->setOpenLinks(false);
    SetUpReadOnlyTextView(view);
    view->document()->setDefaultFont(QFont(QStringLiteral("Arial"), 12));
    return view;
}

QTextEdit *CreateEditor(QWidget *parent, const QString &objectName)
{
    auto *editor = new QTextEdit(parent);
    editor->setObjectName(objectName);
    editor->setAcceptRichText(true);
    editor->document()->setDefaultFont(QFont(QStringLiteral("Arial"), 12));
    return editor;
}

void Load(QTextBrowser *view, const QVariant &value)
{
    view->clear();
    RichText::LoadRtfOnly(*view->document(), value);
    // The reader's cursor was pushed along by the insertion; left at the end, the view's first
    // showing would scroll to the last line. A document is read from its top.
    view->moveCursor(QTextCursor::Start);
}

} // namespace RichViews
