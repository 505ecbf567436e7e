// Copying the database into a new file (from a file, or from the server when the suites run
// there): rows, IDs and ID sequences kept, the copy summarised equal to its source, a full
// target refused unchanged; and a checksum that tells apart values an inexact copy would
// merge.
#include "core/Database.h"
#include "core/DatabaseCopy.h"
#include "core/Schema.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

const QString CopyConnection = QStringLiteral("copy");

qsizetype indexOf(const QString &table)
{
    for (qsizetype i = 0; i < Schema::Tables().size(); ++i)
        if (table == QLatin1String(Schema::Tables()[i].name))
            return i;
    return -1;
}

QList<DatabaseCopy::TableSummary> summaryOf(const QSqlDatabase &db)
{
    QList<DatabaseCopy::TableSummary> summary;
    QString error;
    if (!DatabaseCopy::Summarize(db, &summary, &error))
        qWarning().noquote() << error;
    return summary;
}

} // namespace

class DatabaseCopyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Database::Close(CopyConnection); }

    void copyKeepsRowsIdsAndSequences()
    {
        TempDatabase source;
        const int bank = source.addBank(QStringLiteral("Bänk ✓"));
        QList<int> tests;
        for (int i = 0; i < 5; ++i)
            tests << source.addChoiceTest(bank, 1, QStringLiteral("Question %1").arg(i), {QStringLiteral("*a"), QStringLiteral("b")});
        // The last test deleted: its ID stays used in the copy too.
        source.builder().exec(QStringLiteral("DELETE FROM answers WHERE No_ID = ?"), {tests.last()});
        source.builder().exec(QStringLiteral("DELETE FROM tests WHERE ID = ?"), {tests.last()});

        QTemporaryDir dir;
        QString error;
        QVERIFY2(Database::Create(CopyConnection, dir.filePath(QStringLiteral("Quorinth.mdb")), &error), qPrintable(error));
        const QSqlDatabase copy = QSqlDatabase::database(CopyConnection);
        QList<DatabaseCopy::TableSummary> copied;
        QVERIFY2(DatabaseCopy::Copy(source.db(), copy, true, &copied, &error), qPrintable(error));

        const QList<DatabaseCopy::TableSummary> original = summaryOf(source.db());
        QCOMPARE(original.size(), Schema::Tables().size());
        QVERIFY(copied == original);
        QVERIFY(summaryOf(copy) == original);
        QCOMPARE(Schema::VersionOf(copy), QStringLiteral("2.5"));
        const DatabaseCopy::TableSummary testsCopied = summaryOf(copy)[indexOf(QStringLiteral("tests"))];
        QCOMPARE(testsCopied.rows, qint64(4));
        QCOMPARE(testsCopied.sequence, std::optional<qint64>(tests.last()));
        QVERIFY(!summaryOf(copy)[indexOf(QStringLiteral("results_students"))].sequence); // never used

        QSqlQuery q(copy);
        QVERIFY(q.exec(QStringLiteral("INSERT INTO tests (No_ID) VALUES (%1)").arg(bank)));
        QCOMPARE(q.lastInsertId().toInt(), tests.last() + 1);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM tests WHERE ID = %1").arg(tests.last() + 1)));

        // A second copy into the now full target fails as a whole and leaves it as it was.
        const QList<DatabaseCopy::TableSummary> before = summaryOf(copy);
        QVERIFY(!DatabaseCopy::Copy(source.db(), copy, false, nullptr, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(summaryOf(copy) == before);
    }

    void checksumTellsValuesApart_data()
    {
        QTest::addColumn<QString>("first");  // assignments of one student row
        QTest::addColumn<QString>("second"); // the same columns, other values
        QTest::newRow("NULL and empty text") << "student_misc_info = NULL" << "student_misc_info = ''";
        QTest::newRow("empty text and zero") << "student_town = ''" << "student_town = '0'";
        QTest::newRow("NULL and zero") << "No_ID = NULL" << "No_ID = 0";
        QTest::newRow("text moved to the next column") << "student_first_name = 'ab', student_last_name = 'c'"
                                                       << "student_first_name = 'a', student_last_name = 'bc'";
        QTest::newRow("letters beyond ASCII") << "student_first_name = 'Zoë'" << "student_first_name = 'Zoe'";
    }

    void checksumTellsValuesApart()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        TempDatabase db;
        const int id = db.builder().exec(QStringLiteral("INSERT INTO students (No_ID) VALUES (1)")).toInt();
        const QString update = QStringLiteral("UPDATE students SET %1 WHERE ID = ?");
        const qsizetype students = indexOf(QStringLiteral("students"));

        db.builder().exec(update.arg(first), {id});
        const QList<DatabaseCopy::TableSummary> a = summaryOf(db.db());
        db.builder().exec(update.arg(second), {id});
        const QList<DatabaseCopy::TableSummary> b = summaryOf(db.db());
        QCOMPARE(a.size(), Schema::Tables().size());
        QVERIFY(a[students].checksum != b[students].checksum);
        QCOMPARE(a[students].rows, b[students].rows);
        db.builder().exec(update.arg(first), {id});
        QVERIFY(summaryOf(db.db()) == a); // the same rows, the same summary
    }
};

QUORINTH_TEST_MAIN(DatabaseCopyTest)
#include "test_database_copy.moc"
