/*
 * Turns a TestForm value into filled controls and the controls back into a TestForm. The
 * constructor builds the widgets once, with a fixed set of answer slots that are later shown or
 * hidden as needed. An author's command makes a round trip: typedForm reads the controls, a
 * TestAuthoring function changes that copy, showForm writes it back and changed is emitted. While
 * the code itself fills controls, m_loading is set and userChanged stays silent. The widgets must
 * exist before setForm and setEditing run, since both reach into them.
 */
#include "uTestForm.h"

#include "core/OrderOffer.h"
#include "ui/CommandIcons.h"
#include "ui/FocusedEditorBars.h"
#include "ui/OrderComboBox.h"
#include "ui/RichTextEditor.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using TestAuthoring::AnswerSlot;
using TestAuthoring::TestForm;
using TestAuthoring::TestType;

namespace {
// Shared by the answer rows and the marker rows; if the two heights differed, the markers would
// drift away from their answers.
constexpr int SlotHeight = 50;
constexpr int MarkerColumnWidth = 60;
using QuestionTypes::Judging;

// The type must be one the registry knows, because the pointer from Find is used at once.
Judging judgingOf(TestType type)
{
    return QuestionTypes::Find(int(type))->judging;
}

QString slotName(const char *prefix, int index)
{
    // Numbers start at one and are padded to two digits: index 0 with "rvAns" gives "rvAns01",
    // index 9 gives "rvAns10".
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// Gives each kind of marker a panel of its own, so that showForm can swap radio button, check box
// and position box just by showing one panel and hiding the others.
QWidget *markerPanel(QWidget *parent, const char *prefix, int index)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(slotName(prefix, index));
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    return panel;
}

// The view bar's mark for an introduction or explanation: full when the test has one.
void showPresence(QLabel *label, const QIcon &icon, bool present, const QString &presentHint,
                  const QString &absentHint)
{
    label->setPixmap(icon.pixmap(16, 16, present ? QIcon::Normal : QIcon::Disabled));
    label->setToolTip(present ? presentHint : absentHint);
    // A picture has no text of its own, so the hint also serves screen readers.
    label->setAccessibleName(label->toolTip());
}
} // namespace

TfrmTestForm::TfrmTestForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTestForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Takes its place at the top of the layout now but is filled further down, once the editors it
    // serves have been built.
    pnlEditorBars = new QWidget(this);
    pnlEditorBars->setObjectName(QStringLiteral("pnlEditorBars"));
    layout->addWidget(pnlEditorBars);
    layout->addWidget(buildEditBar());
    layout->addWidget(buildViewBar());

    rvTest = new RichTextEditor(this);
    rvTest->setObjectName(QStringLiteral("rvTest"));
    rvTest->textEdit()->setAccessibleName(tr("Question"));
    // Tab moves on to the next control instead of putting a tab character into the text.
    rvTest->textEdit()->setTabChangesFocus(true);
    // This signal also fires when loadField fills the document, which is why userChanged has to
    // look at m_loading.
    connect(rvTest->document(), &QTextDocument::contentsChanged, this, &TfrmTestForm::userChanged);

    splTestForm = new QSplitter(Qt::Vertical, this);
    splTestForm->setObjectName(QStringLiteral("splTestForm"));
    splTestForm->addWidget(rvTest);
    splTestForm->addWidget(buildAnswers());
    layout->addWidget(splTestForm, 1);

    auto *bars = new QVBoxLayout(pnlEditorBars);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    editorBars = new FocusedEditorBars(bars, bars, this);
    editorBars->addEditor(rvTest);
    for (const Slot &s : m_slots)
        editorBars->addEditor(s.rvAns);
    // Here a font name or size the boxes cannot take is answered with a beep.
    rvTest->setBeepOnRefusedFont(true);
    for (const Slot &s : m_slots)
        s.rvAns->setBeepOnRefusedFont(true);

    actAddAnswer = new QAction(tr("Add Answer"), this);
    actAddAnswer->setObjectName(QStringLiteral("actAddAnswer"));
    connect(actAddAnswer, &QAction::triggered, this, &TfrmTestForm::addAnswer);
    actDeleteAnswer = new QAction(tr("Delete Answer"), this);
    actDeleteAnswer->setObjectName(QStringLiteral("actDeleteAnswer"));
    connect(actDeleteAnswer, &QAction::triggered, this, &TfrmTestForm::deleteAnswer);

    // Ctrl+1..Ctrl+9 for slots 1..9, Ctrl+0 for slot 10; the form sees them before its editors.
    for (int i = 0; i < TestAuthoring::MaxAnswers; ++i) {
        // The remainder sends index 9 to 10 % 10 = 0, while index 0 gives 1 and index 8 gives 9.
        // Adding the digit to Key_0 works because Qt's digit key codes follow one another.
        const int digit = (i + 1) % 10;
        auto *key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit)), this);
        // The keys act while the focus is in this form or one of its children, so they stay free
        // for the rest of the window.
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, [this, i] { markByKey(i); });
        m_slotKeys << key;
    }

    // The form is set first because setEditing calls typedForm to work out which answer commands
    // are possible.
    setForm(TestAuthoring::NewTestForm());
    setEditing(true);
}

