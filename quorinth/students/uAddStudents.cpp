/*
 * Edits the details, group and extra time of one student in a modal dialog that is refilled at
 * each opening. ShowAdd and ShowEdit turn their input into a StudentForm and a group index, and
 * open copies both into the fields. On OK, TypedForm reads the fields back into a StudentForm,
 * which goes to StudentRecords::SaveStudent with m_editedId, 0 for a new student. A refused or
 * failed save leaves the dialog open with its input.
 */
#include "uAddStudents.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "ExtraTimeInput.h"
#include "ui/ModalWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Sets the object name along with creating the field. The field has no parent yet; it gets one
// when the form layout is installed on the dialog.
QLineEdit *edit(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TfrmAddStudents::TfrmAddStudents(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddStudents"));
    // Created in the order of the form, which is also the tab order. No length limits: a
    // text too long for its column is refused by the save, and the input stays.
    edtStudentID = edit("edtStudentID");
    edtLastName = edit("edtLastName");
    edtFirstName = edit("edtFirstName");
    edtBirthDay = new QDateEdit;
    edtBirthDay->setObjectName(QStringLiteral("edtBirthDay"));
    edtBirthDay->setCalendarPopup(true);
    // The lowest date stands for "none stored", shown blank, so that editing a student
    // without a birth day does not give him one.
    edtBirthDay->setMinimumDate(QDate(1899, 12, 31));
    // Qt shows this text in place of the minimum date. It is a space because an empty text would
    // switch that display off.
    edtBirthDay->setSpecialValueText(QStringLiteral(" "));
    cbGroup = new QComboBox;
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    edtStreet = edit("edtStreet");
    edtTown = edit("edtTown");
    edtState = edit("edtState");
    edtCountry = edit("edtCountry");
    edtZip = edit("edtZip");
    edtPhone = edit("edtPhone");
    edtMiscInfo = new QPlainTextEdit;
    edtMiscInfo->setObjectName(QStringLiteral("edtMiscInfo"));
    edtMiscInfo->setTabChangesFocus(true);
    extraTime = new ExtraTimeInput;
    extraTime->setObjectName(QStringLiteral("extraTime"));
    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    btnOK->setAccessibleName(tr("OK"));
    btnCancel->setAccessibleName(tr("Cancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmAddStudents::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Added without the row helper below, because its text depends on the designations and is set
    // in open, together with the accessible name of the field.
    lblStudentID = new QLabel;
    lblStudentID->setObjectName(QStringLiteral("lblStudentID"));
    lblStudentID->setBuddy(edtStudentID);
    auto *fields = new QFormLayout;
    fields->addRow(lblStudentID, edtStudentID);
    // Uses one text both as the visible label and as the accessible name of the field, so the two
    // cannot drift apart.
    const auto row = [&](const QString &text, QWidget *field) {
        auto *l = new QLabel(text);
        l->setBuddy(field);
        field->setAccessibleName(text);
        fields->addRow(l, field);
    };
    row(tr("Last Name:"), edtLastName);
    row(tr("First Name:"), edtFirstName);
    row(tr("Birth Day:"), edtBirthDay);
    row(tr("Group:"), cbGroup);
    row(tr("Street Address:"), edtStreet);
    row(tr("Town/Suburb:"), edtTown);
    row(tr("State/County:"), edtState);
    row(tr("Country:"), edtCountry);
    row(tr("Postal Code/ZIP:"), edtZip);
    row(tr("Telephone:"), edtPhone);
    row(tr("Miscellaneous Info:"), edtMiscInfo);
    auto *extraLabel = new QLabel(tr("Extra time:"));
    extraLabel->setBuddy(extraTime->cbExtraKind);
    fields->addRow(extraLabel, extraTime);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(DialogButtonRow({btnOK, btnCancel}));
    setMinimumWidth(440);
}

void TfrmAddStudents::ShowAdd(const Designations &words, const QList<StudentQueries::Group> &groups, int groupIndex)
{
    // Resets the id left by an earlier edit; otherwise the new student would be saved under it.
    m_editedId = 0;
    open(tr("Add ") + words.studentSingular, words, groups, StudentRecords::EmptyForm(QDate::currentDate(), {}),
         groupIndex);
}

void TfrmAddStudents::ShowEdit(const Designations &words, const QList<StudentQueries::Group> &groups,
                               const StudentQueries::Student &student, const ExtraTime::Allowance &extra)
{
    // Kept until OK, when it tells SaveStudent which student the form belongs to; the form itself
    // has no field for it on screen.
    m_editedId = student.id;
    open(tr("Edit ") + words.studentSingular, words, groups, StudentRecords::FormOf(student, extra),
         StudentRecords::EditorGroupIndexForEdit(groups, student.groupId));
}

void TfrmAddStudents::open(const QString &caption, const Designations &words,
                           const QList<StudentQueries::Group> &groups, const StudentRecords::StudentForm &form,
                           int groupIndex)
{
    setWindowTitle(caption);
    lblStudentID->setText(words.studentSingular + tr(" ID:"));
    edtStudentID->setAccessibleName(lblStudentID->text());
    edtStudentID->setText(form.studentId);
    edtLastName->setText(form.lastName);
    edtFirstName->setText(form.firstName);
    // A missing birth day is put in as the minimum date, and TypedForm turns that date back into a
    // missing one, so an edit that leaves the field alone keeps it missing.
    edtBirthDay->setDate(form.birthDay.isValid() ? form.birthDay : edtBirthDay->minimumDate());
    // The entries of the last opening go first. Each new entry carries its group id as item data,
    // so TypedForm gets the id without looking at the name, and two groups of the same name stay
    // distinct.
    cbGroup->clear();
    for (const StudentQueries::Group &g : groups)
        cbGroup->addItem(g.name, g.id);
    // Must follow the filling, since a combo box selects its first entry by itself when items are
    // added to an empty one. The group comes from groupIndex alone; form.groupId is not read here.
    cbGroup->setCurrentIndex(groupIndex);
    edtStreet->setText(form.street);
    edtTown->setText(form.town);
    edtState->setText(form.state);
    edtCountry->setText(form.country);
    edtZip->setText(form.zip);
    edtPhone->setText(form.phone);
    edtMiscInfo->setPlainText(form.miscInfo);
    QString why;
    // Asked at each opening, so the field follows the database connected at that moment. The
    // reason in why becomes part of the explanation shown to the user.
    const bool available = StudentRecords::ExtraTimeAvailable(AdminDatabase::Connection(), &why);
    extraTime->setAllowance(form.extraTime);
    extraTime->setAvailable(available, tr("Extra time cannot be kept in this database. %1").arg(why));
    ShowModalWindow(this);
    edtFirstName->setFocus();
}

// Reads the fields without checking them; what is acceptable is decided by SaveStudent.
StudentRecords::StudentForm TfrmAddStudents::TypedForm() const
{
    StudentRecords::StudentForm f;
    f.studentId = edtStudentID->text();
    f.lastName = edtLastName->text();
    f.firstName = edtFirstName->text();
    // With 31 December 1899 in the field, birthDay is left unset; 1 January 1900 is taken as a
    // real date.
    if (edtBirthDay->date() != edtBirthDay->minimumDate())
        f.birthDay = edtBirthDay->date();
    // Without a selection the item data would convert to 0, which would look like an id, so
    // groupId is then left at its default.
    if (cbGroup->currentIndex() >= 0)
        f.groupId = cbGroup->currentData().toInt();
    f.street = edtStreet->text();
    f.town = edtTown->text();
    f.state = edtState->text();
    f.country = edtCountry->text();
    f.zip = edtZip->text();
    f.phone = edtPhone->text();
    f.miscInfo = edtMiscInfo->toPlainText();
    f.extraTime = extraTime->allowance();
    return f;
}

void TfrmAddStudents::btnOKClick()
{
    // The form is read anew at each OK, so a correction made after a refusal is included.
    const StudentRecords::WriteResult result =
        StudentRecords::SaveStudent(AdminDatabase::Connection(), TypedForm(), m_editedId);
    if (result.refusal) {
        AdminPage::Say(result.refusal->message, MessageKind::Warning);
        // The refusal names the field to correct. A field without a case of its own sends the
        // focus to the first name.
        switch (result.refusal->focus) {
        case StudentRecords::Field::LastName: edtLastName->setFocus(); break;
        case StudentRecords::Field::ExtraTime: extraTime->focusValue(); break;
        default: edtFirstName->setFocus(); break;
        }
        return;
    }
    if (!result.done()) {
        AdminPage::SayDatabaseError(); // the input stays for another try
        return;
    }
    accept();
}
