#pragma once
// The administrator program's own per-user settings (organisation "Corvane", application
// "Quorinth": on Windows the registry key \Software\Corvane\Quorinth of the current user).
// All keys and their defaults live in one table in the source; windows read and write
// through these functions only.

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace AdminSettings {

enum class Key {
    FirstStart, // written true when the login window is first shown
    // The window layout shared by the test editor and the administration window.
    MWState,  // 2 = maximised, 1 = normal
    MWLeft,
    MWTop,
    MWHeight,
    MWWidth,
    EHSpl,   // test editor: horizontal splitter
    EVSpl,   // test editor: vertical splitter
    ESB,     // test editor: status bar shown
    ELP,     // test editor: left pane (test list) shown
    ATRHSpl, // results page: splitter
    ASB,     // administration window: status bar shown
    DBPath,            // "Admin/DBPath": folder of the database file, as typed
    EditorCustomTitle, // "Report/editorCustomTitle": last custom title of the printout
};

// The settings key, with its group ("Admin/DBPath").
QString KeyName(Key key);

// Where the settings are kept (shown in error messages).
QString Location();

// --- Database folder -------------------------------------------------------------------

// DBPath; empty when the value or its group is missing. Reading creates nothing.
QString DatabaseFolder();
// Whether the group "Admin" exists at all, and whether DBPath is in it: the backup and
// compaction commands stop silently without the group and say "Database path not found."
// without the value.
bool HasAdminGroup();
bool HasDatabaseFolder();
// Stores DBPath as given and flushes at once; false when it could not be stored, `error`
// then names the settings file.
bool WriteDatabaseFolder(const QString &folder, QString *error = nullptr);

// --- First start -----------------------------------------------------------------------

// True while FirstStart has never been written (the login window shows its hint then).
bool IsFirstStart();
bool MarkFirstStart(QString *error = nullptr);

// --- Printout --------------------------------------------------------------------------

// editorCustomTitle, or "Custom Report" when missing.
QString EditorCustomTitle();
bool WriteEditorCustomTitle(const QString &title, QString *error = nullptr);

// --- Window layout ---------------------------------------------------------------------

// The values a restore read, in the order it reads them. Restoring stops silently at the
// first value that is missing or of the wrong type, so every field after it stays empty
// and the window keeps what it has for those. Bounds are read only when the state is not
// maximised; they are the window's frame position and its size.
struct RestoredLayout {
    std::optional<int> state;
    std::optional<int> left;
    std::optional<int> top;
    std::optional<int> height;
    std::optional<int> width;
    std::optional<int> editorHorizontalSplitter;
    std::optional<int> editorVerticalSplitter;
    std::optional<bool> editorStatusBar;
    std::optional<bool> editorLeftPane;
    std::optional<int> resultsSplitter;
    std::optional<bool> adminStatusBar;
    bool complete = false; // every value was read

    bool maximised() const { return state == 2; }
    // `current` with the bounds that were read put in place of its own.
    QRect boundsOver(const QRect &current) const;
};

// Reads the layout in the order MWState, MWLeft, MWTop, MWHeight, MWWidth (only when not
// maximised), EHSpl, EVSpl, ESB, ELP, ATRHSpl, ASB. When the restore gets as far as ELP and
// it is missing, ELP is written true and read as true. Errors are silent.
//
// Types: integers are numbers or texts of a whole decimal number ("12", "-3"); booleans are
// true/false (in any case) or a whole number (0 is false, as the registry's numbers are).
// Any other text is of the wrong type.
RestoredLayout RestoreLayout();

// One main window's place, for saving: maximised, or normal at `bounds` (frame position
// and size).
struct WindowPlace {
    bool maximised = false;
    QRect bounds;
};

struct LayoutToSave {
    // The visible main windows; when both are visible the administration window's place is
    // written last and wins.
    std::optional<WindowPlace> editorWindow;
    std::optional<WindowPlace> adminWindow;
    int editorHorizontalSplitter = 0;
    // Empty while the editor's left pane is collapsed by its splitter: EVSpl is not written.
    std::optional<int> editorVerticalSplitter;
    bool editorLeftPane = true;
    bool editorStatusBar = true;
    int resultsSplitter = 0;
    bool adminStatusBar = true;
    // False for a part whose window (or page) was never made in this run: its stored values
    // (ASB; EHSpl, EVSpl, ESB, ELP; ATRHSpl) are left as they are.
    bool withAdmin = true;
    bool withEditor = true;
    bool withResults = true;
};

// Writes the layout. The windows ignore a failure (the layout is a convenience); `error`
// says where it could not be stored.
bool SaveLayout(const LayoutToSave &layout, QString *error = nullptr);

// A restored window rectangle made usable on the screens there are now (their available
// areas, the primary first): it is shrunk to fit the screen it mostly lies on (or the one
// nearest to it), and moved so that its top edge, where the title bar is, lies on that
// screen with at least MinimumVisible pixels of its width on it. With no screens the
// rectangle is returned unchanged.
inline constexpr int MinimumVisible = 100;
QRect FitToScreens(const QRect &window, const QList<QRect> &screens);

} // namespace AdminSettings
