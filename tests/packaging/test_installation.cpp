// What a desktop needs to show the programs (menu entries, icons, AppStream metadata), checked
// by the validators the distributions use, and where the programs find the data they ship with
// in the build tree, a copied program folder and an installation.
#include "core/ProgramData.h"
#include "core/ProgramNames.h"
#include "fixtures/TestEnvironment.h"
#include "ui/ProgramIcon.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

struct Tool {
    QString path, out;
    int exitCode = -1;
};

Tool runTool(const QString &program, const QStringList &args)
{
    Tool t;
    t.path = QStandardPaths::findExecutable(program);
    if (t.path.isEmpty())
        return t;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(t.path, args);
    if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit)
        t.exitCode = p.exitCode();
    t.out = QString::fromUtf8(p.readAll());
    return t;
}

QString packaging(const QString &name)
{
    return QDir(QStringLiteral(PACKAGING_SOURCE_DIR)).filePath(name);
}

// The element texts of a metainfo file named by their path ("component/id").
QMap<QString, QString> metainfoValues(const QString &path)
{
    QMap<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return values;
    QXmlStreamReader xml(&f);
    QStringList open;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            open << xml.name().toString();
            if (xml.name() == QLatin1String("release"))
                values.insert(QStringLiteral("release@version"), xml.attributes().value(QStringLiteral("version")).toString());
        } else if (xml.isEndElement()) {
            open.removeLast();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            values.insert(open.join(QLatin1Char('/')), xml.text().toString());
        }
    }
    return xml.hasError() ? QMap<QString, QString>() : values;
}

// The keys of the [Desktop Entry] group, as written (QSettings would take ';' for a comment).
QMap<QString, QString> desktopEntryValues(const QString &path)
{
    QMap<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    bool inGroup = false;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')))
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return values;
}

bool makeDir(const QString &path)
{
    return QDir().mkpath(path);
}

} // namespace

class InstallationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programs_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("program");
        QTest::newRow("quorinth") << QString::fromLatin1(ProgramNames::AdminDesktopId) << QStringLiteral(ADMIN_PROGRAM_NAME);
        QTest::newRow("tester") << QString::fromLatin1(ProgramNames::StationDesktopId) << QStringLiteral(STATION_PROGRAM_NAME);
    }

    // The entry names the program, its icon and the Education menu; the validators pass it.
    void desktopEntry_data() { programs_data(); }
    void desktopEntry()
    {
        QFETCH(QString, id);
        QFETCH(QString, program);
        const QString path = packaging(id + QStringLiteral(".desktop"));
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QMap<QString, QString> entry = desktopEntryValues(path);
        QCOMPARE(entry.value(QStringLiteral("Exec")), program);
        QCOMPARE(entry.value(QStringLiteral("Icon")), id);
        QCOMPARE(entry.value(QStringLiteral("Categories")), QStringLiteral("Education;"));
        QVERIFY(!entry.value(QStringLiteral("Name")).isEmpty());
        QVERIFY(!entry.value(QStringLiteral("Comment")).isEmpty());
        QVERIFY(QFile::exists(packaging(QStringLiteral("icons/%1.svg").arg(id))));

        const Tool validate = runTool(QStringLiteral("desktop-file-validate"), {path});
        QUORINTH_REQUIRE_INPUT(!validate.path.isEmpty(), "desktop-file-validate",
                               "scripts/install-deps.sh --test installs desktop-file-utils");
        QVERIFY2(validate.exitCode == 0 && validate.out.trimmed().isEmpty(), qPrintable(validate.out));
    }

    // The metainfo the build configured: its id, the desktop entry it launches, this version.
    void metainfo_data() { programs_data(); }
    void metainfo()
    {
        QFETCH(QString, id);
        const QString path = QDir(QStringLiteral(METAINFO_BUILD_DIR)).filePath(id + QStringLiteral(".metainfo.xml"));
        const QMap<QString, QString> values = metainfoValues(path);
        QVERIFY2(!values.isEmpty(), qPrintable(path));
        QCOMPARE(values.value(QStringLiteral("component/id")), id);
        QCOMPARE(values.value(QStringLiteral("component/launchable")), id + QStringLiteral(".desktop"));
        QCOMPARE(values.value(QStringLiteral("release@version")),
                 QStringLiteral("%1.%2.%3.%4")
                     .arg(QUORINTH_VERSION_MAJOR)
                     .arg(QUORINTH_VERSION_MINOR)
                     .arg(QUORINTH_VERSION_PATCH)
                     .arg(QUORINTH_VERSION_BUILD));

        const Tool validate = runTool(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), path});
        QUORINTH_REQUIRE_INPUT(!validate.path.isEmpty(), "appstreamcli", "scripts/install-deps.sh --test installs appstream");
        QVERIFY2(validate.exitCode == 0, qPrintable(validate.out));
    }

    // The window icon draws: the built-in SVG and Qt's SVG icon engine (libqt6svg6) are there.
    void windowIcon_data() { programs_data(); }
    void windowIcon()
    {
        QFETCH(QString, id);
        SetProgramIdentity(*qApp, id.toLatin1().constData());
        QCOMPARE(QGuiApplication::desktopFileName(), id);
        const QImage image = QGuiApplication::windowIcon().pixmap(64, 64).toImage();
        QVERIFY(!image.isNull());
        // Drawn, not an empty square: the corner is clear and the middle painted.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(32, 32)), 255);
    }

    // The first folder that holds the data wins: beside the program, then PREFIX/share/quorinth
    // beside PREFIX/bin, then the system's data folders.
    void dataFolder_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        QTest::newRow("beside the program") << QStringList{"prefix/bin/Data", "prefix/share/quorinth/Data", "system/quorinth/Data"}
                                            << QStringLiteral("prefix/bin/Data");
        QTest::newRow("installed prefix") << QStringList{"prefix/share/quorinth/Data", "system/quorinth/Data"}
                                          << QStringLiteral("prefix/share/quorinth/Data");
        QTest::newRow("system data folder") << QStringList{"system/quorinth/Data"} << QStringLiteral("system/quorinth/Data");
        QTest::newRow("nowhere") << QStringList{} << QString();
        // A file of that name is not the folder.
        QTest::newRow("file, not folder") << QStringList{"prefix/bin/Data:file"} << QString();
    }
    void dataFolder()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(makeDir(dir.filePath(QStringLiteral("prefix/bin"))));
        for (const QString &p : present) {
            if (p.endsWith(QLatin1String(":file"))) {
                QFile f(dir.filePath(p.chopped(5)));
                QVERIFY(f.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(makeDir(dir.filePath(p)));
            }
        }
        const QByteArray saved = qgetenv("XDG_DATA_DIRS");
        const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("system")).toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        const QString found = ProgramData::Folder(dir.filePath(QStringLiteral("prefix/bin")), QStringLiteral("Data"));
        qputenv("XDG_DATA_DIRS", saved);
        qputenv("XDG_DATA_HOME", savedHome);
        QCOMPARE(found, expected.isEmpty() ? QString() : QDir::cleanPath(dir.filePath(expected)));
    }
};

QUORINTH_TEST_MAIN(InstallationTest)
#include "test_installation.moc"
