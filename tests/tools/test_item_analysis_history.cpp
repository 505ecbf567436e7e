// The item statistics read from a demonstration history by several connections at once, by
// ranges of the tables' rows and by lists of attempts: the same figures as one connection
// reading it all, and the test group's items as the demonstration's banks hold them.
#include "DemoDatabase.h"
#include "ItemAnalysisData.h"
#include "ItemStatistics.h"
#include "core/Database.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Connection = QStringLiteral("history");

bool same(const std::optional<double> &a, const std::optional<double> &b)
{
    return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) < 1e-9);
}

} // namespace

class ItemAnalysisHistoryTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        DemoAttempts::Summary summary;
        QVERIFY2(CreateDemoDatabaseWithAttempts(m_dir.path(), 40000, &summary, &error), qPrintable(error));
        QVERIFY2(Database::Open(Connection, Database::Locate(m_dir.path()), &error), qPrintable(error));
    }
    void cleanupTestCase() { Database::Close(Connection); }

    void severalConnectionsReadAsOne_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("the whole history: table ranges") << QDate() << QDate();
        QTest::newRow("one year: attempts by ID") << QDate::currentDate().addYears(-2) << QDate::currentDate().addYears(-1);
    }
    void severalConnectionsReadAsOne()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const QSqlDatabase db = QSqlDatabase::database(Connection);
        QString error;
        ResultsFilter::Where where;
        QVERIFY(ResultsFilter::BuildWhere(ResultsFilter::PageDates(from, to), &where, &error));
        int group = 0;
        bool found = false;
        QVERIFY2(ItemAnalysisData::FindTestGroup(db, QStringLiteral("Term examination"), &group, &found, &error) && found,
                 qPrintable(error));

        ItemStatistics::Input one, four;
        QVERIFY2(ItemAnalysisData::ReadInput(db, where, group, RichText::RichFieldPlainText, &one, &error, {1}), qPrintable(error));
        QVERIFY2(ItemAnalysisData::ReadInput(db, where, group, RichText::RichFieldPlainText, &four, &error, {4}), qPrintable(error));
        QVERIFY(one.attempts.size() > 1000);
        QCOMPARE(four.attempts.size(), one.attempts.size());

        const ItemStatistics::Analysis a = ItemStatistics::Analyse(one), b = ItemStatistics::Analyse(four);
        QCOMPARE(b.test.attempts, a.test.attempts);
        QVERIFY(same(b.test.mean, a.test.mean) && same(b.test.alpha, a.test.alpha));
        QCOMPARE(b.items.size(), a.items.size());
        QVERIFY(a.items.size() >= 2);
        // Items may come in another order; each is found by bank and question.
        for (const ItemStatistics::ItemFigures &x : a.items) {
            const auto y = std::find_if(b.items.cbegin(), b.items.cend(), [&](const auto &f) {
                return f.item.bank == x.item.bank && f.item.question == x.item.question;
            });
            QVERIFY2(y != b.items.cend(), qPrintable(x.item.question));
            QCOMPARE(y->attempts, x.attempts);
            QCOMPARE(y->item.type, x.item.type);
            QCOMPARE(y->item.points, x.item.points);
            QVERIFY(same(y->facility, x.facility) && same(y->discrimination, x.discrimination) &&
                    same(y->efficiency, x.efficiency));
            // Every demonstration question is a test of its banks: its type is known.
            QVERIFY2(x.item.type > 0, qPrintable(x.item.question));
            QVERIFY(!x.item.bank.isEmpty());
        }
    }
};

QUORINTH_TEST_MAIN(ItemAnalysisHistoryTest)
#include "test_item_analysis_history.moc"
