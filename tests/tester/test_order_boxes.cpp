// The order boxes of an Ordered Answer Set as a desktop works them: the window active, a box
// with the focus, the list opened and a position picked in it with the mouse or Enter (the
// focus returns to the box as the list closes, before the pick is applied), or stepped with
// the arrow keys while the list is closed.

#include "AttemptFixture.h"
#include "fixtures/TestEnvironment.h"

#include <QAbstractItemView>
#include <QWheelEvent>

namespace {
enum class Pick { ClickInList, EnterInList, ArrowsOnClosedBox };

QStringList offered(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// What the student sees when the box's list opens; the list is closed again untouched.
QStringList listOf(QComboBox *box)
{
    box->showPopup();
    const QStringList items = offered(box);
    box->hidePopup();
    return items;
}

// Opens the list and activates the entry as the list's own view does on a click or on Enter.
bool pickInList(QComboBox *box, const QString &number, Pick how)
{
    box->setFocus(Qt::MouseFocusReason);
    box->showPopup();
    QAbstractItemView *view = box->view();
    const int row = box->findText(number);
    if (row < 0 || !view->isVisible())
        return false;
    const QModelIndex index = view->model()->index(row, box->modelColumn(), view->rootIndex());
    if (how == Pick::ClickInList) {
        // The entry's rectangle may reach past the list's narrow viewport: aim inside both.
        const QPoint at(view->viewport()->width() / 2, view->visualRect(index).center().y());
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    } else {
        view->setCurrentIndex(index);
        QTest::keyClick(view, Qt::Key_Return);
    }
    return !view->isVisible();
}

// Steps with Down from the box's current entry until it shows the number.
bool stepTo(QComboBox *box, const QString &number)
{
    box->setFocus(Qt::TabFocusReason);
    for (int i = 0; i <= 10 && box->currentText() != number; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    return box->currentText() == number;
}

struct OrderedAttempt : AttemptFixture {
    // Rows show P3, P1, P2 (stored order, no shuffling): the right picks are 3, 1, 2.
    bool start()
    {
        const int bank = db.addBank(QStringLiteral("B"));
        db.addOrderedTest(bank, QStringLiteral("Q"), {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")},
                          {2, 0, 1}, 3);
        if (!begin(addGroup({bank})))
            return false;
        frm.activateWindow();
        return QTest::qWaitForWindowActive(&frm);
    }
    QComboBox *box(int row) const { return frm.row(row).cbOrder; }
};
} // namespace

class TestOrderBoxes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void picksStay_data()
    {
        QTest::addColumn<Pick>("how");
        QTest::newRow("mouse click in the list") << Pick::ClickInList;
        QTest::newRow("Enter in the list") << Pick::EnterInList;
        QTest::newRow("arrow keys on the closed box") << Pick::ArrowsOnClosedBox;
    }

    void picksStay()
    {
        QFETCH(Pick, how);
        OrderedAttempt f;
        QVERIFY(f.start());
        const QStringList right{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")};
        for (int row = 0; row < 3; ++row) {
            QComboBox *box = f.box(row);
            if (how == Pick::ArrowsOnClosedBox)
                QVERIFY(stepTo(box, right[row]));
            else
                QVERIFY2(pickInList(box, right[row], how), qPrintable(offered(box).join(QLatin1Char(','))));
            QCOMPARE(box->currentText(), right[row]);
            QCOMPARE(QApplication::focusWidget(), box);
        }
        for (int row = 0; row < 3; ++row)
            QCOMPARE(f.box(row)->currentText(), right[row]); // a later pick left the earlier ones alone

        f.answer();
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT result_correct FROM results_tests")).toInt(), 1);
        QCOMPARE(f.attemptValue("result_test_finished").toInt(), 1);
    }

    void takenNumbersAreNotOffered()
    {
        OrderedAttempt f;
        QVERIFY(f.start());
        const QStringList all{QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        QCOMPARE(listOf(f.box(1)), all); // box 2 now holds a full offer

        QVERIFY(pickInList(f.box(0), QStringLiteral("2"), Pick::ClickInList));
        QCOMPARE(listOf(f.box(0)), all); // its own number stays offered, and selected
        QCOMPARE(f.box(0)->currentText(), QStringLiteral("2"));
        QCOMPARE(listOf(f.box(2)), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("3")}));

        // Box 2's last offer still held 2: stepping must not land on it.
        QVERIFY(stepTo(f.box(1), QStringLiteral("1")));
        QTest::keyClick(f.box(1), Qt::Key_Down);
        QCOMPARE(f.box(1)->currentText(), QStringLiteral("3"));
        QTest::keyClick(f.box(1), Qt::Key_End);
        QCOMPARE(f.box(1)->currentText(), QStringLiteral("3"));
        QCOMPARE(listOf(f.box(2)), (QStringList{QString(), QStringLiteral("1")}));

        // The empty entry gives a number back to the others.
        QVERIFY(pickInList(f.box(0), QString(), Pick::EnterInList));
        QCOMPARE(f.box(0)->currentText(), QString());
        QCOMPARE(listOf(f.box(2)), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("2")}));

        // The same for the wheel over a box whose last offer is stale.
        QVERIFY(pickInList(f.box(0), QStringLiteral("1"), Pick::EnterInList));
        QWheelEvent down(QPointF(5, 5), f.box(2)->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.box(2), &down);
        QCOMPARE(f.box(2)->currentText(), QStringLiteral("2"));
    }
};

QUORINTH_TEST_MAIN(TestOrderBoxes)
#include "test_order_boxes.moc"
