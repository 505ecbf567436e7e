#pragma once
// Question files on disk: which format a file holds (by its content, not its name), reading
// it within the size limits, and writing an export.

#include "InterchangeModel.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Interchange {

enum class Format { Gift, MoodleXml, Qti21, Qti30 };

// Larger files are refused before they are read.
inline constexpr qint64 MaxFileSize = 200LL * 1024 * 1024;

// "gift", "moodle", "qti21", "qti30" (the command line's names).
std::optional<Format> FormatNamed(const QString &name);
QString FormatName(Format format); // for people: "GIFT", "Moodle XML", "QTI 2.1", "QTI 3.0"
// The usual file name ending: "gift" / "txt", "xml", "zip".
QString FormatSuffix(Format format);

// The questions of a file of any of the formats. A QTI item file reads its pictures from its
// own folder (and below), nothing else from disk.
ReadResult ReadQuestionFile(const QString &path);
// The same for a file's bytes; `folder` is where a lone QTI item's pictures are looked for.
ReadResult ReadQuestionData(const QByteArray &data, const QString &folder = {});

// Writes the questions in `format` to `path` (replacing it only once the whole file is
// written). `notes` gets what the format cannot carry.
bool WriteQuestionFile(const QString &path, Format format, const QList<Question> &questions, QList<Note> *notes,
                       QString *error);

} // namespace Interchange
