/*
 * Shows one test group in a tabbed editor and carries its values between the controls and a
 * TestGroupForm, while the rules about those values come from TestGroupRecords. PrepareAdd or
 * PrepareEdit sets the mode and fills the controls, and has to run before ShowEditor opens the
 * window. OK collects the controls through Form and passes them to Save, which refuses, fails, or
 * stores the group and leads to the saved signal. The link lists and the stored numbers that do
 * not fit a spin edit are kept in members, because the controls cannot hold them in full.
 */
#include "uAddTestGroup.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "core/Schema.h"
#include "uActivateChoosers.h"
#include "ui/ModalWindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace TestGroupRecords;

namespace {
// Returns the widget in its own type, so a new control can be named and assigned to its member in
// one expression.
template <typename W>
W *named(W *widget, const char *objectName, const QString &accessibleName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

QCheckBox *checkBox(const char *objectName, const QString &text)
{
    return named(new QCheckBox(text), objectName, text);
}

QRadioButton *radioButton(const char *objectName, const QString &text)
{
    return named(new QRadioButton(text), objectName, text);
}

// The range has to be set before a value is: QSpinBox starts with 0 to 99 and clamps silently, so
// without it the default of 120 minutes would become 99.
QSpinBox *spinEdit(const char *objectName, const QString &label, int min, int max)
{
    auto *spin = named(new QSpinBox, objectName, label);
    spin->setRange(min, max);
    return spin;
}

// QLineEdit cuts text beyond maxLength, whether typed or set by code, so name and author stay
// within the column size passed in.
QLineEdit *lineEdit(const char *objectName, const QString &label, int maxLength)
{
    auto *edit = named(new QLineEdit, objectName, label);
    edit->setMaxLength(maxLength);
    return edit;
}

// The rows are a display of names and are not read back: the IDs stay in m_testBanks and
// m_studentGroups, from which Form takes the links.
void showLinks(QListWidget *list, const QList<Link> &links)
{
    list->clear();
    for (const Link &link : links)
        list->addItem(link.name);
}

// A page holding one explanatory text, the list and its "Change" button.
QWidget *linkPage(const char *objectName, const QString &text, QListWidget *list, QPushButton *change)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(objectName));
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addWidget(list, 1);
    layout->addLayout(DialogButtonRow({change}));
    return page;
}
} // namespace

