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
        QTest::newRow("United States") << "en_US" << "/";
        QTest::newRow("Germany") << "de_DE" << ".";
        QTest::newRow("Netherlands") << "nl_NL" << "-";
        QTest::newRow("Sweden") << "sv_SE" << "-";
    }
    void formats()
    {
        QFETCH(QString, locale);
        QFETCH(QString, separator);
        const QLocale l(locale);
        const LocaleFormats f = LocaleFormats::Of(l);
        QCOMPARE(QString(f.dateSeparator), separator);
        QCOMPARE(f.shortDate, l.dateFormat(QLocale::ShortFormat));
        QCOMPARE(f.time, l.timeFormat(QLocale::LongFormat));
        // The column shows a date the way the user writes it.
        const QString shown = QDate(2026, 12, 31).toString(f.shortDate);
        QVERIFY2(shown.contains(separator), qPrintable(shown));
    }
};

QUORINTH_TEST_MAIN(LocaleFormatsTest)
#include "test_admin_base_locale.moc"
