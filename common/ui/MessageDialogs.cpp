// The message dialog: our own QDialog (QMessageBox cannot follow the layout rules).
#include "ui/MessageDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <array>

namespace {

// The routine's own table of the eleven buttons, loaded once when the unit starts, in layout
// order (Yes ... Help). `name` is the button's object name (as the original's button names).
struct ButtonRow {
    DialogButton button;
    const char *caption;
    DialogResult result;
    const char *name;
};

// Rows must stay in the order of the DialogButton values, because other code indexes the table
// with the button itself: Cancel is 3 and its row is number 3. Captions are stored untranslated
// and go through tr() when used. Each row has a different result, which lets ModalResultToBtn find
// the row again.
constexpr std::array<ButtonRow, 11> kButtonTable{{
    {DialogButton::Yes, QT_TRANSLATE_NOOP("MessageDialogs", "&Yes"), DialogResult::Yes, "Yes"},
    {DialogButton::No, QT_TRANSLATE_NOOP("MessageDialogs", "&No"), DialogResult::No, "No"},
    {DialogButton::OK, QT_TRANSLATE_NOOP("MessageDialogs", "OK"), DialogResult::OK, "OK"},
    {DialogButton::Cancel, QT_TRANSLATE_NOOP("MessageDialogs", "Cancel"), DialogResult::Cancel, "Cancel"},
    {DialogButton::Abort, QT_TRANSLATE_NOOP("MessageDialogs", "&Abort"), DialogResult::Abort, "Abort"},
    {DialogButton::Retry, QT_TRANSLATE_NOOP("MessageDialogs", "&Retry"), DialogResult::Retry, "Retry"},
    {DialogButton::Ignore, QT_TRANSLATE_NOOP("MessageDialogs", "&Ignore"), DialogResult::Ignore, "Ignore"},
    {DialogButton::All, QT_TRANSLATE_NOOP("MessageDialogs", "&All"), DialogResult::All, "All"},
    {DialogButton::NoToAll, QT_TRANSLATE_NOOP("MessageDialogs", "N&o to All"), DialogResult::NoToAll, "NoToAll"},
    {DialogButton::YesToAll, QT_TRANSLATE_NOOP("MessageDialogs", "Yes to &All"), DialogResult::YesToAll, "YesToAll"},
    {DialogButton::Help, QT_TRANSLATE_NOOP("MessageDialogs", "&Help"), DialogResult::None, "Help"},
}};

// Made on first use, so it can be set at any time during start-up. The reference lets the setter
// replace the stored function.
MessageDialogInterceptor &interceptor()
{
    static MessageDialogInterceptor current;
    return current;
}

QString tr(const char *text)
{
    // The context must be the one named in the QT_TRANSLATE_NOOP marks; with another one the
    // lookup fails and the source text comes back.
    return QCoreApplication::translate("MessageDialogs", text);
}

bool has(DialogButtons set, DialogButton b)
{
    // For example, the set 11 is 1 + 2 + 8 and so holds Yes, No and Cancel, but not OK (4).
    return (set & ButtonBit(b)) != 0;
}

// Dialog units of a font, as the platform's standard message box computes them.
struct DialogUnits {
    int x;
    int y;
};

DialogUnits dialogUnitsOf(const QFont &font)
{
    const QFontMetrics fm(font);
    // The 52 letters divided by 26 give twice the average width, so adding 1 before halving rounds
    // to the nearest pixel: 338 gives 13, then 14 / 2 = 7.
    const int width52 = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(width52 / 26 + 1) / 2, fm.height()};
}

int oneLineWidth(const QFontMetrics &fm, const QString &caption)
{
    // The ampersand marks the access key and is not drawn.
    return fm.size(Qt::TextSingleLine | Qt::TextShowMnemonic, caption).width();
}

QStyle::StandardPixmap iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return QStyle::SP_MessageBoxWarning;
    case MessageKind::Error: return QStyle::SP_MessageBoxCritical;
    case MessageKind::Information: return QStyle::SP_MessageBoxInformation;
    case MessageKind::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case MessageKind::Custom: break;
    }
    // Reached for Custom, for which CreateMessageDialog makes no icon.
    return QStyle::SP_CustomBase;
}

// The dialog ends through done() with a DialogResult number, which exec() then returns. Escape and
// the close box are separate paths: with Yes and No, Escape gives No (7) but the close box gives
// Cancel (2).
class MessageForm : public QDialog
{
public:
    MessageForm(QWidget *parent, DialogButtons buttons) : QDialog(parent), m_buttons(buttons) {}