// Builds the controls once, without group data; the Prepare methods fill them at each opening.
// Most controls get their parent from the layout they are placed in, while the two choosers are
// given this dialog as parent and live as long as it does.
TfrmAddTestGroup::TfrmAddTestGroup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddTestGroup"));
    setWindowTitle(tr("Add Test Group"));

    // General
    edtTestGroupName = lineEdit("edtTestGroupName", tr("Test Group:"),
                                Schema::ColumnSize(QStringLiteral("test_groups"), QStringLiteral("test_group_name")));
    edtAuthor = lineEdit("edtAuthor", tr("Author:"),
                         Schema::ColumnSize(QStringLiteral("test_groups"), QStringLiteral("test_group_author")));
    memDescription = named(new QPlainTextEdit, "memDescription", tr("Description:"));
    memDescription->setTabChangesFocus(true);
    auto *gbGeneral = new QGroupBox(tr("General Information"));
    auto *general = new QFormLayout(gbGeneral);
    general->addRow(tr("Test Group:"), edtTestGroupName);
    general->addRow(tr("Author:"), edtAuthor);
    general->addRow(tr("Description:"), memDescription);

    chbTimeLimitation = checkBox("chbTimeLimitation", tr("Time limitation"));
    rbTestGroupTimeLimitation =
        radioButton("rbTestGroupTimeLimitation", tr("Use Test Group time limitation (minutes):"));
    rbTestTimeLimitation = radioButton("rbTestTimeLimitation", tr("Use Test time limitation (seconds):"));
    // A radio button takes the label's place in this row, so its text also serves as the
    // accessible name of the edit beside it.
    edtTestGroupTimeLimitation = spinEdit("edtTestGroupTimeLimitation", rbTestGroupTimeLimitation->text(), MinutesMin,
                                          MinutesMax);
    edtTestTimeLimitation = spinEdit("edtTestTimeLimitation", rbTestTimeLimitation->text(), SecondsMin, SecondsMax);
    auto *gbTime = new QGroupBox(tr("Time configuration"));
    auto *timeLayout = new QFormLayout(gbTime);
    timeLayout->addRow(chbTimeLimitation);
    timeLayout->addRow(rbTestGroupTimeLimitation, edtTestGroupTimeLimitation);
    timeLayout->addRow(rbTestTimeLimitation, edtTestTimeLimitation);
    chbGiveBackLostTime = checkBox("chbGiveBackLostTime", tr("Give back time lost to a station failure"));
    timeLayout->addRow(chbGiveBackLostTime);

    // The quoted parts are literal commas and spaces: with English names, 5 March 2024 reads
    // "Tuesday,  March,  05, 2024".
    const QString dateFormat = QStringLiteral("dddd',  'MMMM',  'dd', 'yyyy");
    const QString timeFormat = QStringLiteral("HH:mm");
    edtActDateFrom = named(new QDateEdit, "edtActDateFrom", tr("From:"));
    // The time edits share their row's label; screen readers tell them apart by these names.
    edtActTimeFrom = named(new QTimeEdit, "edtActTimeFrom", tr("From time:"));
    edtActDateTo = named(new QDateEdit, "edtActDateTo", tr("To:"));
    edtActTimeTo = named(new QTimeEdit, "edtActTimeTo", tr("To time:"));
    for (QDateEdit *d : {edtActDateFrom, edtActDateTo}) {
        d->setDisplayFormat(dateFormat);
        d->setCalendarPopup(true);
    }
    for (QTimeEdit *t : {edtActTimeFrom, edtActTimeTo})
        t->setDisplayFormat(timeFormat);
    auto *gbPeriod = new QGroupBox(tr("Active Period"));
    auto *period = new QFormLayout(gbPeriod);
    auto *fromRow = new QHBoxLayout;
    fromRow->addWidget(edtActDateFrom, 1);
    fromRow->addWidget(edtActTimeFrom);
    auto *toRow = new QHBoxLayout;
    toRow->addWidget(edtActDateTo, 1);
    toRow->addWidget(edtActTimeTo);
    period->addRow(tr("From:"), fromRow);
    period->addRow(tr("To:"), toRow);

    tsGeneral = new QWidget;
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    auto *generalPage = new QVBoxLayout(tsGeneral);
    generalPage->addWidget(gbGeneral);
    generalPage->addWidget(gbTime);
    generalPage->addWidget(gbPeriod);

    // Test Banks and Student Groups
    lbTestBanks = named(new QListWidget, "lbTestBanks", tr("Test Banks"));
    lbStudentGroups = named(new QListWidget, "lbStudentGroups", tr("Student Groups"));
    btnChangeTestBanks = MakeDialogButton(tr("Change"), "btnChangeTestBanks");
    btnChangeStudentGroups = MakeDialogButton(tr("Change"), "btnChangeStudentGroups");
    btnChangeTestBanks->setAccessibleName(tr("Change"));
    btnChangeStudentGroups->setAccessibleName(tr("Change"));
    tsTestBanks = linkPage("tsTestBanks", tr("Please, add those Test Banks which you want to add to this Test Group."),
                           lbTestBanks, btnChangeTestBanks);
    tsStudentGroups = linkPage("tsStudentGroups",
                               tr("Please, add those Student Groups which you want to add to this Test Group."),
                               lbStudentGroups, btnChangeStudentGroups);

    // Options
    chbShowMistakes = checkBox("chbShowMistakes", tr("Show mistakes"));
    chbShowPoints = checkBox("chbShowPoints", tr("Show points"));
    auto *gbResult = new QGroupBox(tr("Test result"));
    auto *result = new QVBoxLayout(gbResult);
    result->addWidget(chbShowMistakes);
    result->addWidget(chbShowPoints);

    chbShowAllQuestions = checkBox("chbShowAllQuestions", tr("Show all questions"));
    lblNumberOfQuestions = new QLabel(tr("Number of questions:"));
    lblNumberOfQuestions->setObjectName(QStringLiteral("lblNumberOfQuestions"));
    edtNumberOfQuestions = spinEdit("edtNumberOfQuestions", lblNumberOfQuestions->text(), QuestionsMin, QuestionsMax);
    lblNumberOfQuestions->setBuddy(edtNumberOfQuestions);
    chbNotifyCorrectAnswer = checkBox("chbNotifyCorrectAnswer", tr("Notify whether answer is correct/incorrect"));
    chbShowCorrectAnswer = checkBox("chbShowCorrectAnswer", tr("Show the right answer"));
    chbBypass = checkBox("chbBypass", tr("Allow to bypass questions"));
    chbShuffleQuestions = checkBox("chbShuffleQuestions", tr("Shuffle questions"));
    chbShuffleAnswers = checkBox("chbShuffleAnswers", tr("Shuffle answers"));
    chbShowQuestionIntroduction = checkBox("chbShowQuestionIntroduction", tr("Show question introduction"));
    chbShowQuestionExplanation = checkBox("chbShowQuestionExplanation", tr("Show question explanation"));
    auto *gbProcess = new QGroupBox(tr("Test process"));
    auto *process = new QVBoxLayout(gbProcess);
    process->addWidget(chbShowAllQuestions);
    auto *number = new QHBoxLayout;
    number->addWidget(lblNumberOfQuestions);
    number->addWidget(edtNumberOfQuestions);
    number->addStretch();
    process->addLayout(number);
    for (QCheckBox *c : {chbNotifyCorrectAnswer, chbShowCorrectAnswer, chbBypass, chbShuffleQuestions,
                         chbShuffleAnswers, chbShowQuestionIntroduction, chbShowQuestionExplanation})
        process->addWidget(c);

    rbFillFromList = radioButton("rbFillFromList", tr("Choose from list"));
    rbFillNew = radioButton("rbFillNew", tr("Allow to enter manually"));
    lblLimitOfRetakes = new QLabel(tr("Limit of retakes:"));
    lblLimitOfRetakes->setObjectName(QStringLiteral("lblLimitOfRetakes"));
    edtLimitOfRetakes = spinEdit("edtLimitOfRetakes", lblLimitOfRetakes->text(), RetakesMin, RetakesMax);
    lblLimitOfRetakes->setBuddy(edtLimitOfRetakes);
    // The title stays empty here because the word for students arrives with ShowEditor. As parent
    // of both radio buttons this box also makes them exclude each other, independently of the time
    // limit pair in gbTime.
    gbStudents = new QGroupBox;
    gbStudents->setObjectName(QStringLiteral("gbStudents"));
    auto *students = new QVBoxLayout(gbStudents);
    students->addWidget(rbFillFromList);
    students->addWidget(rbFillNew);
    auto *retakes = new QHBoxLayout;
    retakes->addWidget(lblLimitOfRetakes);
    retakes->addWidget(edtLimitOfRetakes);
    retakes->addStretch();
    students->addLayout(retakes);

    tsOptions = new QWidget;
    tsOptions->setObjectName(QStringLiteral("tsOptions"));
    auto *options = new QVBoxLayout(tsOptions);
    options->addWidget(gbResult);
    options->addWidget(gbProcess);
    options->addWidget(gbStudents);
    options->addStretch();

    pcPages = new QTabWidget;
    pcPages->setObjectName(QStringLiteral("pcPages"));
    // The tabs have to be added in the order of EditorPage (General 0, TestBanks 1, StudentGroups
    // 2, Options 3): the handler below compares the tab index with that enum, and showRefusal
    // casts a page to an index.
    pcPages->addTab(tsGeneral, tr("General"));
    pcPages->addTab(tsTestBanks, tr("Test Banks"));
    pcPages->addTab(tsStudentGroups, tr("Student Groups"));
    pcPages->addTab(tsOptions, tr("Options"));
    // Connected after the tabs are added, so the change of current tab caused by the first one
    // does not reach this handler and move the focus.
    connect(pcPages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == int(EditorPage::TestBanks))
            btnChangeTestBanks->setFocus();
        else if (index == int(EditorPage::StudentGroups))
            btnChangeStudentGroups->setFocus();
    });

    btnOk = MakeDialogButton(tr("Ok"), "btnOk", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    btnOk->setAccessibleName(btnOk->text());
    btnCancel->setAccessibleName(btnCancel->text());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcPages, 1);
    layout->addLayout(DialogButtonRow({btnOk, btnCancel}));

    frmActivateTestBanks = new TfrmActivateTestBanks(this);
    frmActivateStudentGroups = new TfrmActivateStudentGroups(this);

    connect(btnOk, &QPushButton::clicked, this, &TfrmAddTestGroup::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnChangeTestBanks, &QPushButton::clicked, this, &TfrmAddTestGroup::btnChangeTestBanksClick);
    connect(btnChangeStudentGroups, &QPushButton::clicked, this, &TfrmAddTestGroup::btnChangeStudentGroupsClick);
    // Apply replaces the whole list, member and display together; updating just one would show a
    // choice other than the one Form hands to Save. The database is not touched before OK.
    connect(frmActivateTestBanks, &TfrmActivateChooser::applied, this, [this](const QList<Link> &chosen) {
        m_testBanks = chosen;
        showLinks(lbTestBanks, chosen);
    });
    connect(frmActivateStudentGroups, &TfrmActivateChooser::applied, this, [this](const QList<Link> &chosen) {
        m_studentGroups = chosen;
        showLinks(lbStudentGroups, chosen);
    });
    // Each of these switches triggers a new enabling. A switch that EnablingOf comes to depend on
    // belongs here too, or its dependent controls keep their old state until another one toggles.
    // The element type is spelled out because a list mixing check box and radio button pointers
    // has no single type to deduce.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             chbTimeLimitation, rbTestGroupTimeLimitation, rbTestTimeLimitation, chbShowAllQuestions,
             chbNotifyCorrectAnswer, rbFillFromList, rbFillNew})
        connect(b, &QAbstractButton::toggled, this, &TfrmAddTestGroup::applyEnabling);
    // A changed edit writes what it shows; an untouched one keeps a stored value it cannot show.
    const std::pair<QSpinBox *, SpinField> spins[] = {{edtTestGroupTimeLimitation, SpinField::Minutes},
                                                       {edtTestTimeLimitation, SpinField::Seconds},
                                                       {edtNumberOfQuestions, SpinField::NumberOfQuestions},
                                                       {edtLimitOfRetakes, SpinField::Retakes}};
    // Example: 1500 stored retakes are shown as 999. Left alone, the edit keeps its entry in
    // m_unshown and a save writes 1500 back; stepping to 998 and up to 999 again removes the
    // entry, so 999 is written. The lambda copies `field` because the array ends with the
    // constructor.
    for (const auto &[spin, field] : spins)
        connect(spin, &QSpinBox::valueChanged, this,
                [this, field] { m_unshown.removeIf([field](const UnshownValue &u) { return u.field == field; }); });
    resize(560, 640);
}

