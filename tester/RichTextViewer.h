#pragma once
// The rich-text viewer window: introductions open in it without blocking the testing
// window, explanations modally.

#include <QDialog>
#include <QVariant>

class QPushButton;
class QTextBrowser;

class RichTextViewer : public QDialog
{
    Q_OBJECT
public:
    explicit RichTextViewer(QWidget *parent = nullptr);

    // Sets the caption, empties rvView and loads the stored document into it.
    void ShowDocument(const QString &caption, const QVariant &value);

    QTextBrowser *rvView = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void changeEvent(QEvent *event) override;
};
