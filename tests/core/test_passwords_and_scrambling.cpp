#include "core/Md5.h"
#include "core/Scramble.h"
#include "fixtures/TestEnvironment.h"

#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Scramble;

class PasswordsAndScramblingTest : public QObject
{
    Q_OBJECT

private slots:
    void md5MatchesRfc1321Vectors_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("hash");
        QTest::newRow("empty") << QString() << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("a") << QStringLiteral("a") << QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("message digest") << QStringLiteral("message digest") << QStringLiteral("f96b697d7cb7938d525a2f31aaf161d0");
        QTest::newRow("alphabet") << QStringLiteral("abcdefghijklmnopqrstuvwxyz") << QStringLiteral("c3fcd3d76192e4007dfb496cca67e13b");
        QTest::newRow("62 chars, two blocks")
            << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
            << QStringLiteral("d174ab98d277d9f5a5611c2c9f419d9f");
        QTest::newRow("80 digits")
            << QStringLiteral("12345678901234567890123456789012345678901234567890123456789012345678901234567890")
            << QStringLiteral("57edf4a22be3c955ac49da2e2107b67a");
        QTest::newRow("station default") << QStringLiteral("907") << QStringLiteral("621461af90cadfdaf0e8d4cc25129f91");
        // Non-ASCII passwords hash their UTF-8 bytes (C3 A9 for e-acute) on every platform.
        QTest::newRow("utf-8") << QStringLiteral("\u00e9") << QStringLiteral("66ddcd97cfdeabb2f6fb8a999b4bc76f");
    }

    void md5MatchesRfc1321Vectors()
    {
        QFETCH(QString, password);
        QFETCH(QString, hash);
        QCOMPARE(HashPassword(password), hash);
        QVERIFY(PasswordMatches(password, hash));
        QVERIFY(!PasswordMatches(password, hash.toUpper())); // upper-case digits never match
    }

    void scrambleRoundTripsAnyTextAndKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        const QString flags = QStringLiteral("10110011100011110000111101010");
        QTest::newRow("flags") << flags << QStringLiteral("admin");
        QTest::newRow("empty key") << flags << QString();
        QTest::newRow("empty text") << QString() << QStringLiteral("admin");
        QTest::newRow("all printable") << [] { QString s; for (int c = 32; c < 128; ++c) s += QChar(c); return s; }()
                                       << QStringLiteral("k");
        QTest::newRow("control characters") << QStringLiteral("\x01\t\n\r\x1f end") << QStringLiteral("ключ");
        QTest::newRow("non-ASCII text and key") << QStringLiteral("Grüße, 你好, Ωμέγα") << QStringLiteral("Ärzte-Team");
        QTest::newRow("long key") << QStringLiteral("x") << QString(300, QLatin1Char('q'));
        QTest::newRow("marker") << AdministratorMarker << QStringLiteral("o'brien");
    }

    void scrambleRoundTripsAnyTextAndKey()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        const QString s = ScrambleText(text, key);
        QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{2})*$")).match(s).hasMatch());
        QCOMPARE(UnscrambleText(s, key), text);
    }

    void scrambleRoundTripsRandomTexts()
    {
        QRandomGenerator rng(42);
        for (int i = 0; i < 2000; ++i) {
            QString text, key;
            const int n = int(rng.bounded(40)), k = int(rng.bounded(12));
            for (int j = 0; j < n; ++j)
                text += QChar(char16_t(rng.bounded(1, 0x3000)));
            for (int j = 0; j < k; ++j)
                key += QChar(char16_t(rng.bounded(1, 0x500)));
            // Lone surrogates are not text; the range above excludes them.
            QCOMPARE(UnscrambleText(ScrambleText(text, key), key), text);
        }
    }

    void scramblingHidesTheText()
    {
        const QString flags(29, QLatin1Char('1'));
        QVERIFY(ScrambleText(flags, QStringLiteral("admin")) != ScrambleText(flags, QStringLiteral("admin2")));
        QVERIFY(ScrambleText(flags, QString()) != QString::fromLatin1(flags.toLatin1().toHex().toUpper()));
    }

    void damagedOrForeignValuesNeverCrash_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString();
        QTest::newRow("odd length") << QStringLiteral("ABC");
        QTest::newRow("not hex") << QStringLiteral("ZZ11");
        QTest::newRow("plain flags") << QString(29, QLatin1Char('1'));
        QTest::newRow("non-ASCII") << QStringLiteral("ÄÖ");
        QTest::newRow("other key") << ScrambleText(AdministratorMarker, QStringLiteral("someone"));
        QTest::newRow("truncated") << ScrambleText(AdministratorMarker, QStringLiteral("admin")).left(10);
    }

    void damagedOrForeignValuesNeverCrash()
    {
        QFETCH(QString, stored);
        QCOMPARE(UnscrambleRole(stored, QStringLiteral("admin")), Role::Damaged);
        QVERIFY(!IsValidPermissionText(UnscrambleText(stored, QStringLiteral("admin"))));
    }

    void rolesReadBackUnderTheirLoginOnly()
    {
        QCOMPARE(UnscrambleRole(ScrambleRole(Role::Administrator, QStringLiteral("admin")), QStringLiteral("admin")), Role::Administrator);
        QCOMPARE(UnscrambleRole(ScrambleRole(Role::User, QStringLiteral("jo")), QStringLiteral("jo")), Role::User);
        QCOMPARE(UnscrambleRole(ScrambleRole(Role::Administrator, QStringLiteral("admin")), QStringLiteral("Admin")), Role::Damaged);
        QVERIFY(AdministratorMarker != UserMarker);
    }

    void upgradeInsertsPrintFlagIntoTwentyEightFlags_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("expected");
        QTest::newRow("28 flags") << QStringLiteral("1010101010101010101010101010") << QStringLiteral("10101011010101010101010101010");
        QTest::newRow("28 zeros") << QString(28, QLatin1Char('0')) << QStringLiteral("00000001000000000000000000000");
        QTest::newRow("29 flags untouched") << QString(29, QLatin1Char('0')) << QString();
        QTest::newRow("27 flags untouched") << QString(27, QLatin1Char('1')) << QString();
    }

    void upgradeInsertsPrintFlagIntoTwentyEightFlags()
    {
        QFETCH(QString, flags);
        QFETCH(QString, expected);
        const QString login = QStringLiteral("teacher");
        const QString upgraded = UpgradedPermissions(ScrambleText(flags, login), login);
        QCOMPARE(upgraded.isEmpty() ? QString() : UnscrambleText(upgraded, login), expected);
        if (!expected.isEmpty())
            QVERIFY(IsValidPermissionText(UnscrambleText(upgraded, login)));
        QVERIFY(UpgradedPermissions(QStringLiteral("nothex"), login).isEmpty());
    }
};

QUORINTH_TEST_MAIN(PasswordsAndScramblingTest)
#include "test_passwords_and_scrambling.moc"
