#include "ui/FolderChooser.h"

#include <QFileDialog>

namespace {
std::optional<QString> &nextFolder()
{
    static std::optional<QString> folder;
    return folder;
}
} // namespace

QString ChooseFolder(QWidget *parent, const QString &title, const QString &startFolder)
{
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
