// quorinthctl in the environment of a script, cron job or su session: no XDG_RUNTIME_DIR, no
// QT_QPA_PLATFORM. A successful run prints its result and nothing on standard error (a Qt
// warning there reads as a failure to whoever runs it); a failing run still explains itself.
#include "CtlRun.h"
#include "fixtures/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A script's environment: no runtime folder, no platform chosen.
Run scriptCtl(const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return ctl(args, env);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class QuorinthctlOutputTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(path(QStringLiteral("db"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("demo"))));
        // a picture, a table and an optional hyphen: the rich-text paths build a document
        const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
        QVERIFY(writeFile(path(QStringLiteral("rich.rtf")),
                          "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 hy\\-phen {\\b bold}\\par"
                          "{\\pict\\pngblip\\picw1\\pich1 " + png.toHex() + "}\\par"
                          "\\trowd\\cellx2000\\cellx4000 \\intbl a\\cell b\\cell\\row}"));
        QVERIFY(writeFile(path(QStringLiteral("plain.txt")), "just text\nsecond line\n"));
    }

    // In order: the later commands use the database the first one creates.
    void quietOnSuccess_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expectedOut");   // a part of standard output
        QTest::newRow("init") << QStringList{QStringLiteral("init"), path(QStringLiteral("db"))} << QStringLiteral("Created ");
        QTest::newRow("version") << QStringList{QStringLiteral("version"), path(QStringLiteral("db"))} << QStringLiteral("2.5");
        QTest::newRow("schema") << QStringList{QStringLiteral("schema"), path(QStringLiteral("db"))} << QStringLiteral("users_admin");
        QTest::newRow("demo") << QStringList{QStringLiteral("demo"), path(QStringLiteral("demo"))} << QStringLiteral("demonstration");
        QTest::newRow("station-db") << QStringList{QStringLiteral("station-db"), path(QStringLiteral("demo"))} << QStringLiteral("The station uses");
        QTest::newRow("station-db --show") << QStringList{QStringLiteral("station-db"), QStringLiteral("--show")} << QStringLiteral("demo");
        QTest::newRow("rtf-text") << QStringList{QStringLiteral("rtf-text"), path(QStringLiteral("rich.rtf"))} << QStringLiteral("hyphen bold\r\n");
        QTest::newRow("rtf-text of plain text") << QStringList{QStringLiteral("rtf-text"), path(QStringLiteral("plain.txt"))}
                                                << QStringLiteral("just text\r\nsecond line");
        QTest::newRow("rtf-roundtrip") << QStringList{QStringLiteral("rtf-roundtrip"), path(QStringLiteral("rich.rtf"))}
                                       << QStringLiteral("hy\\-phen");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QStringLiteral("usage: quorinthctl");
    }

    void quietOnSuccess()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expectedOut);
        const Run r = scriptCtl(args);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(expectedOut), qPrintable(r.out.left(2000)));
    }

    // Only the one Qt notice is held back: the tool's own errors still reach standard error.
    void errorsStillShown()
    {
        const Run r = scriptCtl({QStringLiteral("version"), path(QStringLiteral("no such folder"))});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(QLatin1String("Could not open the database")), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QLatin1String("QStandardPaths")), qPrintable(r.err));
    }
};

QUORINTH_TEST_MAIN(QuorinthctlOutputTest)
#include "test_quorinthctl_output.moc"
