/*
 * Steps a student through picking a test group, giving an identity and starting an attempt, on
 * three pages of a QStackedWidget. FormShow resets the page state, opens the database and lists
 * the groups; wzTesterNextButtonClick checks the chosen group and enables the student page that
 * fits it; wzTesterFinishButtonClick builds the StudentIdentity and hands over to the callbacks.
 * m_pageEnabled says which pages can be reached, m_pageButtons whether a page offers more than
 * Exit, and updateButtons turns both into button states, so it has to run after either changes.
 * The grids' row-change handlers move the current record in m_dm's record sets, and the later
 * steps read the choice from there.
 */
#include "uPrepare.h"

#include "ui/RecordGrid.h"
#include "ui/ModalWindow.h"
#include "PrepareRules.h"
#include "StationClock.h"
#include "StationQueries.h"
#include "StationSettings.h"
#include "core/ProgramData.h"
#include "core/ProgramNames.h"
#include "ui/uAbout.h"
#include "uAdminLogin.h"
#include "uDM.h"
#include "ui/ErrorReport.h"
#include "ui/MessageDialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
namespace Columns = StationQueries::Columns;

// Initialised before main runs, so StationCaption must not need the QApplication object or statics
// of other source files.
const QString Caption = ProgramNames::StationCaption();

void warn(const QString &text) { ShowMessageDialog(Caption, text, MessageKind::Warning, mbOK); }
void fail(const QString &text) { ShowMessageDialog(Caption, text, MessageKind::Error, mbOK); }

} // namespace

TfrmPrepare::TfrmPrepare(Tdm *dm, QWidget *parent)
    : QMainWindow(parent), m_dm(dm), m_programFolder(QCoreApplication::applicationDirPath())
{
    setObjectName(QStringLiteral("frmPrepare"));
    // The "No." column has no field behind it, which puts the name in column 1; the
    // setCurrentIndex calls on this grid rely on that.
    m_testGroupsModel = new RecordSetModel(&m_dm->adsTestGroups,
                                           {{tr("No."), {}}, {tr("Test Groups"), Columns::TestGroupName}}, this);
    m_studentsModel = new RecordSetModel(&m_dm->adsStudents,
                                         {{tr("No."), {}},
                                          {tr("First Name"), Columns::StudentFirstName},
                                          {tr("Last Name"), Columns::StudentLastName},
                                          {tr("Student ID"), Columns::StudentId}},
                                         this);
    // The pages attach both models to their grids while they are built, so the models have to
    // exist by now; updateButtons in turn needs the finished pages and buttons.
    buildWindow();
    updateButtons();
}

