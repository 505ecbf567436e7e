#include "RtfCommands.h"

#include "richtext/RichText.h"

#include <QFile>
#include <QTextDocument>

#include <cstdio>

namespace {

// The file's bytes ("-" = standard input). RTF is 7-bit text; other bytes pass as Latin-1 so the
// reader sees them as the bytes they are.
bool readInput(const QString &name, QByteArray &bytes, QTextStream &err)
{
    QFile file;
    bool ok = name == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly) : (file.setFileName(name), file.open(QIODevice::ReadOnly));
    if (!ok) {
        err << "Could not read " << name << ": " << file.errorString() << Qt::endl;
        return false;
    }
    bytes = file.readAll();
    return true;
}

void writeRaw(QTextStream &out, const QString &text)
{
    // Standard output gets UTF-8, exactly the text (no newline added).
    out.flush();
    const QByteArray utf8 = text.toUtf8();
    fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    fflush(stdout);
}

} // namespace

int RtfTextCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QByteArray bytes;
    if (!readInput(args[0], bytes, err))
        return 1;
    writeRaw(out, RichText::RichFieldPlainText(QVariant(bytes)));
    return 0;
}

int RtfRoundtripCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QByteArray bytes;
    if (!readInput(args[0], bytes, err))
        return 1;
    QTextDocument document;
    if (!RichText::LoadRichTextFromField(document, QVariant(bytes))) {
        err << "Not readable as RTF: " << args[0] << Qt::endl;
        return 1;
    }
    writeRaw(out, RichText::SaveRichTextToField(document));
    return 0;
}
