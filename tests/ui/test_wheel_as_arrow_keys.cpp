// The mouse wheel acts as the Up and Down arrow keys.
#include "fixtures/TestEnvironment.h"
#include "ui/ReadOnlyTextView.h"
#include "ui/WheelAsArrowKeys.h"

#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Builds a wheel event at the target's centre without sending it, so a test can pass it to
// ArrowKeyForWheel or send it straight to a viewport. Angles are in Qt's unit of an eighth of a
// degree: 120 is one notch of a common wheel, positive away from the user. The default phase is
// the one a plain mouse wheel reports.
QWheelEvent wheel(QWidget *target, QPoint angle, QPoint pixels = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    return QWheelEvent(local, target->mapToGlobal(local), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false);
}

// As the platform delivers it: to the window, which hands it to the widget under the mouse.
void turnWheelOver(QWidget *target, int delta)
{
    QWidget *window = target->window();
    // The position has to be in the window's coordinates, since Qt looks up the widget under that
    // point; the middle of the target keeps it clear of neighbours in the same layout.
    const QPointF local = target->mapTo(window, QPoint(target->width() / 2, target->height() / 2));
    QWheelEvent e(local, window->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // windowHandle() is null until the window has a native handle, so the tests call show() and
    // wait before they get here. sendEvent() returns after delivery, so the result can be compared
    // on the next line.
    QCoreApplication::sendEvent(window->windowHandle(), &e);
}

// Numbering starts at 1 and there is no newline after the last line, so the text equals what
// toPlainText() and a copy of the whole view give back. A count of 0 gives an empty string.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Line %1 of the question").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// A read-only view as both programs set it up, alone in a shown window.
QTextBrowser *makeReadOnlyView(QWidget &window, const QString &text)
{
    // The layout and the view are children of the window, which the tests keep on the stack, so
    // both go away with it and the returned pointer must not outlive it.
    auto *layout = new QVBoxLayout(&window);
    auto *view = new QTextBrowser(&window);
    SetUpReadOnlyTextView(view);
    view->setPlainText(text);
    layout->addWidget(view);
    window.resize(300, 200);
    return view;
}

// True when the image holds more than one colour.
bool drawsSomething(const QImage &image)
{
    // The first pixel is the reference, so an evenly filled picture gives false whatever the
    // background colour is. The image must have at least one pixel.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// Row 5 is made current so that a step either way has somewhere to go; the tests count from it, so
// a caller must ask for more than 5 rows.
QListWidget *makeList(QWidget *parent, int rows)
{
    auto *list = new QListWidget(parent);
    for (int i = 0; i < rows; ++i)
        list->addItem(QStringLiteral("Student %1").arg(i + 1));
    list->setCurrentRow(5);
    return list;
}

} // namespace

// Qt Test runs initTestCase first, so the wheel handling is installed on the application before
// the other slots run. Each slot then builds its own window on the stack, so no selection or
// scroll position carries over from one test to the next.
class WheelAsArrowKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InstallWheelAsArrowKeys(*qApp);
        InstallWheelAsArrowKeys(*qApp); // a second call changes nothing (one step per notch below)
    }

    // Checks the mapping alone: the result is a key code, or 0 for a wheel event that stands for
    // no key. The widget is never shown, as only its size and position are used.
    void keyForWheel()
    {
        QWidget w;
        w.resize(100, 100);
        QCOMPARE(ArrowKeyForWheel(wheel(&w, {0, 120})), int(Qt::Key_Up));   // away from the user
        QCOMPARE(ArrowKeyForWheel(wheel(&w, {0, -120})), int(Qt::Key_Down)); // towards the user
        QCOMPARE(ArrowKeyForWheel(wheel(&w, {0, 15})), int(Qt::Key_Up));    // fine-grained wheels
        QCOMPARE(ArrowKeyForWheel(wheel(&w, {0, 0})), int(Qt::Key_Down));   // zero delta: Down
        QCOMPARE(ArrowKeyForWheel(wheel(&w, {}, {0, 4})), int(Qt::Key_Up)); // pixel delta only
        QCOMPARE(ArrowKeyForWheel(wheel(&w, {120, 0})), 0);                 // horizontal: left alone
        // The begin and end of a touch scroll carry no movement. They must give 0, although the
        // same zero delta without a phase counts as Down above.
        QCOMPARE(ArrowKeyForWheel(wheel(&w, {}, {}, Qt::ScrollBegin)), 0);
        QCOMPARE(ArrowKeyForWheel(wheel(&w, {}, {}, Qt::ScrollEnd)), 0);
    }

    void listMovesOneRowPerNotch()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QListWidget *list = makeList(&window, 30);
        layout->addWidget(list);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Taken once the window is exposed, when the layout has settled, so a later difference can
        // come only from the wheel.
        const int scroll = list->verticalScrollBar()->value();
        // An item view gets its wheel events on its viewport, so the event is sent there and not
        // to the list.
        auto down = wheel(list->viewport(), {0, -120});
        QCoreApplication::sendEvent(list->viewport(), &down);
        QCOMPARE(list->currentRow(), 6);
        QVERIFY(down.isAccepted());
        auto up = wheel(list->viewport(), {0, 120});
        QCoreApplication::sendEvent(list->viewport(), &up);
        QCOMPARE(list->currentRow(), 5);
        QCOMPARE(list->verticalScrollBar()->value(), scroll); // the wheel itself did not scroll

        // The same steps by way of the window: rows 5, 6, 7 and back to 6. A notch handled twice
        // on its way through window and widget would show here as a jump of two.
        turnWheelOver(list, -120);
        QCOMPARE(list->currentRow(), 6);
        turnWheelOver(list, -120);
        QCOMPARE(list->currentRow(), 7);
        turnWheelOver(list, 120);
        QCOMPARE(list->currentRow(), 6);
    }

    void goesToTheWidgetUnderTheWheel()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QListWidget *focused = makeList(&window, 10);
        QListWidget *other = makeList(&window, 10);
        layout->addWidget(focused);
        layout->addWidget(other);
        window.resize(300, 400);
        window.show();
        // Focus takes effect only in an active window, so being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        focused->setFocus();
        turnWheelOver(other, -120);
        // Both lists start at row 5. Had the key gone to the focused list, that one would be at 6
        // and this one still at 5.
        QCOMPARE(other->currentRow(), 6);
        QCOMPARE(focused->currentRow(), 5);
    }

    void comboBoxMovesOneItem()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        combo->setCurrentIndex(1);
        layout->addWidget(combo);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The index goes from 1 to 2, then back over 1 to 0, with the popup closed throughout.
        turnWheelOver(combo, -120);
        QCOMPARE(combo->currentIndex(), 2);
        turnWheelOver(combo, 120);
        turnWheelOver(combo, 120);
        QCOMPARE(combo->currentIndex(), 0);
    }

    void textViewScrollsOneLine()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // A plain view without SetUpReadOnlyTextView, so the result rests on the wheel handling
        // alone. Its 200 lines are far more than fit in the window, which gives the bar room to
        // move.
        auto *view = new QTextBrowser(&window);
        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("Line %1").arg(i);
        view->setPlainText(lines.join(QLatin1Char('\n')));
        layout->addWidget(view);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollBar *bar = view->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        turnWheelOver(view, -120);
        QCOMPARE(bar->value(), bar->singleStep()); // one line, not the wheel's three
        turnWheelOver(view, 120);
        QCOMPARE(bar->value(), 0);
    }

    // A 60-line question moves by one line on each notch and each Up or Down, from the first.
    void readOnlyViewScrollsOneLineAtOnce_data()
    {
        QTest::addColumn<bool>("wheel");
        QTest::newRow("wheel") << true;
        QTest::newRow("Up and Down keys") << false;
    }
    void readOnlyViewScrollsOneLineAtOnce()
    {
        // This local flag hides the wheel() helper inside the slot, so the lambda below turns the
        // wheel through turnWheelOver().
        QFETCH(bool, wheel);
        QWidget window;
        QTextBrowser *view = makeReadOnlyView(window, numberedLines(60));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        QScrollBar *bar = view->verticalScrollBar();
        // Five steps down must not reach the end of the bar, where the value would stop growing
        // and the comparisons below would fail for the wrong reason.
        QVERIFY(bar->maximum() > 10 * bar->singleStep());
        auto turn = [&](bool down) {
            if (wheel)
                turnWheelOver(view->viewport(), down ? -120 : 120);
            else
                QTest::keyClick(view, down ? Qt::Key_Down : Qt::Key_Up);
        };
        // The very first step has to scroll. A view that moved a caret instead would stand still
        // until the caret left the visible lines.
        for (int notch = 1; notch <= 5; ++notch) {
            turn(true);
            QCOMPARE(bar->value(), notch * bar->singleStep());
        }
        for (int notch = 4; notch >= 0; --notch) {
            turn(false);
            QCOMPARE(bar->value(), notch * bar->singleStep());
        }
    }

    // No caret, steady or blinking, in a focused read-only view; a view that is selectable by
    // keyboard, as the views were before, shows that the picture would catch one.
    void readOnlyViewShowsNoCaret_data()
    {
        QTest::addColumn<bool>("setUp");
        QTest::addColumn<bool>("caret");
        QTest::newRow("read-only view") << true << false;
        QTest::newRow("selectable by keyboard") << false << true;
    }
    void readOnlyViewShowsNoCaret()
    {
        QFETCH(bool, setUp);
        QFETCH(bool, caret);
        QWidget window;
        QTextBrowser *view = makeReadOnlyView(window, QString()); // empty: a caret would be all there is
        // The comparison case puts keyboard selection back after the common setup, so both rows
        // differ in these flags alone.
        if (!setUp)
            view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        bool drawn = false;
        // A blinking caret is missing from some pictures, so one look proves nothing. Up to six
        // are taken 120 ms apart, and the loop ends at the first that shows something.
        for (int look = 0; look < 6 && !drawn; ++look) { // over more than one blink
            drawn = drawsSomething(view->viewport()->grab().toImage());
            QTest::qWait(120);
        }
        QCOMPARE(drawn, caret);
    }

    void readOnlyViewStillSelectsAndCopies()
    {
        QWidget window;
        const QString text = numberedLines(3);
        QTextBrowser *view = makeReadOnlyView(window, text);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        QVERIFY(view->isReadOnly());
        QTest::keyClick(view, Qt::Key_X);
        QCOMPARE(view->toPlainText(), text);

        // find() selects the first match and cursorRect() gives the place of its end in viewport
        // coordinates, hence the double click on the viewport.
        const QRect firstWord = view->cursorRect(view->document()->find(QStringLiteral("Line")));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, firstWord.center());
        QCOMPARE(view->textCursor().selectedText(), QStringLiteral("Line"));
        QTest::keySequence(view, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Line"));

        QTest::keySequence(view, QKeySequence::SelectAll);
        QTest::keySequence(view, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    void horizontalWheelIsLeftAlone()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QListWidget *list = makeList(&window, 10);
        layout->addWidget(list);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The vertical delta is 0, which the mapping takes as Down when nothing else is set. The
        // list staying at row 5 shows that the sideways delta is recognised first.
        auto side = wheel(list->viewport(), {-120, 0});
        QCoreApplication::sendEvent(list->viewport(), &side);
        QCOMPARE(list->currentRow(), 5);
    }
};

QUORINTH_TEST_MAIN(WheelAsArrowKeysTest)
#include "test_wheel_as_arrow_keys.moc"