void TfrmPrepare::buildWindow()
{
    setWindowTitle(tr("Tester"));

    auto *mmTester = menuBar();
    mmTester->setObjectName(QStringLiteral("mmTester"));
    QMenu *mnuFile = mmTester->addMenu(tr("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    QAction *mnuProgramSettings = mnuFile->addAction(tr("Program Settings..."));
    mnuProgramSettings->setObjectName(QStringLiteral("mnuProgramSettings"));
    mnuFile->addSeparator();
    QAction *mnuExit = mnuFile->addAction(tr("Exit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    QMenu *mnuHelp = mmTester->addMenu(tr("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    QAction *mnuAbout = mnuHelp->addAction(tr("About"));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(mnuProgramSettings, &QAction::triggered, this, &TfrmPrepare::mnuProgramSettingsClick);
    connect(mnuExit, &QAction::triggered, this, &TfrmPrepare::mnuExitClick);
    connect(mnuAbout, &QAction::triggered, this, &TfrmPrepare::mnuAboutClick);

    wzTester = new QStackedWidget;
    wzTester->setObjectName(QStringLiteral("wzTester"));
    // The pages must be added in the order of the Page enum, because currentPage and goToPage use
    // the stack index as the enum value.
    wzTester->addWidget(buildChoosePage());
    wzTester->addWidget(buildDefinedStudentPage());
    wzTester->addWidget(buildEnterStudentPage());

    // The buttons are created without a parent; they become children of the central widget when
    // the button bar joins its layout, and are deleted with it.
    btnBack = new QPushButton(tr("< &Back"));
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(tr("&Next >"));
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnFinish = new QPushButton(tr("&Start Testing"));
    btnFinish->setObjectName(QStringLiteral("btnFinish"));
    btnCancel = new QPushButton(tr("Exit"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnBack, &QPushButton::clicked, this, &TfrmPrepare::wzTesterBackButtonClick);
    // The click handler only checks the group and sets the page flags; the move follows here. A
    // refused group leaves both student pages disabled, so goToNextEnabledPage finds no target and
    // the wizard stays where it is.
    connect(btnNext, &QPushButton::clicked, this, [this] {
        const bool onChoose = currentPage() == wpChoose;
        wzTesterNextButtonClick();
        if (onChoose)
            goToNextEnabledPage();
    });
    connect(btnFinish, &QPushButton::clicked, this, &TfrmPrepare::wzTesterFinishButtonClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPrepare::wzTesterCancelButtonClick);

    auto *buttonBar = new QHBoxLayout;
    buttonBar->addStretch();
    buttonBar->addWidget(btnBack);
    buttonBar->addWidget(btnNext);
    buttonBar->addWidget(btnFinish);
    buttonBar->addSpacing(12);
    buttonBar->addWidget(btnCancel);

    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(wzTester, 1);
    layout->addWidget(line);
    layout->addLayout(buttonBar);
    setCentralWidget(central);
    resize(560, 440);
}

// Has to go on creating a QLabel: the callers cast the returned QWidget back to QLabel to set its
// text later.
QWidget *TfrmPrepare::buildHeaderBar(const QString &name)
{
    auto *bar = new QLabel;
    bar->setObjectName(name);
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Dark);
    bar->setForegroundRole(QPalette::BrightText);
    bar->setMargin(8);
    QFont f = bar->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    bar->setFont(f);
    return bar;
}

QWidget *TfrmPrepare::buildChoosePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("wpChoose"));
    grpTestGroups = new QGroupBox(tr("Select the Test Group you would like to open:"));
    grpTestGroups->setObjectName(QStringLiteral("grpTestGroups"));
    dbgTestGroups = new RecordGrid(QStringLiteral("dbgTestGroups"), tr("Test Groups"));
    dbgTestGroups->setModel(m_testGroupsModel);
    dbgTestGroups->horizontalHeader()->resizeSection(0, 48);
    memDescription = new QPlainTextEdit;
    memDescription->setObjectName(QStringLiteral("memDescription"));
    memDescription->setAccessibleName(tr("Description"));
    memDescription->setReadOnly(true);
    memDescription->setMaximumHeight(90);
    memDescription->setTabChangesFocus(true);
    auto *box = new QVBoxLayout(grpTestGroups);
    box->addWidget(dbgTestGroups, 1);
    box->addWidget(memDescription);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grpTestGroups);
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the earlier one would miss the row changes.
    connect(dbgTestGroups->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { testGroupRowChanged(); });
    // A double click goes through the Next button, so it gets the same checks and does nothing
    // while the page offers Exit alone.
    connect(dbgTestGroups, &QTableView::doubleClicked, this, [this] {
        if (btnNext->isVisible() && btnNext->isEnabled())
            btnNext->click();
    });
    return page;
}

QWidget *TfrmPrepare::buildDefinedStudentPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("wpDefinedStudent"));
    pnlTestName = static_cast<QLabel *>(buildHeaderBar(QStringLiteral("pnlTestName")));
    cbStudentGroup = new QComboBox;
    cbStudentGroup->setObjectName(QStringLiteral("cbStudentGroup"));
    dbgStudents = new RecordGrid(QStringLiteral("dbgStudents"), tr("Students"));
    dbgStudents->setModel(m_studentsModel);
    dbgStudents->horizontalHeader()->resizeSection(0, 48);
    dbgStudents->horizontalHeader()->resizeSection(1, 140);
    dbgStudents->horizontalHeader()->resizeSection(2, 140);
    auto *lblGroup = new QLabel(tr("Group:"));
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    lblGroup->setBuddy(cbStudentGroup);
    auto *lblStudent = new QLabel(tr("Student:"));
    lblStudent->setObjectName(QStringLiteral("lblStudent"));
    lblStudent->setBuddy(dbgStudents);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlTestName);
    layout->addWidget(lblGroup);
    layout->addWidget(cbStudentGroup);
    layout->addWidget(lblStudent);
    layout->addWidget(dbgStudents, 1);
    // activated reports choices made by the user and not setCurrentIndex calls, so code that fills
    // the box has to call cbStudentGroupChange itself.
    connect(cbStudentGroup, &QComboBox::activated, this, [this] { cbStudentGroupChange(); });
    connect(dbgStudents->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { studentRowChanged(); });
    // Goes through the Start Testing button, so a list without students, which disables that
    // button, also disables the double click.
    connect(dbgStudents, &QTableView::doubleClicked, this, [this] {
        if (btnFinish->isVisible() && btnFinish->isEnabled())
            btnFinish->click();
    });
    return page;
}

