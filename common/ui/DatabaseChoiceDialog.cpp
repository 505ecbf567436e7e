/*
 * Shows one radio button per option above a folder field and a server field, and enables just the
 * field the checked option needs. Each radio button's group id is its index in the option list,
 * which ties together the choice, the enabled fields and the call to the caller's function.
 * Continue hands that index and the text to the function, and the dialog is accepted only when it
 * returns true, so a failed try leaves the window open with the input kept.
 */
#include "DatabaseChoiceDialog.h"

#include "FolderChooser.h"
#include "MessageDialogs.h"
#include "ModalWindow.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

DatabaseChoiceDialog::DatabaseChoiceDialog(const QString &title, const QString &intro, const QString &caption,
                                           QList<Option> options, Apply apply, QWidget *parent)
    : QDialog(parent), m_caption(caption), m_options(std::move(options)), m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("frmDatabaseChoice"));
    setWindowTitle(title);
    auto *lblIntro = new QLabel(intro);
    lblIntro->setWordWrap(true);

    m_group = new QButtonGroup(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblIntro);
    for (int i = 0; i < m_options.size(); ++i) {
        auto *radio = new QRadioButton(m_options[i].text);
        radio->setObjectName(QStringLiteral("rbChoice%1").arg(i));
        m_group->addButton(radio, i);
        layout->addWidget(radio);
    }

    edtFolder = new QLineEdit;
    edtFolder->setObjectName(QStringLiteral("edtFolder"));
    edtFolder->setAccessibleName(tr("Folder"));
    edtFolder->setMinimumWidth(360);
    btnBrowse = new QPushButton(tr("Browse..."));
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter could
    // open the folder chooser.
    btnBrowse->setAutoDefault(false);
    edtServer = new QLineEdit;
    edtServer->setObjectName(QStringLiteral("edtServer"));
    edtServer->setAccessibleName(tr("Server address"));
    edtServer->setPlaceholderText(QStringLiteral("postgresql://user@host:5432/quorinth"));
    lblFolder = new QLabel(tr("&Folder:"));
    lblFolder->setBuddy(edtFolder);
    lblServer = new QLabel(tr("&Server address:"));
    lblServer->setBuddy(edtServer);
    auto *fields = new QGridLayout;
    fields->addWidget(lblFolder, 0, 0);
    fields->addWidget(edtFolder, 0, 1);
    fields->addWidget(btnBrowse, 0, 2);
    fields->addWidget(lblServer, 1, 0);
    fields->addWidget(edtServer, 1, 1, 1, 2);
    layout->addSpacing(6);
    layout->addLayout(fields);

    btnOK = MakeDialogButton(tr("Continue"), "btnOK", true);
    btnCancel = MakeDialogButton(tr("Exit"), "btnCancel");
    layout->addStretch();
    layout->addLayout(DialogButtonRow({btnOK, btnCancel}));

    // Switching options toggles two buttons, the old one off and the new one on; only the second
    // needs handling.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            optionChanged();
    });
    // textEdited fires for the user's typing but not for setText, so filling in a suggestion
    // leaves the flag false. Browse uses setText too and therefore sets the flag itself.
    connect(edtFolder, &QLineEdit::textEdited, this, [this] { m_folderTyped = true; });
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString folder = ChooseFolder(this, tr("Choose a folder"), edtFolder->text());
        if (!folder.isEmpty()) {
            edtFolder->setText(QDir::toNativeSeparators(folder));
            m_folderTyped = true;
        }
    });
    connect(btnOK, &QPushButton::clicked, this, &DatabaseChoiceDialog::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Checked only after the connections are made, so that this first toggle runs optionChanged
    // and sets up the fields.
    if (!m_options.isEmpty())
        m_group->button(0)->setChecked(true);
    m_group->button(0)->setFocus();
}

int DatabaseChoiceDialog::chosenIndex() const
{
    // -1 while no button is checked.
    return m_group->checkedId();
}

void DatabaseChoiceDialog::optionChanged()
{
    const Option &option = m_options[chosenIndex()];
    // The field the choice needs is the one that can be typed in.
    for (QWidget *w : {static_cast<QWidget *>(lblFolder), static_cast<QWidget *>(edtFolder), static_cast<QWidget *>(btnBrowse)})
        w->setEnabled(!option.server);
    lblServer->setEnabled(option.server);
    edtServer->setEnabled(option.server);
    // The suggestion follows the choice until the user enters a folder: going from an option
    // suggesting A to one suggesting B shows B, but a typed C stays, as does a field the user
    // cleared.
    if (!option.server && !m_folderTyped)
        edtFolder->setText(option.suggested);
}

void DatabaseChoiceDialog::btnOKClick()
{
    const int index = chosenIndex();
    if (index < 0)
        return;
    // Passed on as typed, even when empty; judging it is left to m_apply.
    const QString location = m_options[index].server ? edtServer->text() : edtFolder->text();
    QString error;
    setEnabled(false); // a demonstration database takes a moment; no second click meanwhile
    const bool done = m_apply(index, location, &error);
    // Must come before the setFocus below, since a disabled field cannot take the focus.
    setEnabled(true);
    if (!done) {
        ShowMessageDialog(m_caption, error, MessageKind::Warning, mbOK);
        (m_options[index].server ? edtServer : edtFolder)->setFocus();
        return;
    }
    accept();
}
