/*
 * Shows the bundled manual in a window of its own, with a text browser that reads its pages from
 * the program's resources. The constructor loads no page: ShowContents loads the index page and
 * brings the window to the front, and both callers from outside and the Contents button use it.
 */
#include "uHelp.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

TfrmHelp::TfrmHelp(QWidget *parent) : QWidget(parent, Qt::Window)
{
    Q_INIT_RESOURCE(help); // the manual lives in this static library
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(tr("Quorinth Help"));
    resize(760, 620);
    rvHelp = new QTextBrowser;
    rvHelp->setObjectName(QStringLiteral("rvHelp"));
    rvHelp->setOpenExternalLinks(false);
    rvHelp->setSearchPaths({QStringLiteral(":/help")});
    auto *back = new QPushButton(tr("Back"));
    back->setObjectName(QStringLiteral("btnBack"));
    auto *contents = new QPushButton(tr("Contents"));
    contents->setObjectName(QStringLiteral("btnContents"));
    auto *close = new QPushButton(tr("Close"));
    close->setObjectName(QStringLiteral("btnClose"));
    connect(back, &QPushButton::clicked, rvHelp, &QTextBrowser::backward);
    connect(rvHelp, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(contents, &QPushButton::clicked, this, &TfrmHelp::ShowContents);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // No page has been visited yet; from here on backwardAvailable switches the button.
    back->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(contents);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rvHelp, 1);
    layout->addLayout(buttons);
}

void TfrmHelp::ShowContents()
{
    rvHelp->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
    // Centred only when it comes up from hidden, so a window the user has moved stays in place
    // when Contents is pressed.
    if (!isVisible())
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}
