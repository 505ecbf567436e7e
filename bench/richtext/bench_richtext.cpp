// Rich-text benchmarks: grids take the plain text of every painted row.
//   BM_LargePlainText   plain text of a large RTF (QUORINTH_BENCH_LARGE_RTF, made by
//                       make-large-rtf.sh; run.sh times unrtf --text on the same file beside it)
//   BM_TypicalDocuments 10,000 typical question documents (1 to 3 KB) to plain text, per iteration
//   BM_Load2KB          loading a 2 KB document into a QTextDocument (median of repetitions)
#include "richtext/RichText.h"
#include "richtext/RtfReader.h"

#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <benchmark/benchmark.h>

namespace {

const QStringList &words()
{
    static const QStringList w = QStringLiteral(
        "the of and which following answer question correct value number term process system energy "
        "water cell function equation Größe naïve café résumé Ελλάδα Москва 東京 theorem proof").split(QLatin1Char(' '));
    return w;
}

// A question document as authors write them: a few formatted paragraphs, sometimes a list or a
// small table, about `bytes` of RTF.
QString typicalDocument(QRandomGenerator &rng, int bytes)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies(QStringList{QStringLiteral("Arial")});
    plain.setFontPointSize(12);
    int paragraph = 0;
    while (RichText::SaveRichTextToField(doc).size() < bytes) {
        if (paragraph++)
            cur.insertBlock();
        for (int i = 0; i < 12; ++i) {
            QTextCharFormat f = plain;
            switch (rng.bounded(8)) {
            case 0: f.setFontWeight(QFont::Bold); break;
            case 1: f.setFontItalic(true); break;
            case 2: f.setForeground(QColor::fromRgb(rng.bounded(256), 0, 0)); break;
            case 3: f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); break;
            default: break;
            }
            cur.insertText(words()[rng.bounded(words().size())] + QLatin1Char(' '), f);
        }
        if (paragraph == 3 && rng.bounded(3) == 0) {
            QTextTable *t = cur.insertTable(2, 2);
            t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("x"));
            t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("y"));
            cur = t->lastCursorPosition();
            cur.movePosition(QTextCursor::NextBlock);
        }
    }
    return RichText::SaveRichTextToField(doc);
}

const std::vector<QVariant> &typicalDocuments()
{
    static std::vector<QVariant> docs = [] {
        QRandomGenerator rng(42);
        std::vector<QString> distinct;
        for (int i = 0; i < 500; ++i)
            distinct.push_back(typicalDocument(rng, 1024 + int(rng.bounded(2048))));
        std::vector<QVariant> out;
        for (int i = 0; i < 10000; ++i) {
            // every value its own string, as rows read from a database are
            QString s = distinct[size_t(i) % distinct.size()];
            s.detach();
            out.emplace_back(s);
        }
        return out;
    }();
    return docs;
}

void BM_TypicalDocuments(benchmark::State &state)
{
    const auto &docs = typicalDocuments();
    qint64 bytes = 0;
    for (const QVariant &v : docs)
        bytes += v.toString().size();
    for (auto _ : state) {
        qsizetype chars = 0;
        for (const QVariant &v : docs)
            chars += RichText::RichFieldPlainText(v).size();
        benchmark::DoNotOptimize(chars);
    }
    state.counters["documents"] = double(docs.size());
    state.counters["avg_bytes"] = double(bytes) / double(docs.size());
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_TypicalDocuments)->Unit(benchmark::kMillisecond);

void BM_Load2KB(benchmark::State &state)
{
    QRandomGenerator rng(7);
    QString rtf;
    do
        rtf = typicalDocument(rng, 2048);
    while (rtf.size() > 2300);
    QTextDocument doc;   // one reused document, as the editors and the scratch viewer are
    for (auto _ : state) {
        RichText::LoadRichTextFromField(doc, rtf);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.counters["bytes"] = double(rtf.size());
}
BENCHMARK(BM_Load2KB)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_LargePlainText(benchmark::State &state)
{
    const QString path = qEnvironmentVariable("QUORINTH_BENCH_LARGE_RTF");
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("set QUORINTH_BENCH_LARGE_RTF (bench/richtext/run.sh does)");
        return;
    }
    const QByteArray bytes = f.readAll();
    for (auto _ : state) {
        // as quorinthctl rtf-text does: bytes in, text out
        const QString text = RichText::RichFieldPlainText(QVariant(bytes));
        benchmark::DoNotOptimize(text.toUtf8());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_LargePlainText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
