/*
 * Builds the filter window and turns its fields into ResultsFilter::Criteria and back. The fields
 * themselves hold the criteria: Criteria() reads them, showCriteria() and showNumbers() write
 * them. A change to a field enables btnApply, so that button's enabled state tells whether there
 * are criteria the page has not listed yet. Apply and OK both go through runApply(), which tidies
 * the numbers, hands the criteria to the handler of setApplyHandler() and sets the button from the
 * answer. The handler has to be set before either can list anything.
 */
#include "uAdvancedFilter.h"

#include "Designations.h"
#include "LocaleFormats.h"
#include "ui/ModalWindow.h"
#include "ui/OptionalDateEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using ResultsFilter::Compare;
using ResultsFilter::Completed;
using ResultsFilter::NumericCriterion;

namespace {
// Hands the widget back with its own type, so creating, naming and assigning it fit in one
// expression.
template <typename Widget> Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QComboBox *list(const char *name, const QStringList &entries)
{
    auto *box = named(new QComboBox, name);
    // Filling an empty combo box selects its first entry, so currentIndex() starts at 0 instead of
    // -1 and can be cast to the enumeration without a check.
    box->addItems(entries);
    return box;
}

// The list entries stand in the order of their enumerations.
NumericCriterion numberOf(const QComboBox *compare, const QLineEdit *value)
{
    // The text is taken as typed; an incomplete number is sorted out later, in runApply().
    return {static_cast<Compare>(compare->currentIndex()), value->text()};
}

// Only what differs is written, so that a value being edited keeps its cursor and undo steps.
void showNumber(const NumericCriterion &criterion, QComboBox *compare, QLineEdit *value)
{
    // Choosing the index already current sends no signal, so an unchanged comparison does not
    // enable Apply.
    compare->setCurrentIndex(static_cast<int>(criterion.compare));
    if (value->text() != criterion.value)
        value->setText(criterion.value);
}
} // namespace

