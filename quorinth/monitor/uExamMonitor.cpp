/*
 * Keeps a table of the attempts in progress up to date and lets the user add time to the selected
 * ones or end them. Refresh() reads the attempts at the shared clock's time into the model, which
 * the table shows through a filter set by the two combo boxes; a second timer ticks the model
 * between reads. Both timers run only while the page is open and visible: PageShown() and
 * showEvent() start them, whichever comes last, and hideEvent() and PagesClosed() stop them. The
 * two actions take the selected IDs, pass them to MonitorActions, refresh, and then tell what
 * needs telling.
 */
#include "uExamMonitor.h"

#include "AdminDatabase.h"
#include "AttemptController.h"
#include "Designations.h"
#include "MonitorActions.h"
#include "MonitorModel.h"
#include "MonitorQueries.h"
#include "core/SchemaAdditions.h"
#include "uAddTime.h"
#include "ui/ModalWindow.h"

#include <QBrush>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLoggingCategory>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcMonitor, "quorinth.monitor")
using P = Permissions::Permission;
constexpr int Stale = AttemptController::DefaultStaleAfterSeconds;
} // namespace

TfrmExamMonitor::TfrmExamMonitor(const AdminPageContext &context, QWidget *parent) : AdminPage(context, parent)
{
    setObjectName(QStringLiteral("frmExamMonitor"));
    btnAddTime = MakeCommandButton("btnAddTime", tr("Add Time..."));
    btnEndAttempt = MakeCommandButton("btnEndAttempt", tr("End Attempt..."));

    cbTestGroup = new QComboBox;
    cbTestGroup->setObjectName(QStringLiteral("cbTestGroup"));
    cbTestGroup->setAccessibleName(tr("Test group"));
    cbStudentGroup = new QComboBox;
    cbStudentGroup->setObjectName(QStringLiteral("cbStudentGroup"));
    auto *lblTestGroup = new QLabel(tr("&Test group:"));
    lblTestGroup->setBuddy(cbTestGroup);
    lblStudentGroup = new QLabel;
    lblStudentGroup->setBuddy(cbStudentGroup);

    auto *toolbar = new QHBoxLayout;
    toolbar->addWidget(btnAddTime);
    toolbar->addWidget(btnEndAttempt);
    toolbar->addWidget(MakeToolbarSeparator());
    toolbar->addWidget(lblTestGroup);
    toolbar->addWidget(cbTestGroup, 1);
    toolbar->addWidget(lblStudentGroup);
    toolbar->addWidget(cbStudentGroup, 1);
    toolbar->addStretch();

    m_model = new MonitorModel(this);
    // Silent stations stand out: someone has to walk over to them.
    m_model->SetSilentColors(QBrush(QColor(255, 221, 221)), QBrush(QColor(153, 0, 0)));
    m_filter = new MonitorFilterModel(m_model, this);
    monitorTable = new QTableView;
    monitorTable->setObjectName(QStringLiteral("monitorTable"));
    monitorTable->setAccessibleName(tr("Exam monitor"));
    monitorTable->setModel(m_filter);
    monitorTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    monitorTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    monitorTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    monitorTable->setTabKeyNavigation(false);
    monitorTable->verticalHeader()->hide();
    monitorTable->horizontalHeader()->setStretchLastSection(true);
    // The indicator is set before sorting is enabled because setSortingEnabled(true) sorts at once
    // by the column the header then names.
    monitorTable->horizontalHeader()->setSortIndicator(MonitorModel::StateColumn, Qt::AscendingOrder);
    monitorTable->setSortingEnabled(true);

    lblMonitorStatus = new QLabel;
    lblMonitorStatus->setObjectName(QStringLiteral("lblMonitorStatus"));
    lblMonitorStatus->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(monitorTable, 1);
    layout->addWidget(lblMonitorStatus);

    // One dialog serves every click; the page owns it, and Prepare() clears what the last use
    // left.
    frmAddTime = new TfrmAddTime(this);

    m_refreshTimer.setInterval(RefreshMs);
    m_tickTimer.setInterval(1000);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TfrmExamMonitor::Refresh);
    connect(&m_tickTimer, &QTimer::timeout, m_model, &MonitorModel::Tick);
    connect(btnAddTime, &QToolButton::clicked, this, &TfrmExamMonitor::btnAddTimeClick);
    connect(btnEndAttempt, &QToolButton::clicked, this, &TfrmExamMonitor::btnEndAttemptClick);
    connect(frmAddTime, &QDialog::accepted, this, &TfrmExamMonitor::addTimeAccepted);
    // A cancelled dialog drops its IDs, so they cannot be picked up by a later OK.
    connect(frmAddTime, &QDialog::rejected, this, [this] { m_addTimeIds.clear(); });
    // The selection model exists only since setModel() above; setting another model on the table
    // would replace it and lose this connection.
    connect(monitorTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmExamMonitor::updateControls);
    connect(cbTestGroup, &QComboBox::currentIndexChanged, this,
            [this] { m_filter->SetTestGroup(cbTestGroup->currentData().toInt()); });
    // An invalid QVariant is the (All) entry and becomes a null string; an empty but valid text is
    // the (none) entry and filters for attempts without a student group.
    connect(cbStudentGroup, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant group = cbStudentGroup->currentData();
        m_filter->SetStudentGroup(group.isValid() ? group.toString() : QString());
    });
    ApplyDesignations(Designations{});
    // Gives the page its starting state, the same as after closing. It has to come last, as it
    // uses the models, the combo boxes and the buttons made above.
    PagesClosed();
}

