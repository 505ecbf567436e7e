#pragma once
// The one routine through which every message of both programs is shown.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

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
// Help returns None (0). While an interceptor is set (tests: MessageDialogHook) no window shows.
DialogResult ShowMessageDialog(const QString &caption, const QString &message, MessageKind kind,
                               DialogButtons buttons);

// Test hook: while an instance lives, ShowMessageDialog shows no window. Each request is
// recorded and answered from the queue; a request with an empty queue fails the running
// test loudly (and is answered as Escape would answer it). Answers still queued when the
// hook is destroyed fail the running test too. Only one hook may live at a time.
// Declared here, DEFINED in the test fixtures library (tests/fixtures/MessageDialogHook.cpp):
// production code cannot link it.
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
    DialogResult handle(const Request &request);
    QList<Request> m_requests;
    QList<DialogResult> m_answers;
};

// ---- Interception seam (used by MessageDialogHook; not for production code) ----------------
// While set, ShowMessageDialog passes every request to the interceptor and returns its answer
// instead of showing a window. Pass an empty function to remove it.
using MessageDialogInterceptor = std::function<DialogResult(const MessageDialogHook::Request &)>;
void SetMessageDialogInterceptor(MessageDialogInterceptor interceptor);
bool HasMessageDialogInterceptor();

// ---- The dialog's rules as plain functions (unit-tested on values) -----------------------

// "Warning", "Error", "Information", "Confirm"; Custom: the application's title.
QString DefaultMessageCaption(MessageKind kind);
// The routine's own caption table: "&Yes", "&No", "OK", ... "&Help".
QString DialogButtonCaption(DialogButton button);
DialogResult DialogButtonResult(DialogButton button);
// Buttons of the set, in layout order (bits above Help are ignored).
QList<DialogButton> DialogButtonsInOrder(DialogButtons buttons);
// The default button (Enter; focused at open): OK, else Yes, else Retry; none otherwise.
std::optional<DialogButton> DefaultButtonOf(DialogButtons buttons);
// The button Escape presses: Cancel, else No, else OK; none otherwise (Escape does nothing).
std::optional<DialogButton> EscapeButtonOf(DialogButtons buttons);

// Row of the caption table (0 = Yes ... 10 = Help, equal to the DialogButton value) whose
// result is `modalResult`, searched in table order. An unknown result is a programming error:
// debug builds fail the assertion "ModalResultToBtn: unknown modalresult <n>"; release builds
// log that text as a critical message and return -1.
int ModalResultToBtn(int modalResult);
QString ModalResultToBtnAssertText(int modalResult);

// Re-laying the button row so that no caption is cut, on numbers.
struct ButtonRowLayout {
    int commonWidth = 0;  // every button's width
    int gap = 0;          // between neighbours
    int rowWidth = 0;     // sum of widths plus gaps
    int left = 0;         // x of the first button
    int windowGrowth = 0; // how much the window (and its client area) grows; 0 if the row fits
    int clientWidth = 0;  // client width after growing
    QList<int> lefts;     // x of each button
};
// clientWidth: the window's client width; firstButtonWidth: the width of the first button as
// built; gap: distance from the first button's right edge to the second's left edge (ignored
// with fewer than two buttons); captionWidths: each caption measured as one line in the
// window's font (without the +16).
ButtonRowLayout LayoutButtonRow(int clientWidth, int firstButtonWidth, int gap, const QList<int> &captionWidths);

// Builds the window of ShowMessageDialog (steps 1 to 4) without showing it; the caller owns
// it, shows it (exec) and deletes it. Object names: "Image" (icon label, absent for Custom),
// "Message" (text label), and one QPushButton per button named "Yes", "No", "OK", "Cancel",
// "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help". exec() returns the
// DialogResult number.
QDialog *CreateMessageDialog(const QString &caption, const QString &message, MessageKind kind,
                             DialogButtons buttons, QWidget *parent = nullptr);
