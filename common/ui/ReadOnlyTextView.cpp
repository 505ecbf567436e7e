#include "ui/ReadOnlyTextView.h"

#include <QTextEdit>

void SetUpReadOnlyTextView(QTextEdit *view)
{
    view->setReadOnly(true);
    // Without keyboard selection (and without editing) the text control neither draws a cursor
    // nor takes the navigation keys, which then go to the scroll area: one line per Up or Down.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse);
}