TfrmAdvancedFilter::TfrmAdvancedFilter(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAdvancedFilter"));
    setWindowTitle(tr("Advanced Filter"));
    setModal(false);

    // Created in the order of the form, which is also the tab order.
    edtDateFrom = named(new OptionalDateEdit, "edtDateFrom");
    edtDateTo = named(new OptionalDateEdit, "edtDateTo");
    for (OptionalDateEdit *date : {edtDateFrom, edtDateTo})
        date->setDisplayFormat(LocaleFormats::Program().shortDate);
    edtLastName = named(new QLineEdit, "edtLastName");
    edtFirstName = named(new QLineEdit, "edtFirstName");
    cbCompleted = list("cbCompleted", ResultsFilter::CompletedTexts());
    edtStudentID = named(new QLineEdit, "edtStudentID");
    edtGroup = named(new QLineEdit, "edtGroup");
    edtTestGroup = named(new QLineEdit, "edtTestGroup");
    // The four comparison lists share these texts, so an index means the same comparison in each
    // of them.
    const QStringList compares = ResultsFilter::CompareTexts();
    cbMaxPoints = list("cbMaxPoints", compares);
    edtMaxPoints = named(new QLineEdit, "edtMaxPoints");
    cbEarnedPoints = list("cbEarnedPoints", compares);
    edtEarnedPoints = named(new QLineEdit, "edtEarnedPoints");
    cbTestsCount = list("cbTestsCount", compares);
    edtTestsCount = named(new QLineEdit, "edtTestsCount");
    cbCorrectTests = list("cbCorrectTests", compares);
    edtCorrectTests = named(new QLineEdit, "edtCorrectTests");

    auto *gbExpression = named(new QGroupBox(tr("Filter Expression")), "gbFilterExpression");
    auto *fields = new QFormLayout(gbExpression);
    // Adds one labelled row. With `value` given, `field` is the comparison list and both stand
    // side by side under one label, so both get its text as accessible name. The label is returned
    // for the rows whose wording changes later.
    const auto row = [&](const QString &text, QWidget *field, QLineEdit *value = nullptr) {
        auto *label = new QLabel(text);
        label->setBuddy(field);
        field->setAccessibleName(text);
        if (!value) {
            fields->addRow(label, field);
            return label;
        }
        value->setAccessibleName(text);
        auto *pair = new QHBoxLayout;
        pair->addWidget(field);
        pair->addWidget(value, 1);
        fields->addRow(label, pair);
        return label;
    };
    row(tr("Date From:"), edtDateFrom);
    row(tr("Date To:"), edtDateTo);
    row(tr("Last Name:"), edtLastName);
    row(tr("First Name:"), edtFirstName);
    row(tr("Completed:"), cbCompleted);
    // These two labels are kept because ApplyDesignations() rewords them.
    lblStudentID = named(row(tr("Student ID:"), edtStudentID), "lblStudentID");
    lblGroup = named(row(tr("Group:"), edtGroup), "lblGroup");
    row(tr("Test Group:"), edtTestGroup);
    row(tr("Max Points:"), cbMaxPoints, edtMaxPoints);
    row(tr("Earned Points:"), cbEarnedPoints, edtEarnedPoints);
    row(tr("Tests Count:"), cbTestsCount, edtTestsCount);
    row(tr("Correct Tests:"), cbCorrectTests, edtCorrectTests);

    rbAnd = named(new QRadioButton(tr("AND")), "rbAnd");
    rbOr = named(new QRadioButton(tr("OR")), "rbOr");
    rbAnd->setChecked(true);
    // Sharing this parent makes the two buttons exclusive: checking one unchecks the other.
    // Criteria() and the signal connection below rely on that and look at one button each.
    auto *gbRelations = named(new QGroupBox(tr("Relations")), "gbRelations");
    auto *relations = new QHBoxLayout(gbRelations);
    relations->addWidget(rbAnd);
    relations->addWidget(rbOr);
    relations->addStretch();

    btnApply = MakeDialogButton(tr("Apply"), "btnApply");
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    // The default button: Enter anywhere in the window is OK.
    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnClearAll = MakeDialogButton(tr("Clear All"), "btnClearAll");
    connect(btnApply, &QPushButton::clicked, this, &TfrmAdvancedFilter::btnApplyClick);
    // Cancel hides the window without resetting it; what was typed is still in the fields
    // afterwards.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAdvancedFilter::btnOKClick);
    connect(btnClearAll, &QPushButton::clicked, this, &TfrmAdvancedFilter::ClearAll);

    // textChanged and currentIndexChanged also fire when the code fills a field. Whoever fills
    // fields and wants Apply off must therefore disable it afterwards, as ShowFilter() and
    // runApply() do.
    const auto changed = [this] { btnApply->setEnabled(true); };
    for (OptionalDateEdit *date : {edtDateFrom, edtDateTo})
        connect(date, &OptionalDateEdit::changed, this, changed);
    for (QLineEdit *text : {edtLastName, edtFirstName, edtStudentID, edtGroup, edtTestGroup, edtMaxPoints,
                            edtEarnedPoints, edtTestsCount, edtCorrectTests})
        connect(text, &QLineEdit::textChanged, this, changed);
    for (QComboBox *box : {cbCompleted, cbMaxPoints, cbEarnedPoints, cbTestsCount, cbCorrectTests})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    // One of the two is toggled on whichever is chosen.
    connect(rbAnd, &QRadioButton::toggled, this, changed);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnClearAll);
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOK);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbExpression);
    layout->addWidget(gbRelations);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

// Replaces the two dates alone; the other criteria stay as they were last left. Apply is disabled
// after the dates are set, so that a change signal from them cannot leave it on. OK pressed
// straight away then just closes the window.
void TfrmAdvancedFilter::ShowFilter(const QDate &from, const QDate &to)
{
    edtDateFrom->setDate(from);
    edtDateTo->setDate(to);
    btnApply->setEnabled(false);
    show();
    raise();
    activateWindow();
}

// Runs when the window appears, not when ShowFilter() merely raises one that is already visible,
// so the focus then stays in the field being edited.
void TfrmAdvancedFilter::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    edtDateFrom->setFocus();
}

// Changes the fields but lists nothing: the page keeps its list until Apply or OK.
void TfrmAdvancedFilter::ClearAll()
{
    showCriteria(ResultsFilter::Cleared(QDate::currentDate()));
}

