#pragma once
// The order box of an Ordered Answer Set answer (station and test editor): a pick-only list
// of positions.

#include <QComboBox>

// Its offer depends on what the other boxes hold, so it asks for a fresh one (aboutToOffer)
// right before the student can choose from it: when its list opens, and before a key or the
// wheel steps through it while closed. Not on taking the focus: the focus comes back when the
// list closes, before the pick is applied, and a rebuild then would throw the pick away.
class OrderComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

Q_SIGNALS:
    void aboutToOffer();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};
