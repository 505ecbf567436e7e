// Timings of test authoring in the administrator program, in one run on a database built by
// the project's own code (initial database, content builder, the editor's save):
//   a) a bank of 10,000 tests with formatted questions selected: TestListModel::reload until
//      the rows are in a RecordGrid and its window is painted once (target: under 100 ms);
//   b) paging down through the whole list with a repaint per page (median/max per page), with
//      the number of rich-text conversions the paints made (none expected: the model converts
//      each question once per read);
//   c) one test with ten formatted answers and an embedded picture opened for editing:
//      TestAuthoring::ReadForEdit, TfrmTestForm::setForm, setEditing(true), painted.
// Each prints min/median/max of RUNS runs (default 15) in milliseconds.
// Run: QT_QPA_PLATFORM=offscreen BUILD_DIR/bin/bench_test_list [RUNS]

#include "AuthoringListModels.h"
#include "BenchTiming.h"
#include "TestAuthoring.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "uTestForm.h"
#include "ui/RecordGrid.h"
#include "ui/RichTextEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int BankSize = 10000;

struct Stats {
    double first = 0, min = 0, median = 0, max = 0;
};

Stats statsOf(QList<double> times)
{
    const double first = times.first();
    std::sort(times.begin(), times.end());
    return {first, times.first(), times.at(times.size() / 2), times.last()};
}

void printStats(const char *what, const Stats &s)
{
    std::printf("%-58s min %8.2f  median %8.2f  max %8.2f ms  (first run %.2f)\n", what, s.min, s.median, s.max, s.first);
}

// A question as the editor stores it: a few lines with bold and coloured runs, through the
// project's RTF writer.
QString formattedQuestion(int n)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red;
    red.setForeground(QColor(200, 0, 0));
    QTextCharFormat blueBold = bold;
    blueBold.setForeground(QColor(0, 0, 160));
    cur.insertText(QStringLiteral("Question %1: ").arg(n), bold);
    cur.insertText(QStringLiteral("which of the statements below is "), plain);
    cur.insertText(QStringLiteral("correct"), red);
    cur.insertText(QStringLiteral("?"), plain);
    cur.insertBlock();
    cur.insertText(QStringLiteral("Read the "), plain);
    cur.insertText(QStringLiteral("whole text"), blueBold);
    cur.insertText(QStringLiteral(" before you answer; units are SI."), plain);
    cur.insertBlock();
    cur.insertText(QStringLiteral("Only one answer is right."), red);
    return RichText::SaveRichTextToField(doc);
}

