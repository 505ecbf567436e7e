// libFuzzer target for the RTF reader: both paths (document and fast plain text) must agree,
// and the writer must cope with whatever the reader built.
#include "richtext/RichText.h"
#include "richtext/RtfModel.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication *app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const QString rtf = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument doc;
    const bool ok = RichText::Rtf::ReadRtf(rtf, doc);
    const QString text = RichText::DocumentPlainText(doc);
    QString fast;
    if (RichText::Rtf::RtfPlainText(rtf, fast) != ok || fast != text)
        abort();   // the fast path must give the document's text
    if (ok) {
        const QString written = RichText::SaveRichTextToField(doc);
        QTextDocument again;
        if (!RichText::LoadRtfOnly(again, written))
            abort();
    }
    return 0;
}
