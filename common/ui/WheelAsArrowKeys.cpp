#include "ui/WheelAsArrowKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

namespace {

class WheelAsArrowKeysFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Widgets only: the window object sees the event first and hands it to the widget under
        // the mouse, where we turn it into a key press for that same widget.
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int key = ArrowKeyForWheel(*wheel);
        if (key == 0)
            return false;
        wheel->accept(); // consumed: no scrolling, no propagation to the parents
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(watched, &press);
        return true;
    }
};

QPointer<WheelAsArrowKeysFilter> &installed()
{
    static QPointer<WheelAsArrowKeysFilter> filter;
    return filter;
}

} // namespace

int ArrowKeyForWheel(const QWheelEvent &event)
{
    const QPoint angle = event.angleDelta();
    const QPoint pixels = event.pixelDelta();
    if (angle.y() == 0 && (angle.x() != 0 || pixels.x() != 0))
        return 0; // horizontal scrolling is not the wheel turned towards or away from the user
    if (angle.isNull() && pixels.isNull()
        && (event.phase() == Qt::ScrollBegin || event.phase() == Qt::ScrollEnd))
        return 0; // the begin/end marker of a touchpad gesture carries no turn
    const int delta = angle.y() != 0 ? angle.y() : pixels.y();
    return delta > 0 ? Qt::Key_Up : Qt::Key_Down;
}

void InstallWheelAsArrowKeys(QCoreApplication &app)
{
    if (installed())
        return;
    auto *filter = new WheelAsArrowKeysFilter(&app);
    filter->setObjectName(QStringLiteral("WheelAsArrowKeys"));
    app.installEventFilter(filter);
    installed() = filter;
}
