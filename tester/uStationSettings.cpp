/*
 * Builds the station settings window, fills it from stored values and writes them back when OK
 * passes its checks. ShowFromLogin copies a Values record into the fields and opens the window;
 * the folder buttons then work on the text in the location field, so a new folder can be tried
 * before it is stored. OK stores the record first, then closes the database connection, accepts
 * the dialog and runs the restart callback. Cancel rejects the dialog without storing these
 * fields. The password window, the test group window and the restart callback come in through
 * setters and are checked for presence before use.
 */
#include "uStationSettings.h"

#include "ui/ModalWindow.h"
#include "core/ProgramNames.h"
#include "PrepareRules.h"
#include "uChangePassword.h"
#include "uDM.h"
#include "uDefaultTestGroup.h"
#include "ui/MessageDialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString Caption = ProgramNames::StationCaption();
}

TfrmStationSettings::TfrmStationSettings(Tdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(tr("Tester Settings"));
    // The platform's folder dialog is the default, set here so that btnBrowseClick can call
    // m_chooseFolder without testing it. A replacement must keep the same contract: an empty
    // string means that no folder was chosen.
    m_chooseFolder = [](QWidget *parent, const QString &start) {
        return QFileDialog::getExistingDirectory(parent, tr("Choose database location"), start);
    };

    // The group boxes and the fields in them are created without a parent. Adding them to the
    // layouts below makes them children of this dialog, which then deletes them.
    auto *grpDatabase = new QGroupBox(tr("Database"));
    grpDatabase->setObjectName(QStringLiteral("grpDatabase"));
    edtLocation = new QLineEdit;
    edtLocation->setObjectName(QStringLiteral("edtLocation"));
    btnBrowse = new QToolButton;
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(tr("Choose database location"));
    btnBrowse->setAccessibleName(tr("Choose database location"));
    btnTestConnection = new QPushButton(tr("Test Connection"));
    btnTestConnection->setObjectName(QStringLiteral("btnTestConnection"));
    auto *lblLocation = new QLabel(tr("Change path to the database:"));
    lblLocation->setBuddy(edtLocation);
    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(2);
    folderRow->addWidget(edtLocation, 1);
    folderRow->addWidget(btnBrowse);
    auto *db = new QGridLayout(grpDatabase);
    db->addWidget(lblLocation, 0, 0, 1, 2);
    db->addLayout(folderRow, 1, 0);
    db->addWidget(btnTestConnection, 1, 1);

    auto *grpDefault = new QGroupBox(tr("Default Test Group"));
    grpDefault->setObjectName(QStringLiteral("grpDefaultTestGroup"));
    chbDefaultTestGroup = new QCheckBox(tr("Specify the default Test Group"));
    chbDefaultTestGroup->setObjectName(QStringLiteral("chbDefaultTestGroup"));
    edtDefaultTestGroup = new QLineEdit;
    edtDefaultTestGroup->setObjectName(QStringLiteral("edtDefaultTestGroup"));
    edtDefaultTestGroup->setAccessibleName(tr("Default Test Group"));
    // The name cannot be typed; it arrives from ShowFromLogin or through the test group window
    // opened by Assign.
    edtDefaultTestGroup->setReadOnly(true);
    btnDefaultTestGroup = new QPushButton(tr("Assign"));
    btnDefaultTestGroup->setObjectName(QStringLiteral("btnDefaultTestGroup"));
    auto *dg = new QGridLayout(grpDefault);
    dg->addWidget(chbDefaultTestGroup, 0, 0, 1, 2);
    dg->addWidget(edtDefaultTestGroup, 1, 0);
    dg->addWidget(btnDefaultTestGroup, 1, 1);

    chbExamMode = new QCheckBox(tr("Exam mode"));
    chbExamMode->setObjectName(QStringLiteral("chbExamMode"));
    chbExamMode->setToolTip(tr("During an attempt the testing window fills the screen, stays on top and "
                               "closes only through Stop"));

    btnChangePass = new QPushButton(tr("Change Password..."));
    btnChangePass->setObjectName(QStringLiteral("btnChangePass"));
    btnChangePass->setAutoDefault(false);
    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnClose = MakeDialogButton(tr("Cancel"), "btnClose");
    // A push button in a QDialog is auto-default unless told otherwise, so pressing Enter could
    // trigger whichever of these has the focus. The same is switched off for btnChangePass above.
    for (QPushButton *b : {btnTestConnection, btnDefaultTestGroup, btnClose})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnChangePass);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpDatabase);
    layout->addWidget(grpDefault);
    layout->addWidget(chbExamMode);
    layout->addLayout(buttons);
    setMinimumWidth(440);

    // Each call puts its second widget directly after its first, so the calls form one chain in
    // screen order. A new control has to be linked in between its neighbours.
    setTabOrder(edtLocation, btnBrowse);
    setTabOrder(btnBrowse, btnTestConnection);
    setTabOrder(btnTestConnection, chbDefaultTestGroup);
    setTabOrder(chbDefaultTestGroup, edtDefaultTestGroup);
    setTabOrder(edtDefaultTestGroup, btnDefaultTestGroup);
    setTabOrder(btnDefaultTestGroup, chbExamMode);
    setTabOrder(chbExamMode, btnChangePass);
    setTabOrder(btnChangePass, btnOK);
    setTabOrder(btnOK, btnClose);

    connect(chbDefaultTestGroup, &QCheckBox::clicked, this, &TfrmStationSettings::chbDefaultTestGroupClick);
    connect(btnBrowse, &QToolButton::clicked, this, &TfrmStationSettings::btnBrowseClick);
    connect(btnTestConnection, &QPushButton::clicked, this, &TfrmStationSettings::btnTestConnectionClick);
    connect(btnDefaultTestGroup, &QPushButton::clicked, this, &TfrmStationSettings::btnDefaultTestGroupClick);
    connect(btnChangePass, &QPushButton::clicked, this, &TfrmStationSettings::btnChangePassClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmStationSettings::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmStationSettings::ShowFromLogin(const StationSettings::Values &values)
{
    edtLocation->setText(values.db);
    chbDefaultTestGroup->setChecked(values.defaultTestGroup);
    // setChecked does not emit clicked, so the handler is called by hand to bring the enabled
    // state in line with the loaded value.
    chbDefaultTestGroupClick();
    edtDefaultTestGroup->setText(values.testGroup);
    chbExamMode->setChecked(values.examMode);
    ShowModalWindow(this);
}

// Runs at each showing, so a window opened again starts at the folder and not at the control that
// had the focus last.
void TfrmStationSettings::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    edtLocation->setFocus();
}

