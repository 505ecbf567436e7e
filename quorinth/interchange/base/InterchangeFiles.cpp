/*
 * Chooses the reader or writer for a question file. Reading goes by content and not by file name:
 * a zip signature means a QTI package, XML is sorted by its root element, and anything else is
 * taken as GIFT. ReadQuestionFile() loads the bytes and passes them to ReadQuestionData() with the
 * file's folder, where a single QTI item finds its pictures. Writing builds the complete output in
 * memory before the target is touched.
 */
#include "InterchangeFiles.h"

#include "GiftFormat.h"
#include "MoodleXmlFormat.h"
#include "QtiFormat.h"
#include "XmlInput.h"
#include "richtext/RtfCodepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace Interchange {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Interchange", text);
}

// The second signature is that of an archive without entries, which has no local file header at
// its start.
bool isZip(const QByteArray &data)
{
    return data.startsWith("PK\x03\x04") || data.startsWith("PK\x05\x06");
}

// The first non-blank character, after a byte order mark.
bool looksLikeXml(const QByteArray &data)
{
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The cast keeps bytes above 0x7F from becoming negative and then huge character codes.
    while (i < data.size() && QChar::isSpace(uchar(data.at(i))))
        ++i;
    return i < data.size() && data.at(i) == '<';
}

// The root element's name, read safely (a DTD before it is refused).
bool rootElement(const QByteArray &data, QString *root, QString *error)
{
    // Stops at the first start tag, so errors further on are left for the actual reader to find.
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (!ReadNextSafely(xml, error))
            return false;
        if (xml.isStartElement()) {
            *root = xml.name().toString();
            return true;
        }
    }
    *error = xml.hasError() ? XmlErrorText(xml) : tr("The file holds no XML element.");
    return false;
}

// GIFT files are meant to be UTF-8; older ones were saved in the Windows code page of Western
// Europe. Such a file is read that way and the user told.
QString decodeGift(const QByteArray &data, QList<Note> *notes)
{
    // With a UTF-16 byte order mark the decoder takes the byte order from the mark itself.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16)(data);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(data);
    // hasError() is meaningful only after the whole text has been decoded.
    if (!utf8.hasError())
        return text;
    QString legacy;
    RichText::Rtf::DecodeBytes(1252, data.constData(), int(data.size()), legacy);
    notes->append({Note::Kind::Changed, QString(),
                   tr("the file is not UTF-8; it was read as Windows-1252 (Western European)")});
    return legacy;
}

} // namespace

// Matches exact lower-case names; anything else, "GIFT" included, gives no format.
std::optional<Format> FormatNamed(const QString &name)
{
    if (name == QLatin1String("gift"))
        return Format::Gift;
    if (name == QLatin1String("moodle"))
        return Format::MoodleXml;
    if (name == QLatin1String("qti21"))
        return Format::Qti21;
    if (name == QLatin1String("qti30"))
        return Format::Qti30;
    return std::nullopt;
}

QString FormatName(Format format)
{
    switch (format) {
    case Format::Gift: return QStringLiteral("GIFT");
    case Format::MoodleXml: return QStringLiteral("Moodle XML");
    case Format::Qti21: return QStringLiteral("QTI 2.1");
    case Format::Qti30: return QStringLiteral("QTI 3.0");
    }
    return {};
}

// Both QTI versions are written as packages, hence the same suffix.
QString FormatSuffix(Format format)
{
    switch (format) {
    case Format::Gift: return QStringLiteral("gift");
    case Format::MoodleXml: return QStringLiteral("xml");
    case Format::Qti21:
    case Format::Qti30: return QStringLiteral("zip");
    }
    return {};
}

// The order of the tests matters: empty and oversized data is turned away before any parsing, and
// GIFT comes last because it has no signature. Text of an unknown kind therefore ends up in the
// GIFT reader. `folder` may be empty, in which case a QTI item gets no files.
ReadResult ReadQuestionData(const QByteArray &data, const QString &folder)
{
    ReadResult result;
    // A file with nothing but a byte order mark counts as empty too; trimmed() does not remove the
    // mark.
    if (data.trimmed().isEmpty() || data == "\xEF\xBB\xBF") {
        result.error = tr("The file is empty.");
        return result;
    }
    if (data.size() > MaxFileSize) {
        result.error = tr("The file is larger than %1 MB.").arg(MaxFileSize / (1024 * 1024));
        return result;
    }
    if (isZip(data))
        return ReadQtiPackage(data);
    if (looksLikeXml(data)) {
        QString root;
        if (!rootElement(data, &root, &result.error))
            return result;
        if (root == QLatin1String("quiz"))
            return ReadMoodleXml(data);
        if (root == QLatin1String("assessmentItem") || root == QLatin1String("qti-assessment-item")) {
            const QDir dir(folder);
            // Both values are captured by copy, so the function does not depend on this block's
            // variables.
            const PackageFile file = [dir, folder](const QString &path) -> std::optional<QByteArray> {
                // Only the item's own folder and what lies below it.
                if (folder.isEmpty())
                    return std::nullopt;
                // cleanPath() folds inner ".." parts first: "img/../../x.png" becomes "../x.png"
                // and is refused, while "img/../x.png" becomes "x.png" and is looked up.
                const QString clean = QDir::cleanPath(path);
                if (clean.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(clean))
                    return std::nullopt;
                QFile f(dir.filePath(clean));
                // The size limit applies to each file the item refers to, not just to the item.
                if (!f.open(QIODevice::ReadOnly) || f.size() > MaxFileSize)
                    return std::nullopt;
                return f.readAll();
            };
            return ReadQtiItem(data, QString(), file);
        }
        if (root == QLatin1String("manifest")) {
            result.error = tr("This is the manifest of an unpacked QTI package: import the package's zip file.");
            return result;
        }
        result.error = tr("The file is XML but not a question file of a known format (its root element is \"%1\").")
                           .arg(root);
        return result;
    }
    // Collected separately because the assignment from ReadGift() replaces `result` as a whole.
    // The note about the encoding is then put in front.
    QList<Note> notes;
    const QString text = decodeGift(data, &notes);
    result = ReadGift(text);
    result.notes = notes + result.notes;
    return result;
}

ReadResult ReadQuestionFile(const QString &path)
{
    ReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = tr("Cannot open the file: %1").arg(file.errorString());
        return result;
    }
    // Tested before readAll(), so that an oversized file is not loaded into memory first.
    if (file.size() > MaxFileSize) {
        result.error = tr("The file is larger than %1 MB.").arg(MaxFileSize / (1024 * 1024));
        return result;
    }
    return ReadQuestionData(file.readAll(), QFileInfo(path).absolutePath());
}

bool WriteQuestionFile(const QString &path, Format format, const QList<Question> &questions, QList<Note> *notes,
                       QString *error)
{
    QByteArray bytes;
    switch (format) {
    case Format::Gift: bytes = WriteGift(questions, notes).toUtf8(); break;
    case Format::MoodleXml: bytes = WriteMoodleXml(questions, notes); break;
    case Format::Qti21:
    case Format::Qti30:
        bytes = WriteQtiPackage(questions, format == Format::Qti21 ? QtiVersion::V2_1 : QtiVersion::V3_0, notes,
                                error);
        // An empty package means failure; the target has not been opened yet.
        if (bytes.isEmpty())
            return false;
        break;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening,
    // writing or committing fails, a file already at `path` keeps its content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace Interchange
