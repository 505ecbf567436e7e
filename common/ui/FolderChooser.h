#pragma once
// The one way both programs ask for a folder or a file, so that tests can answer it without a
// window.

#include <QString>

#include <optional>

class QWidget;

// The chosen folder, or an empty text when the user cancelled.
QString ChooseFolder(QWidget *parent, const QString &title, const QString &startFolder = {});

// Test seam: the next ChooseFolder returns this without showing a window (an empty text
// answers as Cancel). One-shot; std::nullopt clears it.
void SetNextChosenFolder(std::optional<QString> folder);

// A file to read (must exist) or to write, with Qt's file dialog; empty when cancelled.
QString ChooseFileToOpen(QWidget *parent, const QString &title, const QString &filter);
QString ChooseFileToSave(QWidget *parent, const QString &title, const QString &filter, const QString &suggested = {});
// Test seam, as for folders: the next file chooser returns this without a window.
void SetNextChosenFile(std::optional<QString> file);
