#pragma once
// Questions on their way between a file of another system and our test banks. The format
// readers fill these from a file and the writers write them out; the texts stay in the
// source's own form (HTML, plain, Markdown) until the import turns them into our rich text,
// and an export hands the writers HTML with the pictures beside it.

#include "core/QuestionTypes.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace Interchange {

struct Text {
    enum class Kind { Plain, Html, Markdown };
    Kind kind = Kind::Plain;
    QString text;
    bool isEmpty() const { return text.trimmed().isEmpty(); }
    bool operator==(const Text &) const = default;
};

struct Answer {
    Text text;
    bool right = false; // choice types
    int position = 0;   // ordered sets: where this answer belongs, 1..N
    bool operator==(const Answer &) const = default;
};

struct Question {
    QuestionTypes::Code type = QuestionTypes::Code::SingleChoice;
    QString title;    // the source's name for the question, if any (used in reports)
    QString category; // the source's category or section, "" when none; becomes the bank
    std::optional<double> points; // as the source gives them; none: 1
    Text question;
    Text explanationRight; // general feedback
    Text explanationWrong; // feedback for a wrong answer
    // In display order. An ordered set lists its answers as the student first sees them, each
    // with its position; a source that only knows the right order lists them in it.
    QList<Answer> answers;
    // Files the texts point to, by the reference written in the text (for example
    // "@@PLUGINFILE@@/pic.png" or "images/pic%201.png"). On export: the pictures of the
    // question's texts, by the name the HTML uses.
    QMap<QString, QByteArray> pictures;
    bool operator==(const Question &) const = default;
};

// Something the user is told about one question of the file.
struct Note {
    enum class Kind {
        Skipped, // not imported (or exported): its type, or why
        Changed, // imported with a change (points rounded, a picture missing...)
    };
    Kind kind = Kind::Skipped;
    QString question; // the question's first words (or its title)
    QString reason;
    bool operator==(const Note &) const = default;
};

struct ReadResult {
    QList<Question> questions;
    QList<Note> notes;
    // A fault of the whole file (malformed, unsafe, too large): nothing of it is imported.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The note for a question of a type we have not: "<source type> questions are not supported".
Note SkippedType(const QString &sourceType, const QString &firstWords);

// The first words of a question for a note: its plain text, cut at about 60 characters.
QString FirstWords(const QString &plainText);

} // namespace Interchange