    // QDialog's own reject() would end with 0, which is DialogResult::None, the result of Help.
    void reject() override { done(int(DialogResult::Cancel)); } // the close box: Cancel (2)

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Handled before QDialog sees it, since QDialog would call reject() and close even a
        // dialog that has no cancel button.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            // Escape presses the cancel button (Cancel, else No, else OK); without one it does nothing.
            if (const auto b = EscapeButtonOf(m_buttons)) {
                // The button is found by the object name CreateMessageDialog took from the same
                // table; clicking it runs the same connection as the mouse does.
                if (auto *button = findChild<QPushButton *>(QLatin1String(kButtonTable[size_t(*b)].name)))
                    button->click();
            }
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    DialogButtons m_buttons;
};

QScreen *screenFor(const QWidget *parent)
{
    if (parent && parent->screen())
        return parent->screen();
    // Can be null when there is no screen; the caller then assumes 800 by 600.
    return QGuiApplication::primaryScreen();
}

} // namespace

// ---- Seam ---------------------------------------------------------------------------------------

void SetMessageDialogInterceptor(MessageDialogInterceptor i)
{
    interceptor() = std::move(i);
}

bool HasMessageDialogInterceptor()
{
    return bool(interceptor());
}

// ---- Rules --------------------------------------------------------------------------------------

QString DefaultMessageCaption(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return tr(QT_TRANSLATE_NOOP("MessageDialogs", "Warning"));
    case MessageKind::Error: return tr(QT_TRANSLATE_NOOP("MessageDialogs", "Error"));
    case MessageKind::Information: return tr(QT_TRANSLATE_NOOP("MessageDialogs", "Information"));
    case MessageKind::Confirmation: return tr(QT_TRANSLATE_NOOP("MessageDialogs", "Confirm"));
    case MessageKind::Custom: break;
    }
    return QGuiApplication::applicationDisplayName();
}

QString DialogButtonCaption(DialogButton button)
{
    // The index is not checked, so `button` must be one of the eleven enumerators.
    return tr(kButtonTable[size_t(button)].caption);
}

DialogResult DialogButtonResult(DialogButton button)
{
    return kButtonTable[size_t(button)].result;
}

QList<DialogButton> DialogButtonsInOrder(DialogButtons buttons)
{
    QList<DialogButton> list;
    // Walking the table instead of the bits gives the layout order, and a bit without a row is
    // never looked at.
    for (const auto &row : kButtonTable)
        if (has(buttons, row.button))
            list << row.button;
    return list;
}

std::optional<DialogButton> DefaultButtonOf(DialogButtons buttons)
{
    // The order of this list is the priority: Yes with No gives Yes, and Abort, Retry and Ignore
    // give Retry.
    for (auto b : {DialogButton::OK, DialogButton::Yes, DialogButton::Retry})
        if (has(buttons, b))
            return b;
    return std::nullopt;
}

std::optional<DialogButton> EscapeButtonOf(DialogButtons buttons)
{
    // Yes with No gives No; Abort, Retry and Ignore give nothing, so Escape is then ignored.
    for (auto b : {DialogButton::Cancel, DialogButton::No, DialogButton::OK})
        if (has(buttons, b))
            return b;
    return std::nullopt;
}

QString ModalResultToBtnAssertText(int modalResult)
{
    return QStringLiteral("ModalResultToBtn: unknown modalresult ") + QString::number(modalResult);
}

int ModalResultToBtn(int modalResult)
{
    // Result 6 (Yes) gives row 0 and 2 (Cancel) gives row 3. 0 is a known result too: it gives row
    // 10, Help.
    for (size_t i = 0; i < kButtonTable.size(); ++i)
        if (int(kButtonTable[i].result) == modalResult)
            return int(i);
    // Kept in a variable because both calls below use a pointer into its bytes.
    const QByteArray text = ModalResultToBtnAssertText(modalResult).toUtf8();
    Q_ASSERT_X(false, "ModalResultToBtn", text.constData()); // debug builds stop here
    qCritical("%s", text.constData());                      // release builds report and go on
    return -1;
}