QWidget *TfrmPrepare::buildEnterStudentPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("wpEnterStudent"));
    RzPanel1 = static_cast<QLabel *>(buildHeaderBar(QStringLiteral("RzPanel1")));
    auto edit = [](const char *name) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edtNewFirstName = edit("edtNewFirstName");
    edtNewLastName = edit("edtNewLastName");
    edtNewGroup = edit("edtNewGroup");
    edtNewID = edit("edtNewID");
    lblStudentID = new QLabel(tr("Student ID:"));
    lblStudentID->setObjectName(QStringLiteral("lblStudentID"));
    lblStudentID->setBuddy(edtNewID);
    auto *form = new QFormLayout;
    form->addRow(tr("First Name:"), edtNewFirstName);
    form->addRow(tr("Last Name:"), edtNewLastName);
    form->addRow(tr("Group:"), edtNewGroup);
    form->addRow(lblStudentID, edtNewID);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RzPanel1);
    layout->addSpacing(12);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

TfrmPrepare::Page TfrmPrepare::currentPage() const
{
    return Page(wzTester->currentIndex());
}

void TfrmPrepare::setAllPagesButtons(Buttons buttons)
{
    for (auto &b : m_pageButtons)
        b = buttons;
}

// Looks from the page after `from` in the direction of `step`, which must be +1 or -1, and gives
// -1 when no enabled page lies that way. With the flags {true, false, true}, going +1 from page 0
// skips page 1 and gives 2; going -1 from page 2 gives 0.
int TfrmPrepare::nextEnabledPage(int from, int step) const
{
    for (int p = from + step; p >= 0 && p < 3; p += step)
        if (m_pageEnabled[p])
            return p;
    return -1;
}

// Does not look at m_pageEnabled; callers pick a permitted page first. The index changes before
// updateButtons, which works from the current page.
void TfrmPrepare::goToPage(Page page)
{
    wzTester->setCurrentIndex(page);
    updateButtons();
    if (page == wpDefinedStudent)
        dbgStudents->setFocus(); // wpDefinedStudentPage
    else if (page == wpEnterStudent)
        edtNewFirstName->setFocus(); // wpEnterStudentPage
    else
        dbgTestGroups->setFocus();
}

// Derives all button states from the current page and the flags, so calling it again is harmless.
// On the first page Next is shown, on the student pages Start Testing takes its place.
void TfrmPrepare::updateButtons()
{
    const Page page = currentPage();
    const bool all = m_pageButtons[page] == Buttons::All;
    const bool studentPage = page != wpChoose;
    btnBack->setVisible(true);
    btnNext->setVisible(!studentPage);
    btnFinish->setVisible(studentPage);
    btnCancel->setVisible(true);
    // Back needs an enabled page before this one. With a default test group the flags end up as
    // {false, true, false} or {false, false, true}, so Back is disabled and the student cannot
    // leave the preset group.
    btnBack->setEnabled(all && nextEnabledPage(page, -1) >= 0);
    btnNext->setEnabled(all);
    btnFinish->setEnabled(all && !(page == wpDefinedStudent && m_noStudentsToPick));
    // Exit stays usable in every state, which is what Buttons::ExitOnly depends on.
    btnCancel->setEnabled(true);
    btnNext->setDefault(!studentPage);
    btnFinish->setDefault(studentPage);
}