// Setting the controls fires the same toggled and valueChanged signals as user input, so the
// handlers run in the middle of the copy, on a mix of old and new values. The assignment of
// m_unshown and the applyEnabling call therefore have to stay at the end, where they settle the
// outcome.
void TfrmAddTestGroup::fill(const TestGroupForm &f)
{
    edtTestGroupName->setText(f.name);
    edtAuthor->setText(f.author);
    memDescription->setPlainText(f.description);
    edtActDateFrom->setDate(f.dateFrom);
    edtActTimeFrom->setTime(f.timeFrom);
    edtActDateTo->setDate(f.dateTo);
    edtActTimeTo->setTime(f.timeTo);
    chbTimeLimitation->setChecked(f.timeLimitation);
    // Both radio buttons may be off in a stored row; exclusivity would refuse to clear one.
    rbTestGroupTimeLimitation->setAutoExclusive(false);
    // Example: the group shown before had the minutes limit on and this one has both limits off.
    // An exclusive pair would keep the minutes button checked, and Form would report
    // wholeAttemptLimit as true.
    rbTestTimeLimitation->setAutoExclusive(false);
    rbTestGroupTimeLimitation->setChecked(f.wholeAttemptLimit);
    rbTestTimeLimitation->setChecked(f.perTestLimit);
    rbTestGroupTimeLimitation->setAutoExclusive(true);
    rbTestTimeLimitation->setAutoExclusive(true);
    edtTestGroupTimeLimitation->setValue(f.minutes);
    edtTestTimeLimitation->setValue(f.seconds);
    // Exclusivity can stay on for this pair, since one of the two is to be checked in either case.
    // When fillFromList is false, Qt may refuse to clear rbFillFromList in the first call, but
    // checking rbFillNew then clears it.
    rbFillFromList->setChecked(f.fillFromList);
    rbFillNew->setChecked(!f.fillFromList);
    edtLimitOfRetakes->setValue(f.retakes);
    chbShowAllQuestions->setChecked(f.showAllQuestions);
    edtNumberOfQuestions->setValue(f.numberOfQuestions);
    chbNotifyCorrectAnswer->setChecked(f.notifyCorrectAnswer);
    chbShowCorrectAnswer->setChecked(f.showCorrectAnswer);
    chbShowQuestionIntroduction->setChecked(f.showQuestionIntroduction);
    chbShowQuestionExplanation->setChecked(f.showQuestionExplanation);
    chbBypass->setChecked(f.bypassQuestions);
    chbShuffleQuestions->setChecked(f.shuffleQuestions);
    chbShuffleAnswers->setChecked(f.shuffleAnswers);
    chbShowMistakes->setChecked(f.showMistakes);
    chbShowPoints->setChecked(f.showPoints);
    chbGiveBackLostTime->setChecked(f.giveBackLostTime);
    m_testBanks = f.testBanks;
    m_studentGroups = f.studentGroups;
    showLinks(lbTestBanks, m_testBanks);
    showLinks(lbStudentGroups, m_studentGroups);
    m_unshown = f.unshown; // after the values above, whose setting is no change by the user
    // Needed although the switches call it themselves: toggled is emitted on a change alone, so a
    // form whose switches match the previous state would leave the enabling as it was.
    applyEnabling();
}