QWidget *TfrmTestForm::buildEditBar()
{
    pnlTBEdit = new QWidget(this);
    pnlTBEdit->setObjectName(QStringLiteral("pnlTBEdit"));
    auto *bar = new QHBoxLayout(pnlTBEdit);
    bar->setContentsMargins(2, 2, 2, 2);

    pmTestType = new QMenu(tr("Question Type"), this);
    pmTestType->setObjectName(QStringLiteral("pmTestType"));
    m_typeGroup = new QActionGroup(this);
    m_typeGroup->setExclusive(true);
    for (const QuestionTypes::QuestionType &each : QuestionTypes::All()) {
        const TestType type = each.code;
        QAction *action = pmTestType->addAction(QuestionTypes::Name(type));
        action->setCheckable(true);
        action->setData(int(type));
        m_typeGroup->addAction(action);
        // triggered comes from the author's choice and not from setChecked, so showType can tick
        // the items without starting another type change.
        connect(action, &QAction::triggered, this, [this, type] { chooseType(type); });
    }

    tbtnTestType = new QToolButton(pnlTBEdit);
    tbtnTestType->setObjectName(QStringLiteral("tbtnTestType"));
    tbtnTestType->setText(tr("Question Type"));
    tbtnTestType->setAccessibleName(tr("Question Type"));
    tbtnTestType->setMenu(pmTestType);
    // The button has two parts: a click on its face goes to cycleType, the arrow beside it opens
    // the menu.
    tbtnTestType->setPopupMode(QToolButton::MenuButtonPopup);
    tbtnTestType->setFocusPolicy(Qt::StrongFocus);
    connect(tbtnTestType, &QToolButton::clicked, this, &TfrmTestForm::cycleType);
    bar->addWidget(tbtnTestType);

    lblTestTypeEdit = new QLabel(pnlTBEdit);
    lblTestTypeEdit->setObjectName(QStringLiteral("lblTestTypeEdit"));
    bar->addWidget(lblTestTypeEdit);
    bar->addStretch(1);

    auto *pointsLabel = new QLabel(tr("Test Points:"), pnlTBEdit);
    edtTestPointsEdit = new QSpinBox(pnlTBEdit);
    edtTestPointsEdit->setObjectName(QStringLiteral("edtTestPointsEdit"));
    edtTestPointsEdit->setAccessibleName(pointsLabel->text());
    edtTestPointsEdit->setRange(TestAuthoring::MinPoints, TestAuthoring::MaxPoints);
    pointsLabel->setBuddy(edtTestPointsEdit);
    // Once m_pointsTyped is set, typedForm takes the points from this box instead of keeping the
    // stored ones, so a change made while loading must not set it.
    connect(edtTestPointsEdit, &QSpinBox::textChanged, this, [this] {
        if (!m_loading)
            m_pointsTyped = true;
        userChanged();
    });
    bar->addWidget(pointsLabel);
    bar->addWidget(edtTestPointsEdit);
    return pnlTBEdit;
}

QWidget *TfrmTestForm::buildViewBar()
{
    pnlTBView = new QWidget(this);
    pnlTBView->setObjectName(QStringLiteral("pnlTBView"));
    auto *bar = new QHBoxLayout(pnlTBView);
    bar->setContentsMargins(2, 2, 2, 2);
    // Labels join the bar in the order of the calls, so the stretch added between them pushes the
    // two picture labels to the right edge.
    auto label = [&](const char *name) {
        auto *l = new QLabel(pnlTBView);
        l->setObjectName(QString::fromLatin1(name));
        bar->addWidget(l);
        return l;
    };
    lblTestBankScoreView = label("lblTestBankScoreView");
    lblTestPointsView = label("lblTestPointsView");
    lblTestTypeView = label("lblTestTypeView");
    bar->addStretch(1);
    imgIntroduction = label("imgIntroduction");
    imgExplanation = label("imgExplanation");
    setPresence(false, false, false);
    return pnlTBView;
}