// Switching the option off greys the name out but keeps its text. OK stores both, so the earlier
// group is still there when the option is switched on again.
void TfrmStationSettings::chbDefaultTestGroupClick()
{
    const bool on = chbDefaultTestGroup->isChecked();
    edtDefaultTestGroup->setEnabled(on);
    btnDefaultTestGroup->setEnabled(on);
}

void TfrmStationSettings::btnBrowseClick()
{
    const QString folder = m_chooseFolder(this, edtLocation->text());
    // A cancelled choice leaves the typed folder alone. A chosen one is shown with the platform's
    // separators: on Windows, C:/Data becomes C:\Data.
    if (!folder.isEmpty())
        edtLocation->setText(QDir::toNativeSeparators(folder));
}

// Tries the folder as it stands in the field, stored or not, and changes no setting.
void TfrmStationSettings::btnTestConnectionClick()
{
    if (m_dm->TestDatabaseFolder(edtLocation->text()))
        ShowMessageDialog(Caption, tr("Test connection succeeded."), MessageKind::Confirmation, mbOK);
    else
        ShowMessageDialog(Caption, tr("Test connection failed."), MessageKind::Error, mbOK);
}

// The list opens after three steps have passed in turn: the folder test, the reading of the names,
// and a check that there is at least one name.
void TfrmStationSettings::btnDefaultTestGroupClick()
{
    const QString folder = edtLocation->text();
    if (!m_dm->TestDatabaseFolder(folder))
        return;
    // The names come from the folder typed here, which may differ from the one in use.
    QStringList names;
    if (!m_dm->ActiveTestGroupNames(folder, &names)) {
        ShowMessageDialog(Caption, tr("Could not connect to the database"), MessageKind::Error, mbOK);
        return;
    }
    if (names.isEmpty()) {
        ShowMessageDialog(Caption, tr("There are no test groups to show."), MessageKind::Warning, mbOK);
        return;
    }
    if (m_defaultTestGroup)
        m_defaultTestGroup->ShowFor(names, edtDefaultTestGroup);
}

void TfrmStationSettings::btnChangePassClick()
{
    if (!m_changePassword)
        return;
    // Connected anew at each click, hence single-shot: ordinary connections would pile up, one
    // more for each time the window is opened. It is made before the window shows, so that the
    // closing cannot be missed.
    connect(m_changePassword, &QDialog::finished, this, [this] { btnOK->setFocus(); }, Qt::SingleShotConnection);
    ShowModalWindow(m_changePassword);
}

void TfrmStationSettings::btnOKClick()
{
    if (PrepareRules::IsBlankFolder(edtLocation->text())) {
        ShowMessageDialog(Caption, tr("The database path cannot be blank."), MessageKind::Warning, mbOK);
        edtLocation->setFocus();
        return;
    }
    // The name is required only while the option is on; with it off, an empty name passes and is
    // stored as it is.
    if (chbDefaultTestGroup->isChecked() && edtDefaultTestGroup->text().trimmed().isEmpty()) {
        ShowMessageDialog(Caption, tr("The default Test Group cannot be blank."), MessageKind::Warning, mbOK);
        edtDefaultTestGroup->setFocus();
        return;
    }
    QString error;
    StationSettings::Values values;
    values.db = edtLocation->text();
    values.defaultTestGroup = chbDefaultTestGroup->isChecked();
    values.testGroup = edtDefaultTestGroup->text();
    values.examMode = chbExamMode->isChecked();
    // A failed write returns with the dialog still open and the fields untouched, so OK can be
    // pressed again.
    if (!StationSettings::WriteStationSettings(values, &error)) {
        ShowMessageDialog(Caption, error, MessageKind::Error, mbOK);
        return;
    }
    // Closed only after the write has succeeded, so a failed one leaves the present connection as
    // it was. The restart comes last and finds the new settings stored, the old connection closed
    // and this dialog dismissed.
    m_dm->CloseConnection();
    accept();
    if (m_restartWizard)
        m_restartWizard();
}