// Reads controls whether or not they are enabled, so a disabled edit still delivers its number;
// which values reach the database is left to ColumnsFor. applyEnabling calls this too, even in the
// middle of fill, so it has to stay free of side effects.
TestGroupForm TfrmAddTestGroup::Form() const
{
    TestGroupForm f;
    f.name = edtTestGroupName->text();
    f.author = edtAuthor->text();
    f.description = memDescription->toPlainText();
    f.dateFrom = edtActDateFrom->date();
    f.timeFrom = edtActTimeFrom->time();
    f.dateTo = edtActDateTo->date();
    f.timeTo = edtActTimeTo->time();
    f.timeLimitation = chbTimeLimitation->isChecked();
    f.wholeAttemptLimit = rbTestGroupTimeLimitation->isChecked();
    f.perTestLimit = rbTestTimeLimitation->isChecked();
    f.minutes = edtTestGroupTimeLimitation->value();
    f.seconds = edtTestTimeLimitation->value();
    f.fillFromList = rbFillFromList->isChecked();
    f.retakes = edtLimitOfRetakes->value();
    f.showAllQuestions = chbShowAllQuestions->isChecked();
    f.numberOfQuestions = edtNumberOfQuestions->value();
    f.notifyCorrectAnswer = chbNotifyCorrectAnswer->isChecked();
    f.showCorrectAnswer = chbShowCorrectAnswer->isChecked();
    f.showQuestionIntroduction = chbShowQuestionIntroduction->isChecked();
    f.showQuestionExplanation = chbShowQuestionExplanation->isChecked();
    f.bypassQuestions = chbBypass->isChecked();
    f.shuffleQuestions = chbShuffleQuestions->isChecked();
    f.shuffleAnswers = chbShuffleAnswers->isChecked();
    f.showMistakes = chbShowMistakes->isChecked();
    f.showPoints = chbShowPoints->isChecked();
    // Without the additions the option counts as off, even if the disabled check box carries a
    // check mark.
    f.giveBackLostTime = m_optionsAvailable && chbGiveBackLostTime->isChecked();
    f.testBanks = m_testBanks;
    f.studentGroups = m_studentGroups;
    f.unshown = m_unshown;
    return f;
}

