#pragma once
// Moodle XML: reading and writing.

#include "InterchangeModel.h"

namespace Interchange {

ReadResult ReadMoodleXml(const QByteArray &data);
QByteArray WriteMoodleXml(const QList<Question> &questions, QList<Note> *notes);

// Moodle's category paths, shared with GIFT's $CATEGORY lines. A path such as
// "$course$/top/Maths/Algebra" becomes the category "Maths/Algebra": the context prefix and
// "top" go, the nesting is kept (two banks named alike under different parents stay apart),
// and Moodle's "//" (a slash inside one name) becomes "/".
QString CategoryFromMoodlePath(const QString &path);
// The path a category is written under: "$course$/top/<category>" ("/" in it nests in Moodle).
QString MoodlePathOfCategory(const QString &category);

} // namespace Interchange
