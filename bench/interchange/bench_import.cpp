// Timing and memory of importing a Moodle XML file of 10,000 questions (target: under 5 s in
// bounded memory): each question has HTML with bold and coloured runs, four answers and general
// feedback; every fiftieth holds a base64 picture. One run is the whole import as the command
// does it: the file read, the plan (every text made rich text), the write into a fresh database
// in one unit. Prints min/median/max of RUNS runs (default 3) for each step and the whole, the
// file's size, and the peak memory before and after.
// Run: QT_QPA_PLATFORM=offscreen BUILD_DIR/bin/bench_import [RUNS] [QUESTIONS]

#include "../admin/BenchTiming.h"
#include "InterchangeFiles.h"
#include "InterchangeImport.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray pictureBase64()
{
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(QColor(230, 240, 255));
    QPainter p(&image);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(20, 20, 100, 70);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

QByteArray moodleFile(int questions)
{
    const QByteArray picture = pictureBase64();
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
    for (int n = 0; n < questions; ++n) {
        if (n % 1000 == 0)
            xml += "<question type=\"category\"><category><text>$course$/top/Bank " + QByteArray::number(n / 1000)
                   + "</text></category></question>\n";
        const bool withPicture = n % 50 == 0;
        xml += "<question type=\"multichoice\"><name><text>Q" + QByteArray::number(n) + "</text></name>"
               "<questiontext format=\"html\"><text><![CDATA[<p><b>Question " + QByteArray::number(n)
               + ":</b> which of the statements about the <span style=\"color:#c00000\">drawing</span> is "
                 "correct?</p><p>Read the whole text before you answer.</p>"
               + (withPicture ? QByteArray("<p><img src=\"@@PLUGINFILE@@/pic.png\"></p>") : QByteArray())
               + "]]></text>"
               + (withPicture ? "<file name=\"pic.png\" path=\"/\" encoding=\"base64\">" + picture + "</file>"
                              : QByteArray())
               + "</questiontext><generalfeedback format=\"html\"><text><![CDATA[<p>Because of <i>reasons</i>.</p>]]>"
                 "</text></generalfeedback><defaultgrade>2</defaultgrade><single>true</single>";
        for (int a = 0; a < 4; ++a)
            xml += "<answer fraction=\"" + QByteArray(a == 1 ? "100" : "0") + "\" format=\"html\"><text><![CDATA[<p>Answer "
                   + QByteArray::number(a + 1) + " of question " + QByteArray::number(n) + "</p>]]></text></answer>";
        xml += "</question>\n";
    }
    return xml + "</quiz>\n";
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::Prepare();
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    const int questions = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 10000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("questions.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(moodleFile(questions)) < 0)
            return 1;
    }
    std::printf("Moodle XML of %d questions, %lld KB; peak memory before: %s\n", questions,
                QFile(path).size() / 1024, peakMemory().constData());

    QList<double> reads, plans, writes, totals;
    for (int r = 0; r < runs; ++r) {
        TempDatabase db(QStringLiteral("bench-%1").arg(r));
        Interchange::ReadResult read;
        Interchange::ImportPlan plan;
        Interchange::ImportWrite written;
        Sql::Failure failure;
        bool ok = true;
        const double read_ms = elapsedMs([&] { read = Interchange::ReadQuestionFile(path); });
        const double plan_ms = elapsedMs([&] { plan = Interchange::PlanImport(read, QString(), QStringLiteral("x")); });
        const double write_ms = elapsedMs([&] { ok = Interchange::WriteImport(db.db(), plan, &written, &failure); });
        if (!read.ok() || !ok || written.tests != questions) {
            std::fprintf(stderr, "import failed: %s%s (%d written)\n", qPrintable(read.error), qPrintable(failure.text),
                         written.tests);
            return 1;
        }
        reads << read_ms;
        plans << plan_ms;
        writes << write_ms;
        totals << read_ms + plan_ms + write_ms;
    }
    report("read the file", reads);
    report("plan (rich text, checks)", plans);
    report("write in one unit", writes);
    report("whole import", totals);
    std::printf("peak memory after: %s\n", peakMemory().constData());
    return 0;
}
