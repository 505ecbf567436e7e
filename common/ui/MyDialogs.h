#pragma once
// The one routine through which every message of both programs is shown.

#include <QList>
#include <QString>

enum class MessageKind { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

// Bit positions of the button set, in the order buttons are laid out left to right.
enum class DialogButton { Yes = 0, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help };

using DialogButtons = unsigned;
constexpr DialogButtons ButtonBit(DialogButton b) { return 1u << unsigned(b); }
inline constexpr DialogButtons mbOK = 4;
inline constexpr DialogButtons mbOKCancel = 12;
inline constexpr DialogButtons mbYesNo = 3;
inline constexpr DialogButtons mbYesNoCancel = 11;

enum class DialogResult { None = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7,
                          All = 8, NoToAll = 9, YesToAll = 10 };

// Modal; returns the result of the pressed button (Cancel when closed with the close box).
DialogResult ShowMessageDialog(const QString &caption, const QString &message, MessageKind kind,
                               DialogButtons buttons);

// Test hook: while an instance lives, ShowMessageDialog shows no window. Each request is
// recorded and answered from the queue; a request with an empty queue fails the running
// test loudly (and is answered as Escape would answer it).
class MessageDialogHook
{
public:
    struct Request {
        QString caption;
        QString text;
        MessageKind kind;
        DialogButtons buttons;
    };

    MessageDialogHook();
    ~MessageDialogHook();
    MessageDialogHook(const MessageDialogHook &) = delete;
    MessageDialogHook &operator=(const MessageDialogHook &) = delete;

    void answer(DialogResult result); // queue one answer
    const QList<Request> &requests() const;
    QStringList texts() const;
    int unanswered() const; // answers queued but not used
    void clear();

private:
    friend DialogResult ShowMessageDialog(const QString &, const QString &, MessageKind, DialogButtons);
    DialogResult handle(const Request &request);
    QList<Request> m_requests;
    QList<DialogResult> m_answers;
};
