/*
 * Builds the About dialog entirely in code: the constructor paints a banner pixmap, stacks the
 * text labels below it in one vertical layout and ends with an OK button that accepts the dialog.
 * The version text comes from build-time macros through a static function, so it can be had
 * without creating the window.
 */
#include "uAbout.h"

#include "ModalWindow.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Painting on a QPixmap needs a live QGuiApplication, so call this only after the application
// object exists.
QPixmap banner(const QString &title)
{
    QPixmap pixmap(360, 70);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, pixmap.width(), 0);
    g.setColorAt(0, QColor(20, 60, 120));
    g.setColorAt(1, QColor(70, 140, 200));
    p.fillRect(pixmap.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(22);
    f.setBold(true);
    p.setFont(f);
    // Only the left edge moves: 360 x 70 becomes 344 x 70 starting at x = 16, so the title is
    // indented but still centred over the full height.
    p.drawText(pixmap.rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
    return pixmap;
}
} // namespace

QString TfrmAbout::VersionLine()
{
    // Each arg() fills the lowest-numbered marker left, so the calls must stay in the order %1 to
    // %4.
    return tr("Version: %1.%2.%3 (build %4)")
        .arg(QUORINTH_VERSION_MAJOR)
        .arg(QUORINTH_VERSION_MINOR)
        .arg(QUORINTH_VERSION_PATCH)
        .arg(QUORINTH_VERSION_BUILD);
}

TfrmAbout::TfrmAbout(const QString &bannerTitle, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About"));
    auto *imgBanner = new QLabel;
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    imgBanner->setAccessibleName(tr("Quorinth banner"));
    imgBanner->setPixmap(banner(bannerTitle));
    auto *lblProduct = new QLabel(QStringLiteral("Quorinth"));
    lblProduct->setObjectName(QStringLiteral("lblProduct"));
    QFont f = lblProduct->font();
    f.setBold(true);
    // Scaled from the label's own font: 10 pt becomes 14 pt.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    lblProduct->setFont(f);
    auto *lblVersion = new QLabel(VersionLine());
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    auto *lblNotice = new QLabel(tr("Computer-based testing for schools and training centres.\n"
                                    "Copyright (c) the Quorinth developers."));
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    auto *lblContact = new QLabel(tr("Corvane"));
    lblContact->setObjectName(QStringLiteral("lblContact"));
    auto *btnOK = new QPushButton(tr("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(imgBanner);
    layout->addWidget(lblProduct);
    layout->addWidget(lblVersion);
    layout->addWidget(lblNotice);
    layout->addWidget(lblContact);
    layout->addLayout(DialogButtonRow({btnOK}));
    // Keeps the dialog at its size hint, so it cannot be resized but still fits longer
    // translations.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
