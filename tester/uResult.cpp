/*
 * Shows the result of a finished test in a fixed-size window with a title, a results panel, a
 * student panel and two buttons. Fill writes the texts and then positions everything from top to
 * bottom, using ComputeResultPanelLayout for the two optional lines, so it can be called again
 * with other data. The window acts on nothing itself: it emits one signal when a new test is
 * wanted and another when it is closed.
 */
#include "uResult.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {
constexpr int WindowWidth = 420;
constexpr int Margin = 8;
constexpr int HeaderHeight = 32;
constexpr int LineHeight = 18;
constexpr int FirstLineTop = 24; // under the panel's heading
constexpr int LinePitch = 20;
// Holds two lines: the second starts at 24 + 20 = 44 and ends at 62, which leaves 8 pixels below
// it.
constexpr int DataPanelHeight = 70;
constexpr int ButtonHeight = 28;

QFrame *whitePanel(QWidget *parent, const QString &name, const QString &heading)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Box);
    // Without this the white Window colour set below would not be painted. Text is set to black
    // along with it, so it stays readable when the system theme uses light text.
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(p);
    auto *title = new QLabel(heading, panel);
    title->setObjectName(name + QStringLiteral("Heading"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    title->setGeometry(8, 4, WindowWidth - 2 * Margin - 16, LineHeight);
    return panel;
}

// Places a label inside a panel 404 pixels wide: it starts at 16 and is 380 wide, so it ends 8
// pixels before the right edge.
QLabel *line(QFrame *panel, const QString &name, int top)
{
    auto *label = new QLabel(panel);
    label->setObjectName(name);
    label->setGeometry(16, top, WindowWidth - 2 * Margin - 24, LineHeight);
    return label;
}
} // namespace

// Gives the optional lines the next free places and adds 20 pixels of panel height for each. With
// both shown, correct answers are at 64 and points at 84; with points alone, they move up to 64. A
// line that is off keeps the default top from ResultPanelLayout, and Fill hides lines whose top is
// negative.
ResultPanelLayout ComputeResultPanelLayout(bool showMistakes, bool showPoints)
{
    ResultPanelLayout l;
    int next = FirstLineTop + 2 * LinePitch; // under lblTestGroup and lblTime
    if (showMistakes) {
        l.correctTop = next;
        next += LinePitch;
        l.panelHeight += LinePitch;
    }
    if (showPoints) {
        l.pointsTop = next;
        l.panelHeight += LinePitch;
    }
    return l;
}

TfrmResult::TfrmResult(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmResult"));
    setWindowTitle(tr("Result"));

    pnlTestGroup = new QLabel(this);
    pnlTestGroup->setObjectName(QStringLiteral("pnlTestGroup"));
    pnlTestGroup->setFrameShape(QFrame::StyledPanel);
    pnlTestGroup->setAlignment(Qt::AlignCenter);
    QFont headerFont = pnlTestGroup->font();
    headerFont.setBold(true);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.2);
    pnlTestGroup->setFont(headerFont);

    pnlResults = whitePanel(this, QStringLiteral("pnlResults"), tr("Results:"));
    lblTestGroup = line(pnlResults, QStringLiteral("lblTestGroup"), FirstLineTop);
    lblTime = line(pnlResults, QStringLiteral("lblTime"), FirstLineTop + LinePitch);
    // This top and the next are only starting values; Fill moves both lines whenever they are
    // shown.
    lblCorrect = line(pnlResults, QStringLiteral("lblCorrect"), FirstLineTop + 2 * LinePitch);
    lblPoints = line(pnlResults, QStringLiteral("lblPoints"), FirstLineTop + 3 * LinePitch);

    pnlData = whitePanel(this, QStringLiteral("pnlData"), tr("Student Data:"));
    lblGroup = line(pnlData, QStringLiteral("lblGroup"), FirstLineTop);
    lblStudent = line(pnlData, QStringLiteral("lblStudent"), FirstLineTop + LinePitch);

    btnChooseTest = new QPushButton(tr("Choose new test"), this);
    btnChooseTest->setObjectName(QStringLiteral("btnChooseTest"));
    btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnChooseTest, &QPushButton::clicked, this, &TfrmResult::btnChooseTestClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmResult::btnCloseClick);

    // Gives the window its size and the controls their places before the first real result
    // arrives.
    Fill({});
}

void TfrmResult::Fill(const ResultSummary &s)
{
    pnlTestGroup->setText(s.testGroupName);
    lblTestGroup->setText(tr("Test Group: ") + s.testGroupName);
    lblTime->setText(tr("Spent Time: ") + FormatSeconds(s.spentSeconds));
    lblCorrect->setText(tr("Correct answers: ") + QString::number(s.correctCount) + tr(" from ") +
                        QString::number(s.testsTotal));
    lblPoints->setText(tr("Points earned: ") + QString::number(s.earnedPoints) + tr(" from ") +
                       QString::number(s.maxPoints));
    lblGroup->setText(tr("Group: ") + s.group);
    lblStudent->setText(s.studentDesignation + QStringLiteral(": ") + s.firstName + QLatin1Char(' ') + s.lastName);

    // The optional lines close up, and everything under the results panel moves with it.
    const ResultPanelLayout l = ComputeResultPanelLayout(s.showMistakes, s.showPoints);
    lblCorrect->setVisible(l.correctTop >= 0);
    if (l.correctTop >= 0)
        lblCorrect->move(lblCorrect->x(), l.correctTop);
    lblPoints->setVisible(l.pointsTop >= 0);
    if (l.pointsTop >= 0)
        lblPoints->move(lblPoints->x(), l.pointsTop);

    const int inner = WindowWidth - 2 * Margin;
    // `y` runs down the window, each block adding its height and a margin. For a results panel of
    // height h the window ends up 170 + h pixels high.
    int y = Margin;
    pnlTestGroup->setGeometry(Margin, y, inner, HeaderHeight);
    y += HeaderHeight + Margin;
    pnlResults->setGeometry(Margin, y, inner, l.panelHeight);
    y += l.panelHeight + Margin;
    pnlData->setGeometry(Margin, y, inner, DataPanelHeight);
    y += DataPanelHeight + Margin;
    const int buttonWidth = 130;
    // The two buttons sit around the middle with 8 pixels between them: one covers 76 to 206, the
    // other 214 to 344, leaving 76 pixels on either side.
    btnChooseTest->setGeometry(WindowWidth / 2 - buttonWidth - 4, y, buttonWidth, ButtonHeight);
    btnClose->setGeometry(WindowWidth / 2 + 4, y, buttonWidth, ButtonHeight);
    y += ButtonHeight + Margin;
    setFixedSize(WindowWidth, y);
}

void TfrmResult::btnChooseTestClick()
{
    // Uses hide() and not close(), because closeEvent would ask for the end of the station.
    hide();
    Q_EMIT chooseNewTestRequested();
}

void TfrmResult::btnCloseClick()
{
    close();
}

void TfrmResult::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Centres on the part of the screen left free by taskbars. With a free area of 1920 by 1040 at
    // the origin and a window of 420 by 300, the position is 750, 370.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // A plain QWidget does not send Enter to its default button as QDialog does, so Close needs
    // the focus to react to the key.
    btnClose->setFocus();
}

// Both the Close button and the title bar end up here, so either way of closing sends the request.
void TfrmResult::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    Q_EMIT stationEndRequested();
}