void TfrmExamMonitor::PageShown()
{
    const QSqlDatabase db = AdminDatabase::Connection();
    Designations words;
    // When the words cannot be read, the labels keep those they already have.
    if (Designations::Read(db, &words, nullptr))
        ApplyDesignations(words);
    // Adding time and ending change an attempt's course: those who may change test groups.
    QString error;
    const AdminSession *session = context().session;
    // Anything but Granted, a missing session or a failed check included, leaves both buttons
    // disabled.
    m_mayAct = session &&
               session->HasPermission(db, Permissions::Name(P::EditTestGroups), &error) == AdminSession::Check::Granted;
    m_open = true;
    if (m_refreshTimer.isActive()) {
        updateControls(); // shown again just now: read then
        return;
    }
    Refresh();
    // A page that is open but not yet visible starts no timers here; m_open is already true, so
    // showEvent() starts them.
    if (isVisible()) {
        m_refreshTimer.start();
        m_tickTimer.start();
    }
}

void TfrmExamMonitor::PagesClosed()
{
    m_refreshTimer.stop();
    m_tickTimer.stop();
    m_model->Clear();
    m_mayAct = false;
    m_open = false;
    // Refilling the boxes would otherwise call the filter lambdas at each step, on half-filled
    // lists. With the signals blocked nothing reaches the filter by itself, which is why both
    // filters are reset by hand below.
    const QSignalBlocker blockTests(cbTestGroup), blockGroups(cbStudentGroup);
    cbTestGroup->clear();
    cbTestGroup->addItem(tr("(All)"), 0);
    cbStudentGroup->clear();
    cbStudentGroup->addItem(tr("(All)"), QVariant());
    m_filter->SetTestGroup(0);
    m_filter->SetStudentGroup(QString());
    lblMonitorStatus->clear();
    updateControls();
}

void TfrmExamMonitor::ApplyDesignations(const Designations &words)
{
    m_model->SetGroupTitle(words.studentGroupSingular);
    lblStudentGroup->setText(words.studentGroupSingular + QLatin1Char(':'));
    cbStudentGroup->setAccessibleName(words.studentGroupSingular);
}