void TfrmPrepare::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow for them would restart the wizard and lose the student's
    // progress.
    if (!event->spontaneous())
        FormShow();
}

void TfrmPrepare::closeEvent(QCloseEvent *event)
{
    // FormClose: closing the wizard ends the station.
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT stationEndRequested();
}

void TfrmPrepare::keyPressEvent(QKeyEvent *event)
{
    // A QMainWindow does not press its default button on Enter the way a QDialog does, so it is
    // done here for key presses the focused widget leaves unhandled. At most one of the two
    // buttons is visible, so their order does not matter.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (QPushButton *b : {btnNext, btnFinish})
            if (b->isVisible() && b->isEnabled()) {
                b->click();
                return;
            }
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmPrepare::disconnectAndClear()
{
    // The connection is closed before the reloads, so that the views show the state after the
    // close and not rows of the earlier connection.
    m_dm->CloseConnection();
    reloadTestGroups();
    cbStudentGroup->clear();
    m_studentsModel->reload();
}

void TfrmPrepare::reloadTestGroups()
{
    m_testGroupsModel->reload();
    if (!m_dm->adsTestGroups.isEmpty())
        dbgTestGroups->setCurrentIndex(m_testGroupsModel->index(0, 1));
    // Called directly because currentRowChanged is not emitted when the current row stays the same
    // or the list is empty; the record position and the description would then be out of date.
    testGroupRowChanged();
}

void TfrmPrepare::testGroupRowChanged()
{
    const QModelIndex index = dbgTestGroups->currentIndex();
    // Without a valid grid row the first record becomes current, or -1 when there are none.
    // chosenGroup reads this position, so it must follow the grid.
    m_dm->adsTestGroups.setCurrent(index.isValid() ? index.row() : (m_dm->adsTestGroups.isEmpty() ? -1 : 0));
    // The description helps the student tell similar test groups apart.
    memDescription->setPlainText(m_dm->adsTestGroups.hasCurrent()
                                     ? m_dm->adsTestGroups.currentRecord().value(Columns::TestGroupDescription).toString()
                                     : QString());
}

void TfrmPrepare::studentRowChanged()
{
    const QModelIndex index = dbgStudents->currentIndex();
    // With no valid row the record position is left alone, unlike in testGroupRowChanged.
    if (index.isValid())
        m_dm->adsStudents.setCurrent(index.row());
}

// Copies the current test group into `group` and returns true; on false `group` is left untouched.
bool TfrmPrepare::chosenGroup(TestGroupRow *group) const
{
    if (!m_dm->adsTestGroups.isOpen() || !m_dm->adsTestGroups.hasCurrent())
        return false;
    *group = TestGroupRow::FromRecord(m_dm->adsTestGroups.currentRecord());
    return true;
}

void TfrmPrepare::FormShow()
{
    // An earlier run may have left pages disabled: the first one by a default test group, the
    // student pages by a refused group or by the mode of the last one.
    m_pageEnabled[wpChoose] = m_pageEnabled[wpDefinedStudent] = m_pageEnabled[wpEnterStudent] = true;
    m_noStudentsToPick = false;
    wzTester->setCurrentIndex(wpChoose);

    StationSettings::Values settings = StationSettings::Read();
    if (settings.db.isEmpty()) {
        // First start: the database shipped with the program (beside it, or where it was installed).
        const QString shipped = ProgramData::Folder(m_programFolder, QStringLiteral("Data"));
        // A folder is stored only after it passes the database test. If storing fails, the error
        // is shown and this run still uses the folder.
        if (!shipped.isEmpty() && m_dm->TestDatabaseFolder(shipped)) {
            settings.db = shipped;
            QString error;
            if (!StationSettings::WriteDatabaseFolder(shipped, &error))
                fail(error);
        }
    }
    // An empty name stands for "no default group" further down, whether the option is off or no
    // name is stored.
    const QString defaultName = settings.defaultTestGroup ? settings.testGroup : QString();

    // Without a usable folder the wizard offers Exit alone, but the File menu still works, so an
    // administrator can open the settings and choose another folder.
    if (settings.db.isEmpty() || !m_dm->TestDatabaseFolder(settings.db)) {
        disconnectAndClear();
        setAllPagesButtons(Buttons::ExitOnly);
        goToPage(wpChoose);
        return;
    }

    setAllPagesButtons(Buttons::All);
    const bool connected = m_dm->ConnectDatabase(settings.db);
    if (connected && m_afterConnect)
        m_afterConnect();
    reloadTestGroups();
    // The page is brought up to date before any message appears, since the dialogs below wait for
    // an answer in front of it.
    goToPage(wpChoose);
    if (!connected) {
        fail(tr("Could not connect to the database"));
        return;
    }
    if (m_dm->adsTestGroups.isEmpty()) {
        warn(tr("There are no tests to take."));
        return;
    }
    if (defaultName.trimmed().isEmpty())
        return;

    // The names are collected in row order, so the position FindDefaultTestGroup returns is also
    // the grid row: a result of 2 selects the third row.
    QStringList names;
    for (int row = 0; row < m_dm->adsTestGroups.size(); ++row)
        names << m_dm->adsTestGroups.value(row, Columns::TestGroupName).toString();
    const int found = PrepareRules::FindDefaultTestGroup(names, defaultName);
    // A default group that is not in the list does not fall back to a free choice: the list is
    // emptied and the first page keeps Exit alone.
    if (found < 0) {
        warn(tr("There are no tests to take."));
        disconnectAndClear();
        m_pageButtons[wpChoose] = Buttons::ExitOnly;
        goToPage(wpChoose);
        return;
    }
    dbgTestGroups->setCurrentIndex(m_testGroupsModel->index(found, 1));
    testGroupRowChanged();
    m_pageButtons[wpChoose] = Buttons::All;
    const bool listMode = TestGroupRow::FromRecord(m_dm->adsTestGroups.currentRecord()).fillStudents;
    m_pageEnabled[wpDefinedStudent] = listMode;
    m_pageEnabled[wpEnterStudent] = !listMode;
    // The order matters here. The Next handler returns at once unless wpChoose is the current
    // page, so it runs before the move; wpChoose is then disabled so that Back cannot return to
    // it. If the handler refuses the group, no student page is enabled and the wizard stays on the
    // first page.
    wzTesterNextButtonClick();
    m_pageEnabled[wpChoose] = false;
    goToNextEnabledPage();
}

// Checks the chosen group and prepares the matching student page, but does not move to it; the
// callers do that with goToNextEnabledPage.
void TfrmPrepare::wzTesterNextButtonClick()
{
    if (currentPage() != wpChoose)
        return;
    TestGroupRow group;
    if (!chosenGroup(&group)) {
        warn(tr("There are no tests to take."));
        // Disabling both student pages is how a refusal reaches the caller, as the handler returns
        // nothing.
        m_pageEnabled[wpDefinedStudent] = m_pageEnabled[wpEnterStudent] = false;
        updateButtons();
        return;
    }
    if (!PrepareRules::IsWithinActivePeriod(group, StationClock::Now())) {
        warn(tr("Time to take this test is over."));
        m_pageEnabled[wpDefinedStudent] = m_pageEnabled[wpEnterStudent] = false;
        updateButtons();
        return;
    }
    // Emptied for both kinds of group, so that the student groups of an earlier test group do not
    // remain.
    cbStudentGroup->clear();
    if (m_dm->IsConnected()) {
        const QString studentWord = m_dm->StudentSingular();
        if (group.fillStudents) {
            QString error;
            // Clears the result of an earlier test group; cbStudentGroupChange sets it again once
            // a student group is read.
            m_noStudentsToPick = false;
            const bool read = m_dm->OpenStudentGroupsOf(group.id, &error);
            // The record id travels as item data beside the visible name, and cbStudentGroupChange
            // reads it back to load the students.
            for (int row = 0; row < m_dm->adsStudentGroups.size(); ++row)
                cbStudentGroup->addItem(m_dm->adsStudentGroups.value(row, Columns::GroupName).toString(),
                                        m_dm->adsStudentGroups.value(row, Columns::Id));
            m_studentsModel->reload();
            if (!read) {
                // Not an empty list: the student would be told there are no students.
                ReportDatabaseError(error);
                m_pageEnabled[wpDefinedStudent] = m_pageEnabled[wpEnterStudent] = false;
                updateButtons();
                return;
            }
            if (cbStudentGroup->count() > 0) {
                cbStudentGroup->setCurrentIndex(0);
                // Setting the index in code does not emit activated, so the students of the first
                // group are loaded by this call.
                cbStudentGroupChange();
            }
            // Column 3 is the fourth one, after number, first name and last name. If
            // StudentSingular gives "Pupil", its title becomes "Pupil ID".
            m_studentsModel->setColumnTitle(3, studentWord + QStringLiteral(" ID"));
            // Exactly one student page ends up enabled, so the next enabled page after wpChoose is
            // the one that fits the group.
            m_pageEnabled[wpDefinedStudent] = true;
            m_pageEnabled[wpEnterStudent] = false;
        } else {
            // The fields are emptied so that the next student does not find the previous student's
            // details.
            edtNewFirstName->clear();
            edtNewLastName->clear();
            edtNewGroup->clear();
            edtNewID->clear();
            lblStudentID->setText(studentWord + QStringLiteral(" ID:"));
            m_pageEnabled[wpEnterStudent] = true;
            m_pageEnabled[wpDefinedStudent] = false;
        }
        pnlTestName->setText(group.name);
        RzPanel1->setText(group.name);
    }
    updateButtons();
}

void TfrmPrepare::goToNextEnabledPage()
{
    const int next = nextEnabledPage(currentPage(), +1);
    if (next >= 0)
        goToPage(Page(next));
    else
        updateButtons();
}

void TfrmPrepare::wzTesterBackButtonClick()
{
    const int previous = nextEnabledPage(currentPage(), -1);
    if (previous >= 0)
        goToPage(Page(previous));
}

void TfrmPrepare::cbStudentGroupChange()
{
    const QVariant id = cbStudentGroup->currentData();
    QString error;
    // An empty box gives an invalid id; the query is then skipped and no error is reported below.
    const bool ok = id.isValid() && m_dm->OpenStudentsOf(id.toInt(), &error);
    m_studentsModel->reload();
    // Selecting the first row also makes it the current record through studentRowChanged, and
    // wzTesterFinishButtonClick takes the student from that record.
    if (!m_dm->adsStudents.isEmpty())
        dbgStudents->setCurrentIndex(m_studentsModel->index(0, 1));
    // Must be set before updateButtons, which uses it to disable Start Testing.
    m_noStudentsToPick = m_dm->adsStudents.isEmpty();
    updateButtons();
    if (!ok && id.isValid())
        fail(tr("Could not connect to the server."));
}

// Works in a fixed order: test group, student identity, unfinished attempt, retake limit, start.
// Each refusal returns with the wizard still open on the same page, so the student can correct the
// entry and try again.
void TfrmPrepare::wzTesterFinishButtonClick()
{
    const Page page = currentPage();
    if (page == wpChoose)
        return;
    TestGroupRow group;
    const bool haveGroup = chosenGroup(&group);
    const bool listMode = page == wpDefinedStudent;
    if (!haveGroup) {
        fail(tr("Could not connect to the server."));
        return;
    }
    StudentIdentity student;
    if (listMode) {
        if (!m_dm->adsStudents.isOpen()) {
            warn(tr("There are no any students."));
            return;
        }
        if (!m_dm->adsStudents.hasCurrent()) {
            warn(tr("Select the student."));
            return;
        }
        const QSqlRecord &r = m_dm->adsStudents.currentRecord();
        // sid is the record's own key, by which CountAttempts looks up earlier attempts; studentId
        // is the text shown in the ID column.
        student.sid = r.value(Columns::Id).toInt();
        student.studentId = r.value(Columns::StudentId).toString();
        student.firstName = r.value(Columns::StudentFirstName).toString();
        student.lastName = r.value(Columns::StudentLastName).toString();
        // The group name comes from the box above the list, not from the student's record.
        student.group = cbStudentGroup->currentText();
    } else {
        // Only the two names are checked; group and ID may stay empty. The focus moves to the
        // field that has to be filled in.
        switch (PrepareRules::CheckTypedStudent(edtNewFirstName->text(), edtNewLastName->text())) {
        case PrepareRules::TypedStudentProblem::FirstName:
            warn(tr("Enter the first name"));
            edtNewFirstName->setFocus();
            return;
        case PrepareRules::TypedStudentProblem::LastName:
            warn(tr("Enter the last name"));
            edtNewLastName->setFocus();
            return;
        case PrepareRules::TypedStudentProblem::None:
            break;
        }
        // A typed student has no record key. The retake count below is limited to list mode, so -1
        // is not passed to CountAttempts.
        student.sid = -1;
        student.firstName = edtNewFirstName->text();
        student.lastName = edtNewLastName->text();
        student.group = edtNewGroup->text();
        student.studentId = edtNewID->text();
    }
    // An attempt a failed station left unfinished comes before the retake rules: continuing
    // it uses no retake.
    switch (m_offerResume ? m_offerResume(group, student) : ResumeOffer::None) {
    // The unfinished attempt is running again, so the wizard gives way without calling
    // startAttempt.
    case ResumeOffer::Resumed:
        hide();
        return;
    case ResumeOffer::Refused:
        return;
    // Also the result when no resume callback is set; a new attempt then goes ahead.
    case ResumeOffer::None:
        break;
    }
    // Stays 0 for typed students and for groups without a retake limit, and is passed on to the
    // attempt starter as it is.
    int retakeCount = 0;
    if (listMode && PrepareRules::RetakeLimitApplies(group)) {
        QString error;
        // A failed count stops the start, because going on with 0 would let a student past the
        // limit.
        if (!m_dm->CountAttempts(group.id, student.sid, &retakeCount, &error)) {
            ReportDatabaseError(error);
            return;
        }
        if (PrepareRules::RetakeLimitReached(group, retakeCount)) {
            warn(PrepareRules::RetakeRefusal(retakeCount));
            return;
        }
    }
    // The result is not needed: on failure the wizard simply stays visible.
    startAttempt(group, student, retakeCount);
}

// Returns false when no starter is set or the starter reports that no attempt runs; the window
// hides only after success.
bool TfrmPrepare::startAttempt(const TestGroupRow &group, const StudentIdentity &student, int retakeCount)
{
    if (!m_startAttempt || !m_startAttempt(group, student, retakeCount))
        return false;
    // Hidden rather than closed, because closeEvent would ask for the station to end.
    hide();
    return true;
}

// Asks first and ends the station on Yes alone, whereas the Exit menu command ends it without a
// question.
void TfrmPrepare::wzTesterCancelButtonClick()
{
    if (ShowMessageDialog(Caption, tr("Do you wish to finish testing?"), MessageKind::Confirmation, mbYesNo) ==
        DialogResult::Yes)
        Q_EMIT stationEndRequested();
}

void TfrmPrepare::mnuExitClick()
{
    Q_EMIT stationEndRequested();
}

void TfrmPrepare::mnuProgramSettingsClick()
{
    // The window is fetched on each use; without a callback the command does nothing.
    if (m_login)
        m_login()->ShowFromWizard();
}

void TfrmPrepare::mnuAboutClick()
{
    if (m_about)
        ShowModalWindow(m_about());
}

void TfrmPrepare::ReturnToChoose()
{
    wzTester->setCurrentIndex(wpChoose);
    // show() on a visible window sends no show event, so FormShow is called directly in that case.
    // A hidden window reaches it through showEvent, and calling it here as well would run the
    // start twice.
    if (isVisible())
        FormShow();
    else
        show();
}