QImage picture()
{
    QImage image(160, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setBrush(QColor(0, 90, 200));
    p.drawEllipse(10, 10, 140, 80);
    p.setBrush(QColor(230, 160, 0));
    p.drawRect(60, 30, 40, 40);
    return image;
}

// The question of the picture test: formatted text with a PNG embedded by the writer.
QString questionWithPicture()
{
    QTextDocument doc;
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture")), picture());
    QTextCursor cur(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cur.insertText(QStringLiteral("Which shape is drawn in front?"), bold);
    cur.insertBlock();
    QTextImageFormat image;
    image.setName(QStringLiteral("picture"));
    cur.insertImage(image);
    return RichText::SaveRichTextToField(doc);
}

QString formattedAnswer(int n)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    QTextCharFormat colour;
    colour.setForeground(QColor(0, 128, 0));
    colour.setFontWeight(QFont::Bold);
    cur.insertText(QStringLiteral("Answer %1: ").arg(n), colour);
    cur.insertText(QStringLiteral("the square is drawn over the ellipse"), italic);
    return RichText::SaveRichTextToField(doc);
}

// Counts the paint events a widget receives, so a timing that claims a repaint is known to
// have painted.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *watched) : QObject(watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Pages the grid down from the top to its last row, repainting after each page.
QList<double> pageThrough(RecordGrid &grid)
{
    QList<double> perPage;
    grid.setCurrentRow(0);
    grid.viewport()->repaint();
    QScrollBar *bar = grid.verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        perPage << elapsedMs([&] {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            grid.viewport()->repaint();
        });
    }
    return perPage;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::Prepare();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 15;
    TempDatabase db;

    QElapsedTimer setup;
    setup.start();
    const int bank = db.addBank(QStringLiteral("Large bank"));
    const int emptyBank = db.addBank(QStringLiteral("Empty bank"));
    db.db().transaction();
    for (int i = 1; i <= BankSize; ++i) {
        ContentBuilder::Test t;
        t.questionRtf = formattedQuestion(i);
        t.answers = {{RichText::PlainTextToRtf(QStringLiteral("yes")), 1}, {RichText::PlainTextToRtf(QStringLiteral("no")), 0}};
        db.builder().addTest(bank, t);
    }
    db.db().commit();

    // The picture test goes in through the editor's own save.
    TestAuthoring::TestForm form;
    form.type = TestAuthoring::TestType::MultipleChoice;
    form.points = QStringLiteral("3");
    form.questionRtf = questionWithPicture();
    for (int i = 1; i <= TestAuthoring::MaxAnswers; ++i)
        form.answers.append({formattedAnswer(i), i % 3 == 0, std::nullopt});
    const int pictureBank = db.addBank(QStringLiteral("Pictures"));
    const TestAuthoring::WriteResult saved = TestAuthoring::SaveTest(db.db(), form, pictureBank, 0);
    if (!saved.done())
        qFatal("the picture test was not saved: %s", qPrintable(saved.failure ? saved.failure->text : QString()));
    std::printf("database: %d tests with formatted questions (%lld bytes of RTF each), built in %.0f ms\n",
                BankSize, static_cast<long long>(formattedQuestion(BankSize).size()), double(setup.elapsed()));

    // a) Selecting the bank.
    int conversions = 0;
    TestListModel model([&conversions](const QVariant &stored) {
        ++conversions;
        return RichText::RichFieldPlainText(stored);
    });
    QWidget window;
    window.resize(900, 700);
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new RecordGrid(QStringLiteral("dbgTests"), QStringLiteral("Tests"), &window);
    grid->setModel(&model);
    layout->addWidget(grid);
    window.show();
    QApplication::processEvents();

    QList<double> select, readOnly;
    for (int i = 0; i < runs; ++i) {
        model.reload(db.db(), emptyBank); // as after another bank: nothing listed yet
        window.grab();
        QApplication::processEvents();
        select << elapsedMs([&] {
            readOnly << elapsedMs([&] {
                if (!model.reload(db.db(), bank))
                    qFatal("the test list was not read");
            });
            grid->setCurrentRow(0);
            window.grab();
        });
        if (model.rowCount() != BankSize)
            qFatal("the grid lists %d tests, not %d", model.rowCount(), BankSize);
    }
    if (conversions != runs * BankSize)
        qFatal("%d conversions for %d reads of %d tests", conversions, runs, BankSize);
    if (!model.index(BankSize - 1, TestListModel::TestColumn).data().toString().startsWith(QStringLiteral("Question 10000: ")))
        qFatal("the last row does not show its question as plain text");
    const Stats selectStats = statsOf(select);
    printStats("select bank of 10,000 (reload + grid painted):", selectStats);
    printStats("  of which TestListModel::reload (read + plain texts):", statsOf(readOnly));

    // b) Paging through the list.
    conversions = 0;
    auto *viewportPaints = new PaintCounter(grid->viewport());
    QList<double> pages;
    const int rowsPerPage = grid->viewport()->height() / grid->rowHeight(0);
    for (int i = 0; i < runs; ++i)
        pages << pageThrough(*grid);
    if (grid->rowAt(grid->viewport()->height() - 2) != BankSize - 1)
        qFatal("paging did not reach the last row");
    const int pagesPerPass = int(pages.size()) / runs;
    if (viewportPaints->paints < int(pages.size()))
        qFatal("%d pages but only %d paints of the grid", int(pages.size()), viewportPaints->paints);
    std::printf("page down through the list: %d pages of ~%d rows per pass, %d passes\n", pagesPerPass, rowsPerPage, runs);
    printStats("  one page (scroll + repaint):", statsOf(pages));
    double total = 0;
    for (double p : pages)
        total += p;
    std::printf("  whole list per pass: %.1f ms; rich-text conversions during the paging: %d\n", total / runs, conversions);

    // c) Opening the picture test for editing.
    TfrmTestForm testForm;
    testForm.resize(900, 700);
    testForm.show();
    QApplication::processEvents();
    QList<double> open;
    for (int i = 0; i < runs; ++i) {
        testForm.setForm(TestAuthoring::NewTestForm());
        testForm.grab();
        QApplication::processEvents();
        open << elapsedMs([&] {
            std::optional<TestAuthoring::LoadedTest> loaded;
            QString error;
            if (!TestAuthoring::ReadForEdit(db.db(), saved.id, &loaded, &error) || !loaded)
                qFatal("the test was not read: %s", qPrintable(error));
            testForm.setForm(loaded->form);
            testForm.setEditing(true);
            testForm.grab();
        });
    }
    if (!testForm.rvTest->document()->toHtml().contains(QStringLiteral("<img")) ||
        !testForm.answerSlot(TestAuthoring::MaxAnswers - 1).rvAns->isVisible())
        qFatal("the form does not show the picture and ten answers");
    printStats("open ten-answer test with picture (read + form painted):", statsOf(open));

    if (selectStats.median >= 100)
        std::printf("target missed: selecting the bank takes %.1f ms (median), target under 100 ms\n", selectStats.median);
    return 0;
}