// Example: client width 200, first button 75, gap 6, captions 40, 30 and 70. The common width is
// 70 + 16 = 86 and the row 3 * 86 + 2 * 6 = 270. Left is -35, so the window grows by 70 + 16 = 86
// to 286, and the buttons start at 8, 100 and 192. The last one ends at 278, 8 short of the edge.
ButtonRowLayout LayoutButtonRow(int clientWidth, int firstButtonWidth, int gap, const QList<int> &captionWidths)
{
    ButtonRowLayout r;
    r.clientWidth = clientWidth;
    const int n = int(captionWidths.size());
    // Without buttons only the client width is filled in, and `lefts` stays empty.
    if (n == 0)
        return r;
    // 1. The common width: the first button's width, or a caption plus 16 when that is wider.
    r.commonWidth = firstButtonWidth;
    for (int w : captionWidths)
        r.commonWidth = std::max(r.commonWidth, w + 16);
    // 2. The gap between neighbours (none with one button).
    r.gap = n > 1 ? gap : 0;
    // 3. The row's width.
    r.rowWidth = r.commonWidth * n + r.gap * (n - 1);
    // 4. Centred; integer division rounds toward zero. A row wider than the window widens it.
    r.left = (clientWidth - r.rowWidth) / 2;
    if (r.left < 0) {
        // A negative left is half of what sticks out, so twice that makes room for the row and 16
        // more leaves 8 on each side.
        r.windowGrowth = 2 * -r.left + 16;
        r.clientWidth += r.windowGrowth;
        r.left = 8;
    }
    // 5. Place the buttons.
    for (int i = 0; i < n; ++i)
        r.lefts << r.left + i * (r.commonWidth + r.gap);
    return r;
}

// ---- The window ---------------------------------------------------------------------------------

QDialog *CreateMessageDialog(const QString &caption, const QString &message, MessageKind kind,
                             DialogButtons buttons, QWidget *parent)
{
    auto *form = new MessageForm(parent, buttons);
    form->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    form->setObjectName(QStringLiteral("MessageForm"));
    // The units, margins and text size below come from this font, so the layout grows with it.
    const QFont font = form->font();
    const QFontMetrics fm(font);
    const DialogUnits du = dialogUnitsOf(font);

    // Step 1: the standard message window.
    const int horzMargin = 8 * du.x / 4;
    // Horizontal sizes are quarters of the x unit and vertical ones eighths of the y unit,
    // multiplied first so that less is lost in rounding. With units 6 and 16 the margins are 12
    // and 16, the spacings 15 and 20, a button is 28 high and the button gap is 6.
    const int vertMargin = 8 * du.y / 8;
    const int horzSpacing = 10 * du.x / 4;
    const int vertSpacing = 10 * du.y / 8;
    const int buttonHeight = 14 * du.y / 8;
    const int buttonSpacing = 4 * du.x / 4;
    const QList<DialogButton> order = DialogButtonsInOrder(buttons);
    // The standard window carries the standard (untranslated) captions; step 3 puts ours.
    int buttonWidth = 50 * du.x / 4;
    // Starts from 50 units (75 pixels when x is 6) and grows to the widest caption plus 8, so the
    // buttons all get one width.
    for (auto b : order)
        buttonWidth = std::max(buttonWidth, oneLineWidth(fm, QLatin1String(kButtonTable[size_t(b)].caption)) + 8);

    QScreen *screen = screenFor(parent);
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    // Wraps the message at half the screen's width; the height of 0 is only a start, as the
    // returned rectangle is as tall as the wrapped text.
    const QRect textRect = fm.boundingRect(QRect(0, 0, std::max(1, screenRect.width() / 2), 0),
                                           Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs, message);
    const bool hasIcon = kind != MessageKind::Custom;
    const int iconTextWidth = textRect.width() + (hasIcon ? 32 + horzSpacing : 0);
    const int iconTextHeight = std::max(textRect.height(), hasIcon ? 32 : 0);
    const int buttonCount = int(order.size());
    // The check for no buttons keeps the gap count from becoming -1.
    const int buttonGroupWidth = buttonCount ? buttonWidth * buttonCount + buttonSpacing * (buttonCount - 1) : 0;
    // Not const, because step 4 may widen the window for longer captions.
    int clientWidth = std::max(iconTextWidth, buttonGroupWidth) + horzMargin * 2;
    const int clientHeight = iconTextHeight + buttonHeight + vertSpacing + vertMargin * 2;

    // Stands unless the caller gave a caption, which replaces it in step 2.
    form->setWindowTitle(DefaultMessageCaption(kind));
    if (hasIcon) {
        auto *image = new QLabel(form);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(form->style()->standardIcon(iconOf(kind), nullptr, form).pixmap(32, 32));
        image->setGeometry(horzMargin, vertMargin, 32, 32);
        image->setAccessibleName(DefaultMessageCaption(kind));
    }
    auto *text = new QLabel(form);
    text->setObjectName(QStringLiteral("Message"));
    // Shows the message as written; text that looks like markup would otherwise be formatted by
    // the label.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setText(message);
    // The difference of the two widths is the room taken by the icon: 32 + 15 with an x unit of 6,
    // so the text starts at 59, or at the margin of 12 without an icon.
    text->setGeometry(iconTextWidth - textRect.width() + horzMargin, vertMargin, textRect.width(), textRect.height());

    QList<QPushButton *> pushButtons;
    // These positions are provisional; step 4 centres the row again with the final captions.
    int x = (clientWidth - buttonGroupWidth) / 2;
    const int y = iconTextHeight + vertMargin + vertSpacing;
    for (auto b : order) {
        const ButtonRow &row = kButtonTable[size_t(b)];
        auto *button = new QPushButton(QLatin1String(row.caption), form);
        // MessageForm finds the Escape button by this name, and step 3 the default button.
        button->setObjectName(QLatin1String(row.name));
        button->setAutoDefault(true);
        button->setGeometry(x, y, buttonWidth, buttonHeight);
        const int result = int(row.result);
        // Help is connected like the others, so it also closes the dialog, with result 0.
        QObject::connect(button, &QPushButton::clicked, form, [form, result] { form->done(result); });
        // Step 3 reads this back to find the button's row in the table.
        button->setProperty("modalResult", result);
        pushButtons << button;
        x += buttonWidth + buttonSpacing;
    }

    // Step 2: the caller's caption.
    if (!caption.isEmpty())
        form->setWindowTitle(caption);

    // Step 3: the default button gets the focus; captions again from our own table.
    const auto defaultButton = DefaultButtonOf(buttons);
    for (QPushButton *button : pushButtons) {
        if (defaultButton && button->objectName() == QLatin1String(kButtonTable[size_t(*defaultButton)].name)) {
            button->setDefault(true);
            button->setFocus();
        }
        // The results in the table differ, so this leads back to the row the button was made from.
        const int row = ModalResultToBtn(button->property("modalResult").toInt());
        if (row >= 0)
            button->setText(tr(kButtonTable[size_t(row)].caption));
    }

    // Step 4: re-lay the button row so that no caption is cut.
    if (!pushButtons.isEmpty()) {
        QList<int> captionWidths;
        // Measured only after step 3, because a translated caption can be wider than the one the
        // button was built for.
        for (QPushButton *button : pushButtons)
            captionWidths << oneLineWidth(QFontMetrics(button->font()), button->text());
        // Read from the buttons as placed above, which gives the spacing used there; a single
        // button has no neighbour to measure.
        const int gap = pushButtons.size() > 1 ? pushButtons[1]->x() - (pushButtons[0]->x() + pushButtons[0]->width()) : 0;
        const ButtonRowLayout row = LayoutButtonRow(clientWidth, pushButtons[0]->width(), gap, captionWidths);
        clientWidth = row.clientWidth;
        // Only x and width change; the row keeps its height and its place under the message.
        for (int i = 0; i < pushButtons.size(); ++i)
            pushButtons[i]->setGeometry(row.lefts[i], y, row.commonWidth, buttonHeight);
    }

    // Must follow step 4, which settles the width.
    form->setFixedSize(clientWidth, clientHeight);
    // Centred on the screen.
    form->move(screenRect.x() + (screenRect.width() - clientWidth) / 2,
               screenRect.y() + (screenRect.height() - clientHeight) / 2);
    return form;
}

