// The administrator lock and the station settings: login with three tries, the settings
// dialog, the default test group, the password change.

#include "StationSettings.h"
#include "core/Md5.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "ui/uAbout.h"
#include "uAdminLogin.h"
#include "uChangePassword.h"
#include "uDM.h"
#include "uDefaultTestGroup.h"
#include "uStationSettings.h"
#include "ui/MessageDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

namespace {

// The dialogs wired as the station wires them.
struct Lock {
    // Declared before the settings window, which is constructed with its address; members are
    // destroyed in reverse order, so the data module also outlives that window.
    Tdm dm;
    TfrmAdminLogin login;
    TfrmStationSettings settings{&dm};
    TfrmChangePassword changePassword;
    TfrmDefaultTestGroup defaultTestGroup;
    // Counts how often the settings window asks for the wizard to start again: once after a
    // successful save, not at all after a refused one.
    int wizardRestarts = 0;

    // Links the windows in the order a user reaches them: login opens the settings, and the
    // settings open the password and default group dialogs. The restart callback keeps this
    // object's address, so a Lock has to stay where it was built.
    Lock()
    {
        login.setSettingsWindow(&settings);
        settings.setChangePasswordWindow(&changePassword);
        settings.setDefaultTestGroupWindow(&defaultTestGroup);
        settings.setRestartWizard([this] { ++wizardRestarts; });
    }
    // Looks a widget up by type and object name, which makes the names given to the forms' widgets
    // part of what these tests rely on. findChild returns null when nothing matches.
    template<class T> static T *child(QWidget &w, const char *name) { return w.findChild<T *>(QString::fromLatin1(name)); }
    // Goes through the field and the button, as a user does, so the login's own handler decides
    // about the password.
    void logIn(const QString &password)
    {
        child<QLineEdit>(login, "edtPassword")->setText(password);
        child<QPushButton>(login, "btnOK")->click();
    }
    QLineEdit *edit(const char *name) { return child<QLineEdit>(settings, name); }
    QCheckBox *check() { return child<QCheckBox>(settings, "chbDefaultTestGroup"); }
    void click(const char *name) { child<QPushButton>(settings, name)->click(); }
    // The trailing underscore keeps the name apart from the member changePassword, as a class
    // cannot use one name for both a window and a method.
    void changePassword_(const QString &current, const QString &fresh, const QString &repeat)
    {
        child<QLineEdit>(changePassword, "edtCurrent")->setText(current);
        child<QLineEdit>(changePassword, "edtNew")->setText(fresh);
        child<QLineEdit>(changePassword, "edtRepeat")->setText(repeat);
        child<QPushButton>(changePassword, "btnOK")->click();
    }
};

// Empties the store that the station settings and the password hash live in. sync() writes the
// change out at once, so that whatever reads next starts from nothing.
void resetSettings()
{
    QSettings s(QStringLiteral("Corvane"), QStringLiteral("Tester"));
    s.clear();
    s.sync();
}

} // namespace

