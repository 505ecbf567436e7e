#pragma once
// The station's hidden scratch viewer: stored documents are loaded here to test them for
// emptiness, exactly as the station would show them.

#include <QVariant>
#include <QWidget>

class QTextBrowser;

class EmptyDocumentProbe : public QWidget
{
    Q_OBJECT
public:
    explicit EmptyDocumentProbe(QWidget *parent = nullptr);

    // Loads the stored document into rvGridTemp with the station's load and applies the
    // empty-document rule.
    bool IsRichFieldEmpty(const QVariant &value);

    QTextBrowser *rvGridTemp = nullptr;
};
