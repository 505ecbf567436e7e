#pragma once
// Texts between the formats' HTML, Markdown or plain text and our rich text (RTF). HTML goes
// through Qt's HTML reader and our RTF writer; pictures come only from the file being
// imported, never from disk or the network, whatever a picture's address says.

#include "InterchangeModel.h"

#include <QMap>
#include <QStringList>

#include <optional>

namespace Interchange {

// The text as our rich text. Each picture the text refers to is taken from `pictures` (by the
// reference as written, or its percent-decoded form); one not found is named in `*missing`
// and left out.
QString ToRtf(const Text &text, const QMap<QString, QByteArray> &pictures, QStringList *missing);
// The text without markup, for reports and previews.
QString PlainOf(const Text &text);
// How notes and previews name a question: the first words of its text (or of `text` when
// given), else its title.
QString QuestionWords(const Question &question, const std::optional<Text> &text = std::nullopt);

// A stored rich text as an HTML fragment (the body's content) for the writers. Its pictures
// are added to `*pictures` as PNG files named "picture-N.png" (N counting on from the size of
// the map, so several texts of one question share it), and the HTML refers to them by name.
Text HtmlOf(const QString &rtf, QMap<QString, QByteArray> *pictures);

} // namespace Interchange
