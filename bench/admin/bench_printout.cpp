// Timing and memory of the test bank printout: one bank of 2,000 tests with formatted
// questions (bold and coloured runs over three paragraphs), four formatted answers each and a
// picture in every tenth question, printed to a PDF file by TestBankReport::Print with the
// wizard's default fields plus the introduction (target: under 10 s). Prints min/median/max of
// RUNS runs (default 3), the page count, the file's size and the process's peak memory before
// and after printing (the report draws test by test, so the peak should stay far below the
// size of one document holding the whole bank).
// Run: QT_QPA_PLATFORM=offscreen BUILD_DIR/bin/bench_printout [RUNS]

#include "BenchTiming.h"
#include "TestBankReport.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

namespace {

constexpr int BankSize = 2000;

QImage picture(int n)
{
    QImage image(320, 200, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 320, 200);
    gradient.setColorAt(0, QColor(20, 60 + n % 150, 200));
    gradient.setColorAt(1, QColor(240, 200, 40));
    p.fillRect(image.rect(), gradient);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(40 + n % 100, 40, 120, 90);
    return image;
}

QString formattedQuestion(int n, bool withPicture)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextCharFormat plain, bold, red;
    bold.setFontWeight(QFont::Bold);
    red.setForeground(QColor(200, 0, 0));
    cur.insertText(QStringLiteral("Question %1: ").arg(n), bold);
    cur.insertText(QStringLiteral("which of the statements below about the drawing is "), plain);
    cur.insertText(QStringLiteral("correct"), red);
    cur.insertText(QStringLiteral("?"), plain);
    cur.insertBlock();
    cur.insertText(QStringLiteral("Read the whole text before you answer; units are SI and angles in degrees."), plain);
    if (withPicture) {
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture")), picture(n));
        cur.insertBlock();
        QTextImageFormat image;
        image.setName(QStringLiteral("picture"));
        cur.insertImage(image);
    }
    cur.insertBlock();
    cur.insertText(QStringLiteral("Only one answer is right."), red);
    return RichText::SaveRichTextToField(doc);
}

QString formattedAnswer(int n)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextCharFormat green, italic;
    green.setForeground(QColor(0, 128, 0));
    green.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    cur.insertText(QStringLiteral("Answer %1: ").arg(n), green);
    cur.insertText(QStringLiteral("the shape is drawn over the gradient"), italic);
    return RichText::SaveRichTextToField(doc);
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::Prepare();
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    TempDatabase db;

    QElapsedTimer setup;
    setup.start();
    const int bank = db.builder().addBank(QStringLiteral("Large bank"), QStringLiteral("Bench"));
    const QString introduction = RichText::PlainTextToRtf(QStringLiteral("Look at the figure first."));
    QList<ContentBuilder::Answer> answers;
    for (int a = 1; a <= 4; ++a)
        answers.append({formattedAnswer(a), a == 2 ? 1 : 0});
    db.db().transaction();
    for (int i = 1; i <= BankSize; ++i) {
        ContentBuilder::Test t;
        t.questionRtf = formattedQuestion(i, i % 10 == 0);
        t.introductionRtf = introduction;
        t.answers = answers;
        db.builder().addTest(bank, t);
    }
    db.db().commit();
    std::printf("database: %d tests, 4 answers each, a picture in every tenth, built in %.0f ms\n", BankSize,
                double(setup.elapsed()));
    std::printf("peak memory before printing: %s\n", peakMemory().constData());

    PrintoutChoices choices;
    choices.questionIntroduction = true;
    choices.testsCount = true;
    choices.bankScore = true;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bank.pdf"));
    TestBankReport::Summary summary;
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        times << elapsedMs([&] {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            QString error;
            if (!TestBankReport::Print(db.db(), choices, &printer, &summary, &error))
                qFatal("the printout failed: %s", qPrintable(error));
        });
    }
    report("2,000 tests printed to PDF (TestBankReport::Print)", times);
    std::printf("%d tests on %d pages, %.1f MB of PDF\n", summary.tests, summary.pages,
                double(QFileInfo(path).size()) / 1e6);
    std::printf("peak memory after printing: %s\n", peakMemory().constData());
    return 0;
}
