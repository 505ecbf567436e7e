// The message dialog. The rules on values, then the real window driven by keys,
// clicks and the close box on the offscreen platform.
#include "fixtures/TestEnvironment.h"
#include "ui/MessageDialogs.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace {

// What the test saw of a shown dialog.
struct Seen {
    // Stays false when no modal dialog appeared in time, so a test can tell a missing dialog from
    // one with wrong contents.
    bool shown = false;
    bool active = false;
    QString title;
    QStringList names;    // object names of the buttons, left to right
    QStringList captions; // their texts, left to right
    QString focused;      // object name of the focused widget
    QString defaultName;  // object name of the default button
};

QList<QPushButton *> buttonsLeftToRight(QDialog *d)
{
    QList<QPushButton *> list = d->findChildren<QPushButton *>();
    // findChildren gives no order by position, so the buttons are sorted by x. The x values are
    // comparable because they are relative to the dialog the buttons sit in.
    std::sort(list.begin(), list.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    return list;
}

// Shows the real dialog through ShowMessageDialog; once it is open and active, records what it
// shows and runs `action` on it. A watchdog ends a dialog that the action failed to close.
DialogResult showAndDo(const QString &caption, const QString &text, MessageKind kind, DialogButtons buttons,
                       const std::function<void(QDialog *)> &action, Seen *seen = nullptr)
{
    Seen local;
    Seen &s = seen ? *seen : local;
    // Queued before the dialog opens, because ShowMessageDialog blocks in its own event loop. That
    // loop runs this function, while the captured references are still alive.
    QTimer::singleShot(0, qApp, [&] {
        QDialog *d = nullptr;
        (void)QTest::qWaitFor([&] {
            d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            return d && d->isVisible();
        });
        // The wait timed out without a visible dialog. The action is skipped and the record keeps
        // its initial values.
        if (!d)
            return;
        // Waits for activation before looking at the focus, since an inactive window has no
        // application focus widget to report.
        s.active = QTest::qWaitForWindowActive(d);
        s.shown = true;
        s.title = d->windowTitle();
        // Recorded before the action runs, because the action normally closes the dialog and its
        // buttons cannot be read after that.
        for (QPushButton *b : buttonsLeftToRight(d)) {
            s.names << b->objectName();
            s.captions << b->text();
            if (b->isDefault())
                s.defaultName = b->objectName();
        }
        if (QWidget *f = QApplication::focusWidget())
            s.focused = f->objectName();
        action(d);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] {
        // Ends the modal loop with -1, which is outside the results 0 to 10, so a dialog left open
        // by its action does not hang the whole run.
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->done(-1);
    });
    // Ten seconds. The timer is local, so it is destroyed when this function returns and cannot
    // fire into a later test's dialog.
    watchdog.start(10000);
    return ShowMessageDialog(caption, text, kind, buttons);
}

// Works on a shown dialog, since windowHandle is null until the native window has been created.
void pressKey(QDialog *d, Qt::Key key)
{
    // Through the window, as the keyboard would: it goes to the focused control.
    QTest::keyClick(d->windowHandle(), key);
}

void clickButton(QDialog *d, const QString &name)
{
    QPushButton *b = d->findChild<QPushButton *>(name);
    // On failure this returns from the helper, not from the test. The test is marked failed and
    // the dialog stays open until the watchdog closes it.
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// A translation that gives the dialog's buttons long captions (as a language with long words).
class LongCaptions : public QTranslator
{
public:
    // Maps source captions, mnemonic marks included, to their replacements. A caption that is not
    // listed gives a null string, which Qt takes as no translation, so the source text stays.
    QHash<QString, QString> map;
    // A translator that has loaded no file counts as empty, and installTranslator treats an empty
    // one as a failed install.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // Limited to the dialog's own context, so other texts that Qt looks up during the test are
        // unaffected.
        if (qstrcmp(context, "MessageDialogs") == 0)
            return map.value(QString::fromUtf8(source));
        return {};
    }
};

// Measures a caption as a button draws it: on one line, with the & mark of a mnemonic taking no
// width.
int oneLine(const QWidget *w, const QString &caption)
{
    return QFontMetrics(w->font()).size(Qt::TextSingleLine | Qt::TextShowMnemonic, caption).width();
}

} // namespace

class MessageDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    // ---- Values ----------------------------------------------------------------------------

    void numbersOfResultsAndSets()
    {
        // The numbers are pinned because the data tables below, and the expected output of the
        // hook test, use the raw values.
        QCOMPARE(int(DialogResult::None), 0);
        QCOMPARE(int(DialogResult::OK), 1);
        QCOMPARE(int(DialogResult::Cancel), 2);
        QCOMPARE(int(DialogResult::Abort), 3);
        QCOMPARE(int(DialogResult::Retry), 4);
        QCOMPARE(int(DialogResult::Ignore), 5);
        QCOMPARE(int(DialogResult::Yes), 6);
        QCOMPARE(int(DialogResult::No), 7);
        QCOMPARE(int(DialogResult::All), 8);
        QCOMPARE(int(DialogResult::NoToAll), 9);
        QCOMPARE(int(DialogResult::YesToAll), 10);
        QCOMPARE(mbOK, ButtonBit(DialogButton::OK));
        QCOMPARE(mbOKCancel, ButtonBit(DialogButton::OK) | ButtonBit(DialogButton::Cancel));
        QCOMPARE(mbYesNo, ButtonBit(DialogButton::Yes) | ButtonBit(DialogButton::No));
        QCOMPARE(mbYesNoCancel, mbYesNo | ButtonBit(DialogButton::Cancel));
        // Help is the eleventh and last button, bit 10. A set of all buttons is therefore 0x7FF.
        QCOMPARE(ButtonBit(DialogButton::Help), 1u << 10);
    }

    void captionTable()
    {
        const QStringList captions{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("OK"),
                                   QStringLiteral("Cancel"), QStringLiteral("&Abort"), QStringLiteral("&Retry"),
                                   QStringLiteral("&Ignore"), QStringLiteral("&All"), QStringLiteral("N&o to All"),
                                   QStringLiteral("Yes to &All"), QStringLiteral("&Help")};
        // Results by button number, parallel to the captions. OK is button 2 and returns 1, so
        // ModalResultToBtn(1) must give 2. Help returns 0, and 0 leads back to Help's row 10.
        const QList<int> results{6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(DialogButtonCaption(DialogButton(i)), captions[i]);
            QCOMPARE(int(DialogButtonResult(DialogButton(i))), results[i]);
            QCOMPARE(ModalResultToBtn(results[i]), i);
        }
        QCOMPARE(DialogButtonsInOrder(0x7FF).size(), 11);
        QCOMPARE(DialogButtonsInOrder(mbYesNoCancel),
                 (QList<DialogButton>{DialogButton::Yes, DialogButton::No, DialogButton::Cancel}));
        // Bit 11 is the first one past Help, so the set names no button and the list is empty.
        QCOMPARE(DialogButtonsInOrder(1u << 11), QList<DialogButton>{}); // bits past Help are ignored
    }

    void defaultCaptions()
    {
        QCOMPARE(DefaultMessageCaption(MessageKind::Warning), QStringLiteral("Warning"));
        QCOMPARE(DefaultMessageCaption(MessageKind::Error), QStringLiteral("Error"));
        QCOMPARE(DefaultMessageCaption(MessageKind::Information), QStringLiteral("Information"));
        QCOMPARE(DefaultMessageCaption(MessageKind::Confirmation), QStringLiteral("Confirm"));
        // A Custom message has no title of its own and takes the application's display name, which
        // therefore has to be set first.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorinth"));
        QCOMPARE(DefaultMessageCaption(MessageKind::Custom), QStringLiteral("Quorinth"));
    }

    void defaultAndEscapeButtons_data()
    {
        // The column type must match QFETCH in the test function exactly; Qt Test does not convert
        // between unsigned and int here.
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<int>("defaultButton"); // -1: none
        QTest::addColumn<int>("escapeButton");
        auto b = [](DialogButton x) { return int(x); };
        QTest::newRow("OK") << mbOK << b(DialogButton::OK) << b(DialogButton::OK);
        QTest::newRow("OK+Cancel") << mbOKCancel << b(DialogButton::OK) << b(DialogButton::Cancel);
        QTest::newRow("Yes+No") << mbYesNo << b(DialogButton::Yes) << b(DialogButton::No);
        QTest::newRow("Yes+No+Cancel") << mbYesNoCancel << b(DialogButton::Yes) << b(DialogButton::Cancel);
        // With neither OK nor Yes present, Retry is the default. None of the three buttons answers
        // Escape, hence -1.
        QTest::newRow("Abort+Retry+Ignore")
            << (ButtonBit(DialogButton::Abort) | ButtonBit(DialogButton::Retry) | ButtonBit(DialogButton::Ignore))
            << b(DialogButton::Retry) << -1;
        // Both choices follow a priority and not the order of the row: OK is the default although
        // Yes stands first, and Cancel answers Escape ahead of No.
        QTest::newRow("all") << 0x7FFu << b(DialogButton::OK) << b(DialogButton::Cancel);
        QTest::newRow("Help") << ButtonBit(DialogButton::Help) << -1 << -1;
        // No takes Escape ahead of OK. The first row shows that OK answers Escape when it is the
        // single button.
        QTest::newRow("No+OK") << (ButtonBit(DialogButton::No) | mbOK) << b(DialogButton::OK) << b(DialogButton::No);
    }
    void defaultAndEscapeButtons()
    {
        QFETCH(unsigned, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, escapeButton);
        const auto d = DefaultButtonOf(buttons);
        const auto e = EscapeButtonOf(buttons);
        // Turns an empty optional into -1, the tables' mark for no button.
        QCOMPARE(d ? int(*d) : -1, defaultButton);
        QCOMPARE(e ? int(*e) : -1, escapeButton);
    }

    // The widening rule, on numbers.
    void layoutRowThatFits()
    {
        // The arguments are the client width, the first button's width, the gap and the caption
        // widths. The caption needs 14 + 16 = 30, less than 75, so the button keeps its width.
        const ButtonRowLayout r = LayoutButtonRow(200, 75, 6, {14});
        QCOMPARE(r.commonWidth, 75);
        // The gap passed in is 6, but a single button has no neighbour and the layout reports 0.
        QCOMPARE(r.gap, 0);
        QCOMPARE(r.rowWidth, 75);
        QCOMPARE(r.left, 62); // (200 - 75) / 2 = 62.5 -> 62
        QCOMPARE(r.windowGrowth, 0);
        QCOMPARE(r.clientWidth, 200);
        QCOMPARE(r.lefts, QList<int>{62});
    }
    void layoutWidensAllButtonsEqually()
    {
        // The widest caption (70) plus 16 is wider than the first button (75).
        const ButtonRowLayout r = LayoutButtonRow(300, 75, 6, {20, 70, 40});
        QCOMPARE(r.commonWidth, 86);
        QCOMPARE(r.rowWidth, 3 * 86 + 2 * 6);
        // The row is 3 * 86 + 2 * 6 = 270 wide, so (300 - 270) / 2 = 15 remains on the left. Each
        // next button starts 86 + 6 = 92 further on.
        QCOMPARE(r.left, 15);
        QCOMPARE(r.lefts, (QList<int>{15, 107, 199}));
        QCOMPARE(r.windowGrowth, 0);
        QCOMPARE(LayoutButtonRow(301, 75, 6, {20, 70, 40}).left, 15); // 15.5 rounds toward zero
        // A caption exactly 16 narrower than the button does not widen it.
        QCOMPARE(LayoutButtonRow(300, 75, 6, {59, 59}).commonWidth, 75);
        // One pixel more crosses the limit: 60 + 16 = 76 against a button of 75, and the whole row
        // takes the new width.
        QCOMPARE(LayoutButtonRow(300, 75, 6, {60, 59}).commonWidth, 76);
    }
    void layoutRowWiderThanWindowGrowsIt()
    {
        const ButtonRowLayout r = LayoutButtonRow(300, 75, 6, {100, 100, 100, 100});
        QCOMPARE(r.commonWidth, 116);
        QCOMPARE(r.rowWidth, 4 * 116 + 3 * 6); // 482
        // (300 - 482) / 2 = -91: the window grows by 2 * 91 + 16 and the row starts at 8.
        QCOMPARE(r.windowGrowth, 198);
        // 300 + 198 = 498. With the row of 482 starting at 8, 8 pixels are left on the right as
        // well.
        QCOMPARE(r.clientWidth, 498);
        QCOMPARE(r.left, 8);
        QCOMPARE(r.lefts, (QList<int>{8, 130, 252, 374}));
        // Odd overflow: (300 - 321) / 2 = -10.5 -> -10, growth 36.
        const ButtonRowLayout odd = LayoutButtonRow(300, 321, 0, {10});
        // The half pixel is lost before doubling: 2 * 10 + 16 = 36. The right margin becomes 336 -
        // 8 - 321 = 7 instead of 8; the test with the real window relies on this.
        QCOMPARE(odd.windowGrowth, 36);
        QCOMPARE(odd.clientWidth, 336);
        QCOMPARE(odd.lefts, QList<int>{8});
        // Exactly as wide as the window: left 0, no growth.
        QCOMPARE(LayoutButtonRow(100, 100, 0, {1}).windowGrowth, 0);
    }
    void layoutWithoutButtons()
    {
        // With no captions there is no widest one and no first button, yet the client width must
        // come back unchanged.
        const ButtonRowLayout r = LayoutButtonRow(250, 0, 0, {});
        QCOMPARE(r.clientWidth, 250);
        QCOMPARE(r.lefts.size(), 0);
    }

    void unknownModalResultFailsTheAssertion()
    {
        // In a child copy of this program: debug builds stop on the assertion, release builds
        // log its text and return -1.
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        // Makes main in the child take the branch that calls ModalResultToBtn(99). Without the
        // variable the child would run this test again and start children of its own.
        env.insert(QStringLiteral("QUORINTH_CHILD"), QStringLiteral("ModalResultToBtn"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
        QVERIFY2(out.contains(QStringLiteral("ModalResultToBtn: unknown modalresult 99")), qPrintable(out));
        // 11 is the first value after YesToAll, 10. The text is built by a separate function, so
        // it can be checked here without stopping this process.
        QCOMPARE(ModalResultToBtnAssertText(11), QStringLiteral("ModalResultToBtn: unknown modalresult 11"));
#ifdef QT_NO_DEBUG
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(out.contains(QStringLiteral("returned -1")), qPrintable(out));
#else
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, qPrintable(out));
        // The child prints "returned" right after the call, so its absence shows that the
        // assertion stopped the program inside the call.
        QVERIFY2(!out.contains(QStringLiteral("returned")), qPrintable(out));
#endif
    }

    // ---- The real window ---------------------------------------------------------------------

    void enterPressesDefault_data()
    {
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << mbOK << QStringLiteral("OK") << 1;
        QTest::newRow("OK+Cancel") << mbOKCancel << QStringLiteral("OK") << 1;
        QTest::newRow("Yes+No") << mbYesNo << QStringLiteral("Yes") << 6;
        QTest::newRow("Yes+No+Cancel") << mbYesNoCancel << QStringLiteral("Yes") << 6;
        // There is no OK or Yes here, so Enter presses Retry, whose result is 4.
        QTest::newRow("Abort+Retry+Ignore")
            << (ButtonBit(DialogButton::Abort) | ButtonBit(DialogButton::Retry) | ButtonBit(DialogButton::Ignore))
            << QStringLiteral("Retry") << 4;
    }
    void enterPressesDefault()
    {
        QFETCH(unsigned, buttons);
        QFETCH(QString, defaultName);
        QFETCH(int, result);
        // Return is the main key and Enter the one on the keypad. Qt reports them as different
        // keys, so both are tried.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            Seen seen;
            const DialogResult r = showAndDo(QStringLiteral("Quorinth"), QStringLiteral("Proceed?"),
                                             MessageKind::Confirmation, buttons,
                                             [key](QDialog *d) { pressKey(d, key); }, &seen);
            QVERIFY(seen.shown);
            QVERIFY(seen.active);
            QCOMPARE(seen.defaultName, defaultName);
            // The default button also has the focus when the dialog opens. The two are checked
            // separately because Enter goes to the focused control first.
            QCOMPARE(seen.focused, defaultName);
            QCOMPARE(int(r), result);
        }
    }

    void escapePressesCancelButton_data()
    {
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<int>("result");
        QTest::newRow("Yes+No+Cancel") << mbYesNoCancel << 2;
        // Without Cancel, Escape presses No and gives 7; in the next row OK stands alone and gives
        // 1.
        QTest::newRow("Yes+No") << mbYesNo << 7;
        QTest::newRow("OK") << mbOK << 1;
        QTest::newRow("OK+Cancel") << mbOKCancel << 2;
    }
    void escapePressesCancelButton()
    {
        QFETCH(unsigned, buttons);
        QFETCH(int, result);
        const DialogResult r = showAndDo(QStringLiteral("Tester"), QStringLiteral("Save changes?"),
                                         MessageKind::Confirmation, buttons,
                                         [](QDialog *d) { pressKey(d, Qt::Key_Escape); });
        QCOMPARE(int(r), result);
    }

    void escapeWithoutCancelButtonDoesNothing()
    {
        // Neither Cancel, No nor OK is in the set, so Escape has no button to press.
        const unsigned buttons = ButtonBit(DialogButton::Abort) | ButtonBit(DialogButton::Ignore);
        bool stillOpen = false;
        const DialogResult r = showAndDo(QString(), QStringLiteral("Disk error"), MessageKind::Error, buttons,
                                         [&](QDialog *d) {
                                             pressKey(d, Qt::Key_Escape);
                                             // Lets pending events run, so that a dialog wrongly
                                             // closed by Escape would be gone before its
                                             // visibility is read.
                                             QTest::qWait(50);
                                             stillOpen = d->isVisible();
                                             // The dialog is still open at this point and has to
                                             // be closed, or ShowMessageDialog would not return
                                             // until the watchdog fires.
                                             clickButton(d, QStringLiteral("Ignore"));
                                         });
        QVERIFY(stillOpen);
        QCOMPARE(r, DialogResult::Ignore);
    }

    void closeBoxReturnsCancel_data()
    {
        QTest::addColumn<unsigned>("buttons");
        // The close box gives Cancel even when the set has no such button. Escape differs: for
        // this same set it gives No.
        QTest::newRow("Yes+No") << mbYesNo;
        QTest::newRow("OK") << mbOK;
        QTest::newRow("Yes+No+Cancel") << mbYesNoCancel;
    }
    void closeBoxReturnsCancel()
    {
        QFETCH(unsigned, buttons);
        const DialogResult r = showAndDo(QStringLiteral("Tester"), QStringLiteral("Do you wish to finish testing?"),
                                         MessageKind::Confirmation, buttons, [](QDialog *d) { d->close(); });
        QCOMPARE(r, DialogResult::Cancel);
    }

    void everyButtonReturnsItsResult()
    {
        for (int i = 0; i < 11; ++i) {
            const auto b = DialogButton(i);
            // Object names in the order of the button numbers. They carry no mnemonic marks or
            // spaces and do not change with the translation, so the tests find buttons by them.
            const QString name = QStringList{QStringLiteral("Yes"),     QStringLiteral("No"),     QStringLiteral("OK"),
                                             QStringLiteral("Cancel"),  QStringLiteral("Abort"),  QStringLiteral("Retry"),
                                             QStringLiteral("Ignore"),  QStringLiteral("All"),    QStringLiteral("NoToAll"),
                                             QStringLiteral("YesToAll"), QStringLiteral("Help")}[i];
            const DialogResult r = showAndDo(QStringLiteral("Quorinth"), QStringLiteral("Pick one"),
                                             MessageKind::Information, 0x7FF,
                                             [&](QDialog *d) { clickButton(d, name); });
            // This includes Help, whose result is None: clicking it closes the dialog too, and the
            // call returns 0.
            QCOMPARE(r, DialogButtonResult(b));
        }
    }

    void buttonsInTableOrderWithTheirCaptions()
    {
        Seen seen;
        showAndDo(QStringLiteral("Quorinth"), QStringLiteral("All of them"), MessageKind::Warning, 0x7FF,
                  [](QDialog *d) { pressKey(d, Qt::Key_Return); }, &seen);
        // Left to right is the order of the button numbers, the same order that captionTable
        // checks.
        QCOMPARE(seen.names, (QStringList{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("OK"),
                                          QStringLiteral("Cancel"), QStringLiteral("Abort"), QStringLiteral("Retry"),
                                          QStringLiteral("Ignore"), QStringLiteral("All"), QStringLiteral("NoToAll"),
                                          QStringLiteral("YesToAll"), QStringLiteral("Help")}));
        QCOMPARE(seen.captions, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("OK"),
                                             QStringLiteral("Cancel"), QStringLiteral("&Abort"), QStringLiteral("&Retry"),
                                             QStringLiteral("&Ignore"), QStringLiteral("&All"),
                                             QStringLiteral("N&o to All"), QStringLiteral("Yes to &All"),
                                             QStringLiteral("&Help")}));
        // The focus starts on the default button, here the third in the row, and not on the
        // leftmost one.
        QCOMPARE(seen.focused, QStringLiteral("OK"));

        Seen two;
        showAndDo(QStringLiteral("Quorinth"), QStringLiteral("Save changes?"), MessageKind::Confirmation,
                  mbYesNoCancel, [](QDialog *d) { pressKey(d, Qt::Key_Escape); }, &two);
        // Absent buttons leave no place in the row: Cancel follows No directly although OK lies
        // between them in the table.
        QCOMPARE(two.names, (QStringList{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")}));
    }

    void tabThenEnterPressesTheFocusedButton()
    {
        const DialogResult r = showAndDo(QStringLiteral("Quorinth"), QStringLiteral("Delete?"),
                                         MessageKind::Confirmation, mbOKCancel, [](QDialog *d) {
                                             // The focus starts on OK and Tab moves it to Cancel.
                                             // Return must then press the focused button; pressing
                                             // the original default would give OK.
                                             pressKey(d, Qt::Key_Tab);
                                             pressKey(d, Qt::Key_Return);
                                         });
        QCOMPARE(r, DialogResult::Cancel);
    }

    void captionRule_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::newRow("Warning empty") << 0 << QString() << QStringLiteral("Warning");
        QTest::newRow("Error empty") << 1 << QString() << QStringLiteral("Error");
        QTest::newRow("Information empty") << 2 << QString() << QStringLiteral("Information");
        QTest::newRow("Confirmation empty") << 3 << QString() << QStringLiteral("Confirm");
        // The expected title is the display name that the test function sets before it opens the
        // dialog.
        QTest::newRow("Custom empty") << 4 << QString() << QStringLiteral("Station title");
        QTest::newRow("given") << 0 << QStringLiteral("Tester") << QStringLiteral("Tester");
        QTest::newRow("given custom") << 4 << QStringLiteral("Quorinth") << QStringLiteral("Quorinth");
    }
    void captionRule()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        // Set here because defaultCaptions leaves another display name behind, and the Custom row
        // must not depend on which test ran earlier.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Station title"));
        Seen seen;
        showAndDo(caption, QStringLiteral("Text"), MessageKind(kind), mbOK, [](QDialog *d) { pressKey(d, Qt::Key_Return); },
                  &seen);
        QCOMPARE(seen.title, title);
    }

    void iconAndTextLayout()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Thirty repetitions make the text far wider than half the screen, so it has to wrap
        // whatever font the platform supplies.
        const QString longText = QStringLiteral("This is a rather long message that has to wrap. ").repeated(30);
        for (int k = 0; k <= 4; ++k) {
            // The caller owns the dialog. It is not shown here: positions and sizes are already
            // settled when CreateMessageDialog returns.
            std::unique_ptr<QDialog> d(CreateMessageDialog(QStringLiteral("Quorinth"), longText, MessageKind(k), mbOK));
            auto *image = d->findChild<QLabel *>(QStringLiteral("Image"));
            auto *message = d->findChild<QLabel *>(QStringLiteral("Message"));
            QVERIFY(message);
            QCOMPARE(message->text(), longText);
            QVERIFY(message->wordWrap());
            // A long text may take at most half of the screen's width; beyond that it grows
            // downwards.
            QVERIFY2(message->width() <= screen.width() / 2, qPrintable(QString::number(message->width())));
            QVERIFY(message->height() > 3 * QFontMetrics(message->font()).height()); // wrapped
            // Custom is the one kind without an icon, and then the label is missing altogether
            // instead of being empty.
            if (MessageKind(k) == MessageKind::Custom) {
                QVERIFY(!image);
            } else {
                QVERIFY(image);
                QCOMPARE(image->size(), QSize(32, 32));
                QVERIFY(!image->pixmap().isNull());
                QVERIFY(image->x() + 32 <= message->x()); // the icon stands left of the text
                QCOMPARE(image->y(), message->y());
            }
            // Buttons under the text.
            auto *ok = d->findChild<QPushButton *>(QStringLiteral("OK"));
            // The button must start below the text and, with the next two checks, nothing may
            // reach past the edges of the dialog.
            QVERIFY(ok->y() >= message->y() + message->height());
            QVERIFY(ok->y() + ok->height() <= d->height());
            QVERIFY(message->x() + message->width() <= d->width());
        }
        // Different kinds have different icons.
        std::unique_ptr<QDialog> w(CreateMessageDialog({}, QStringLiteral("x"), MessageKind::Warning, mbOK));
        std::unique_ptr<QDialog> e(CreateMessageDialog({}, QStringLiteral("x"), MessageKind::Error, mbOK));
        QVERIFY(w->findChild<QLabel *>(QStringLiteral("Image"))->pixmap().toImage()
                != e->findChild<QLabel *>(QStringLiteral("Image"))->pixmap().toImage());
        // A short text stays on one line and is not widened to half the screen.
        std::unique_ptr<QDialog> s(CreateMessageDialog({}, QStringLiteral("Short."), MessageKind::Warning, mbOK));
        // Exactly one line high. A label sized for the wide limit or wrapped too early would
        // differ.
        QCOMPARE(s->findChild<QLabel *>(QStringLiteral("Message"))->height(), QFontMetrics(s->font()).height());
    }

    void windowIsCentred()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QPoint pos;
        QSize size;
        showAndDo(QStringLiteral("Quorinth"), QStringLiteral("Centred?"), MessageKind::Information, mbOK,
                  [&](QDialog *d) {
                      // Position and size are copied while the dialog is open, because it is gone
                      // once showAndDo returns.
                      pos = d->pos();
                      size = d->size();
                      pressKey(d, Qt::Key_Return);
                  });
        // Halved in whole pixels: on a screen 800 wide, a dialog of 301 would start at 249. The
        // screen's own origin is added because it need not be 0.
        QCOMPARE(pos.x(), screen.x() + (screen.width() - size.width()) / 2);
        QCOMPARE(pos.y(), screen.y() + (screen.height() - size.height()) / 2);
    }

    void standardCaptionsKeepTheStandardWidth()
    {
        std::unique_ptr<QDialog> d(CreateMessageDialog(QStringLiteral("Quorinth"), QStringLiteral("Save changes?"),
                                                       MessageKind::Confirmation, mbYesNoCancel));
        const QList<QPushButton *> b = buttonsLeftToRight(d.get());
        QCOMPARE(b.size(), 3);
        QCOMPARE(b[0]->width(), b[1]->width());
        QCOMPARE(b[1]->width(), b[2]->width());
        for (QPushButton *x : b)
            QVERIFY(x->width() >= oneLine(x, x->text()) + 16);
        // The gap is taken from the first pair and compared with the second, so the test does not
        // depend on the font that sets its size.
        const int gap = b[1]->x() - (b[0]->x() + b[0]->width());
        QCOMPARE(b[2]->x() - (b[1]->x() + b[1]->width()), gap);
        // From the left edge of the first button to the right edge of the last, so the margins on
        // both sides are equal up to the lost half pixel.
        const int row = b[2]->x() + b[2]->width() - b[0]->x();
        QCOMPARE(b[0]->x(), (d->width() - row) / 2);
    }

    void longCaptionsWidenAllButtonsAndStayCentred()
    {
        LongCaptions tr;
        tr.map.insert(QStringLiteral("OK"), QStringLiteral("OK, delete it"));
        tr.map.insert(QStringLiteral("Cancel"), QStringLiteral("Cancel and keep it all"));
        // Must be in place before the dialog is created, since the captions are looked up at that
        // time. It is removed right after, so later dialogs get their usual captions.
        QCoreApplication::installTranslator(&tr);
        // The long text keeps the window wider than the widened buttons, so the test sees widening
        // without growth of the window.
        const QString text = QStringLiteral("A long question whose text makes the window wider than the buttons. ").repeated(4);
        std::unique_ptr<QDialog> d(CreateMessageDialog(QStringLiteral("Quorinth"), text, MessageKind::Confirmation, mbOKCancel));
        QCoreApplication::removeTranslator(&tr);

        auto *ok = d->findChild<QPushButton *>(QStringLiteral("OK"));
        auto *cancel = d->findChild<QPushButton *>(QStringLiteral("Cancel"));
        QCOMPARE(ok->text(), QStringLiteral("OK, delete it"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel and keep it all"));
        // Cancel has the longer caption and sets the width; OK must take the same width although
        // its own caption needs less.
        const int widest = oneLine(cancel, cancel->text()) + 16;
        QCOMPARE(ok->width(), widest);
        QCOMPARE(cancel->width(), widest);
        const int row = cancel->x() + cancel->width() - ok->x();
        QVERIFY(row < d->width());
        QCOMPARE(ok->x(), (d->width() - row) / 2); // still centred, window not widened
        // 8 is where a row starts after the window had to grow, so a larger value confirms that it
        // did not.
        QVERIFY(ok->x() > 8);
        // Compares with the standard button width, 50 units of a quarter of the average letter
        // width. If the 52 letters measure 364, then 364 / 26 + 1 = 15, half of that is 7, and 50
        // * 7 / 4 = 87. The widened button must exceed it.
        QVERIFY(widest > 50 * ((QFontMetrics(d->font()).horizontalAdvance(
                                    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2) / 4);
    }

    void rowWiderThanWindowWidensIt()
    {
        LongCaptions tr;
        for (int i = 0; i < 11; ++i) {
            // Read before the translator is installed, so this is the plain caption and serves as
            // the key.
            const QString c = DialogButtonCaption(DialogButton(i));
            tr.map.insert(c, c + QStringLiteral(" (a much longer caption)"));
        }
        QCoreApplication::installTranslator(&tr);
        Seen seen;
        QSize size;
        QList<QRect> geometry;
        // Eleven long captions against a very short text, so the row is sure to overflow the
        // window.
        const DialogResult r = showAndDo(QStringLiteral("Quorinth"), QStringLiteral("Short."), MessageKind::Warning, 0x7FF,
                                         [&](QDialog *d) {
                                             size = d->size();
                                             for (QPushButton *b : buttonsLeftToRight(d))
                                                 geometry << b->geometry();
                                             clickButton(d, QStringLiteral("NoToAll"));
                                         },
                                         &seen);
        QCoreApplication::removeTranslator(&tr);
        QCOMPARE(r, DialogResult::NoToAll);
        QCOMPARE(seen.captions.size(), 11);
        // Index 8 is NoToAll. The text keeps its & mark, although the mark takes no room when the
        // caption is measured.
        QCOMPARE(seen.captions[8], QStringLiteral("N&o to All (a much longer caption)"));
        QCOMPARE(geometry.size(), 11);
        QCOMPARE(geometry[0].x(), 8); // the row starts at 8 pixels
        int widest = 0;
        // The dialog is gone by now, so the widths are worked out again with the application's
        // font, in the same way as oneLine does.
        for (const QString &c : seen.captions)
            widest = std::max(widest, QFontMetrics(qApp->font()).size(Qt::TextSingleLine | Qt::TextShowMnemonic, c).width() + 16);
        // QRect::right() is x + width - 1, hence the extra 1: a button at 8 with width 100 ends at
        // 107, and a neighbour at 114 means a gap of 6.
        const int gap = geometry[1].x() - geometry[0].right() - 1;
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(geometry[i].width(), widest);
            QCOMPARE(geometry[i].x(), 8 + i * (widest + gap));
        }
        // The window grew by twice the overflow plus 16: 7 or 8 pixels remain on the right.
        const int rightMargin = size.width() - (geometry[10].x() + geometry[10].width());
        // An even overflow leaves 8. An odd one loses half a pixel before doubling and leaves 7,
        // as in the 300 against 321 case of the layout test.
        QVERIFY2(rightMargin == 7 || rightMargin == 8, qPrintable(QString::number(rightMargin)));
        QVERIFY(size.width() > 11 * widest);
    }

    void showsNoWindowWhileHooked()
    {
        MessageDialogHook hook;
        hook.answer(DialogResult::No);
        QCOMPARE(ShowMessageDialog(QStringLiteral("Tester"), QStringLiteral("Hooked"), MessageKind::Confirmation, mbYesNo),
                 DialogResult::No);
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Hooked")});
        // Complements the recorded text: the answer came from the hook and no modal window was
        // left open.
        QVERIFY(!QApplication::activeModalWidget());
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::Prepare();
    QApplication app(argc, argv);
    // Checked before the test object is made, so the child makes this one call and does not run
    // the tests.
    if (qEnvironmentVariable("QUORINTH_CHILD") == QLatin1String("ModalResultToBtn")) {
        // 99 belongs to no button. A debug build stops in this call, while a release build goes on
        // and prints the -1 that the parent looks for.
        const int row = ModalResultToBtn(99);
        printf("returned %d\n", row);
        return 0;
    }
    MessageDialogsTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_message_dialogs.moc"