// Builds the full number of slots up front as two columns side by side, markers left and texts
// right. No slot is created or destroyed later, so the pointers in m_slots stay the same while the
// answer count changes.
QGroupBox *TfrmTestForm::buildAnswers()
{
    gbAnswers = new QGroupBox(tr("Answers"), this);
    gbAnswers->setObjectName(QStringLiteral("gbAnswers"));
    scbAnswers = new QScrollArea(gbAnswers);
    scbAnswers->setObjectName(QStringLiteral("scbAnswers"));
    scbAnswers->setWidgetResizable(true);
    auto *content = new QWidget(scbAnswers);
    auto *columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    pnlAnswerTypes = new QWidget(content);
    pnlAnswerTypes->setObjectName(QStringLiteral("pnlAnswerTypes"));
    pnlAnswerTypes->setFixedWidth(MarkerColumnWidth);
    pnlAnswersText = new QWidget(content);
    pnlAnswersText->setObjectName(QStringLiteral("pnlAnswersText"));
    columns->addWidget(pnlAnswerTypes, 0, Qt::AlignTop);
    columns->addWidget(pnlAnswersText, 1, Qt::AlignTop);
    auto *markerColumn = new QVBoxLayout(pnlAnswerTypes);
    auto *textColumn = new QVBoxLayout(pnlAnswersText);
    // Row n of the markers lines up with row n of the texts only while both columns have the same
    // margins and spacing.
    for (QVBoxLayout *column : {markerColumn, textColumn}) {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }
    scbAnswers->setWidget(content);

    for (int i = 0; i < TestAuthoring::MaxAnswers; ++i) {
        Slot &s = m_slots[size_t(i)];
        const QString number = QString::number(i + 1);

        s.pnlAns = new QWidget(pnlAnswersText);
        s.pnlAns->setObjectName(slotName("pnlAns", i));
        s.pnlAns->setFixedHeight(SlotHeight);
        s.rvAns = new RichTextEditor(s.pnlAns);
        s.rvAns->setObjectName(slotName("rvAns", i));
        s.rvAns->textEdit()->setAccessibleName(tr("Answer %1").arg(number));
        s.rvAns->textEdit()->setTabChangesFocus(true);
        connect(s.rvAns->document(), &QTextDocument::contentsChanged, this, &TfrmTestForm::userChanged);
        auto *ansLayout = new QVBoxLayout(s.pnlAns);
        ansLayout->setContentsMargins(1, 1, 1, 1);
        ansLayout->addWidget(s.rvAns);
        textColumn->addWidget(s.pnlAns);

        s.pnlMarker = new QWidget(pnlAnswerTypes);
        s.pnlMarker->setFixedHeight(SlotHeight);
        auto *markerLayout = new QHBoxLayout(s.pnlMarker);
        markerLayout->setContentsMargins(0, 0, 0, 0);
        markerColumn->addWidget(s.pnlMarker);

        s.pnlRadioAns = markerPanel(s.pnlMarker, "pnlRadioAns", i);
        s.rbAns = new QRadioButton(number, s.pnlRadioAns);
        s.rbAns->setObjectName(slotName("rbAns", i));
        s.rbAns->setAccessibleName(tr("Right Answer %1").arg(number));
        // Each radio button sits alone on its panel; exclusivity is the form's rule.
        s.rbAns->setAutoExclusive(false);
        // Without auto-exclusion a click simply toggles this button, so typedForm may find two
        // marks or none at this moment. The command settles the marks for slot i and the redraw
        // shows them. MaxAnswers as first text means that no answer text is reloaded.
        connect(s.rbAns, &QRadioButton::clicked, this, [this, i] {
            applyCommand([i](TestForm &f) {
                TestAuthoring::SelectSingleAnswer(f, i);
                return true;
            }, TestAuthoring::MaxAnswers);
        });
        s.pnlRadioAns->layout()->addWidget(s.rbAns);

        s.pnlChbAns = markerPanel(s.pnlMarker, "pnlChbAns", i);
        s.chbAns = new QCheckBox(number, s.pnlChbAns);
        s.chbAns->setObjectName(slotName("chbAns", i));
        s.chbAns->setAccessibleName(tr("Right Answer %1").arg(number));
        // Check boxes do not depend on one another, so a click needs no round trip through
        // showForm as the radio buttons do.
        connect(s.chbAns, &QCheckBox::clicked, this, &TfrmTestForm::userChanged);
        s.pnlChbAns->layout()->addWidget(s.chbAns);

        s.pnlCbOrder = markerPanel(s.pnlMarker, "pnlCbOrder", i);
        s.cbOrder = new OrderComboBox(s.pnlCbOrder);
        s.cbOrder->setObjectName(slotName("cbOrder", i));
        s.cbOrder->setAccessibleName(tr("Position of Answer %1").arg(number));
        // The box normally lists just its own position. The choices depend on what the other boxes
        // hold, so they are worked out at the moment the list is about to be offered.
        connect(s.cbOrder, &OrderComboBox::aboutToOffer, this, [this, i] { offerPositions(i); });
        // activated is sent for the author's choice alone, not when the code refills the box.
        connect(s.cbOrder, &QComboBox::activated, this, &TfrmTestForm::userChanged);
        s.pnlCbOrder->layout()->addWidget(s.cbOrder);

        for (QWidget *panel : {s.pnlRadioAns, s.pnlChbAns, s.pnlCbOrder})
            markerLayout->addWidget(panel);
    }
    // Takes up the spare height, so that a few visible rows stay together at the top.
    markerColumn->addStretch(1);
    textColumn->addStretch(1);

    auto *layout = new QVBoxLayout(gbAnswers);
    layout->addWidget(scbAnswers);
    return gbAnswers;
}

