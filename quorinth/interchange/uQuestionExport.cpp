/*
 * Shows a dialog with a check list of banks and a format, and writes the checked banks to one
 * file. Load must run after construction to fill the list; Export then goes from checked names to
 * a chosen path, reads the questions, writes them and reports the result. A step of Export that
 * fails or is called off returns early and leaves the dialog open.
 */
#include "uQuestionExport.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "AuthoringQueries.h"
#include "InterchangeExport.h"
#include "InterchangeFiles.h"
#include "ui/FolderChooser.h"
#include "ui/MessageDialogs.h"
#include "ui/ModalWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

using namespace Interchange;

namespace {

// Long lists of notes are cut: the message box must fit on the screen.
constexpr int NotesShown = 15;
} // namespace

TfrmQuestionExport::TfrmQuestionExport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmQuestionExport"));
    setWindowTitle(tr("Export Tests"));
    // Closing deletes the dialog, so it must be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(420, 380);

    lstBanks = new QListWidget(this);
    lstBanks->setObjectName(QStringLiteral("lstBanks"));
    lstBanks->setAccessibleName(tr("Test Banks"));
    cbFormat = new QComboBox(this);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    cbFormat->setAccessibleName(tr("Format"));
    // The enum value travels as item data, so Export() does not depend on the order or on the
    // shown names. The first one is selected at the start.
    for (Format f : {Format::MoodleXml, Format::Qti21, Format::Qti30, Format::Gift})
        cbFormat->addItem(FormatName(f), int(f));
    btnExport = MakeDialogButton(tr("Export..."), "btnExport", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    connect(btnExport, &QPushButton::clicked, this, &TfrmQuestionExport::Export);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *banksLabel = new QLabel(tr("&Test banks to export:"), this);
    banksLabel->setBuddy(lstBanks);
    auto *form = new QFormLayout;
    form->addRow(tr("&Format:"), cbFormat);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(banksLabel);
    layout->addWidget(lstBanks, 1);
    layout->addLayout(form);
    layout->addLayout(DialogButtonRow({btnExport, btnCancel}));
}

bool TfrmQuestionExport::Load(int checkedBankId)
{
    QList<AuthoringQueries::Bank> banks;
    QString error;
    // The message is shown here; the caller only needs the false.
    if (!AuthoringQueries::ReadBanks(AdminDatabase::Connection(), &banks, &error)) {
        AdminPage::SayDatabaseError();
        return false;
    }
    lstBanks->clear();
    int current = 0;
    for (const AuthoringQueries::Bank &b : banks) {
        auto *item = new QListWidgetItem(b.name, lstBanks);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // With 0 every bank is checked. With 7 only bank 7 is, and if there is none, nothing is
        // checked and Export() will ask for a choice.
        item->setCheckState(checkedBankId == 0 || b.id == checkedBankId ? Qt::Checked : Qt::Unchecked);
        // The item joined the list when it was constructed, so the last row is its own.
        if (b.id == checkedBankId)
            current = lstBanks->count() - 1;
    }
    if (lstBanks->count() > 0)
        lstBanks->setCurrentRow(current);
    return true;
}

void TfrmQuestionExport::Export()
{
    QStringList names;
    for (int i = 0; i < lstBanks->count(); ++i)
        if (lstBanks->item(i)->checkState() == Qt::Checked)
            names << lstBanks->item(i)->text();
    if (names.isEmpty()) {
        AdminPage::Say(tr("Check the test banks to export."), MessageKind::Warning);
        lstBanks->setFocus();
        return;
    }
    const Format format = Format(cbFormat->currentData().toInt());
    const QString suffix = FormatSuffix(format);
    QString path = ChooseFileToSave(this, tr("Export Tests"),
                                    tr("%1 files (*.%2)").arg(FormatName(format), suffix),
                                    (names.size() == 1 ? names.first() : tr("Test banks")) + QLatin1Char('.') + suffix);
    if (path.isEmpty())
        return;
    // For suffix xml, "quiz" becomes "quiz.xml" and "quiz.XML" stays. A GIFT path is kept as it
    // was chosen.
    if (!path.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive) && format != Format::Gift)
        path += QLatin1Char('.') + suffix;

    QList<Question> questions;
    QList<Note> notes, writeNotes;
    QString error;
    if (!ReadForExport(AdminDatabase::Connection(), names, &questions, &notes, &error)) {
        AdminPage::Say(error, MessageKind::Error);
        return;
    }
    if (!WriteQuestionFile(path, format, questions, &writeNotes, &error)) {
        AdminPage::Say(error, MessageKind::Error);
        return;
    }
    // Counted before the two lists are joined, so that only the writer's notes reduce the number:
    // 40 questions with 3 skipped give 37.
    const qsizetype skipped =
        std::count_if(writeNotes.begin(), writeNotes.end(), [](const Note &n) { return n.kind == Note::Kind::Skipped; });
    notes += writeNotes;
    const qsizetype exported = questions.size() - skipped;
    QString text = (exported == 1 ? tr("1 test was exported to\n%1") : tr("%1 tests were exported to\n%2").arg(exported))
                       .arg(QDir::toNativeSeparators(path));
    if (!notes.isEmpty()) {
        text += QStringLiteral("\n\n") + tr("Not carried by %1:").arg(FormatName(format));
        // With 18 notes, 15 are listed and the last line says 3 more.
        for (qsizetype i = 0; i < std::min<qsizetype>(notes.size(), NotesShown); ++i)
            text += QStringLiteral("\n- \"%1\": %2").arg(notes[i].question, notes[i].reason);
        if (notes.size() > NotesShown)
            text += QStringLiteral("\n") + tr("... and %1 more.").arg(notes.size() - NotesShown);
    }
    AdminPage::Say(text, MessageKind::Information);
    // Reached on success only; after a failure above, the user can change the choice and try
    // again.
    accept();
}
