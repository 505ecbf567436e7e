/*
 * Shows the word count of a text: the window is built once, and ShowCount() rewrites its label
 * with the sentence EssayWords makes for the count before opening it.
 */
#include "uCountWords.h"

#include "EssayWords.h"
#include "ui/ModalWindow.h"

#include <QLabel>
#include <QVBoxLayout>

TfrmCountWords::TfrmCountWords(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCountWords"));
    setWindowTitle(tr("Count Words"));
    lblWords = new QLabel;
    lblWords->setObjectName(QStringLiteral("lblWords"));
    lblWords->setAlignment(Qt::AlignCenter);
    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnOK->setAccessibleName(btnOK->text());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(lblWords);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumSize(260, 110);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmCountWords::ShowCount(const QString &plainText)
{
    lblWords->setText(EssayWords::WordCountText(EssayWords::CountWords(plainText)));
    ShowModalWindow(this);
    // Reached while the window is still open, since ShowModalWindow() does not wait for it to
    // close.
    btnOK->setFocus();
}
