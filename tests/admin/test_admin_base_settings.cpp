// The administrator program's per-user settings: keys and defaults, the database folder,
// the window layout's restore rules, and fitting a restored window onto today's screens.

#include "AdminSettings.h"
#include "fixtures/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <type_traits>

using namespace AdminSettings;

namespace {

// Opens the stored settings directly, past the AdminSettings functions, so a test can check what
// was really written. A QSettings cannot be copied; returning it by value works because it is
// constructed in place at the caller.
QSettings settings()
{
    return QSettings(QStringLiteral("Corvane"), QStringLiteral("Quorinth"));
}

// Writes the settings file as a hand-edited INI file would be (text values only).
void writeFile(const QByteArray &content)
{
    QFile file(Location());
    // The folder may not exist yet on a fresh account, and opening a file for writing does not
    // create it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The values a restore read, in reading order, as "name=value" words.
QString describe(const RestoredLayout &l)
{
    // Turns the result into one line that also shows how far the restore came: a value that was
    // not read adds no word, and "complete" appears only if the restore got to its end.
    QStringList words;
    const auto add = [&](const char *name, const auto &value) {
        if (!value)
            return;
        // Without this branch a bool would be formatted as a number, ESB=1 instead of ESB=true. It
        // is chosen at compile time from the type inside the optional.
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, bool>)
            words << QStringLiteral("%1=%2").arg(QLatin1String(name), *value ? QStringLiteral("true") : QStringLiteral("false"));
        else
            words << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(*value);
    };
    add("MWState", l.state);
    add("MWLeft", l.left);
    add("MWTop", l.top);
    add("MWHeight", l.height);
    add("MWWidth", l.width);
    add("EHSpl", l.editorHorizontalSplitter);
    add("EVSpl", l.editorVerticalSplitter);
    add("ESB", l.editorStatusBar);
    add("ELP", l.editorLeftPane);
    add("ATRHSpl", l.resultsSplitter);
    add("ASB", l.adminStatusBar);
    if (l.complete)
        words << QStringLiteral("complete");
    return words.join(QLatin1Char(' '));
}

// Holds every key the restore reads, and the data rows change one or two of them. Its splitter and
// pane values differ from those the saving tests write, so the origin of a restored value can be
// told. replace() changes a QByteArray in place, hence the copies taken of this constant.
const QByteArray FullLayout = "[General]\nMWState=1\nMWLeft=10\nMWTop=20\nMWHeight=300\nMWWidth=400\nEHSpl=150\n"
                              "EVSpl=250\nESB=true\nELP=false\nATRHSpl=120\nASB=true\n";

} // namespace