void TfrmTestForm::setForm(const TestForm &form)
{
    // The copy keeps the parts that have no control here; typedForm starts from it.
    m_shown = form;
    m_pointsTyped = false;
    {
        // Two guards are needed: the blocker silences the points box, whose handler would set
        // m_pointsTyped, and m_loading silences the question's contentsChanged.
        const QSignalBlocker block(edtTestPointsEdit);
        m_loading = true;
        // When PointsOf finds no number the box falls back to MinPoints, while the view label
        // still shows the text of the form.
        edtTestPointsEdit->setValue(TestAuthoring::PointsOf(form.points).value_or(TestAuthoring::MinPoints));
        lblTestPointsView->setText(tr("Test Points: ") + form.points);
        rvTest->loadField(form.questionRtf);
        m_loading = false;
    }
    showForm(form, 0);
}

// Starts from the form last set and replaces type, points, question and answers with what the
// controls hold. It reads the slots below m_answerCount, so text left behind in a hidden slot does
// not get in. m_shown itself stays unchanged, so the call can be repeated at any time.
TestForm TfrmTestForm::typedForm() const
{
    TestForm form = m_shown;
    form.type = m_type;
    // Points the box cannot show stay as stored until the author types new ones.
    if (m_pointsTyped || !form.storedPoints) {
        form.points = edtTestPointsEdit->cleanText();
        // The points text now comes from the box, so the stored value is dropped and the two
        // cannot disagree.
        form.storedPoints.reset();
    }
    form.questionRtf = rvTest->fieldValue();
    form.answers.clear();
    for (int i = 0; i < m_answerCount; ++i) {
        const Slot &s = m_slots[size_t(i)];
        AnswerSlot slot;
        slot.rtf = s.rvAns->fieldValue();
        // Just the control that belongs to the current judging is read; the other marks keep the
        // defaults of a new AnswerSlot.
        const Judging judging = judgingOf(form.type);
        if (judging == Judging::OneMarked)
            slot.right = s.rbAns->isChecked();
        else if (judging == Judging::AllMarked)
            slot.right = s.chbAns->isChecked();
        else if (judging == Judging::Positions) {
            // An empty box fails the conversion, which leaves the position unset instead of
            // turning it into 0.
            bool ok = false;
            const int position = s.cbOrder->currentText().toInt(&ok);
            if (ok)
                slot.position = position;
        }
        form.answers.append(slot);
    }
    return form;
}

void TfrmTestForm::showType(TestType type)
{
    // typedForm reports this value as the form's type, so the menu ticks and both labels must
    // change together with it.
    m_type = type;
    for (QAction *action : m_typeGroup->actions())
        action->setChecked(action->data().toInt() == int(type));
    lblTestTypeEdit->setText(QuestionTypes::Name(type));
    lblTestTypeView->setText(QuestionTypes::Name(type));
}