// Drives the real windows through their widgets and checks three things: what is visible, what is
// stored and which messages were asked for. A test that expects a message queues the answer on the
// hook before the click that brings it up.
class StationAdminTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the settings or the changed password of an earlier one.
    void init() { resetSettings(); }

    // Follows the path from the wizard through the login to the settings, with the folder, check
    // box and group name filled from the store.
    void defaultPasswordOpensTheSettings()
    {
        QVERIFY(StationSettings::WriteStationSettings(QStringLiteral("/srv/quorinth"), true, QStringLiteral("Exam")));
        // Takes away any stored password hash, so that the login has to accept the built-in
        // password. The last check finds the hash in place again.
        QSettings(QStringLiteral("Corvane"), QStringLiteral("Tester")).remove(QStringLiteral("Data"));
        MessageDialogHook hook;
        Lock l;
        l.login.ShowFromWizard();
        QVERIFY(l.login.isVisible());
        l.logIn(QStringLiteral("907"));
        // No answer was queued, because a right password must open the settings without any
        // message.
        QVERIFY(hook.requests().isEmpty());
        QVERIFY(!l.login.isVisible());
        QVERIFY(l.settings.isVisible());
        QVERIFY(l.settings.isModal());
        QCOMPARE(l.edit("edtLocation")->text(), QStringLiteral("/srv/quorinth"));
        QVERIFY(l.check()->isChecked());
        // The name field is usable as soon as the dialog opens, since the stored check box state
        // is on; no click was needed for it.
        QVERIFY(l.edit("edtDefaultTestGroup")->isEnabled());
        QCOMPARE(l.edit("edtDefaultTestGroup")->text(), QStringLiteral("Exam"));
        QCOMPARE(QSettings(QStringLiteral("Corvane"), QStringLiteral("Tester")).value(QStringLiteral("Data")).toString(),
                 HashPassword(QStringLiteral("907")));
    }

    // Five wrong passwords over two openings: two, then Cancel, then three. The count belongs to
    // one opening of the login, and the third failure within it ends the station.
    void threeWrongPasswordsEndTheStation()
    {
        MessageDialogHook hook;
        Lock l;
        // The login just emits the request and leaves the ending to whoever is connected, so a spy
        // can count it without the test process quitting.
        QSignalSpy end(&l.login, &TfrmAdminLogin::stationEndRequested);
        l.login.ShowFromWizard();
        for (int i = 0; i < 2; ++i) {
            hook.answer(DialogResult::OK);
            l.logIn(QStringLiteral("wrong"));
        }
        QCOMPARE(end.count(), 0);
        QVERIFY(l.login.isVisible());
        // A wrong password is wiped from the field, so the next try starts empty.
        QCOMPARE(Lock::child<QLineEdit>(l.login, "edtPassword")->text(), QString());
        // Cancel after two; the next opening grants three tries again.
        Lock::child<QPushButton>(l.login, "btnCancel")->click();
        QVERIFY(!l.login.isVisible());
        l.login.ShowFromWizard();
        for (int i = 0; i < 2; ++i) {
            hook.answer(DialogResult::OK);
            l.logIn(QStringLiteral("wrong"));
        }
        // Four wrong tries have been made by now. A count carried over from the first opening
        // would have ended the station at the third.
        QCOMPARE(end.count(), 0);
        hook.answer(DialogResult::OK);
        // The right password with a blank after it is wrong: the input is not trimmed. This is the
        // third failure since the login was reopened.
        l.logIn(QStringLiteral("907 "));
        QCOMPARE(end.count(), 1);
        QVERIFY(!l.settings.isVisible());
        // 2 + 2 + 1: the try that ends the station shows its warning like the others.
        QCOMPARE(hook.requests().size(), 5);
        for (const auto &r : hook.requests()) {
            QCOMPARE(r.text, QStringLiteral("The password you have entered is invalid."));
            QCOMPARE(r.caption, QStringLiteral("Tester"));
            QCOMPARE(r.kind, MessageKind::Warning);
        }
    }

    // An empty message marks a row that must be saved; otherwise it is the text of the refusal. Qt
    // Test turns the plain literals into QStrings for these columns.
    void savingTheSettings_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("message");
        // Two blanks count as a blank path, so the check looks at the trimmed text, although an
        // accepted path is stored untrimmed.
        QTest::newRow("blank folder") << "  " << false << "" << "The database path cannot be blank.";
        QTest::newRow("blank default group") << "/db" << true << " " << "The default Test Group cannot be blank.";
        QTest::newRow("leading blank stored as typed") << " /db" << false << "" << "";
        // The slash at the end is kept as typed too.
        QTest::newRow("default group set") << "/db/" << true << "Exam B" << "";
    }
    void savingTheSettings()
    {
        QFETCH(QString, folder);
        QFETCH(bool, checked);
        QFETCH(QString, group);
        QFETCH(QString, message);
        // Stored beforehand with values that no row uses for its folder or group, so that a kept
        // value can be told from a saved one.
        QVERIFY(StationSettings::WriteStationSettings(QStringLiteral("/old"), true, QStringLiteral("Exam A")));
        MessageDialogHook hook;
        Lock l;
        l.settings.ShowFromLogin(StationSettings::Read());
        l.edit("edtLocation")->setText(folder);
        l.check()->setChecked(checked);
        // setChecked() does not emit clicked(), so the click handler has to be called by hand
        // after it.
        l.settings.chbDefaultTestGroupClick();
        l.edit("edtDefaultTestGroup")->setText(group);
        if (!message.isEmpty())
            hook.answer(DialogResult::OK);
        l.click("btnOK");
        const StationSettings::Values v = StationSettings::Read();
        // A refused save leaves everything as it was: the dialog open, the old folder stored and
        // the wizard not restarted.
        if (!message.isEmpty()) {
            QCOMPARE(hook.texts(), QStringList{message});
            QVERIFY(l.settings.isVisible());
            QCOMPARE(v.db, QStringLiteral("/old"));
            QCOMPARE(l.wizardRestarts, 0);
            return;
        }
        QVERIFY(!l.settings.isVisible());
        QCOMPARE(l.wizardRestarts, 1);
        QCOMPARE(v.db, folder);
        QCOMPARE(v.defaultTestGroup, checked);
        // Unchecked keeps the stored name.
        QCOMPARE(v.testGroup, checked ? group : QStringLiteral("Exam A"));
    }

    // Stored and chosen differ in the first two rows, which shows the change in both directions;
    // the third shows that saving an untouched box does not lose the mode.
    void examModeIsKeptWithTheSettings_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("turned on") << false << true;
        QTest::newRow("turned off") << true << false;
        QTest::newRow("left on") << true << true;
    }
    void examModeIsKeptWithTheSettings()
    {
        QFETCH(bool, stored);
        QFETCH(bool, chosen);
        QVERIFY(!StationSettings::Read().examMode); // off unless set
        StationSettings::Values values;
        values.db = QStringLiteral("/srv/quorinth");
        values.examMode = stored;
        QVERIFY(StationSettings::WriteStationSettings(values));
        Lock l;
        l.settings.ShowFromLogin(StationSettings::Read());
        auto *box = Lock::child<QCheckBox>(l.settings, "chbExamMode");
        // Stops here if the box is not found, before the pointer is used.
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Exam mode"));
        QCOMPARE(box->isChecked(), stored);
        box->setChecked(chosen);
        l.click("btnOK");
        QVERIFY(!l.settings.isVisible());
        QCOMPARE(StationSettings::Read().examMode, chosen);
        // Reads the raw key as well, because a key name wrong in both Read and Write would go
        // unnoticed in a round trip through StationSettings alone.
        QCOMPARE(QSettings(QStringLiteral("Corvane"), QStringLiteral("Tester"))
                     .value(StationSettings::KeyName(StationSettings::Key::ExamMode))
                     .toBool(),
                 chosen);
        // Saving the mode must not disturb the folder stored with it.
        QCOMPARE(StationSettings::Read().db, QStringLiteral("/srv/quorinth"));
    }

    // Forces a write error by putting a folder where the settings file belongs, then expects an
    // error message and an open dialog.
    void unwritableSettingsKeepTheDialogOpen()
    {
        const QString file = StationSettings::Location();
        // The file has to go first: mkpath() cannot create a folder under a name that a file
        // already has.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file)); // a folder where the file should be
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        Lock l;
        l.settings.ShowFromLogin({});
        l.edit("edtLocation")->setText(QStringLiteral("/db"));
        l.click("btnOK");
        // Cleared away before the checks below, since a failing QVERIFY or QCOMPARE returns at
        // once and would leave the folder in the way of later tests.
        QVERIFY(QDir(file).removeRecursively());
        QCOMPARE(hook.requests().size(), 1);
        QCOMPARE(hook.requests()[0].kind, MessageKind::Error);
        // The message names the path, so an administrator can see which file could not be written.
        QVERIFY(hook.requests()[0].text.contains(file));
        QVERIFY(l.settings.isVisible());
        QCOMPARE(l.wizardRestarts, 0);
    }

    // The test button and the group list both work on the folder as typed, before anything is
    // saved.
    void testConnectionAndAssign()
    {
        TempDatabase db;
        db.builder().addTestGroup(QStringLiteral("Exam A"));
        db.builder().addTestGroup(QStringLiteral("Exam B"));
        // Inactive, so it must be left out: the list below holds two entries, not three.
        db.builder().addTestGroup(QStringLiteral("Hidden"), {{QStringLiteral("test_group_active"), 0}});
        MessageDialogHook hook;
        Lock l;
        l.settings.ShowFromLogin({});
        l.check()->setChecked(true);
        l.settings.chbDefaultTestGroupClick();

        l.edit("edtLocation")->setText(QStringLiteral("/nowhere"));
        // One answer for two clicks: the connection test reports its failure, the group button
        // after it must stay silent.
        hook.answer(DialogResult::OK);
        l.click("btnTestConnection");
        l.click("btnDefaultTestGroup"); // silent for a folder that fails the test
        QVERIFY(!l.defaultTestGroup.isVisible());

        l.edit("edtLocation")->setText(db.folder());
        hook.answer(DialogResult::OK);
        l.click("btnTestConnection");
        // Exactly two texts, which also confirms that the group button added none in between.
        QCOMPARE(hook.texts(), (QStringList{QStringLiteral("Test connection failed."), QStringLiteral("Test connection succeeded.")}));
        QCOMPARE(hook.requests()[0].kind, MessageKind::Error);
        QCOMPARE(hook.requests()[1].kind, MessageKind::Confirmation);

        l.edit("edtDefaultTestGroup")->setText(QStringLiteral("Exam B"));
        l.click("btnDefaultTestGroup");
        QVERIFY(l.defaultTestGroup.isVisible());
        auto *list = Lock::child<QListWidget>(l.defaultTestGroup, "lbTestGroups");
        QCOMPARE(list->count(), 2);
        // The name typed in the settings is the one selected when the list opens.
        QCOMPARE(list->currentItem()->text(), QStringLiteral("Exam B"));
        QCOMPARE(l.defaultTestGroup.markedName(), QStringLiteral("Exam B"));
        list->setCurrentRow(0);
        QCOMPARE(l.defaultTestGroup.markedName(), QStringLiteral("Exam A"));
        // The marked group is shown in bold, and the bold has to leave the old row when the mark
        // moves to another.
        QVERIFY(!list->item(1)->font().bold());
        Lock::child<QPushButton>(l.defaultTestGroup, "btnOK")->click();
        // OK puts the marked name into the settings field, replacing the typed one.
        QCOMPARE(l.edit("edtDefaultTestGroup")->text(), QStringLiteral("Exam A"));
        // Testing the folder and listing its groups must not leave the station's own data module
        // connected.
        QVERIFY(!l.dm.IsConnected());

        // No active test groups in the typed folder.
        db.builder().exec(QStringLiteral("UPDATE test_groups SET test_group_active=0"));
        // With every group inactive there is nothing to choose from, so a message is expected in
        // place of the list.
        hook.answer(DialogResult::OK);
        l.click("btnDefaultTestGroup");
        QCOMPARE(hook.texts().last(), QStringLiteral("There are no test groups to show."));
    }

    void changingThePassword()
    {
        MessageDialogHook hook;
        Lock l;
        l.settings.ShowFromLogin({});
        l.click("btnChangePass");
        QVERIFY(l.changePassword.isVisible());

        hook.answer(DialogResult::OK);
        // The new password and its repeat agree here, so the current password is the one thing to
        // object to; the next try turns that round.
        l.changePassword_(QStringLiteral("wrong"), QStringLiteral("a"), QStringLiteral("a"));
        hook.answer(DialogResult::OK);
        l.changePassword_(QStringLiteral("907"), QStringLiteral("a"), QStringLiteral("b"));
        // Both failures keep the dialog open, with the current password wiped so that it must be
        // typed again.
        QVERIFY(l.changePassword.isVisible());
        QCOMPARE(Lock::child<QLineEdit>(l.changePassword, "edtCurrent")->text(), QString());
        hook.answer(DialogResult::OK);
        l.changePassword_(QStringLiteral("907"), QString(), QString());
        QCOMPARE(hook.texts(), (QStringList{QStringLiteral("The current password is wrong."),
                                            QStringLiteral("The passwords entered are not the same. Please re-enter them."),
                                            QStringLiteral("The password has changed.")}));
        QCOMPARE(hook.requests()[2].kind, MessageKind::Confirmation);
        QVERIFY(!l.changePassword.isVisible());
        QCOMPARE(QSettings(QStringLiteral("Corvane"), QStringLiteral("Tester")).value(QStringLiteral("Data")).toString(),
                 HashPassword(QString()));

        // The empty password now opens the settings; the old one no longer does.
        l.settings.reject();
        l.login.ShowFromWizard();
        // One answer for the refused login; the accepted one after it needs none.
        hook.answer(DialogResult::OK);
        l.logIn(QStringLiteral("907"));
        QVERIFY(!l.settings.isVisible());
        l.logIn(QString());
        QVERIFY(l.settings.isVisible());
        // Three messages from the password dialog and one from the refused login.
        QCOMPARE(hook.requests().size(), 4);
    }

    void aboutShowsTheBuildVersion()
    {
        TfrmAbout about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        const QString version = about.findChild<QLabel *>(QStringLiteral("lblVersion"))->text();
        // The expected text is built from the build's own version macros, so it follows a new
        // build number without an edit.
        QCOMPARE(version, QStringLiteral("Version: %1.%2.%3 (build %4)")
                              .arg(QUORINTH_VERSION_MAJOR).arg(QUORINTH_VERSION_MINOR)
                              .arg(QUORINTH_VERSION_PATCH).arg(QUORINTH_VERSION_BUILD));
        // This prefix is fixed, however: moving to another major or minor version means changing
        // it here.
        QVERIFY(version.startsWith(QStringLiteral("Version: 2.5.")));
    }
};

QUORINTH_TEST_MAIN(StationAdminTest)
#include "test_station_admin.moc"