// The AdminSettings functions keep their results in the one settings file, so that file is all the
// tests share, and init() empties it. Most tests write it through one route and check it through
// another: raw text in and RestoreLayout out, or a save followed by a raw read.
class AdminSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. Removing the file alone may not be enough,
    // because QSettings can keep parsed contents in memory within a process; clear() and sync()
    // empty those as well.
    void init()
    {
        QFile::remove(Location());
        settings().clear();
        settings().sync();
    }

    void keysAndDefaults()
    {
        QCOMPARE(KeyName(Key::FirstStart), QStringLiteral("FirstStart"));
        QCOMPARE(KeyName(Key::MWState), QStringLiteral("MWState"));
        QCOMPARE(KeyName(Key::ATRHSpl), QStringLiteral("ATRHSpl"));
        // The part before the slash becomes the section of the INI file, so this is DBPath under
        // [Admin]. Keys without a slash, such as MWState, land under [General], which is why
        // FullLayout starts with that section.
        QCOMPARE(KeyName(Key::DBPath), QStringLiteral("Admin/DBPath"));
        QCOMPARE(KeyName(Key::EditorCustomTitle), QStringLiteral("Report/editorCustomTitle"));
        QVERIFY2(Location().endsWith(QLatin1String("Corvane/Quorinth.conf")), qPrintable(Location()));

        // Nothing stored: no folder, first start, the printout's default title, no layout.
        QCOMPARE(DatabaseFolder(), QString());
        QVERIFY(!HasAdminGroup());
        QVERIFY(!HasDatabaseFolder());
        // A missing key means first start.
        QVERIFY(IsFirstStart());
        QCOMPARE(EditorCustomTitle(), QStringLiteral("Custom Report"));
        QCOMPARE(describe(RestoreLayout()), QString());
        // Reading created nothing, not even ELP (the restore stopped at MWState).
        QVERIFY(settings().allKeys().isEmpty());

        QVERIFY(MarkFirstStart());
        QVERIFY(!IsFirstStart());
        // The stored value runs opposite to its name: FirstStart=true says that the first start
        // has been marked, and IsFirstStart() then returns false.
        QVERIFY(settings().value(QStringLiteral("FirstStart")).toBool());
        QVERIFY(WriteEditorCustomTitle(QStringLiteral("Autumn exams")));
        QCOMPARE(EditorCustomTitle(), QStringLiteral("Autumn exams"));
    }

    void databaseFolderRoundTrip()
    {
        QString error;
        // The file is read as plain text further down, so the write has to have reached the disk
        // by the time this returns, not when some settings object is destroyed later.
        QVERIFY(WriteDatabaseFolder(QStringLiteral("/srv/exams/db"), &error));
        QCOMPARE(DatabaseFolder(), QStringLiteral("/srv/exams/db"));
        QVERIFY(HasAdminGroup());
        QVERIFY(HasDatabaseFolder());
        // Stored where the other programs and tools look for it: [Admin] DBPath.
        QFile file(Location());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(content.contains("[Admin]\nDBPath=/srv/exams/db"), content.constData());
    }

    void unsavableFolderNamesTheSettingsFile()
    {
        // A folder where the settings file should be: the write cannot be stored (root
        // would be allowed to write any ordinary file).
        QVERIFY(QDir().mkpath(Location()));
        QString error;
        QVERIFY(!WriteDatabaseFolder(QStringLiteral("/srv/exams/db"), &error));
        // The message has to contain the full path of the settings file, so that the user learns
        // which file could not be written.
        QVERIFY2(error.contains(Location()), qPrintable(error));
        // init() removes the settings with QFile::remove, which does not delete a folder. Left in
        // place, this one would keep the following tests from storing anything.
        QVERIFY(QDir(Location()).removeRecursively());
    }

    void restoreStopsAtTheFirstMissingOrWrongValue_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all values") << FullLayout
                                    << "MWState=1 MWLeft=10 MWTop=20 MWHeight=300 MWWidth=400 EHSpl=150 EVSpl=250 "
                                       "ESB=true ELP=false ATRHSpl=120 ASB=true complete";
        // The file exists and has settings, but no MWState, so the restore stops before its first
        // value.
        QTest::newRow("only the database folder") << QByteArray("[Admin]\nDBPath=/srv\n") << "";
        // With MWState=2 the four bounds are skipped rather than missed: they are absent from the
        // file, yet the restore goes on to EHSpl and ends complete.
        QTest::newRow("maximised: bounds are not read")
            << QByteArray("[General]\nMWState=2\nEHSpl=150\nEVSpl=250\nESB=false\nELP=true\nATRHSpl=120\nASB=false\n")
            << "MWState=2 EHSpl=150 EVSpl=250 ESB=false ELP=true ATRHSpl=120 ASB=false complete";
        // MWHeight and everything after it are still in the file but are not read, because the
        // restore ends at the first gap.
        QTest::newRow("MWTop missing") << QByteArray(FullLayout).replace("MWTop=20\n", "") << "MWState=1 MWLeft=10";
        QTest::newRow("MWState not a number") << QByteArray(FullLayout).replace("MWState=1", "MWState=normal") << "";
        // A fraction is refused, not rounded to 150 or 151, and ends the restore like a missing
        // value.
        QTest::newRow("EHSpl not a whole number") << QByteArray(FullLayout).replace("EHSpl=150", "EHSpl=150.5")
                                                  << "MWState=1 MWLeft=10 MWTop=20 MWHeight=300 MWWidth=400";
        // A boolean is not taken as 1 where a whole number is expected, although 0 and 1 are
        // accepted as booleans further down.
        QTest::newRow("EVSpl a boolean") << QByteArray(FullLayout).replace("EVSpl=250", "EVSpl=true")
                                         << "MWState=1 MWLeft=10 MWTop=20 MWHeight=300 MWWidth=400 EHSpl=150";
        // Only some spellings count as a boolean: "yes" is refused and ends the restore, while
        // true, false, 0 and 1 are read.
        QTest::newRow("ESB not a boolean") << QByteArray(FullLayout).replace("ESB=true", "ESB=yes")
                                           << "MWState=1 MWLeft=10 MWTop=20 MWHeight=300 MWWidth=400 EHSpl=150 EVSpl=250";
        QTest::newRow("booleans as registry numbers")
            << QByteArray(FullLayout).replace("ESB=true", "ESB=0").replace("ASB=true", "ASB=1")
            << "MWState=1 MWLeft=10 MWTop=20 MWHeight=300 MWWidth=400 EHSpl=150 EVSpl=250 ESB=false ELP=false "
               "ATRHSpl=120 ASB=true complete";
        QTest::newRow("ATRHSpl missing") << QByteArray(FullLayout).replace("ATRHSpl=120\n", "")
                                         << "MWState=1 MWLeft=10 MWTop=20 MWHeight=300 MWWidth=400 EHSpl=150 "
                                            "EVSpl=250 ESB=true ELP=false";
        // An empty value counts as wrong even for the last key. All the others have been read, but
        // "complete" is missing.
        QTest::newRow("ASB empty") << QByteArray(FullLayout).replace("ASB=true", "ASB=")
                                   << "MWState=1 MWLeft=10 MWTop=20 MWHeight=300 MWWidth=400 EHSpl=150 EVSpl=250 "
                                      "ESB=true ELP=false ATRHSpl=120";
        // A negative left edge is an ordinary value, since a screen left of the primary one has
        // negative coordinates. Bringing the window back into view is the task of FitToScreens,
        // not of the restore.
        QTest::newRow("negative position") << QByteArray(FullLayout).replace("MWLeft=10", "MWLeft=-1290")
                                           << "MWState=1 MWLeft=-1290 MWTop=20 MWHeight=300 MWWidth=400 EHSpl=150 "
                                              "EVSpl=250 ESB=true ELP=false ATRHSpl=120 ASB=true complete";
    }

    void restoreStopsAtTheFirstMissingOrWrongValue()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        writeFile(file);
        QCOMPARE(describe(RestoreLayout()), expected);
    }

    void leftPaneIsWrittenShownWhenTheRestoreReachesIt()
    {
        // Reached: ELP is missing, written true and read as true; the restore goes on.
        writeFile(QByteArray(FullLayout).replace("ELP=false\n", ""));
        QCOMPARE(describe(RestoreLayout()), QStringLiteral("MWState=1 MWLeft=10 MWTop=20 MWHeight=300 MWWidth=400 "
                                                           "EHSpl=150 EVSpl=250 ESB=true ELP=true ATRHSpl=120 ASB=true complete"));
        // Looks at the stored value itself: the default must be written to the file, not merely
        // returned by the restore.
        QCOMPARE(settings().value(QStringLiteral("ELP")).toString(), QStringLiteral("true"));

        // Not reached: the restore stopped at EVSpl, so ELP stays missing.
        writeFile(QByteArray(FullLayout).replace("ELP=false\n", "").replace("EVSpl=250\n", ""));
        QCOMPARE(describe(RestoreLayout()), QStringLiteral("MWState=1 MWLeft=10 MWTop=20 MWHeight=300 MWWidth=400 EHSpl=150"));
        QVERIFY(!settings().contains(QStringLiteral("ELP")));
    }

    void saveThenRestore()
    {
        LayoutToSave layout;
        // Width comes before height in QRect, so 1000 is stored as MWWidth and 700 as MWHeight;
        // the different numbers would reveal a swap.
        layout.editorWindow = WindowPlace{false, QRect(30, 40, 1000, 700)};
        layout.editorHorizontalSplitter = 210;
        layout.editorVerticalSplitter = 330;
        layout.editorLeftPane = false;
        layout.editorStatusBar = true;
        layout.resultsSplitter = 90;
        layout.adminStatusBar = false;
        QVERIFY(SaveLayout(layout));
        RestoredLayout restored = RestoreLayout();
        QCOMPARE(describe(restored), QStringLiteral("MWState=1 MWLeft=30 MWTop=40 MWHeight=700 MWWidth=1000 EHSpl=210 "
                                                    "EVSpl=330 ESB=true ELP=false ATRHSpl=90 ASB=false complete"));
        // All four bounds were read, so nothing of the rectangle passed in may show through.
        QCOMPARE(restored.boundsOver(QRect(0, 0, 10, 10)), QRect(30, 40, 1000, 700));

        // Maximised: MWState 2; the bounds stay as they were for the next normal window.
        // Both windows visible: the administration window is written last.
        layout.editorWindow = WindowPlace{false, QRect(1, 2, 3, 4)};
        // The rectangle can be empty because the bounds of a maximised window are not written.
        layout.adminWindow = WindowPlace{true, QRect()};
        QVERIFY(SaveLayout(layout));
        QCOMPARE(settings().value(QStringLiteral("MWState")).toInt(), 2);
        // The 1 comes from the editor window of this same save, replacing the earlier 30. The
        // maximised administration window then changed only MWState, so the two windows are
        // written one after the other into the same keys.
        QCOMPARE(settings().value(QStringLiteral("MWLeft")).toInt(), 1);
        QVERIFY(RestoreLayout().maximised());
    }

    void collapsedLeftPaneLeavesTheVerticalSplitterUnwritten()
    {
        // The vertical splitter is left unset here. Nothing was stored before, so its key stays
        // absent, whereas an earlier value would have remained in the file.
        LayoutToSave layout;
        layout.adminWindow = WindowPlace{false, QRect(30, 40, 1000, 700)};
        layout.editorHorizontalSplitter = 210;
        QVERIFY(SaveLayout(layout));
        QVERIFY(!settings().contains(QStringLiteral("EVSpl")));
        // Never written, so the restore ends there on the first start after such a save.
        QCOMPARE(describe(RestoreLayout()), QStringLiteral("MWState=1 MWLeft=30 MWTop=40 MWHeight=700 MWWidth=1000 EHSpl=210"));
    }

    // A part whose window was never made in a run keeps the values stored before.
    void aPartLeftOutKeepsItsStoredValues_data()
    {
        QTest::addColumn<bool>("withAdmin");
        QTest::addColumn<bool>("withEditor");
        QTest::addColumn<bool>("withResults");
        QTest::addColumn<QString>("expected");
        const QString window = QStringLiteral("MWState=1 MWLeft=30 MWTop=40 MWHeight=700 MWWidth=1000 ");
        QTest::newRow("all") << true << true << true
                             << window + QStringLiteral("EHSpl=210 EVSpl=330 ESB=false ELP=true ATRHSpl=90 ASB=false complete");
        // Without the editor its four values, EHSpl, EVSpl, ESB and ELP, stay as in FullLayout,
        // while the window, ATRHSpl and ASB are new.
        QTest::newRow("no editor") << true << false << true
                                   << window + QStringLiteral("EHSpl=150 EVSpl=250 ESB=true ELP=false ATRHSpl=90 ASB=false complete");
        QTest::newRow("no results page") << true << true << false
                                         << window + QStringLiteral("EHSpl=210 EVSpl=330 ESB=false ELP=true ATRHSpl=120 ASB=false complete");
        // The window bounds are the new ones even though the administration part is left out:
        // withAdmin decides about ASB only, and a window place that is set gets written anyway.
        QTest::newRow("editor alone") << false << true << false
                                      << window + QStringLiteral("EHSpl=210 EVSpl=330 ESB=false ELP=true ATRHSpl=120 ASB=true complete");
    }
    void aPartLeftOutKeepsItsStoredValues()
    {
        QFETCH(bool, withAdmin);
        QFETCH(bool, withEditor);
        QFETCH(bool, withResults);
        QFETCH(QString, expected);
        // Fills in the old values first, so that a part left out has something to keep.
        writeFile(FullLayout);
        LayoutToSave layout;
        layout.adminWindow = WindowPlace{false, QRect(30, 40, 1000, 700)};
        layout.editorHorizontalSplitter = 210;
        layout.editorVerticalSplitter = 330;
        layout.editorStatusBar = false;
        layout.editorLeftPane = true;
        layout.resultsSplitter = 90;
        layout.adminStatusBar = false;
        layout.withAdmin = withAdmin;
        layout.withEditor = withEditor;
        layout.withResults = withResults;
        QVERIFY(SaveLayout(layout));
        QCOMPARE(describe(RestoreLayout()), expected);
    }

    void partialBoundsReplaceOnlyWhatWasRead()
    {
        writeFile(QByteArray(FullLayout).replace("MWHeight=300\n", ""));
        // Only MWHeight is missing, yet the width is the fallback 640 and not the stored 400: the
        // restore stops at the height and never gets to MWWidth. Left and top were read before
        // that and replace 5 and 6.
        QCOMPARE(RestoreLayout().boundsOver(QRect(5, 6, 640, 480)), QRect(10, 20, 640, 480));
    }

    void fitToScreens_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");
        const QRect hd(0, 0, 1920, 1040);
        const QRect right(1920, 0, 1280, 984);
        const QRect left(-1280, 0, 1280, 984);
        QTest::newRow("on the screen") << QRect(100, 100, 800, 600) << QList{hd} << QRect(100, 100, 800, 600);
        // Pulled back until 100 pixels of its width are on the screen: 1920 - 100 = 1820.
        QTest::newRow("far right of the screen") << QRect(5000, 100, 800, 600) << QList{hd} << QRect(1820, 100, 800, 600);
        // The right edge is at -700 + 800 = 100, which is just enough, so the window stays where
        // it was. One at -790 shows only 10 pixels and is moved to this same position.
        QTest::newRow("hanging off the left, enough on it") << QRect(-700, 100, 800, 600) << QList{hd} << QRect(-700, 100, 800, 600);
        QTest::newRow("off the left") << QRect(-790, 100, 800, 600) << QList{hd} << QRect(-700, 100, 800, 600);
        QTest::newRow("title bar above the screen") << QRect(100, -50, 800, 600) << QList{hd} << QRect(100, 0, 800, 600);
        // Vertically too, 100 pixels stay on the screen: 1040 - 100 = 940.
        QTest::newRow("below the screen") << QRect(100, 2000, 800, 600) << QList{hd} << QRect(100, 940, 800, 600);
        // The size is cut to that of the screen first. At -10 enough of the width is visible, so
        // the left edge stays, while the top moves to 0 because the title bar may not lie above
        // the screen.
        QTest::newRow("larger than the screen") << QRect(-10, -10, 3000, 2000) << QList{hd} << QRect(-10, 0, 1920, 1040);
        QTest::newRow("no size") << QRect(100, 100, 0, -5) << QList{hd} << QRect(100, 100, 100, 100);
        QTest::newRow("on the second screen") << QRect(2000, 100, 800, 600) << QList{hd, right} << QRect(2000, 100, 800, 600);
        // The size is limited by the screen the window is on, here 1280 x 984, and not by the
        // larger primary one. The position stays, so the window may hang over the right and bottom
        // edges.
        QTest::newRow("larger than the second screen")
            << QRect(2000, 100, 1600, 1200) << QList{hd, right} << QRect(2000, 100, 1280, 984);
        QTest::newRow("second screen gone") << QRect(2000, 100, 800, 600) << QList{hd} << QRect(1820, 100, 800, 600);
        QTest::newRow("screen left of the primary") << QRect(-1000, 50, 800, 600) << QList{hd, left} << QRect(-1000, 50, 800, 600);
        // The nearest screen is the left one, which begins at -1280: -1980 + 800 = -1180 leaves
        // 100 pixels of the window on it.
        QTest::newRow("beyond the left screen") << QRect(-5000, 50, 800, 600) << QList{hd, left} << QRect(-1980, 50, 800, 600);
        // With no screen to measure against, the window comes back unchanged, so the check for a
        // reachable title bar is left out for this row.
        QTest::newRow("no screens known") << QRect(-5000, 50, 800, 600) << QList<QRect>{} << QRect(-5000, 50, 800, 600);
    }

    void fitToScreens()
    {
        QFETCH(QRect, window);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        const QRect fitted = FitToScreens(window, screens);
        QCOMPARE(fitted, expected);
        if (!screens.isEmpty()) {
            // Whatever the case: its top edge on a screen with enough of it to grab.
            bool reachable = false;
            // Takes the top row of pixels of the window and asks for one screen that shows enough
            // of it; parts on two screens are not added up. A window narrower than MinimumVisible
            // has to be visible over its full width.
            for (const QRect &s : screens)
                reachable = reachable || QRect(fitted.x(), fitted.y(), fitted.width(), 1).intersected(s).width() >=
                                             std::min(MinimumVisible, fitted.width());
            QVERIFY(reachable);
        }
    }
};

QUORINTH_TEST_MAIN(AdminSettingsTest)
#include "test_admin_base_settings.moc"
