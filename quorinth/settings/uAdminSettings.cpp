/*
 * Builds the settings window, fills it and saves what was typed when OK is pressed. The folder
 * store has to be set before ShowSettings, which reads the folder through it and decides whether
 * the designations page takes part. That choice is kept in `m_withDesignations`, and btnOKClick
 * later relies on it to check and save only what was shown. The designations go to the database
 * and out by signal, while the folder goes through the store's write function. A second flag
 * remembers whether the folder was edited, for the restart notice.
 */
#include "uAdminSettings.h"

#include "AdminDatabase.h"
#include "core/ProgramNames.h"
#include "ui/FolderChooser.h"
#include "ui/ModalWindow.h"
#include "ui/MessageDialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString caption()
{
    return ProgramNames::AdminCaption();
}

// Made without a parent; the layout the field is added to gives it one. The length limit also cuts
// text set by the program, so a longer stored value would be shown shortened.
QLineEdit *field(const char *name, int maxLength)
{
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}
} // namespace

TfrmAdminSettings::TfrmAdminSettings(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(tr("Settings"));
    pcSettings = new QTabWidget;
    pcSettings->setObjectName(QStringLiteral("pcSettings"));

    tsDesignations = new QWidget;
    tsDesignations->setObjectName(QStringLiteral("tsDesignations"));
    edtStudentGroupS = field("edtStudentGroupS", 50);
    edtStudentGroupP = field("edtStudentGroupP", 50);
    edtStudentS = field("edtStudentS", 50);
    edtStudentP = field("edtStudentP", 50);
    btnReset = MakeDialogButton(tr("Reset"), "btnReset");
    auto *words = new QFormLayout(tsDesignations);
    words->addRow(tr("Student Group Singular:"), edtStudentGroupS);
    words->addRow(tr("Student Group Plural:"), edtStudentGroupP);
    words->addRow(tr("Student Singular:"), edtStudentS);
    words->addRow(tr("Student Plural:"), edtStudentP);
    words->addRow(QString(), btnReset);
    // Changes the fields only. The database keeps its words until OK, so Cancel still undoes a
    // reset.
    connect(btnReset, &QPushButton::clicked, this, [this] { fill(Designations::ResetValues()); });

    tsDatabase = new QWidget;
    tsDatabase->setObjectName(QStringLiteral("tsDatabase"));
    edtDatabaseLocation = field("edtDatabaseLocation", 32767);
    btnChooseLocation = new QToolButton;
    btnChooseLocation->setObjectName(QStringLiteral("btnChooseLocation"));
    btnChooseLocation->setText(QStringLiteral("..."));
    btnChooseLocation->setToolTip(tr("Choose database location"));
    btnChooseLocation->setAccessibleName(tr("Choose database location"));
    edtDatabaseVersion = field("edtDatabaseVersion", 50);
    edtDatabaseVersion->setReadOnly(true);
    auto *location = new QHBoxLayout;
    location->addWidget(edtDatabaseLocation, 1);
    location->addWidget(btnChooseLocation);
    auto *database = new QFormLayout(tsDatabase);
    database->addRow(tr("Database Location:"), location);
    database->addRow(tr("Database Version:"), edtDatabaseVersion);
    // textEdited reports the user's typing but not setText, so filling the field in ShowSettings
    // does not count as a change. For the same reason the folder button has to set the flag
    // itself.
    connect(edtDatabaseLocation, &QLineEdit::textEdited, this, [this] { m_locationChanged = true; });
    connect(btnChooseLocation, &QToolButton::clicked, this, [this] {
        const QString folder = ChooseFolder(this, tr("Choose database location"), edtDatabaseLocation->text());
        // An empty result counts as no choice and keeps both the text and the flag.
        if (!folder.isEmpty()) {
            edtDatabaseLocation->setText(folder);
            m_locationChanged = true;
        }
    });

    pcSettings->addTab(tsDesignations, tr("Designations"));
    pcSettings->addTab(tsDatabase, tr("Database"));

    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    connect(btnOK, &QPushButton::clicked, this, &TfrmAdminSettings::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcSettings);
    layout->addLayout(DialogButtonRow({btnOK, btnCancel}));
    setMinimumWidth(460);
}

