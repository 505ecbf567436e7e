#pragma once
// The one way both programs ask for a folder, so that tests can answer it without a window.

#include <QString>

#include <optional>

class QWidget;

// The chosen folder, or an empty text when the user cancelled.
QString ChooseFolder(QWidget *parent, const QString &title, const QString &startFolder = {});

// Test seam: the next ChooseFolder returns this without showing a window (an empty text
// answers as Cancel). One-shot; std::nullopt clears it.
void SetNextChosenFolder(std::optional<QString> folder);
