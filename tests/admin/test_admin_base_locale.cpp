// The locale formats of the administration window's date and time columns.

#include "LocaleFormats.h"
#include "fixtures/TestEnvironment.h"

class LocaleFormatsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formats_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("time"); // 14:05:09
        QTest::newRow("United States") << "en_US" << "/" << "2:05:09 PM";
        QTest::newRow("Germany") << "de_DE" << "." << "14:05:09";
        QTest::newRow("Netherlands") << "nl_NL" << "-" << "14:05:09";
        QTest::newRow("Sweden") << "sv_SE" << "-" << "14:05:09";
    }
    void formats()
    {
        QFETCH(QString, locale);
        QFETCH(QString, separator);
        QFETCH(QString, time);
        const QLocale l(locale);
        const LocaleFormats f = LocaleFormats::Of(l);
        QCOMPARE(QString(f.dateSeparator), separator);
        QCOMPARE(f.shortDate, l.dateFormat(QLocale::ShortFormat));
        // The long time format (seconds shown) without the time zone: stored times have none.
        QCOMPARE(QTime(14, 5, 9).toString(f.time), time);
        // The column shows a date the way the user writes it.
        const QString shown = QDate(2026, 12, 31).toString(f.shortDate);
        QVERIFY2(shown.contains(separator), qPrintable(shown));
    }
};

QUORINTH_TEST_MAIN(LocaleFormatsTest)
#include "test_admin_base_locale.moc"
