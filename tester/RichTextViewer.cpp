/*
 * Builds a viewer window that stays on top and can be minimized, replaces its caption and contents
 * with each ShowDocument() call, and takes the application's other visible windows down with it
 * when minimized.
 */
#include "RichTextViewer.h"

#include "RichViews.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWindow>

RichTextViewer::RichTextViewer(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRV"));
    setWindowTitle(tr("RichView"));
    setMinimumSize(300, 300);
    resize(520, 420);
    // Both flags are set before the first showing, since changing window flags hides a widget that
    // is already visible.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);

    rvView = RichViews::CreateViewer(this, QStringLiteral("rvView"));
    btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    btnClose->setAutoDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnClose);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rvView, 1);
    layout->addLayout(bottom);
}

void RichTextViewer::ShowDocument(const QString &caption, const QVariant &value)
{
    setWindowTitle(caption);
    RichViews::Load(rvView, value);
}

// A state change is also reported on maximizing and restoring, hence the isMinimized() test:
// restoring this window does not restore the others.
void RichTextViewer::changeEvent(QEvent *event)
{
    // Minimizing the viewer minimizes the whole station, as one application.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible())
                w->showMinimized();
    QDialog::changeEvent(event);
}