// Works from the whole form rather than from the button that toggled, so the order of signals does
// not matter: switching a radio button makes both of the pair report, and the later run sees the
// final state. Disabling a control leaves its value in place, so it is there again when the switch
// is turned back.
void TfrmAddTestGroup::applyEnabling()
{
    const Enabling e = EnablingOf(Form());
    rbTestGroupTimeLimitation->setEnabled(e.radioButtons);
    rbTestTimeLimitation->setEnabled(e.radioButtons);
    edtTestGroupTimeLimitation->setEnabled(e.minutes);
    edtTestTimeLimitation->setEnabled(e.seconds);
    lblNumberOfQuestions->setEnabled(e.numberOfQuestions);
    edtNumberOfQuestions->setEnabled(e.numberOfQuestions);
    chbShowCorrectAnswer->setEnabled(e.showCorrectAnswer);
    lblLimitOfRetakes->setEnabled(e.retakes);
    edtLimitOfRetakes->setEnabled(e.retakes);
}

// Asked anew by both Prepare methods, so the check box follows the state of the database at each
// opening. The answer is kept in m_optionsAvailable because Form needs it when saving.
void TfrmAddTestGroup::offerOptions()
{
    const OptionsAvailability a = AvailabilityOfOptions(AdminDatabase::Connection());
    m_optionsAvailable = a.available;
    chbGiveBackLostTime->setEnabled(a.available);
    chbGiveBackLostTime->setToolTip(a.tooltip);
}