qint64 TfrmExamMonitor::sharedNow()
{
    QString error;
    if (!m_clock.Sync(AdminDatabase::Connection(), &error))
        qCWarning(lcMonitor) << "the shared clock could not be read:" << error;
    return m_clock.Now();
}

void TfrmExamMonitor::Refresh()
{
    const QSqlDatabase db = AdminDatabase::Connection();
    QString why;
    if (!SchemaAdditions::Available(db, &why)) {
        SchemaAdditions::SayOnce(why);
        // Rows are dropped here because nothing can be read at all; after a failed read further
        // down they stay.
        m_model->Clear();
        lblMonitorStatus->setText(tr("The exam monitor is off: %1").arg(why));
        updateControls();
        return;
    }
    // The query and the model get the same instant, so both judge the attempts against one time.
    const qint64 now = sharedNow();
    QList<MonitorQueries::Attempt> attempts;
    QString error;
    if (!MonitorQueries::ReadInProgress(db, now, &attempts, &error)) {
        // Said on the page, not in a dialog: the next refresh tries again in a moment.
        qCWarning(lcMonitor) << "the attempts in progress could not be read:" << error;
        // The rows of the last good read stay in the table; only the status line changes.
        lblMonitorStatus->setText(tr("Could not connect to the database."));
        return;
    }
    m_model->Refresh(attempts, now);
    // Takes its choices from the model's rows, so it has to follow the model's refresh.
    addFilterChoices();
    int silent = 0;
    // Counts the model's rows, not the filtered ones, so a silent station is reported even while a
    // filter hides it. With 12 attempts of which 2 are silent, the line reads "Attempts in
    // progress: 12, silent: 2".
    for (int row = 0; row < m_model->rowCount(); ++row)
        silent += m_model->StateAt(row) == MonitorQueries::State::Silent ? 1 : 0;
    QString status = tr("Attempts in progress: %1").arg(m_model->rowCount());
    if (silent)
        status += tr(", silent: %1").arg(silent);
    lblMonitorStatus->setText(status);
    updateControls();
}

void TfrmExamMonitor::addFilterChoices()
{
    // Only added while the page is shown, so a choice never vanishes under the user.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const MonitorQueries::Attempt &a = m_model->AttemptAt(row);
        if (cbTestGroup->findData(a.testGroupId) < 0)
            cbTestGroup->addItem(a.testGroupName, a.testGroupId);
        bool known = false;
        // Starts at 1 to pass over (All): its invalid data reads as an empty string and would
        // match an attempt without a group, so (none) would never be added.
        for (int i = 1; i < cbStudentGroup->count() && !known; ++i)
            known = cbStudentGroup->itemData(i).toString() == a.studentGroup;
        // Never a null text as the data: null stands for every group.
        if (!known)
            cbStudentGroup->addItem(a.studentGroup.isEmpty() ? tr("(none)") : a.studentGroup,
                                    a.studentGroup.isEmpty() ? QStringLiteral("") : a.studentGroup);
    }
}