void TfrmAdminSettings::fill(const Designations &words)
{
    edtStudentGroupS->setText(words.studentGroupSingular);
    edtStudentGroupP->setText(words.studentGroupPlural);
    edtStudentS->setText(words.studentSingular);
    edtStudentP->setText(words.studentPlural);
}

Designations TfrmAdminSettings::typedDesignations() const
{
    Designations d;
    d.studentGroupSingular = edtStudentGroupS->text();
    d.studentGroupPlural = edtStudentGroupP->text();
    d.studentSingular = edtStudentS->text();
    d.studentPlural = edtStudentP->text();
    return d;
}

// The same window can be opened repeatedly, so the tab's visibility, the folder, the version and
// the change flag are set anew each time. A null `words` hides the designations page and leaves
// its fields untouched.
void TfrmAdminSettings::ShowSettings(const Designations *words)
{
    m_withDesignations = words != nullptr;
    pcSettings->setTabVisible(pcSettings->indexOf(tsDesignations), m_withDesignations);
    if (words)
        fill(*words);
    edtDatabaseLocation->setText(m_readFolder ? m_readFolder() : QString());
    edtDatabaseVersion->setText(AdminDatabase::SchemaVersion());
    m_locationChanged = false;
    // Does not wait for the user, so the lines below choose the page and the focus while the
    // window is open.
    ShowModalWindow(this);
    if (m_withDesignations) {
        pcSettings->setCurrentWidget(tsDesignations);
        edtStudentGroupS->setFocus();
    } else {
        pcSettings->setCurrentWidget(tsDatabase);
        edtDatabaseLocation->setFocus();
    }
}

// Both checks come before the first write, so a blank folder or designation leaves everything
// stored as it was. Each of them opens the page of the faulty field and focuses it, since that
// page may be hidden behind the other.
void TfrmAdminSettings::btnOKClick()
{
    // Trimmed for this test only; the folder is handed to the store as typed.
    if (edtDatabaseLocation->text().trimmed().isEmpty()) {
        ShowMessageDialog(caption(), tr("You should select database location."), MessageKind::Warning, mbOK);
        pcSettings->setCurrentWidget(tsDatabase);
        edtDatabaseLocation->setFocus();
        return;
    }
    if (m_withDesignations) {
        const Designations words = typedDesignations();
        const int empty = words.FirstEmpty();
        if (empty >= 0) {
            ShowMessageDialog(caption(), tr("Please fill all fields."), MessageKind::Warning, mbOK);
            // Must list the fields in the order of Designations::FirstEmpty, whose index picks
            // one: 2 is the singular word for a student.
            QLineEdit *fields[] = {edtStudentGroupS, edtStudentGroupP, edtStudentS, edtStudentP};
            pcSettings->setCurrentWidget(tsDesignations);
            fields[empty]->setFocus();
            return;
        }
        QString error;
        // The signal follows a successful write only, so the other windows do not take words the
        // database refused.
        if (words.Write(AdminDatabase::Connection(), &error))
            Q_EMIT designationsSaved(words);
        else
            ShowMessageDialog(caption(), tr("Could not connect to the database."), MessageKind::Error, mbOK);
    }
    QString error;
    // Without a write function this step is passed over. When it fails, the designations may
    // already be saved; pressing OK again writes them once more.
    if (m_writeFolder && !m_writeFolder(edtDatabaseLocation->text(), &error)) {
        // Not stored: the window stays, so nothing typed is lost.
        ShowMessageDialog(caption(), error, MessageKind::Error, mbOK);
        return;
    }
    // Stands after the store, so a folder that could not be written is not announced as changed.
    if (m_locationChanged)
        ShowMessageDialog(caption(), tr("Database path has changed, please restart the program."), MessageKind::Warning,
                          mbOK);
    accept();
}
