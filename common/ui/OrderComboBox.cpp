#include "OrderComboBox.h"

void OrderComboBox::showPopup()
{
    Q_EMIT aboutToOffer();
    QComboBox::showPopup();
}

void OrderComboBox::keyPressEvent(QKeyEvent *event)
{
    // Arrows, Page Up/Down, Home/End and typed digits all pick from the offer: it must not be
    // a stale one holding a number another box took since.
    Q_EMIT aboutToOffer();
    QComboBox::keyPressEvent(event);
}

void OrderComboBox::wheelEvent(QWheelEvent *event)
{
    Q_EMIT aboutToOffer();
    QComboBox::wheelEvent(event);
}