// The enumerations come straight from the list positions, so reordering the texts of a list
// without its enumeration would silently change what is filtered.
ResultsFilter::Criteria TfrmAdvancedFilter::Criteria() const
{
    ResultsFilter::Criteria c;
    c.dateFrom = edtDateFrom->date();
    c.dateTo = edtDateTo->date();
    c.completed = static_cast<Completed>(cbCompleted->currentIndex());
    c.studentId = edtStudentID->text();
    c.lastName = edtLastName->text();
    c.firstName = edtFirstName->text();
    c.group = edtGroup->text();
    c.testGroup = edtTestGroup->text();
    c.maxPoints = numberOf(cbMaxPoints, edtMaxPoints);
    c.earnedPoints = numberOf(cbEarnedPoints, edtEarnedPoints);
    c.testsCount = numberOf(cbTestsCount, edtTestsCount);
    c.correctTests = numberOf(cbCorrectTests, edtCorrectTests);
    c.relation = rbOr->isChecked() ? ResultsFilter::Relation::Or : ResultsFilter::Relation::And;
    return c;
}

// The plain texts are written even when equal, which resets their cursor and undo steps; the
// numbers go through showNumber(), which avoids that.
void TfrmAdvancedFilter::showCriteria(const ResultsFilter::Criteria &c)
{
    edtDateFrom->setDate(c.dateFrom);
    edtDateTo->setDate(c.dateTo);
    cbCompleted->setCurrentIndex(static_cast<int>(c.completed));
    edtStudentID->setText(c.studentId);
    edtLastName->setText(c.lastName);
    edtFirstName->setText(c.firstName);
    edtGroup->setText(c.group);
    edtTestGroup->setText(c.testGroup);
    showNumbers(c);
    (c.relation == ResultsFilter::Relation::Or ? rbOr : rbAnd)->setChecked(true);
}

// Separate from showCriteria() because runApply() writes back these four rows and must leave the
// others untouched.
void TfrmAdvancedFilter::showNumbers(const ResultsFilter::Criteria &c)
{
    showNumber(c.maxPoints, cbMaxPoints, edtMaxPoints);
    showNumber(c.earnedPoints, cbEarnedPoints, edtEarnedPoints);
    showNumber(c.testsCount, cbTestsCount, edtTestsCount);
    showNumber(c.correctTests, cbCorrectTests, edtCorrectTests);
}

// Replaces an earlier handler. With an empty one runApply() reports failure, and OK with Apply
// enabled does not close.
void TfrmAdvancedFilter::setApplyHandler(std::function<bool(const ResultsFilter::Criteria &)> handler)
{
    m_applyHandler = std::move(handler);
}

// The words replace the constructor's label texts, colon included: "Pupil" as the singular gives
// "Pupil ID" where the suffix is untranslated.
void TfrmAdvancedFilter::ApplyDesignations(const Designations &words)
{
    lblStudentID->setText(words.studentSingular + tr(" ID"));
    lblGroup->setText(words.studentGroupSingular);
    // Accessible names were copied from the labels when the rows were made and do not follow them,
    // so they are set again.
    edtStudentID->setAccessibleName(lblStudentID->text());
    edtGroup->setAccessibleName(lblGroup->text());
}

// The incomplete numbers are dropped from the copy first and the result is shown, so the fields
// match what the handler receives. Returns true when the page opened the list.
bool TfrmAdvancedFilter::runApply()
{
    ResultsFilter::Criteria criteria = Criteria();
    ResultsFilter::DropIncompleteNumbers(&criteria);
    showNumbers(criteria);
    const bool listed = m_applyHandler && m_applyHandler(criteria);
    // Has to come after showNumbers(), whose changes enable the button. A successful listing turns
    // it off; a refused one leaves it on for another try.
    btnApply->setEnabled(!listed);
    return listed;
}

// The result can be ignored: the window stays open either way, and the button shows whether the
// list opened.
void TfrmAdvancedFilter::btnApplyClick()
{
    runApply();
}

// With Apply disabled there is nothing new to list, so runApply() is skipped and the window closes
// at once.
void TfrmAdvancedFilter::btnOKClick()
{
    // A failed Apply keeps the window open with the criteria the page refused.
    if (btnApply->isEnabled() && !runApply())
        return;
    accept();
}
