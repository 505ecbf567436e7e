#pragma once
// The mouse wheel acts as the Up and Down arrow keys in both programs.

class QCoreApplication;
class QObject;
class QWheelEvent;

// Installs, once per application, an event filter that turns every vertical mouse-wheel event,
// before it is processed, into a key press of Up (delta > 0, wheel turned away from the user) or
// Down (delta <= 0), without modifiers, sent to the widget that the wheel event was for. Lists,
// grids, drop-down lists and text views therefore move one line per notch. The wheel event
// itself is consumed. Purely horizontal wheel events (tilt wheels) and the delta-less begin/end
// events of touchpad scrolling are left alone. Calling it again does nothing.
void InstallWheelAsArrowKeys(QCoreApplication &app);

// The filter's decision, as a plain function: the key (Qt::Key_Up or Qt::Key_Down) a wheel
// event turns into, or 0 when the event is left alone.
int ArrowKeyForWheel(const QWheelEvent &event);
