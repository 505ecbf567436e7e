// The mouse wheel acts as the Up and Down arrow keys.
#include "fixtures/TestEnvironment.h"
#include "ui/WheelAsArrowKeys.h"

#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

QWheelEvent wheel(QWidget *target, QPoint angle, QPoint pixels = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    return QWheelEvent(local, target->mapToGlobal(local), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false);
}

// As the platform delivers it: to the window, which hands it to the widget under the mouse.
void turnWheelOver(QWidget *target, int delta)
{
    QWidget *window = target->window();
    const QPointF local = target->mapTo(window, QPoint(target->width() / 2, target->height() / 2));
    QWheelEvent e(local, window->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window->windowHandle(), &e);
}

QListWidget *makeList(QWidget *parent, int rows)
{
    auto *list = new QListWidget(parent);
    for (int i = 0; i < rows; ++i)
        list->addItem(QStringLiteral("Student %1").arg(i + 1));
    list->setCurrentRow(5);
    return list;
}

} // namespace

class WheelAsArrowKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InstallWheelAsArrowKeys(*qApp);
        InstallWheelAsArrowKeys(*qApp); // a second call changes nothing (one step per notch below)
    }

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

        const int scroll = list->verticalScrollBar()->value();
        auto down = wheel(list->viewport(), {0, -120});
        QCoreApplication::sendEvent(list->viewport(), &down);
        QCOMPARE(list->currentRow(), 6);
        QVERIFY(down.isAccepted());
        auto up = wheel(list->viewport(), {0, 120});
        QCoreApplication::sendEvent(list->viewport(), &up);
        QCOMPARE(list->currentRow(), 5);
        QCOMPARE(list->verticalScrollBar()->value(), scroll); // the wheel itself did not scroll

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
        QVERIFY(QTest::qWaitForWindowActive(&window));
        focused->setFocus();
        turnWheelOver(other, -120);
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

    void horizontalWheelIsLeftAlone()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QListWidget *list = makeList(&window, 10);
        layout->addWidget(list);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto side = wheel(list->viewport(), {-120, 0});
        QCoreApplication::sendEvent(list->viewport(), &side);
        QCOMPARE(list->currentRow(), 5);
    }
};

QUORINTH_TEST_MAIN(WheelAsArrowKeysTest)
#include "test_wheel_as_arrow_keys.moc"