void TfrmTestForm::showForm(const TestForm &form, int firstText)
{
    // Loading the texts below fires contentsChanged, so the flag stays up until the last control
    // is filled.
    m_loading = true;
    showType(form.type);
    // Capped at the number of slots built, which keeps later indexing of m_slots by the count in
    // range.
    m_answerCount = int(std::min<qsizetype>(form.answers.size(), TestAuthoring::MaxAnswers));
    for (int i = 0; i < TestAuthoring::MaxAnswers; ++i) {
        Slot &s = m_slots[size_t(i)];
        const bool shown = i < m_answerCount;
        // A slot past the count gets a default AnswerSlot, so its marks are cleared, and its old
        // text too if firstText reaches that far.
        const AnswerSlot slot = shown ? form.answers.at(i) : AnswerSlot{};
        if (i >= firstText)
            s.rvAns->loadField(slot.rtf);
        s.pnlAns->setVisible(shown);
        s.pnlMarker->setVisible(shown);
        // The marks follow the form alone: the answers group may still be hidden here (a
        // cleared form, an essay shown before), and that must not drop them.
        const Judging judging = judgingOf(form.type);
        const bool single = shown && judging == Judging::OneMarked;
        const bool multiple = shown && judging == Judging::AllMarked;
        s.pnlRadioAns->setVisible(single);
        s.rbAns->setChecked(single && slot.right);
        s.pnlChbAns->setVisible(multiple);
        s.chbAns->setChecked(multiple && slot.right);
        // An ordered slot gets a single entry: its own position, or an empty one when it has none.
        // offerPositions replaces it with the real choices when the list is opened.
        const bool ordered = shown && judging == Judging::Positions;
        s.pnlCbOrder->setVisible(ordered);
        // Lasts until the end of this pass, so clearing and refilling the box sends no signals.
        const QSignalBlocker block(s.cbOrder);
        s.cbOrder->clear();
        if (ordered)
            s.cbOrder->addItem(slot.position ? QString::number(*slot.position) : QString());
    }
    gbAnswers->setVisible(QuestionTypes::HasAnswerRows(int(form.type)));
    const TestAuthoring::AnswerCommands commands = TestAuthoring::AnswerCommandsFor(form);
    actAddAnswer->setEnabled(m_editing && commands.add);
    actDeleteAnswer->setEnabled(m_editing && commands.remove);
    m_loading = false;
}

// Switches between the two faces without touching the contents, so what the author typed is still
// there after a change of mode.
void TfrmTestForm::setEditing(bool editing)
{
    m_editing = editing;
    pnlTBEdit->setVisible(editing);
    pnlTBView->setVisible(!editing);
    pmTestType->setEnabled(editing);
    m_typeGroup->setEnabled(editing);
    rvTest->setViewOnly(!editing);
    for (Slot &s : m_slots)
        s.rvAns->setViewOnly(!editing);
    // Comes after the view-only switches, so that it runs on the editors' new state.
    editorBars->refresh();
    // Qt disables children along with their parent, so this covers the radio buttons, check boxes
    // and position boxes at once. The shortcuts belong to the form instead and need the loop
    // below.
    pnlAnswerTypes->setEnabled(editing);
    for (QShortcut *key : std::as_const(m_slotKeys))
        key->setEnabled(editing);
    // Asks typedForm and not m_shown, because answers may have been added or deleted since
    // setForm.
    const TestAuthoring::AnswerCommands commands = TestAuthoring::AnswerCommandsFor(typedForm());
    actAddAnswer->setEnabled(editing && commands.add);
    actDeleteAnswer->setEnabled(editing && commands.remove);
}

void TfrmTestForm::setBankScore(int score)
{
    lblTestBankScoreView->setText(tr("Test Bank Score: ") + QString::number(score));
}

void TfrmTestForm::setPresence(bool shown, bool introduction, bool explanation)
{
    imgIntroduction->setVisible(shown);
    imgExplanation->setVisible(shown);
    showPresence(imgIntroduction, style()->standardIcon(QStyle::SP_FileDialogInfoView), introduction, tr("Introduction is present"), tr("Introduction is absent"));
    // The style's help picture reads as a red cross in some styles: a plain question mark.
    showPresence(imgExplanation, CommandIcons::SignIcon(QStringLiteral("?")), explanation, tr("Explanation is present"), tr("Explanation is absent"));
}