DialogResult ShowMessageDialog(const QString &caption, const QString &message, MessageKind kind, DialogButtons buttons)
{
    // Calls a copy, so the function stays alive even if it is replaced or removed while it runs.
    if (const MessageDialogInterceptor i = interceptor())
        return i({caption, message, kind, buttons});

    // The cast gives null for a plain QCoreApplication and when there is no application object;
    // widgets need a QApplication.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // No window system (a command-line tool): say it on the console and answer as Escape.
        qWarning("%s: %s", qPrintable(caption.isEmpty() ? DefaultMessageCaption(kind) : caption), qPrintable(message));
        const auto b = EscapeButtonOf(buttons);
        return b ? DialogButtonResult(*b) : DialogResult::Cancel;
    }

    // An open modal window comes first, so that a message raised from a dialog belongs to that
    // dialog and not to a window it blocks.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    // Becomes null by itself if the parent deletes the dialog while exec() is running, so it is
    // not deleted a second time below.
    QPointer<QDialog> form = CreateMessageDialog(caption, message, kind, buttons, parent);
    const int result = form->exec();
    if (!form) // destroyed with its parent while open
        return DialogResult::Cancel;
    delete form.data();
    // The number is already a DialogResult value, from a button's table row or from reject().
    return DialogResult(result);
}
