// User management without windows: the two check lists, their dependency rule, the flags
// they build, filling them for "Edit User", the OK rules in order, the save and the removal
// as single write units on fixture databases, the password dialog's rule, and the users grid
// model under QAbstractItemModelTester.

#include "AdminSession.h"
#include "UserAccounts.h"
#include "UserListModel.h"
#include "core/Database.h"
#include "core/Md5.h"
#include "core/Scramble.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlQuery>

using namespace UserAccounts;
using P = Permissions::Permission;
using Outcome = EditFill::Outcome;
using Kind = Sql::Failure::Kind;

namespace {
// The set as 29 characters, one per permission in flag order (not the group rule).
QString bits(const PermissionSet &set)
{
    // Position in the text equals the numeric value of the permission, so character 0 is the bank
    // view and the last one the settings right. The raw marks appear exactly as held, including a
    // dependent right whose view right is off, which lets a failed comparison show the set itself.
    QString text;
    for (int i = 0; i < Permissions::Count; ++i)
        text += QLatin1Char(set.has(P(i)) ? '1' : '0');
    return text;
}

// Reverse of bits(). Only '1' sets a right; another character counts as unchecked. A text shorter
// than the permission count leaves the rest unset, and characters beyond it are ignored, so a
// mistyped row in a table does not fail here but shows up as a wrong comparison later.
PermissionSet fromBits(const QString &text)
{
    PermissionSet set;
    for (int i = 0; i < text.size() && i < Permissions::Count; ++i)
        set.set(P(i), text.at(i) == QLatin1Char('1'));
    return set;
}

// Groups of the flag text, spaced in the tables for reading: banks(8) students(7) test
// groups(5) users(4) results(2) system(3).
QString flags(const char *spaced)
{
    // The spaces exist only in the source. Once they are removed the groups add up to 8+7+5+4+2+3
    // = 29 characters, which a new row must keep to.
    return QString::fromLatin1(spaced).remove(QLatin1Char(' '));
}

// A form that passes every rule for a non-administrator with the default rights.
UserForm validForm(const QString &login = QStringLiteral("jdoe"))
{
    // Fields not assigned here keep the defaults of UserForm, and the tests rely on them: the
    // account is enabled, is no administrator and starts in Test Admin. Rows that need Test Editor
    // set firstPage to 0 themselves.
    UserForm f;
    f.loginName = login;
    f.firstName = QStringLiteral("John");
    f.lastName = QStringLiteral("Doe");
    f.checked = DefaultForAdd();
    return f;
}

// Compared character by character with the refusal text, so the CR LF and the wording have to
// match the production string exactly.
const QString LastAdminMessage = QStringLiteral(
    "You should create at last one user with administrative rights,\r\nplease select the \"This user has "
    "administrative access\" check box.");
} // namespace

// Qt Test runs each private slot as a test and pairs a slot X with X_data by name, so both must be
// renamed together. Every test starts from a new database that already holds one account, the
// enabled administrator "admin". That is why a count of 1 means "nothing was added" and a count of
// 2 means "exactly one row more" in the tests below.
class AdminUsersTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;

    // Meant for logins known to exist. QVariant::toInt() gives 0 for a value it cannot convert,
    // and Save() takes id 0 as "add", so an id of 0 passed on from here would turn an update into
    // an insert.
    int idOf(const QString &login)
    {
        return db->scalar(QStringLiteral("select ID from users_admin where user_login_name=?"), {login}).toInt();
    }
    // Returns the ID of the new row. All 29 flags are set even for a non-administrator, so tests
    // that depend on particular rights must call the builder directly. The defaults give an
    // enabled, ordinary user.
    int addUser(const QString &login, bool admin = false, bool active = true)
    {
        return db->builder().addAccount({login, {}, admin, QString(29, QLatin1Char('1')), 1, active,
                                         QStringLiteral("F"), QStringLiteral("L")});
    }

