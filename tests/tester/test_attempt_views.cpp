// The testing window's read-only views as a student reads them: a long question, a long
// answer and a long introduction move one line per wheel notch from the first notch, and
// none of the views shows a text cursor.

#include "AttemptFixture.h"
#include "fixtures/TestEnvironment.h"
#include "EmptyDocumentProbe.h"
#include "ui/WheelAsArrowKeys.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace {
QString lines(const QString &what, int count)
{
    QStringList all;
    for (int i = 1; i <= count; ++i)
        all << QStringLiteral("%1, line %2").arg(what).arg(i);
    return all.join(QLatin1Char('\n'));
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
} // namespace

class TestAttemptViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallWheelAsArrowKeys(*qApp); }

    void longTextsScrollFromTheFirstNotch()
    {
        AttemptFixture f;
        const int bank = f.db.addBank(QStringLiteral("B"));
        ContentBuilder::Test t;
        t.questionRtf = RichText::PlainTextToRtf(lines(QStringLiteral("Question"), 60));
        t.answers = {{RichText::PlainTextToRtf(lines(QStringLiteral("Answer"), 8)), 1},
                     {RichText::PlainTextToRtf(QStringLiteral("W1")), 0}};
        t.introductionRtf = RichText::PlainTextToRtf(lines(QStringLiteral("Introduction"), 60));
        f.db.builder().addTest(bank, t);
        QVERIFY(f.begin(f.addGroup({bank}, {{QStringLiteral("show_question_introduction"), 1}})));
        RichTextViewer *rv = f.frm.viewerWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&f.frm));
        QVERIFY(QTest::qWaitForWindowExposed(rv));

        const QList<QTextBrowser *> views{f.frm.rvTestName, f.frm.row(0).rvAns, rv->rvView};
        for (QTextBrowser *view : views) {
            QScrollBar *bar = view->verticalScrollBar();
            QVERIFY2(bar->maximum() >= 2 * bar->singleStep(), qPrintable(view->objectName()));
            QVERIFY2(bar->value() == 0, qPrintable(view->objectName() + QString::number(bar->value())));
            turnWheelOver(view->viewport(), -120);
            QCOMPARE(bar->value(), bar->singleStep());
            turnWheelOver(view->viewport(), -120);
            QCOMPARE(bar->value(), 2 * bar->singleStep());
            turnWheelOver(view->viewport(), 120);
            QCOMPARE(bar->value(), bar->singleStep());
        }
    }

    // Every view of the station is a reader: no caret, the text selectable with the mouse.
    void viewsShowNoTextCursor()
    {
        AttemptFixture f;
        QList<QTextBrowser *> views{f.frm.rvTestName, f.frm.viewerWindow()->rvView, f.frm.scratchWindow()->rvGridTemp};
        for (int i = 0; i < MaxAnswerRows; ++i)
            views << f.frm.row(i).rvAns;
        for (QTextBrowser *view : views) {
            const Qt::TextInteractionFlags flags = view->textInteractionFlags();
            QVERIFY2(view->isReadOnly(), qPrintable(view->objectName()));
            QVERIFY2(flags & Qt::TextSelectableByMouse, qPrintable(view->objectName()));
            QVERIFY2(!(flags & (Qt::TextSelectableByKeyboard | Qt::TextEditable)), qPrintable(view->objectName()));
        }
    }
};

QUORINTH_TEST_MAIN(TestAttemptViews)
#include "test_attempt_views.moc"
