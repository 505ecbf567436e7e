#pragma once
// The About window of both programs: a banner with the program's title, the product name,
// the version the program was built with and the maker's notice.

#include <QDialog>

class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    // `bannerTitle`: "Quorinth" or "Quorinth Tester".
    explicit TfrmAbout(const QString &bannerTitle = QStringLiteral("Quorinth Tester"), QWidget *parent = nullptr);
    // "Version: 2.5.0 (build 1)" from the version the program was built with.
    static QString VersionLine();
};