private Q_SLOTS:
    // Called before every test function and again before each data row, so accounts written by one
    // row cannot disturb the next.
    void init() { db = std::make_unique<TempDatabase>(); }
    // Qt Test calls this after a failed test too, so the fixture is released before init() builds
    // the next one.
    void cleanup() { db.reset(); }

    void checkListsInOrder()
    {
        // Headings get a "//" prefix so that the comparison tells a heading from an item with the
        // same words. A heading turned into a checkable item, or the reverse, then fails the test.
        const auto texts = [](ListPage page) {
            QStringList t;
            for (const ListItem &item : CheckListItems(page))
                t << (item.heading ? QStringLiteral("//") : QString()) + item.text;
            return t;
        };
        // Comparing whole lists checks order, wording and number at once. An added, moved or
        // dropped item fails even if its flag is right.
        QCOMPARE(texts(ListPage::TestEditor),
                 QStringList({"//Test Banks", "View test banks", "Create test banks", "Edit test banks",
                              "Delete test banks", "//Tests", "Create tests", "Edit tests", "Delete tests", "//Print",
                              "Print Test Banks"}));
        QCOMPARE(texts(ListPage::TestAdmin),
                 QStringList({"//Students", "View students", "Create student groups", "Edit student groups",
                              "Delete student groups", "Add Students", "Edit Students", "Delete Students",
                              "//Test Groups", "View Test Groups", "Activate/Deactivate Test Groups",
                              "Create Test Groups", "Edit Test Groups", "Delete Test Groups", "//Users",
                              "View users", "Add users", "Edit users", "Delete users", "//Test Results",
                              "View test results", "Delete Test Results", "//System Settings", "Backup database",
                              "Compact database", "Change settings"}));
        // Each item sets the flag its text names, and every flag has exactly one item.
        PermissionSet seen;
        // One set runs across both pages, so a permission offered on each of them would be caught
        // as a duplicate.
        for (ListPage page : {ListPage::TestEditor, ListPage::TestAdmin})
            for (const ListItem &item : CheckListItems(page)) {
                // A heading stands for no permission, so its permission field must not enter the
                // set.
                if (item.heading)
                    continue;
                QCOMPARE(item.text, Permissions::ItemLabel(item.permission));
                // The check has to come before the set() below; the other way round every item
                // would look like a duplicate. The item text is given as the failure message to
                // name the culprit.
                QVERIFY2(!seen.has(item.permission), qPrintable(item.text));
                seen.set(item.permission);
            }
        // With duplicates excluded above, equality with the full set proves that no permission is
        // left without an item.
        QCOMPARE(seen, PermissionSet::all());
    }

    // Seventeen of the 29 rights are on: seven for banks, seven for students, two for test groups
    // and the view of users. validForm() starts from this same set, so changing the defaults
    // affects the saving tests as well.
    void defaultsForAdd()
    {
        // Print Test Banks starts unchecked; test groups beyond activation, user changes,
        // results and the system items too.
        QCOMPARE(bits(DefaultForAdd()), flags("11111110 1111111 11000 1000 00 000"));
    }

    // The first flag in each of the first five groups is the view right the rest of the group
    // depends on. The rows turn one view off at a time and give the other groups marks that must
    // survive, showing that the rule stays inside its group.
    void buildFlags_data()
    {
        QTest::addColumn<QString>("checked"); // raw check marks, flag order
        QTest::addColumn<QString>("built");
        QTest::newRow("nothing") << flags("00000000 0000000 00000 0000 00 000") << flags("00000000 0000000 00000 0000 00 000");
        QTest::newRow("everything") << flags("11111111 1111111 11111 1111 11 111") << flags("11111111 1111111 11111 1111 11 111");
        // Flag 0 is off, so flags 1 to 7 are all cleared. Printing is flag 7 and falls with them,
        // although enabledItems_data() shows that its box stays open without the bank view.
        QTest::newRow("bank view off zeroes the group, printing too")
            << flags("01111111 0000000 00000 0000 00 000") << flags("00000000 0000000 00000 0000 00 000");
        QTest::newRow("print flag with bank view") << flags("10000001 0000000 00000 0000 00 000") << flags("10000001 0000000 00000 0000 00 000");
        QTest::newRow("students off, others kept") << flags("00000000 0111111 11111 0000 00 000") << flags("00000000 0000000 11111 0000 00 000");
        QTest::newRow("test groups off") << flags("00000000 0000000 01111 1000 00 000") << flags("00000000 0000000 00000 1000 00 000");
        // The three dependent user rights go, while both result rights stay because the results
        // view is itself checked.
        QTest::newRow("users off") << flags("00000000 0000000 00000 0111 11 000") << flags("00000000 0000000 00000 0000 11 000");
        QTest::newRow("results off") << flags("00000000 0000000 00000 0000 01 000") << flags("00000000 0000000 00000 0000 00 000");
        // The last three flags have no view right above them, so each must pass through on its
        // own. One row per flag shows that none of them depends on another.
        QTest::newRow("backup alone") << flags("00000000 0000000 00000 0000 00 100") << flags("00000000 0000000 00000 0000 00 100");
        QTest::newRow("compaction alone") << flags("00000000 0000000 00000 0000 00 010") << flags("00000000 0000000 00000 0000 00 010");
        QTest::newRow("settings alone") << flags("00000000 0000000 00000 0000 00 001") << flags("00000000 0000000 00000 0000 00 001");
    }
    void buildFlags()
    {
        QFETCH(QString, checked);
        QFETCH(QString, built);
        // The marks go in as a set and come out as text. The dependency rule is applied in this
        // conversion, not in fromBits(), which keeps even inconsistent marks.
        const QString result = BuildFlags(fromBits(checked));
        QCOMPARE(result, built);
        // The built text must also satisfy the validity check of the scrambling code, so that what
        // is saved can be read back as undamaged flags.
        QVERIFY(Scramble::IsValidPermissionText(result));
    }

    // "Enabled" here means that the box can be clicked, not that the right is granted. With
    // nothing checked, the open boxes are the five view items, printing and the three system
    // items: nine in all.
    void enabledItems_data()
    {
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("enabled");
        // View items, printing and the system items are always enabled.
        QTest::newRow("nothing checked") << flags("00000000 0000000 00000 0000 00 000") << flags("10000001 1000000 10000 1000 10 111");
        // Checking the bank view opens flags 1 to 6. Flag 7, printing, was open already, and the
        // other groups do not change.
        QTest::newRow("bank view") << flags("10000000 0000000 00000 0000 00 000") << flags("11111111 1000000 10000 1000 10 111");
        QTest::newRow("students view") << flags("00000000 1000000 00000 0000 00 000") << flags("10000001 1111111 10000 1000 10 111");
        QTest::newRow("test groups view") << flags("00000000 0000000 10000 0000 00 000") << flags("10000001 1000000 11111 1000 10 111");
        QTest::newRow("users view") << flags("00000000 0000000 00000 1000 00 000") << flags("10000001 1000000 10000 1111 10 111");
        QTest::newRow("results view") << flags("00000000 0000000 00000 0000 10 000") << flags("10000001 1000000 10000 1000 11 111");
        // Every dependent item is checked but no view is, and the result equals that of the empty
        // set. Only a checked view opens its group; marks left over in the group do not.
        QTest::newRow("items without their view do not enable")
            << flags("01111110 0111111 01111 0111 01 000") << flags("10000001 1000000 10000 1000 10 111");
    }
    void enabledItems()
    {
        QFETCH(QString, checked);
        QFETCH(QString, enabled);
        QCOMPARE(bits(EnabledItems(fromBits(checked))), enabled);
    }

    // The stored text is given in plain, unscrambled form here; the overload that takes an account
    // is tested separately. Who is looking matters only when the text is unusable or incomplete:
    // the same input is refused for a non-administrator and can be repaired by an administrator.
    void fillForEdit_data()
    {
        using R = Scramble::Role;
        const QString contact = QStringLiteral("Permissions for this user are damaged. Contact your administrator.");
        const QString again = QStringLiteral("Permissions for this user are damaged. Please define them again.");
        const QString none = flags("00000000 0000000 00000 0000 00 000");
        QTest::addColumn<R>("role");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("loggedInAdmin");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("listsEnabled");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("message");
        // The role alone decides. The text "garbage" would count as damaged for a user, yet no
        // message appears, since an administrator's flags are not consulted.
        QTest::newRow("administrator: all checked, lists off, flags ignored")
            << R::Administrator << QStringLiteral("garbage") << false << Outcome::Filled << false
            << flags("11111111 1111111 11111 1111 11 111") << "";
        QTest::newRow("user filled from flags")
            << R::User << flags("10100001 1000001 11000 1010 01 101") << false << Outcome::Filled << true
            << flags("10100001 1000001 11000 1010 01 101") << "";
        // One bad character, the 'x' at flag 7, spoils the whole text. The valid marks around it
        // are not kept, so nothing is checked from a partly readable value.
        QTest::newRow("damaged flags, non-admin looking: refused")
            << R::User << flags("1111111x 1111111 11111 1111 11 111") << false << Outcome::Refused << true << none << contact;
        QTest::newRow("damaged flags, admin looking: define again")
            << R::User << flags("1111111x 1111111 11111 1111 11 111") << true << Outcome::DefineAgain << true << none << again;
        QTest::newRow("short text, non-admin looking: refused")
            << R::User << QStringLiteral("1111") << false << Outcome::Refused << true << none << contact;
        // Too short is treated differently from damaged when an administrator looks. "1011" sets
        // flags 0, 2 and 3, the remaining 25 stay unchecked, and no message is shown.
        QTest::newRow("short text, admin looking: flags present, rest unchecked")
            << R::User << QStringLiteral("1011") << true << Outcome::Filled << true
            << flags("10110000 0000000 00000 0000 00 000") << "";
        // An unreadable role never gives administrator rights: it falls back to the ordinary user,
        // and the valid flags are used as they stand.
        QTest::newRow("damaged role counts as user")
            << R::Damaged << flags("10000000 0000000 00000 0000 00 000") << false << Outcome::Filled << true
            << flags("10000000 0000000 00000 0000 00 000") << "";
    }
    void fillForEdit()
    {
        QFETCH(Scramble::Role, role);
        QFETCH(QString, stored);
        QFETCH(bool, loggedInAdmin);
        QFETCH(Outcome, outcome);
        QFETCH(bool, listsEnabled);
        QFETCH(QString, checked);
        QFETCH(QString, message);
        const EditFill fill = FillForEdit(role, stored, loggedInAdmin);
        QCOMPARE(fill.outcome, outcome);
        // Only the Administrator role sets this, so the Damaged row must give false, whatever the
        // flags say.
        QCOMPARE(fill.administrator, role == Scramble::Role::Administrator);
        QCOMPARE(fill.listsEnabled, listsEnabled);
        QCOMPARE(bits(fill.checked), checked);
        QCOMPARE(fill.message, message);
    }

    // Goes through the database to show that the account overload unscrambles role and flags
    // itself. The account is looked up in another letter case, including a non-ASCII letter, and
    // the flags must still come out as they were stored.
    void fillForEditFromStoredAccount()
    {
        db->builder().addAccount({QStringLiteral("Ärzte"), {}, false, flags("10000001 0000000 00000 1000 00 000")});
        std::optional<AccountQueries::Account> account;
        // The optional is tested along with the return value because it is dereferenced on the
        // next line; a successful call alone does not prove that it holds an account.
        QVERIFY(AccountQueries::Find(db->db(), QStringLiteral("ärzte"), &account, nullptr) && account);
        QCOMPARE(bits(FillForEdit(*account, false).checked), flags("10000001 0000000 00000 1000 00 000"));
        QVERIFY(AccountQueries::Find(db->db(), QStringLiteral("admin"), &account, nullptr) && account);
        QVERIFY(FillForEdit(*account, false).administrator);
    }

    // The number at the start of a row name is the place of the rule in the checking order.
    // Several rows break a later rule as well, so they pin the order and not just the message. An
    // empty message means that the form is accepted, and -1 then merely fills the focus column.
    void okRules_data()
    {
        QTest::addColumn<UserForm>("form");
        QTest::addColumn<int>("otherAdmins");
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // Each row starts from a new valid form and changes only what it is about, so a refusal
        // can come from nothing but that change or the two facts beside it.
        const auto with = [](auto change) {
            UserForm f = validForm();
            change(f);
            return f;
        };
        QTest::newRow("valid") << validForm() << 1 << false << "" << -1;
        // The form also has a blank user name, a blank first name and a name reported as taken.
        // The administrator message must still win over all of them.
        QTest::newRow("1 no administrator left, before every other rule")
            << with([](UserForm &f) { f.loginName.clear(); f.firstName.clear(); }) << 0 << true << LastAdminMessage
            << int(Field::AdministratorBox);
        QTest::newRow("1 the form's own administrator role is enough")
            << with([](UserForm &f) { f.administrator = true; }) << 0 << false << "" << -1;
        // The role on the form counts only while the account is enabled. The message is the same
        // as in the row before last, but the focus moves to the enabled box, since that is the one
        // to change.
        QTest::newRow("1 disabled administrator as the last one")
            << with([](UserForm &f) { f.administrator = true; f.enabled = false; }) << 0 << false
            << LastAdminMessage << int(Field::EnabledBox);
        // The name is also reported as taken, which shows that the blank check comes first. Spaces
        // alone count as blank.
        QTest::newRow("2 blank user name") << with([](UserForm &f) { f.loginName = QStringLiteral("  "); }) << 1
                                          << true << "Please enter the username." << int(Field::UserName);
        QTest::newRow("3 name in use") << validForm() << 1 << true
                                      << "This username already in use. Please enter another." << int(Field::UserName);
        // Both names are blank, and only the first one is reported.
        QTest::newRow("4 blank first name before last name")
            << with([](UserForm &f) { f.firstName = QStringLiteral(" "); f.lastName.clear(); }) << 1 << false
            << "Please enter the first name." << int(Field::FirstName);
        QTest::newRow("4 blank last name") << with([](UserForm &f) { f.lastName = QStringLiteral("\t"); }) << 1
                                          << false << "Please enter the last name." << int(Field::LastName);
        // Backup and printing are rights, but neither is a view right, so the set counts as "no
        // rights". The form would fail the first-page rule too; the rights message has to come
        // before it.
        QTest::newRow("5 no view right, first page also wrong")
            << with([](UserForm &f) { f.checked = PermissionSet::of({P::BackupDatabase, P::PrintTestBanks}); })
            << 1 << false << "You have not set any rights." << int(Field::PermissionLists);
        // Viewing users satisfies rule 5, but it belongs to Test Admin and does not open the
        // editor chosen as the first page.
        QTest::newRow("6 test editor without bank view")
            << with([](UserForm &f) { f.firstPage = 0; f.checked = PermissionSet::of({P::ViewUsers}); }) << 1
            << false << "Please choose Test Admin, or set the rights to use Test Editor." << int(Field::FirstPage);
        QTest::newRow("6 test admin without a page")
            << with([](UserForm &f) { f.checked = PermissionSet::of({P::ViewTestBanks}); }) << 1 << false
            << "Please choose Test Editor or set the rights to use Test Admin." << int(Field::FirstPage);
        // The other side of the row above: a single view right from Test Admin, even the results,
        // is enough to start there.
        QTest::newRow("6 test admin with results alone")
            << with([](UserForm &f) { f.checked = PermissionSet::of({P::ViewTestResults}); }) << 1 << false << ""
            << -1;
        QTest::newRow("6 test editor with bank view alone")
            << with([](UserForm &f) { f.firstPage = 0; f.checked = PermissionSet::of({P::ViewTestBanks}); }) << 1
            << false << "" << -1;
    }
    void okRules()
    {
        QFETCH(UserForm, form);
        QFETCH(int, otherAdmins);
        QFETCH(bool, nameTaken);
        QFETCH(QString, message);
        QFETCH(int, focus);
        // The facts are filled by hand, so the rules are tested without a query. ReadFormFacts()
        // is what supplies them from the database in the tests that save.
        FormFacts facts;
        facts.otherEnabledAdmins = otherAdmins;
        facts.nameTaken = nameTaken;
        const std::optional<Refusal> refusal = CheckForm(form, facts, false, true);
        // Refused and "has a message" must agree in both directions, so an unexpected refusal
        // fails here, before the optional is dereferenced.
        QCOMPARE(refusal.has_value(), !message.isEmpty());
        if (refusal) {
            QCOMPARE(refusal->message, message);
            // Compared as int because the table uses -1, which is no Field value, for accepted
            // forms.
            QCOMPARE(int(refusal->focus), focus);
        }
    }

    // Gives every column a value that can be recognised, with the flags that tend to be inverted
    // or defaulted set away from validForm(): disabled, first page 0, password in use.
    void insertWritesEveryColumn()
    {
        // The surrounding spaces and the umlaut are deliberate. The name is also the key for the
        // scrambled columns, so trimming it in one place only would make role and flags
        // unreadable.
        UserForm f = validForm(QStringLiteral(" Ärzte "));
        f.enabled = false;
        f.firstPage = 0;
        f.usePassword = true;
        f.passwordWasSet = true;
        f.pendingPasswordHash = HashPassword(QStringLiteral("pw"));
        f.homeAddress = QStringLiteral("Street 1");
        f.phone = QStringLiteral("555");
        f.email = QStringLiteral("a@b.c");
        f.notes = QStringLiteral("line1\r\nline2");
        // "Add users" is set without "View users" on purpose, to see the dependency rule applied
        // by Save() itself and not only by a direct call of BuildFlags().
        f.checked = PermissionSet::of({P::ViewTestBanks, P::PrintTestBanks, P::CreateUsers, P::ChangeSettings});
        // Id 0 means "add a new account"; the last argument says that an administrator is logged
        // in. The ID of the inserted row comes back in the result.
        const WriteResult saved = Save(db->db(), f, 0, true);
        QVERIFY(saved.done());
        // Reads the columns with plain SQL instead of the account queries, so an error shared by
        // the writing and reading code cannot cancel itself out.
        QSqlQuery q(db->db());
        QVERIFY(q.prepare(QStringLiteral(
            "select user_active, user_login_name, user_first_page, user_use_password, user_password, user_first_name,"
            " user_last_name, user_home_address, user_phone, user_email, user_notes, user_permissions, admin_tier1"
            " from users_admin where ID=?")));
        q.addBindValue(saved.id);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(q.value(1).toString(), QStringLiteral(" Ärzte ")); // as typed, not trimmed
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), 1);
        // The hash handed over in the form is stored as it is; hashing it a second time would fail
        // here.
        QCOMPARE(q.value(4).toString(), HashPassword(QStringLiteral("pw")));
        QCOMPARE(q.value(5).toString(), QStringLiteral("John"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("Doe"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("Street 1"));
        QCOMPARE(q.value(8).toString(), QStringLiteral("555"));
        QCOMPARE(q.value(9).toString(), QStringLiteral("a@b.c"));
        QCOMPARE(q.value(10).toString(), QStringLiteral("line1\r\nline2"));
        // users view off: "Add users" is stored as "0"
        QCOMPARE(Scramble::UnscrambleText(q.value(11).toString(), QStringLiteral(" Ärzte ")),
                 flags("10000001 0000000 00000 0000 00 001"));
        QCOMPARE(Scramble::UnscrambleRole(q.value(12).toString(), QStringLiteral(" Ärzte ")), Scramble::Role::User);
    }

    // Role and flags are scrambled with the login name, so a rename has to write both again under
    // the new name. The old row is a user and the form an administrator, so the role has to change
    // as well.
    void updateRescramblesWithTheTypedName()
    {
        const int id = addUser(QStringLiteral("old"));
        UserForm f = validForm(QStringLiteral("renamed"));
        f.administrator = true;
        f.checked = PermissionSet::all();
        const WriteResult saved = Save(db->db(), f, id, true);
        QVERIFY(saved.done());
        QCOMPARE(saved.id, id);
        // "admin" and the renamed row. A third row would mean that the update had inserted a copy.
        QCOMPARE(db->count(QStringLiteral("users_admin")), 2);
        std::optional<AccountQueries::Account> account;
        QVERIFY(AccountQueries::Find(db->db(), QStringLiteral("RENAMED"), &account, nullptr) && account);
        QCOMPARE(account->id, id);
        QCOMPARE(account->firstName, QStringLiteral("John"));
        // Decoding succeeds only if the columns were scrambled with the name now stored in the
        // row, which is the point of the test.
        QCOMPARE(AdminSession::RoleOf(*account), Scramble::Role::Administrator);
        QCOMPARE(AdminSession::UnscrambledFlags(*account), QString(29, QLatin1Char('1')));
    }

    // Three inputs decide the column: adding or editing, whether a password is wanted, and whether
    // one was entered in this session of the form. Without a password the hash of the empty one is
    // stored, even over an earlier password. Wanted but never entered leaves the old value when
    // editing.
    void passwordHash_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("usePassword");
        QTest::addColumn<bool>("passwordSet");
        QTest::addColumn<QVariant>("stored"); // what user_password holds afterwards
        const QVariant empty = HashPassword(QString());
        const QVariant fresh = HashPassword(QStringLiteral("new"));
        const QVariant previous = HashPassword(QStringLiteral("old"));
        // A null QVariant of type QString stands for SQL NULL. It must stay distinct from the hash
        // of an empty password, which is an ordinary value that can be matched.
        const QVariant null = QVariant(QMetaType::fromType<QString>());
        QTest::newRow("add, no password") << false << false << false << empty;
        QTest::newRow("add, no password though one was set") << false << false << true << empty;
        QTest::newRow("add, password set") << false << true << true << fresh;
        // A new row has no previous hash to keep, so the column ends up NULL; the last row below
        // is the same choice while editing, where "old" remains.
        QTest::newRow("add, use password never set: NULL") << false << true << false << null;
        QTest::newRow("edit, no password") << true << false << false << empty;
        QTest::newRow("edit, password set") << true << true << true << fresh;
        QTest::newRow("edit, use password never set: unchanged") << true << true << false << previous;
    }
    void passwordHash()
    {
        QFETCH(bool, editing);
        QFETCH(bool, usePassword);
        QFETCH(bool, passwordSet);
        QFETCH(QVariant, stored);
        // Only the editing rows need an existing account, created with the password "old". Adding
        // uses id 0, and creating "jdoe" first would make the save fail on the name rule.
        const int id = editing ? db->builder().addAccount(
                                     {QStringLiteral("jdoe"), QStringLiteral("old"), false, BuildFlags(DefaultForAdd())})
                               : 0;
        UserForm f = validForm();
        f.usePassword = usePassword;
        f.passwordWasSet = passwordSet;
        // Set in every row, also where no password was entered. A Save() that looked at this field
        // without asking passwordWasSet would store "new" and fail those rows.
        f.pendingPasswordHash = HashPassword(QStringLiteral("new"));
        const WriteResult saved = Save(db->db(), f, id, true);
        QVERIFY(saved.done());
        const QVariant value = db->scalar(QStringLiteral("select user_password from users_admin where ID=?"), {saved.id});
        // NULL is compared first because toString() turns a null value into an empty string, which
        // would hide the difference.
        QCOMPARE(value.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(value.toString(), stored.toString());
        // A NULL hash lets no password in, also the empty one.
        AdminSession s;
        if (stored.isNull())
            QCOMPARE(s.CheckLogin(db->db(), QStringLiteral("jdoe"), {}), AdminSession::LoginResult::Rejected);
    }

    // Names count as equal regardless of letter case, for umlauts too. Both directions are tested
    // because folding only one side, either the typed or the stored name, could pass one of them
    // by chance.
    void duplicateNames_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("typed");
        QTest::newRow("ASCII") << "admin" << "Admin";
        QTest::newRow("non-ASCII") << QStringLiteral("ärzte") << QStringLiteral("ÄRZTE");
        QTest::newRow("non-ASCII, other way") << QStringLiteral("ÄRZTE") << QStringLiteral("ärzte");
    }
    void duplicateNames()
    {
        QFETCH(QString, existing);
        QFETCH(QString, typed);
        // "admin" is already in the new database, so only the other names have to be created.
        if (existing != QLatin1String("admin"))
            addUser(existing);
        const int before = db->count(QStringLiteral("users_admin"));
        const QString inUse = QStringLiteral("This username already in use. Please enter another.");

        FormFacts facts;
        // Id 0 excludes no row from the name search, as fits a new account. When editing, the
        // account's own ID is passed so that it does not collide with itself.
        QVERIFY(ReadFormFacts(db->db(), typed, 0, &facts, nullptr));
        QVERIFY(facts.nameTaken);
        // Save() gets no facts from the caller; it has to find the taken name itself, so a name
        // taken after the form was opened is still refused.
        const WriteResult added = Save(db->db(), validForm(typed), 0, true);
        QVERIFY(added.failedAs(Kind::Refused));
        QCOMPARE(added.refusal->message, inUse);
        QCOMPARE(db->count(QStringLiteral("users_admin")), before);

        // Another account renamed to it: refused too.
        const int other = addUser(QStringLiteral("other"));
        // The same rule applies to an update: the ID belongs to "other", while the typed name
        // belongs to a different row.
        const WriteResult renamed = Save(db->db(), validForm(typed), other, true);
        QVERIFY(renamed.failedAs(Kind::Refused));
        QCOMPARE(renamed.refusal->message, inUse);

        // The account itself may change the case of its own name.
        UserForm own = validForm(typed);
        // The built-in "admin" is the only enabled administrator here. Saving it without the role
        // would be refused by the last-administrator rule, and the test would not reach the name
        // rule.
        own.administrator = existing == QLatin1String("admin");
        QVERIFY(Save(db->db(), own, idOf(existing), true).done());
        // Looks for the typed spelling, so the new letter case must really have been written and
        // not merely accepted.
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from users_admin where user_login_name=?"), {typed}).toInt(), 1);
    }

    // Simulates a second program instance that deletes the account while its form is open. The
    // deletion goes through a connection of its own to the same file.
    void updateOfARowDeletedMeanwhileFails()
    {
        const int id = addUser(QStringLiteral("jdoe"));
        QString error;
        QVERIFY2(Database::Open(QStringLiteral("other copy"), db->filePath(), &error), qPrintable(error));
        {
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("other copy")));
            QVERIFY(q.prepare(QStringLiteral("delete from users_admin where ID=?")));
            q.addBindValue(id);
            QVERIFY(q.exec());
        }
        Database::Close(QStringLiteral("other copy"));
        // The form passes every rule, so the failure can come only from the update finding no row.
        // It is reported as RowGone and not as a refusal, because changing the form would not
        // help.
        const WriteResult saved = Save(db->db(), validForm(), id, true);
        QVERIFY(saved.failedAs(Kind::RowGone));
        QCOMPARE(saved.failure->text, Sql::RowGoneMessage());
        QCOMPARE(db->count(QStringLiteral("users_admin")), 1); // nothing inserted instead
    }

    void onlyEnabledAdministratorsCount()
    {
        const int admin = idOf(QStringLiteral("admin"));
        addUser(QStringLiteral("retired"), true, false); // a disabled administrator
        // The form carries the name "admin" without the administrator role, and Save() gets that
        // account's own ID, so this is a demotion and not a name conflict.
        UserForm f = validForm(QStringLiteral("admin"));

        // Taking the role from the only enabled administrator: the disabled one does not count.
        WriteResult r = Save(db->db(), f, admin, true);
        QVERIFY(r.failedAs(Kind::Refused));
        QCOMPARE(r.refusal->message, LastAdminMessage);
        QCOMPARE(r.refusal->focus, Field::AdministratorBox);

        // Disabling him is refused the same way.
        f.administrator = true;
        f.checked = PermissionSet::all();
        // The role is back but the account is off, so the enabled administrators would still drop
        // from one to zero. The focus now points at the enabled box.
        f.enabled = false;
        r = Save(db->db(), f, admin, true);
        QVERIFY(r.failedAs(Kind::Refused));
        QCOMPARE(r.refusal->message, LastAdminMessage);
        QCOMPARE(r.refusal->focus, Field::EnabledBox);
        // A refused save must leave the row untouched, not just return a message.
        QCOMPARE(db->scalar(QStringLiteral("select user_active from users_admin where ID=?"), {admin}).toInt(), 1);

        // Adding a non-administrator is fine while one enabled administrator exists.
        QVERIFY(Save(db->db(), validForm(), 0, true).done());

        // With a second enabled administrator either may give the role up.
        addUser(QStringLiteral("second"), true);
        UserForm plain = validForm(QStringLiteral("admin"));
        QVERIFY(Save(db->db(), plain, admin, true).done());
        FormFacts facts;
        // Four accounts exist apart from none being removed: "admin" is now a plain user,
        // "retired" is disabled and "jdoe" is a user. Leaving out "second", the account being
        // edited, the count of other enabled administrators is therefore 0.
        QVERIFY(ReadFormFacts(db->db(), QStringLiteral("second"), idOf(QStringLiteral("second")), &facts, nullptr));
        QCOMPARE(facts.otherEnabledAdmins, 0);
        QVERIFY(facts.editedIsAdmin);
    }

    // "admin" stays enabled throughout, so the last-administrator rule cannot be what refuses
    // here. The last argument of Save(), whether an administrator is logged in, is the only
    // difference between the refused and the accepted call.
    void nonAdministratorCannotDisableAnAdministrator()
    {
        const int second = addUser(QStringLiteral("second"), true);
        UserForm f = validForm(QStringLiteral("second"));
        f.administrator = true; // shown checked and closed to him
        f.checked = PermissionSet::all();
        f.enabled = false;
        const WriteResult r = Save(db->db(), f, second, false);
        QVERIFY(r.failedAs(Kind::Refused));
        QCOMPARE(r.refusal->message, QStringLiteral("You cannot disable this user."));
        QCOMPARE(r.refusal->focus, Field::EnabledBox);
        QCOMPARE(db->scalar(QStringLiteral("select user_active from users_admin where ID=?"), {second}).toInt(), 1);
        // An administrator may.
        QVERIFY(Save(db->db(), f, second, true).done());
        QCOMPARE(db->scalar(QStringLiteral("select user_active from users_admin where ID=?"), {second}).toInt(), 0);
        // Other changes to the administrator's account stay open to him.
        f.enabled = true;
        f.phone = QStringLiteral("123");
        QVERIFY(Save(db->db(), f, second, false).done());
    }

    // The form rules do not look at lengths, so the 21 characters get as far as the database,
    // which rejects them. The failure is of kind Engine and carries a text of its own; only its
    // presence is checked, as the wording is not ours.
    void aTooLongTextIsADatabaseError()
    {
        UserForm f = validForm();
        f.phone = QString(21, QLatin1Char('9'));
        const WriteResult r = Save(db->db(), f, 0, true);
        QVERIFY(r.failedAs(Kind::Engine));
        QVERIFY(!r.failure->text.isEmpty());
        QCOMPARE(db->count(QStringLiteral("users_admin")), 1);
    }

    // The rules apply in the order own account, administrator removed by a non-administrator, last
    // enabled administrator. An empty message means that the removal is allowed.
    void removeRules_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("targetAdmin");
        QTest::addColumn<bool>("targetActive");
        QTest::addColumn<int>("otherAdmins");
        QTest::addColumn<bool>("loggedInAdmin");
        QTest::addColumn<QString>("message");
        // All three rules would refuse this removal: own account, administrator target with a
        // non-administrator logged in, and no other administrator. The message shows which one is
        // asked first.
        QTest::newRow("own account first") << true << true << true << 0 << false << "You cannot delete current user.";
        QTest::newRow("administrator by non-administrator") << false << true << true << 1 << false << "You cannot remove this user.";
        QTest::newRow("last enabled administrator") << false << true << true << 0 << true << "You cannot remove the last administrator.";
        // A disabled administrator is not among the enabled ones, so removing him cannot bring
        // their number to zero, even with no other left.
        QTest::newRow("disabled administrator") << false << true << false << 0 << true << "";
        QTest::newRow("administrator with another one") << false << true << true << 1 << true << "";
        QTest::newRow("user by non-administrator") << false << false << true << 1 << false << "";
    }
    void removeRules()
    {
        QFETCH(bool, own);
        QFETCH(bool, targetAdmin);
        QFETCH(bool, targetActive);
        QFETCH(int, otherAdmins);
        QFETCH(bool, loggedInAdmin);
        QFETCH(QString, message);
        // The facts are filled by position: own account, target is administrator, target is
        // enabled, other enabled administrators. Reordering the members would silently swap the
        // two flags in the middle.
        const std::optional<QString> refusal =
            RemoveRefusal({own, targetAdmin, targetActive, otherAdmins}, loggedInAdmin);
        QCOMPARE(refusal.value_or(QString()), message);
    }

    // The calls build on each other: the accounts are removed step by step until only "admin" is
    // left, and the checks near the end depend on that state.
    void removeInOneUnit()
    {
        const int user = addUser(QStringLiteral("jdoe"));
        const int second = addUser(QStringLiteral("second"), true);
        const int admin = idOf(QStringLiteral("admin"));

        RemoveFacts facts;
        // Logged in as "ADMIN" and removing "admin": the own account is recognised regardless of
        // letter case.
        QVERIFY(ReadRemoveFacts(db->db(), admin, QStringLiteral("ADMIN"), &facts, nullptr));
        QVERIFY(facts.ownAccount);
        QCOMPARE(Remove(db->db(), admin, QStringLiteral("admin"), true).refusal->message,
                 QStringLiteral("You cannot delete current user."));
        QCOMPARE(Remove(db->db(), second, QStringLiteral("jdoe"), false).refusal->message,
                 QStringLiteral("You cannot remove this user."));
        // After these two removals "admin" is the only row, which sets up the last-administrator
        // check below.
        QVERIFY(Remove(db->db(), user, QStringLiteral("admin"), true).done());
        QVERIFY(Remove(db->db(), second, QStringLiteral("admin"), true).done());
        // "admin" is now the last enabled administrator; logged in as another administrator
        // whose account was disabled meanwhile, he still cannot remove it.
        QCOMPARE(Remove(db->db(), admin, QStringLiteral("someone"), true).refusal->message,
                 QStringLiteral("You cannot remove the last administrator."));
        QCOMPARE(db->count(QStringLiteral("users_admin")), 1);
        // A row already gone is reported, not passed over.
        const WriteResult gone = Remove(db->db(), user, QStringLiteral("admin"), true);
        QVERIFY(gone.failedAs(Kind::RowGone));
        QCOMPARE(gone.failure->text, Sql::RowGoneMessage());
        // Reading the facts fails for a missing row as well, so a caller does not go on with facts
        // about nobody.
        QVERIFY(!ReadRemoveFacts(db->db(), user, QStringLiteral("admin"), &facts, nullptr));
    }

    // The stored password is "old" in every row. Editing asks for it first and compares the two
    // new entries afterwards; adding has no current password and skips that step.
    void passwordDialog_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<QString>("message");
        const QString wrong = QStringLiteral("The current password is wrong.");
        const QString differ = QStringLiteral("The passwords entered are not the same. Please re-enter them.");
        QTest::newRow("edit, right current") << true << "old" << "n" << "n" << "";
        // "OLD" differs from "old" only in case and is wrong, and the new entries differ as well.
        // The message about the current password must come first.
        QTest::newRow("edit, wrong current comes first") << true << "OLD" << "n" << "m" << wrong;
        QTest::newRow("edit, not the same") << true << "old" << "n" << "m" << differ;
        QTest::newRow("add, current not looked at") << false << "anything" << "n" << "n" << "";
        QTest::newRow("add, not the same") << false << "" << "n" << "N" << differ;
        // An empty new password is allowed as long as both entries agree; the result is then the
        // hash of the empty password.
        QTest::newRow("add, empty new password") << false << "" << "" << "" << "";
    }
    void passwordDialog()
    {
        QFETCH(bool, editing);
        QFETCH(QString, current);
        QFETCH(QString, newPassword);
        QFETCH(QString, retyped);
        QFETCH(QString, message);
        const PasswordCheck c =
            CheckPasswordDialog(editing, HashPassword(QStringLiteral("old")), current, newPassword, retyped);
        QCOMPARE(c.accepted, message.isEmpty());
        QCOMPARE(c.message, message);
        // A refused dialog returns no hash, so a caller cannot store one by mistake. Accepted, it
        // is the hash of the new password, never of the current one.
        QCOMPARE(c.hash, message.isEmpty() ? HashPassword(newPassword) : QString());
    }

    // Filled, reloaded with fewer rows, reloaded empty and filled again, under the tester.
    void gridModel()
    {
        UserListModel model;
        // Attached before the first load, so it watches every later change of the model. A broken
        // model rule is reported as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Counts the resets from here on; the last line of the test checks the total, so a new
        // reload() or clear() in between has to be added there.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 4);
        QStringList titles;
        for (int c = 0; c < model.columnCount(); ++c)
            titles << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, QStringList({"No.", "Login Name", "First Name", "Last Name"}));

        // Disabled and no administrator, the opposite of "admin" in both respects, so the two
        // custom roles are seen with both values.
        const int jdoe = db->builder().addAccount({QStringLiteral("jdoe"), {}, false, BuildFlags(DefaultForAdd()), 1,
                                                   false, QStringLiteral("John"), QStringLiteral("Doe")});
        QVERIFY(model.reload(db->db()));
        QCOMPARE(model.rowCount(), 2);
        const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
            return model.data(model.index(row, column), role);
        };
        QCOMPARE(cell(0, 1).toString(), QStringLiteral("admin"));
        // The "No." column is the row position counted from 1, not the account ID; the ID is
        // available through AccountIdRole.
        QCOMPARE(cell(1, 0).toString(), QStringLiteral("2"));
        QCOMPARE(cell(1, 1).toString(), QStringLiteral("jdoe"));
        QCOMPARE(cell(1, 2).toString(), QStringLiteral("John"));
        QCOMPARE(cell(1, 3).toString(), QStringLiteral("Doe"));
        // The custom roles are asked on different columns, 2 here and 0 below, since they describe
        // the whole row and not a single cell.
        QCOMPARE(cell(0, 2, UserListModel::IsAdministratorRole).toBool(), true);
        QCOMPARE(cell(0, 2, UserListModel::IsActiveRole).toBool(), true);
        QCOMPARE(cell(1, 0, UserListModel::IsAdministratorRole).toBool(), false);
        QCOMPARE(cell(1, 0, UserListModel::IsActiveRole).toBool(), false);
        QCOMPARE(cell(1, 0, UserListModel::AccountIdRole).toInt(), jdoe);
        QCOMPARE(model.rowOf(jdoe), 1);

        db->builder().exec(QStringLiteral("delete from users_admin where ID=?"), {jdoe});
        QVERIFY(model.reload(db->db()));
        QCOMPARE(model.rowCount(), 1);
        // An account no longer in the list gives -1, so a selection kept by ID can notice that its
        // row is gone.
        QCOMPARE(model.rowOf(jdoe), -1);
        // Row 1 existed before the reload. Its index is now invalid, and data() must answer with
        // an empty value instead of reading past the end.
        QVERIFY(!cell(1, 1).isValid());

        db->builder().exec(QStringLiteral("delete from users_admin"));
        QVERIFY(model.reload(db->db()));
        QCOMPARE(model.rowCount(), 0);

        addUser(QStringLiteral("back"));
        QVERIFY(model.reload(db->db()));
        QCOMPARE(model.rowCount(), 1);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        // Four reloads and one clear, each exactly one reset. Loading an empty table also counts,
        // and building the model does not.
        QCOMPARE(resets.count(), 5);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it;
// without that include the program does not link.
QUORINTH_TEST_MAIN(AdminUsersTest)
#include "test_admin_base_users.moc"
