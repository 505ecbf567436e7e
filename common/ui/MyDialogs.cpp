// Interim implementation on QMessageBox; replaced by the full dialog.
#include "ui/MyDialogs.h"

#include <QMessageBox>
#include <QStringList>

// The hook that answers in place of a window, or null. Not owned: the constructor sets it and the
// destructor clears it without bringing back an earlier hook, so hooks must not overlap.
static MessageDialogHook *g_hook = nullptr;

MessageDialogHook::MessageDialogHook() { g_hook = this; }
MessageDialogHook::~MessageDialogHook() { g_hook = nullptr; }
void MessageDialogHook::answer(DialogResult result) { m_answers.append(result); }
const QList<MessageDialogHook::Request> &MessageDialogHook::requests() const { return m_requests; }
QStringList MessageDialogHook::texts() const { QStringList t; for (const auto &r : m_requests) t << r.text; return t; }
int MessageDialogHook::unanswered() const { return int(m_answers.size()); }
void MessageDialogHook::clear() { m_requests.clear(); m_answers.clear(); }
DialogResult MessageDialogHook::handle(const Request &r)
{
    m_requests.append(r);
    // qFatal ends the program, so takeFirst() below is reached only with an answer in the queue.
    // Answers are used in the order they were queued.
    if (m_answers.isEmpty()) qFatal("unexpected message dialog: %s", qPrintable(r.text));
    return m_answers.takeFirst();
}

DialogResult ShowMessageDialog(const QString &caption, const QString &message, MessageKind kind, DialogButtons buttons)
{
    // Returns before the QMessageBox is made.
    if (g_hook) return g_hook->handle({caption, message, kind, buttons});
    QMessageBox box(QMessageBox::NoIcon, caption, message);
    box.exec();
    return (buttons & ButtonBit(DialogButton::OK)) ? DialogResult::OK : DialogResult::Yes;
}
