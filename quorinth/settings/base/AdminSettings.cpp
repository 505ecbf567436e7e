/*
 * Keeps the administrator program's per-user settings, taking the stored name and default of a key
 * from one table. No settings object is held between calls: a function that needs the store opens
 * its own, so the next call sees what the last one wrote. Single values go through value() and
 * write(), while the window layout is read and saved as a whole over one open object. The layout
 * reader stops at the first value it cannot use, and the writer leaves out the parts it is told
 * were not made. FitToScreens touches no settings; it turns a rectangle, such as one from
 * boundsOver, into one that can be reached on the given screens.
 */
#include "AdminSettings.h"

#include "core/ProgramNames.h"
#include "core/SettingsFile.h"

#include <QCoreApplication>
#include <QSettings>
#include <QVariant>

#include <algorithm>

namespace AdminSettings {

namespace {

// A slash in `name` puts the value into a group, so "Admin/DBPath" is the value DBPath in the
// group "Admin" that HasAdminGroup looks for.
struct KeyInfo {
    Key key;
    const char *name;
    QVariant fallback; // invalid: no default, a missing value stays missing
};

// Searches the table by key, so its rows may stand in any order. A new Key needs a row here:
// without one the loop runs out and reaches Q_UNREACHABLE, which is undefined behaviour.
const KeyInfo &info(Key key)
{
    static const KeyInfo table[] = {
        {Key::FirstStart, "FirstStart", QVariant()},
        {Key::MWState, "MWState", QVariant()},
        {Key::MWLeft, "MWLeft", QVariant()},
        {Key::MWTop, "MWTop", QVariant()},
        {Key::MWHeight, "MWHeight", QVariant()},
        {Key::MWWidth, "MWWidth", QVariant()},
        {Key::EHSpl, "EHSpl", QVariant()},
        {Key::EVSpl, "EVSpl", QVariant()},
        {Key::ESB, "ESB", QVariant()},
        {Key::ELP, "ELP", true}, // written by the restore when missing
        {Key::ATRHSpl, "ATRHSpl", QVariant()},
        {Key::ASB, "ASB", QVariant()},
        {Key::DBPath, "Admin/DBPath", QString()},
        {Key::EditorCustomTitle, "Report/editorCustomTitle", QStringLiteral("Custom Report")},
    };
    for (const KeyInfo &i : table)
        if (i.key == key)
            return i;
    Q_UNREACHABLE();
}

// QSettings can be neither copied nor moved, so the result of the call is returned directly; a
// named local variable would not compile.
QSettings open()
{
    return SettingsFile::Open(ProgramNames::AdminApplication);
}

QVariant value(const QSettings &s, Key key)
{
    const KeyInfo &i = info(key);
    return s.value(KeyName(key), i.fallback);
}

bool flush(QSettings &s, QString *error)
{
    return SettingsFile::Flush(s, error);
}

// Flushes before returning, so that a value that could not be stored is reported to the caller of
// this very write.
bool write(Key key, const QVariant &v, QString *error)
{
    QSettings s = open();
    s.setValue(KeyName(key), v);
    return flush(s, error);
}

// Reading with the registry's typing: an INI file holds text only, so a text counts as a
// number when it is one whole decimal number.
std::optional<int> readInteger(const QSettings &s, Key key)
{
    // Read without the table's default, so a missing value arrives as an invalid variant and ends
    // in the default branch instead of passing for a stored one.
    const QVariant v = s.value(KeyName(key));
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const int n = v.toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    case QMetaType::QString: {
        bool ok = false;
        // Base 10 is fixed, so no prefix is understood: "010" is ten, "0x10" is no number. Text
        // beyond the range of int gives no value either.
        const int n = v.toString().toInt(&ok, 10);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    default:
        return std::nullopt; // missing, or a type that is no number
    }
}

// Tries the words first and whole numbers last: "TRUE" is true, "0" is false, "-3" is true, and
// "yes" gives no value.
std::optional<bool> readBoolean(const QSettings &s, Key key)
{
    const QVariant v = s.value(KeyName(key));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    if (const std::optional<int> n = readInteger(s, key))
        return *n != 0;
    return std::nullopt;
}

// A maximised window stores its state alone, so the bounds of the last normal window stay stored.
// They do no harm, since readLayout skips them while the state is 2.
void writePlace(QSettings &s, const WindowPlace &place)
{
    if (place.maximised) {
        s.setValue(KeyName(Key::MWState), 2);
        return;
    }
    s.setValue(KeyName(Key::MWState), 1);
    s.setValue(KeyName(Key::MWLeft), place.bounds.x());
    s.setValue(KeyName(Key::MWTop), place.bounds.y());
    s.setValue(KeyName(Key::MWHeight), place.bounds.height());
    s.setValue(KeyName(Key::MWWidth), place.bounds.width());
}

// Reads the layout into `out` field by field; false at the first value that cannot be read.
bool readLayout(QSettings &s, RestoredLayout &out)
{
    // The assignment yields the optional itself, so the test asks whether a value was read, not
    // what it is: a stored 0 or false passes and the reading goes on.
    if (!(out.state = readInteger(s, Key::MWState)))
        return false;
    if (!out.maximised()) {
        // The || chain fixes the reading order and stops at the first failure. If MWTop is
        // missing, `left` is set while `top`, `height` and `width` stay empty.
        if (!(out.left = readInteger(s, Key::MWLeft)) || !(out.top = readInteger(s, Key::MWTop)) ||
            !(out.height = readInteger(s, Key::MWHeight)) || !(out.width = readInteger(s, Key::MWWidth)))
            return false;
    }
    if (!(out.editorHorizontalSplitter = readInteger(s, Key::EHSpl)) ||
        !(out.editorVerticalSplitter = readInteger(s, Key::EVSpl)) || !(out.editorStatusBar = readBoolean(s, Key::ESB)))
        return false;
    // Only a missing ELP is filled in. One that is present but unreadable is left alone and ends
    // the restore below.
    if (!s.contains(KeyName(Key::ELP))) {
        s.setValue(KeyName(Key::ELP), info(Key::ELP).fallback);
        s.sync(); // a failed write is silent, as every layout error; the value is still read as true
    }
    return (out.editorLeftPane = readBoolean(s, Key::ELP)) && (out.resultsSplitter = readInteger(s, Key::ATRHSpl)) &&
           (out.adminStatusBar = readBoolean(s, Key::ASB));
}

} // namespace

QString KeyName(Key key)
{
    return QString::fromLatin1(info(key).name);
}

QString Location()
{
    return open().fileName();
}

QString DatabaseFolder()
{
    return value(open(), Key::DBPath).toString();
}

bool HasAdminGroup()
{
    return open().childGroups().contains(QStringLiteral("Admin"));
}

bool HasDatabaseFolder()
{
    return open().contains(KeyName(Key::DBPath));
}

bool WriteDatabaseFolder(const QString &folder, QString *error)
{
    return write(Key::DBPath, folder, error);
}

// Asks whether the value exists, not what it holds, so even a stored false means that the first
// start is over.
bool IsFirstStart()
{
    return !open().contains(KeyName(Key::FirstStart));
}

bool MarkFirstStart(QString *error)
{
    return write(Key::FirstStart, true, error);
}

QString EditorCustomTitle()
{
    return value(open(), Key::EditorCustomTitle).toString();
}

bool WriteEditorCustomTitle(const QString &title, QString *error)
{
    return write(Key::EditorCustomTitle, title, error);
}

// moveLeft and moveTop keep the size, setHeight and setWidth keep the top left corner, so the four
// steps do not disturb each other. With left 50 and width 1000 read, a window at (10, 20) of 800 x
// 600 becomes (50, 20) of 1000 x 600.
QRect RestoredLayout::boundsOver(const QRect &current) const
{
    QRect r = current;
    if (left) r.moveLeft(*left);
    if (top) r.moveTop(*top);
    if (height) r.setHeight(*height);
    if (width) r.setWidth(*width);
    return r;
}

RestoredLayout RestoreLayout()
{
    // On the first start nothing is stored: the restore stops at MWState, creating nothing.
    RestoredLayout layout;
    QSettings s = open();
    layout.complete = readLayout(s, layout);
    return layout;
}

bool SaveLayout(const LayoutToSave &layout, QString *error)
{
    QSettings s = open();
    // Both windows share the same keys, so the order of these two writes decides. A normal editor
    // followed by a maximised administration window leaves state 2 beside the editor's bounds.
    if (layout.editorWindow)
        writePlace(s, *layout.editorWindow);
    if (layout.adminWindow)
        writePlace(s, *layout.adminWindow);
    if (layout.withEditor) {
        s.setValue(KeyName(Key::EHSpl), layout.editorHorizontalSplitter);
        s.setValue(KeyName(Key::ELP), layout.editorLeftPane);
        s.setValue(KeyName(Key::ESB), layout.editorStatusBar);
        if (layout.editorVerticalSplitter)
            s.setValue(KeyName(Key::EVSpl), *layout.editorVerticalSplitter);
    }
    if (layout.withResults)
        s.setValue(KeyName(Key::ATRHSpl), layout.resultsSplitter);
    if (layout.withAdmin)
        s.setValue(KeyName(Key::ASB), layout.adminStatusBar);
    return flush(s, error);
}

namespace {

qint64 overlapArea(const QRect &a, const QRect &b)
{
    // The width is widened before multiplying, so the area of a very large rectangle cannot
    // overflow int.
    const QRect i = a.intersected(b);
    return i.isEmpty() ? 0 : qint64(i.width()) * i.height();
}

qint64 distanceSquared(const QPoint &p, const QRect &r)
{
    // Zero while the point lies within the rectangle's span. right() is the last column inside, so
    // for a screen with columns 0 to 1919 a point at x = 2000 is 81 away.
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

// The screen the window mostly lies on, else the one nearest to its centre; ties go to
// the earlier screen (the primary comes first).
QRect chooseScreen(const QRect &window, const QList<QRect> &screens)
{
    const QRect *best = nullptr;
    qint64 bestArea = 0;
    for (const QRect &s : screens) {
        const qint64 area = overlapArea(window, s);
        // Starting from zero with a strict comparison leaves `best` null when the window overlaps
        // no screen, which leads to the search by distance.
        if (area > bestArea) {
            bestArea = area;
            best = &s;
        }
    }
    if (best)
        return *best;
    const QPoint centre = window.center();
    // first() needs a list that is not empty; FitToScreens returns before calling here when there
    // are no screens.
    best = &screens.first();
    for (const QRect &s : screens)
        if (distanceSquared(centre, s) < distanceSquared(centre, *best))
            best = &s;
    return *best;
}

} // namespace

QRect FitToScreens(const QRect &window, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return window;
    const QRect screen = chooseScreen(window, screens);
    // A size stored as nothing or less than nothing becomes a small usable one.
    const int width = std::clamp(window.width(), std::min(MinimumVisible, screen.width()), screen.width());
    // The lower limit is itself capped by the screen, because std::clamp requires it not to exceed
    // the upper one, as it would on a screen less than MinimumVisible high.
    const int height = std::clamp(window.height(), std::min(MinimumVisible, screen.height()), screen.height());
    const int visibleWidth = std::min(MinimumVisible, width);
    const int visibleHeight = std::min(MinimumVisible, height);
    // The window may hang over either side as long as `visibleWidth` pixels remain. On a screen at
    // 0 that is 1920 wide, a window 800 wide may start from -700 to 1820, so one stored at -900
    // moves to -700.
    const int left = std::clamp(window.x(), screen.x() - (width - visibleWidth), screen.x() + screen.width() - visibleWidth);
    // No overhang is allowed at the top. On a screen 1080 high the top edge stays between 0 and
    // 980.
    const int top = std::clamp(window.y(), screen.y(), screen.y() + screen.height() - visibleHeight);
    return QRect(left, top, width, height);
}

} // namespace AdminSettings