QList<int> TfrmExamMonitor::ChosenAttempts() const
{
    QList<int> ids;
    for (const QModelIndex &row : monitorTable->selectionModel()->selectedRows())
        ids << row.data(MonitorModel::IdRole).toInt();
    // selectedRows() follows the selection, not the IDs; sorting gives the actions a fixed order
    // however the rows were picked.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString TfrmExamMonitor::nameOf(int attemptId) const
{
    // An attempt can leave the model between being chosen and being named, for instance when a
    // refresh finds it finished; it is then named by its ID, as "Attempt 17".
    const int row = m_model->RowOf(attemptId);
    if (row < 0)
        return tr("Attempt %1").arg(attemptId);
    const MonitorQueries::Attempt &a = m_model->AttemptAt(row);
    return QStringLiteral("%1 %2").arg(a.lastName, a.firstName).trimmed();
}

// Refresh() calls this as well as selectionChanged, because a selection model emptied by a model
// reset does not send that signal.
void TfrmExamMonitor::updateControls()
{
    const bool chosen = monitorTable->selectionModel()->hasSelection();
    btnAddTime->setEnabled(m_mayAct && chosen);
    btnEndAttempt->setEnabled(m_mayAct && chosen);
}

void TfrmExamMonitor::btnAddTimeClick()
{
    const QList<int> ids = ChosenAttempts();
    // The permission is asked for again at the click; m_mayAct dates from when the page was shown
    // and only drives the buttons.
    if (ids.isEmpty() || !permit(P::EditTestGroups))
        return;
    // The page goes on refreshing behind the dialog and the selection may change, so the IDs are
    // kept now: OK acts on the attempts the dialog has counted.
    m_addTimeIds = ids;
    frmAddTime->Prepare(int(ids.size()));
    ShowModalWindow(frmAddTime);
}

void TfrmExamMonitor::addTimeAccepted()
{
    // Takes the IDs and empties the member in one step, so each list is used for one OK only.
    const QList<int> ids = std::exchange(m_addTimeIds, {});
    if (ids.isEmpty())
        return;
    const auto results = MonitorActions::AddTime(AdminDatabase::Connection(), ids, frmAddTime->Minutes(),
                                                 frmAddTime->Reason(), {context().session->CurrentLoginName, sharedNow()});
    // Built before Refresh(), which may drop attempts from the model and with them the names
    // nameOf() looks up.
    const QString told = MonitorActions::NotDoneMessage(results, [this](int id) { return nameOf(id); });
    Refresh();
    if (!told.isEmpty())
        Say(told, MessageKind::Warning);
}

void TfrmExamMonitor::btnEndAttemptClick()
{
    const QList<int> ids = ChosenAttempts();
    if (ids.isEmpty() || !permit(P::EditTestGroups))
        return;
    const QString question = ids.size() == 1 ? tr("End the attempt of %1?").arg(nameOf(ids.first()))
                                             : tr("End the %1 chosen attempts?").arg(ids.size());
    if (Say(question, MessageKind::Confirmation, mbYesNo) != DialogResult::Yes)
        return;
    // The clock is read after the question is answered, so the time spent on the dialog does not
    // make the timestamp old.
    const auto results = MonitorActions::End(AdminDatabase::Connection(), ids,
                                             {context().session->CurrentLoginName, sharedNow()}, Stale);
    // Collects what the user should know: one line for each attempt closed here for a silent
    // station, then those not done. If neither occurs, no message appears. Like the message for
    // added time, it needs the names from before Refresh().
    QStringList lines;
    for (const MonitorActions::Result &r : results)
        if (r.outcome == MonitorActions::Outcome::Closed)
            lines << tr("%1: the station was silent; the attempt was ended here with the answers stored so far.")
                         .arg(nameOf(r.attemptId));
    const QString notDone = MonitorActions::NotDoneMessage(results, [this](int id) { return nameOf(id); });
    if (!notDone.isEmpty())
        lines << notDone;
    Refresh();
    if (!lines.isEmpty())
        Say(lines.join(QLatin1Char('\n')), notDone.isEmpty() ? MessageKind::Information : MessageKind::Warning);
}

void TfrmExamMonitor::showEvent(QShowEvent *event)
{
    // m_open holds the reading back until PageShown() has run, and the timer check prevents a
    // second read when the page is already refreshing.
    AdminPage::showEvent(event);
    // Read at once on coming back (the window restored, the page opened again).
    if (m_open && !m_refreshTimer.isActive()) {
        Refresh();
        m_refreshTimer.start();
        m_tickTimer.start();
    }
}

void TfrmExamMonitor::hideEvent(QHideEvent *event)
{
    // m_open stays true, so showing the page again resumes the refreshing without another
    // PageShown().
    m_refreshTimer.stop();
    m_tickTimer.stop();
    AdminPage::hideEvent(event);
}
