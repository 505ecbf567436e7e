#pragma once
// The About window of the station.

#include <QDialog>

class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);
    // "Version: 2.5.0 (build 1)" from the version the program was built with.
    static QString VersionLine();
};