// Gives nullptr for a type that has no item in the menu.
QAction *TfrmTestForm::typeAction(TestType type) const
{
    for (QAction *action : m_typeGroup->actions())
        if (action->data().toInt() == int(type))
            return action;
    return nullptr;
}

// The command changes the copy in place and its result tells whether that counts as a change. The
// signal goes out after the redraw, so a listener that calls typedForm reads the new state.
void TfrmTestForm::applyCommand(const std::function<bool(TestForm &)> &command, int firstText)
{
    TestForm form = typedForm();
    const bool done = command(form);
    showForm(form, firstText); // also undoes what a control did on its own when nothing changed
    if (done)
        Q_EMIT changed();
}

void TfrmTestForm::chooseType(TestType type)
{
    if (!m_editing || type == m_type) {
        showType(m_type); // the menu's radio items follow the type shown
        return;
    }
    const int before = m_answerCount;
    const TestForm form = TestAuthoring::WithType(typedForm(), type);
    // Shrinking leaves old text in the slots that get hidden. If the form grows, say from 2
    // answers to 4, the texts are therefore loaded from the form, starting at 0; otherwise
    // MaxAnswers leaves the editors as they are.
    showForm(form, form.answers.size() > before ? 0 : TestAuthoring::MaxAnswers);
    Q_EMIT changed();
}

void TfrmTestForm::cycleType()
{
    if (!m_editing)
        return;
    // The types in the registry's order, round again after the last.
    const QList<QuestionTypes::QuestionType> &types = QuestionTypes::All();
    const auto at = std::find_if(types.begin(), types.end(),
                                 [this](const QuestionTypes::QuestionType &t) { return t.code == m_type; });
    // The first test must come before at + 1, which is not valid when the type was not found. Both
    // that case and the last type lead to the first one: with three types, index 2 goes to 0.
    const auto next = at == types.end() || at + 1 == types.end() ? types.begin() : at + 1;
    chooseType(next->code);
    // The click left the focus on the button; the author goes on typing in the question.
    rvTest->textEdit()->setFocus();
}

void TfrmTestForm::addAnswer()
{
    if (!m_editing)
        return;
    // The old count is also the index of the new slot. With 4 answers the fifth goes to index 4,
    // and loading texts from 4 on clears leftovers there without touching the first four.
    const int added = m_answerCount;
    applyCommand(TestAuthoring::AddAnswer, added);
    // If the command added nothing the count is unchanged and the focus stays where it was.
    if (m_answerCount > added)
        m_slots[size_t(added)].rvAns->textEdit()->setFocus();
}

void TfrmTestForm::deleteAnswer()
{
    if (!m_editing)
        return;
    const int last = m_answerCount - 1;
    // Must be asked before the command, because hiding an editor takes the focus from it. The test
    // for last >= 1 makes sure there is an answer before it to receive the focus.
    const bool lastHasFocus = last >= 1 && m_slots[size_t(last)].rvAns->textEdit()->hasFocus();
    applyCommand(TestAuthoring::DeleteLastAnswer, last);
    if (lastHasFocus && m_answerCount == last)
        m_slots[size_t(last - 1)].rvAns->textEdit()->setFocus();
}

void TfrmTestForm::markByKey(int index)
{
    // A key can also name a slot past the last answer; the result of MarkByKey decides whether
    // changed is sent.
    if (m_editing)
        applyCommand([index](TestForm &f) { return TestAuthoring::MarkByKey(f, index); }, TestAuthoring::MaxAnswers);
}

void TfrmTestForm::offerPositions(int index)
{
    // The texts are collected before the box is cleared, or its own current position would be
    // lost. Hidden slots were emptied by showForm and contribute empty texts.
    QStringList texts;
    for (const Slot &s : m_slots)
        texts << s.cbOrder->currentText();
    const OrderOffer offer = OrderChoices(m_answerCount, texts, index);
    OrderComboBox *box = m_slots[size_t(index)].cbOrder;
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(offer.items);
    box->setCurrentIndex(offer.selected);
}

// Edits that need no redraw come through here; applyCommand and chooseType emit changed
// themselves.
void TfrmTestForm::userChanged()
{
    if (!m_loading)
        Q_EMIT changed();
}
