/*
 * Asks the user for a folder or a file through Qt's dialogs, unless an answer was set beforehand.
 * Folders have one slot for such an answer, and opening and saving files share another. Each
 * chooser looks in its slot first, and using the answer empties it.
 */
#include "ui/FolderChooser.h"

#include <QFileDialog>

namespace {
std::optional<QString> &nextFolder()
{
    static std::optional<QString> folder;
    return folder;
}

std::optional<QString> &nextFile()
{
    static std::optional<QString> file;
    return file;
}

std::optional<QString> takeNextFile()
{
    // The copy must come before the reset, which empties the slot for the next call.
    std::optional<QString> preset = nextFile();
    nextFile().reset();
    return preset;
}
} // namespace

QString ChooseFolder(QWidget *parent, const QString &title, const QString &startFolder)
{
    // Tests whether an answer is held, not its text, so an empty one also skips the dialog.
    if (std::optional<QString> preset = nextFolder()) {
        nextFolder().reset();
        return *preset;
    }
    return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

void SetNextChosenFolder(std::optional<QString> folder)
{
    nextFolder() = std::move(folder);
}

QString ChooseFileToOpen(QWidget *parent, const QString &title, const QString &filter)
{
    if (std::optional<QString> preset = takeNextFile())
        return *preset;
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QString ChooseFileToSave(QWidget *parent, const QString &title, const QString &filter, const QString &suggested)
{
    if (std::optional<QString> preset = takeNextFile())
        return *preset;
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

void SetNextChosenFile(std::optional<QString> file)
{
    nextFile() = std::move(file);
}