// The ID has to go back to 0, which Save takes as adding: the same dialog may have edited a group
// before, and its old ID would turn the new entry into a change of that group.
void TfrmAddTestGroup::PrepareAdd()
{
    m_editedId = 0;
    setWindowTitle(tr("Add Test Group"));
    offerOptions();
    fill(DefaultForAdd(QDateTime::currentDateTime()));
}

// Reads before touching the editor, so on failure the mode, title and contents stay as they were
// and the caller gets false. Dereferencing `form` relies on ReadForEdit having set it whenever it
// returns true.
bool TfrmAddTestGroup::PrepareEdit(int id, QString *error)
{
    std::optional<TestGroupForm> form;
    if (!ReadForEdit(AdminDatabase::Connection(), id, &form, error))
        return false;
    m_editedId = id;
    setWindowTitle(tr("Edit Test Group"));
    offerOptions();
    fill(*form);
    return true;
}

// The dialog is reused and may have been left on another tab, so General is selected first; the
// name field could not take the focus on a hidden page. Both designations are passed in at each
// opening, so changed words appear without building the editor again.
void TfrmAddTestGroup::ShowEditor(const QString &studentsPlural, const QString &studentGroupsPlural)
{
    gbStudents->setTitle(studentsPlural);
    frmActivateStudentGroups->ApplyDesignation(studentGroupsPlural);
    pcPages->setCurrentWidget(tsGeneral);
    edtTestGroupName->setFocus();
    ShowModalWindow(this);
}

// The page is switched before the focus is set, because a control on a hidden tab page cannot take
// it and the tab handler moves the focus itself on the link pages. Example: page StudentGroups
// with focus ChangeStudentGroups selects tab 2 and ends on that page's Change button.
void TfrmAddTestGroup::showRefusal(const Refusal &refusal)
{
    AdminPage::Say(refusal.message, MessageKind::Warning);
    pcPages->setCurrentIndex(int(refusal.page));
    switch (refusal.focus) {
    case Focus::Name: edtTestGroupName->setFocus(); break;
    case Focus::ChangeTestBanks: btnChangeTestBanks->setFocus(); break;
    case Focus::ChangeStudentGroups: btnChangeStudentGroups->setFocus(); break;
    }
}

// The refusal is looked at first, so a failed check gets its own message and place instead of the
// database error. In both unsuccessful cases the entries stay on screen for another try. After
// success, accept() closes the window before `saved` goes out with the group's ID, so receivers
// run with the editor already closed.
void TfrmAddTestGroup::btnOkClick()
{
    const WriteResult result = Save(AdminDatabase::Connection(), Form(), m_editedId);
    if (result.refusal) {
        showRefusal(*result.refusal);
        return;
    }
    if (!result.done()) {
        AdminPage::SayDatabaseError(); // the editor stays open
        return;
    }
    accept();
    Q_EMIT saved(result.id);
}

// The offered banks are read afresh at each click, while the check marks come from m_testBanks and
// so include choices not yet saved. A bank in that list which the read no longer returns has no
// row, and drops out when Apply is pressed.
void TfrmAddTestGroup::btnChangeTestBanksClick()
{
    QList<Link> offered;
    if (!TestGroupQueries::ReadTestBanks(AdminDatabase::Connection(), &offered, nullptr)) {
        AdminPage::SayDatabaseError();
        return;
    }
    frmActivateTestBanks->Choose(offered, m_testBanks);
}

// Works like the test bank chooser, with m_studentGroups as the current choice. If the read fails,
// the chooser is not opened and the list stays as it was.
void TfrmAddTestGroup::btnChangeStudentGroupsClick()
{
    QList<Link> offered;
    if (!TestGroupQueries::ReadStudentGroups(AdminDatabase::Connection(), &offered, nullptr)) {
        AdminPage::SayDatabaseError();
        return;
    }
    frmActivateStudentGroups->Choose(offered, m_studentGroups);
}
